#pragma once
// What the benchmarks share: the 24-megapixel picture they work on, the
// plain copy of its 96 MB that is their yardstick, and the engine's run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ImageScrambling.h"

inline constexpr int PictureWidth = 6000;
inline constexpr int PictureHeight = 4000;
inline constexpr std::size_t PictureBytes = std::size_t{PictureWidth} * PictureHeight * 4;

// Paints the mapped picture like a photograph: smooth colour gradients with
// a little grain, so that a file format compresses it as it would a photo.
// The engine's speed does not depend on the pixels.
inline void PaintPhoto(const TWritableBitmapData& pixels)
{
    std::uint32_t grain = 12345;
    for (int y = 0; y < pixels.Height; ++y) {
        std::uint32_t* row = pixels.Row(y);
        for (int x = 0; x < pixels.Width; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int noise = static_cast<int>(grain >> 30);  // 0 to 3
            const int red = (x * 255 / pixels.Width + noise) & 0xFF;
            const int green = (y * 255 / pixels.Height + noise) & 0xFF;
            const int blue = ((x + y) * 127 / (pixels.Width + pixels.Height) + 64 + noise) & 0xFF;
            row[x] = 0xFF000000u | static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
        }
    }
}

// Paints the mapped picture like a landscape photograph: a sky graded to the
// horizon, a low sun with a soft glow, rolling hills with some texture and
// soft edges, and on top the sensor noise of an ordinary camera, a few levels
// on each channel independently (a triangular spread of ±8, about 3.3 levels
// standard deviation). Compressors meet such a picture as they meet a photo;
// a picture without noise would flatter every one of them.
inline void PaintNoisyPhoto(const TWritableBitmapData& pixels)
{
    const int width = pixels.Width;
    const int height = pixels.Height;
    constexpr double Pi = 3.14159265358979;
    std::vector<double> horizon(static_cast<std::size_t>(width));
    std::vector<double> columnWave(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        horizon[x] = height * (0.55 + 0.07 * std::sin(2 * Pi * 1.3 * u + 0.4) + 0.035 * std::sin(2 * Pi * 3.7 * u));
        columnWave[x] = std::sin(x * 0.045);
    }
    const double sunX = 0.78 * width;
    const double sunY = 0.2 * height;
    const double sunRadius = 0.06 * height;
    std::uint32_t noise = 2463534242u;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels.Row(y);
        const double v = static_cast<double>(y) / height;
        const double rowWave = std::sin(y * 0.061);
        for (int x = 0; x < width; ++x) {
            // The sky, lighter towards the horizon, and the sun's glow.
            double red = 70 + 120 * v;
            double green = 110 + 100 * v;
            double blue = 200 + 40 * v;
            const double toSun = std::hypot(x - sunX, y - sunY) / sunRadius;
            const double glow = toSun < 1 ? 1 : toSun > 9 ? 0 : std::exp(-(toSun - 1) * 1.5);
            red += (255 - red) * glow;
            green += (235 - green) * glow;
            blue += (170 - blue) * glow * 0.8;
            // The hills: their edge a few pixels soft, their colour darker
            // further down, with a texture of fields and bushes.
            const double below = y - horizon[x];
            const double ground = std::clamp(below / 4 + 0.5, 0.0, 1.0);
            if (ground > 0) {
                const double depth = std::clamp(below / (height - horizon[x] + 1), 0.0, 1.0);
                const double texture = 14 * columnWave[x] * rowWave;
                red += ground * ((90 - 40 * depth + texture) - red);
                green += ground * ((130 - 50 * depth + texture) - green);
                blue += ground * ((50 - 20 * depth + texture / 2) - blue);
            }
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const auto grain = [&](int shift) {
                return static_cast<int>((noise >> shift) & 0xF) + static_cast<int>((noise >> (shift + 4)) & 0xF) - 15;
            };
            const auto channel = [](double value, int grainValue) {
                return static_cast<std::uint32_t>(
                    std::clamp(static_cast<int>(std::lround(value)) + grainValue * 8 / 15, 0, 255));
            };
            row[x] =
                0xFF000000u | channel(red, grain(0)) << 16 | channel(green, grain(8)) << 8 | channel(blue, grain(16));
        }
    }
}

inline void BM_Memcpy96MB(benchmark::State& state)
{
    std::vector<std::uint8_t> source(PictureBytes, 1);
    std::vector<std::uint8_t> target(PictureBytes, 0);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), PictureBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PictureBytes));
}

inline const std::u16string BenchPassword = u"benchmark password";

// One run of the engine alone, tiles turned, as the encoding dialog asks.
inline TScramblingResult EngineRun(const Picture& picture, char16_t op, std::int32_t tileSize, bool colour)
{
    TScramblingOptions options;
    options.DimBox = tileSize;
    options.FlagColore = colour;
    return RunScrambling(picture, BenchPassword, op, options);
}

// Times one EngineRun a pass; a run that does not succeed ends the case with
// `failure`.
inline void TimeEngineRuns(benchmark::State& state, const Picture& picture, char16_t op, std::int32_t tileSize,
                           bool colour, const char* failure)
{
    for (auto _ : state) {
        const TScramblingResult out = EngineRun(picture, op, tileSize, colour);
        if (out.EsitoCodifica != ResultSuccess) {
            state.SkipWithError(failure);
            break;
        }
        benchmark::DoNotOptimize(out.MatImgOut[0]);
    }
}
