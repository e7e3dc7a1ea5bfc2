#include "ImageScrambling.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "HugePages.h"
#include "KeyStream.h"
#include "TileArithmetic.h"
#include "TilePass.h"

namespace {

constexpr std::int32_t LargestStoredSize = 65535;  // width, height and tile size are stored in 16 bits
constexpr char ProgressMessage[] = "Phase 3 of 4 ";

struct Grid {
    std::int32_t TileRows = 0;
    std::int32_t TileCols = 0;
    std::int32_t PaddedHeight = 0;
    std::int32_t PaddedWidth = 0;
};

Grid MakeGrid(std::int32_t height, std::int32_t width, std::int32_t tileSize)
{
    const std::int64_t tileRows = CeilDiv(height, tileSize);
    const std::int64_t tileCols = CeilDiv(width, tileSize);
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    // The output carries two rows more than the padded picture.
    if (tileRows * tileSize + 2 > limit || tileCols * tileSize > limit) {
        throw std::length_error("the picture is too large for this tile size");
    }
    TileCount(static_cast<std::int32_t>(tileRows),
              static_cast<std::int32_t>(tileCols));  // raises beyond the plan's count
    return Grid{static_cast<std::int32_t>(tileRows), static_cast<std::int32_t>(tileCols),
                static_cast<std::int32_t>(tileRows * tileSize), static_cast<std::int32_t>(tileCols * tileSize)};
}

// The tile plan of a run and its colour key (sized only when it is on).
struct RunPlan {
    std::vector<std::int32_t> Vettras;
    std::vector<std::uint8_t> VetRotaz;
    TMatImageIn MatColorScrambling;
};

// Decoding draws the encoding plan too and undoes it in the tile pass: the
// same pixels as applying the inverse plan, but without building the
// inverse (a random scatter over five bytes per tile). Only the colour key
// is turned into its decoding form.
RunPlan DrawPlan(const Grid& grid, const TScramblingOptions& options, const std::u16string& Pw, char16_t Op)
{
    const auto tileCount = static_cast<std::size_t>(grid.TileRows) * static_cast<std::size_t>(grid.TileCols);
    const std::int32_t T = options.DimBox;
    RunPlan plan;
    SizeOnHugePages(plan.Vettras, tileCount);
    SizeOnHugePages(plan.VetRotaz, tileCount);
    if (options.FlagColore) {
        plan.MatColorScrambling.SetSize(T, T);
    }
    GenVettScrambling(plan.Vettras, plan.VetRotaz, plan.MatColorScrambling, T, grid.TileRows, grid.TileCols, Pw,
                      options.FlagRotazione, options.FlagColore);
    if (options.FlagColore && Op == OpDecode) {
        NegateColourKeys(plan.MatColorScrambling, T);
    }
    return plan;
}

// A picture that cannot be read raises: a run over pixels it never saw
// would report success with a picture that is not the user's.
void RequireReadable(const TReadMapping& pixels)
{
    if (!pixels) {
        throw std::runtime_error("the picture's pixels cannot be read");
    }
}

// The tile pass reads the source's tiles where they are, wrapping around
// its edges for the padding: no padded copy of the picture is made.
void MoveSourceTiles(const TBitmapData& source, TMatImageIn& output, const Grid& grid, const RunPlan& plan,
                     const TScramblingOptions& options, char16_t Op)
{
    const ColourKeyUse colourUse = !options.FlagColore ? ColourKeyUse::None
                                   : Op == OpEncode    ? ColourKeyUse::AtSourcePosition
                                                       : ColourKeyUse::AtTargetPosition;
    const PlanUse planUse = Op == OpEncode ? PlanUse::Scatter : PlanUse::Undo;
    MoveTiles(source, output,
              TilePlan{planUse, plan.Vettras, plan.VetRotaz, options.DimBox, grid.TileRows, grid.TileCols},
              plan.MatColorScrambling, colourUse);
}

// What decides before anything is sized: decoding reads the header (and
// its options), and an encoding that could never be decoded is refused.
std::int32_t CheckBeforeRun(const Picture& source, char16_t Op, TScramblingOptions& options)
{
    if (Op == OpDecode) {
        return ReadHeader(source, VetHeader, options);
    }
    return EncodingRefusal(source.GetHeight(), source.GetWidth(), options.DimBox);
}

// Encoding appends the header rows and keeps the whole output; decoding
// keeps the size recorded in the header.
void FinishOutput(TScramblingResult& result, const Grid& grid, std::int32_t height, std::int32_t width, char16_t Op)
{
    if (Op == OpDecode) {
        result.Hn = VetHeader.Height;
        result.Wn = VetHeader.Width;
        return;
    }
    const TScramblingOptions& o = result.Options;
    WriteVetHeader(VetHeaderImg, VetHeader, width, height, o.DimBox, FormatMajor, FormatMinor, FormatRelease,
                   o.FlagRotazione, o.FlagColore, o.NoSave, o.TimeLimitOn, o.TimeLimitSeconds, HeaderLen);
    WriteHeaderRows(result.MatImgOut, grid.PaddedHeight, grid.PaddedWidth, VetHeaderImg);
    result.Hn = grid.PaddedHeight + 2;
    result.Wn = grid.PaddedWidth;
}

}  // namespace

std::int32_t EncodingRefusal(std::int32_t height, std::int32_t width, std::int32_t tileSize)
{
    if (tileSize < 1) {
        throw std::invalid_argument("the tile size must be at least 1");
    }
    if (height > LargestStoredSize || width > LargestStoredSize || tileSize > LargestStoredSize) {
        return ResultTooLarge;
    }
    if (PaddedToTiles(std::max(width, 0), tileSize) < HeaderColumns) {
        return ResultTooNarrow;
    }
    return ResultSuccess;
}

TScramblingResult RunScrambling(const Picture& source, const std::u16string& Pw, char16_t Op,
                                const TScramblingOptions& options, const ProgressCallback& progress)
{
    if (Op != OpEncode && Op != OpDecode) {
        throw std::invalid_argument("unknown operation code");
    }
    TScramblingResult result;
    result.Options = options;
    VetHeaderImg.assign(HeaderPixels, 0);
    result.EsitoCodifica = CheckBeforeRun(source, Op, result.Options);
    if (result.EsitoCodifica != ResultSuccess) {
        return result;
    }
    // Decoding: the picture above the two header rows, with the header's options.
    const std::int32_t height = source.GetHeight() - (Op == OpDecode ? 2 : 0);
    const std::int32_t width = source.GetWidth();
    const Grid grid = MakeGrid(height, width, result.Options.DimBox);
    const TReadMapping pixels(source);
    RequireReadable(pixels);
    const RunPlan plan = DrawPlan(grid, result.Options, Pw, Op);
    result.MatImgOut.SetSize(grid.PaddedHeight + 2, grid.PaddedWidth);
    if (progress) {
        progress(ProgressMessage, 0.0f, 0.0f, static_cast<float>(grid.TileRows - 1));
    }
    MoveSourceTiles(pixels.Pixels(), result.MatImgOut, grid, plan, result.Options, Op);
    FinishOutput(result, grid, height, width, Op);
    return result;
}

void ImgScramblingBG(const Picture& source, const std::u16string& Pw, char16_t Op, std::int32_t& DimBox,
                     TMatImageIn& MatImgOut, std::int32_t& Hn, std::int32_t& Wn, std::int32_t& EsitoCodifica,
                     bool& FlagRotazione, bool& FlagColore, bool& NoSave, bool& TimeLimitOn,
                     std::uint8_t& TimeLimitSeconds, const ProgressCallback& progress)
{
    const TScramblingOptionRefs options{DimBox, FlagRotazione, FlagColore, NoSave, TimeLimitOn, TimeLimitSeconds};
    EsitoCodifica = ResultSuccess;
    TScramblingResult result = RunScrambling(source, Pw, Op, options.Get(), progress);
    EsitoCodifica = result.EsitoCodifica;
    options.Set(result.Options);
    if (result.EsitoCodifica == ResultSuccess) {
        MatImgOut = std::move(result.MatImgOut);
        Hn = result.Hn;
        Wn = result.Wn;
    }
}

bool ImgScramblingIsEncoded(const Picture& picture, std::int32_t& TileSize, bool& FlagRotazione, bool& FlagColore,
                            bool& NoSave, bool& TimeLimitOn, std::uint8_t& TimeLimitSeconds)
{
    VetHeaderImg.assign(HeaderPixels, 0);
    return ReadVetHeader(picture, HeaderLen, VetHeader, TileSize, FlagRotazione, NoSave, TimeLimitOn, FlagColore,
                         TimeLimitSeconds) == ResultSuccess;
}
