// The user's wait for a 24-megapixel picture: the run path of the main
// window (from the shown picture to the picture ready for the view, through
// the window's own functions, without dialogs), next to the engine's run
// alone and a plain copy of the same 96 MB. (Saving the result is in
// files_bench.)

#include <QImage>

#include <utility>

#include "QtBenchSupport.h"

namespace {

// The process's resident memory just before the shown picture was made.
std::int64_t RssBeforePictureKb = 0;

const QImage& ShownPhoto()
{
    static const QImage photo = [] {
        RssBeforePictureKb = StatusKb("VmRSS");
        QImagePicture picture(QImage(PictureWidth, PictureHeight, QImage::Format_ARGB32));
        PaintPhoto(TWriteMapping(picture).Pixels());
        return picture.Image();
    }();
    return photo;
}

// The picture shown before the run: the photo for encoding, its encoded form for decoding.
QImage PictureBefore(char16_t op, std::int32_t tileSize)
{
    std::int32_t result = 0;
    return op == OpEncode ? ShownPhoto() : RunPath(ShownPhoto(), OpEncode, tileSize, result);
}

char16_t Operation(const benchmark::State& state)
{
    return state.range(0) == 0 ? OpEncode : OpDecode;
}

// Arguments: operation (0 encode, 1 decode), tile size.
void BM_EngineRun(benchmark::State& state)
{
    const char16_t op = Operation(state);
    const auto tile = static_cast<std::int32_t>(state.range(1));
    TimeEngineRuns(state, QImagePicture(PictureBefore(op, tile)), op, tile, false, "the run did not succeed");
}

// For encoding, also the peak resident memory above the size before the
// shown picture was made, in multiples of the picture's 96 MB (the shown
// picture included). Meaningful when this case runs alone.
void BM_RunPath(benchmark::State& state)
{
    const char16_t op = Operation(state);
    const auto tile = static_cast<std::int32_t>(state.range(1));
    const QImage shown = PictureBefore(op, tile);
    ResetPeakMemory();
    for (auto _ : state) {
        std::int32_t result = 0;
        const QImage picture = RunPath(shown, op, tile, result);
        if (result != ResultSuccess) {
            state.SkipWithError("the run did not succeed");
            break;
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
    if (op == OpEncode) {
        state.counters["peak_x_picture"] =
            static_cast<double>(StatusKb("VmHWM") - RssBeforePictureKb) * 1024 / PictureBytes;
    }
}

// The yardstick first, then each run-path case right after the engine's run
// of the same case, so that the two are measured as close together as the
// machine allows.
const bool CasesRegistered = [] {
    benchmark::RegisterBenchmark("BM_Memcpy96MB", BM_Memcpy96MB)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int op : {0, 1}) {
        for (int tile : {1000, 188, 16, 1}) {  // 1000: the default tile size of a 6000 x 4000 picture
            for (auto [name, function] :
                 {std::pair{"BM_EngineRun", &BM_EngineRun}, std::pair{"BM_RunPath", &BM_RunPath}}) {
                benchmark::RegisterBenchmark(name, function)
                    ->ArgNames({"decode", "tile"})
                    ->Args({op, tile})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    return true;
}();

}  // namespace
