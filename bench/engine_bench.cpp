// Speed of the scrambling run on a 24-megapixel picture, next to a plain
// copy of the same 96 MB as the yardstick.

#include "BenchSupport.h"
#include "ImageScrambling.h"
#include "MemoryPicture.h"

namespace {

const MemoryPicture& Photo()
{
    static const MemoryPicture photo = [] {
        MemoryPicture picture(PictureWidth, PictureHeight);
        PaintPhoto(TWriteMapping(picture).Pixels());
        return picture;
    }();
    return photo;
}

MemoryPicture ToPicture(const TScramblingResult& out)
{
    return MemoryPicture(out.MatImgOut, out.Wn, out.Hn);
}

// Arguments: tile size, colour key on (1) or off (0).
void BM_Encode(benchmark::State& state)
{
    const auto tile = static_cast<std::int32_t>(state.range(0));
    const bool colour = state.range(1) != 0;
    TimeEngineRuns(state, Photo(), OpEncode, tile, colour, "the picture was not encoded");
}

void BM_Decode(benchmark::State& state)
{
    const auto tile = static_cast<std::int32_t>(state.range(0));
    const bool colour = state.range(1) != 0;
    const MemoryPicture encoded = ToPicture(EngineRun(Photo(), OpEncode, tile, colour));
    TimeEngineRuns(state, encoded, OpDecode, tile, colour, "the encoded picture did not decode");
}

void TileCases(benchmark::internal::Benchmark* bench)
{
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
