// Speed of the scrambling run on a 24-megapixel picture, next to a plain
// copy of the same 96 MB as the yardstick.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImageScrambling.h"
#include "MemoryPicture.h"

namespace {

constexpr int PictureWidth = 6000;
constexpr int PictureHeight = 4000;
const std::u16string Password = u"benchmark password";

const MemoryPicture& Photo() {
    static const MemoryPicture photo = [] {
        MemoryPicture picture(PictureWidth, PictureHeight);
        std::uint32_t state = 12345;
        for (int y = 0; y < PictureHeight; ++y) {
            for (int x = 0; x < PictureWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                picture.SetPixel(x, y, 0xFF000000u | (state >> 8));
            }
        }
        return picture;
    }();
    return photo;
}

struct RunOutput {
    TMatImageIn matrix;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t result = 0;
};

RunOutput Run(const Picture& picture, char16_t op, std::int32_t tileSize, bool colour) {
    RunOutput out;
    bool rotation = true;
    bool noSave = false;
    bool timeLimit = false;
    std::uint8_t seconds = 0;
    ImgScramblingBG(picture, Password, op, tileSize, out.matrix, out.height, out.width, out.result, rotation, colour,
                    noSave, timeLimit, seconds, {});
    return out;
}

MemoryPicture ToPicture(const RunOutput& out) {
    MemoryPicture picture(out.width, out.height);
    CopyMatToImg(picture, out.height, out.width, out.matrix);
    return picture;
}

void BM_Memcpy96MB(benchmark::State& state) {
    const std::size_t bytes = std::size_t{PictureWidth} * PictureHeight * 4;
    std::vector<std::uint8_t> source(bytes, 1);
    std::vector<std::uint8_t> target(bytes, 0);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Arguments: tile size, colour key on (1) or off (0).
void BM_Encode(benchmark::State& state) {
    const auto tile = static_cast<std::int32_t>(state.range(0));
    const bool colour = state.range(1) != 0;
    const MemoryPicture& photo = Photo();
    for (auto _ : state) {
        RunOutput out = Run(photo, OpEncode, tile, colour);
        benchmark::DoNotOptimize(out.matrix[0]);
    }
}

void BM_Decode(benchmark::State& state) {
    const auto tile = static_cast<std::int32_t>(state.range(0));
    const bool colour = state.range(1) != 0;
    const MemoryPicture encoded = ToPicture(Run(Photo(), OpEncode, tile, colour));
    for (auto _ : state) {
        RunOutput out = Run(encoded, OpDecode, tile, colour);
        if (out.result != 0) {
            state.SkipWithError("the encoded picture did not decode");
            break;
        }
        benchmark::DoNotOptimize(out.matrix[0]);
    }
}

void TileCases(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"tile", "colour"});
    for (int tile : {188, 16, 1}) {
        for (int colour : {0, 1}) {
            bench->Args({tile, colour});
        }
    }
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Memcpy96MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode)->Apply(TileCases);
BENCHMARK(BM_Decode)->Apply(TileCases);
