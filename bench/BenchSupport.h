#pragma once
// What the benchmarks share: the 24-megapixel picture they work on, the
// plain copy of its 96 MB that is their yardstick, and the engine's run.

#include <benchmark/benchmark.h>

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
