#include "ImageScrambling.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "HugePages.h"
#include "KeyStream.h"
#include "TilePass.h"

namespace {

constexpr std::int32_t LargestStoredSize = 65535;  // width, height and tile size are stored in 16 bits
constexpr char ProgressMessage[] = "Phase 3 of 4 ";

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

struct Grid {
    std::int32_t TileRows = 0;
    std::int32_t TileCols = 0;
    std::int32_t PaddedHeight = 0;
    std::int32_t PaddedWidth = 0;
};

Grid MakeGrid(std::int32_t height, std::int32_t width, std::int32_t tileSize) {
    const std::int64_t tileRows = CeilDiv(height, tileSize);
    const std::int64_t tileCols = CeilDiv(width, tileSize);
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    // The output carries two rows more than the padded picture.
    if (tileRows * tileSize + 2 > limit || tileCols * tileSize > limit) {
        throw std::length_error("the picture is too large for this tile size");
    }
    TileCount(static_cast<std::int32_t>(tileRows), static_cast<std::int32_t>(tileCols));  // raises beyond the plan's count
    return Grid{static_cast<std::int32_t>(tileRows), static_cast<std::int32_t>(tileCols),
                static_cast<std::int32_t>(tileRows * tileSize), static_cast<std::int32_t>(tileCols * tileSize)};
}

// The source's pixels for the length of a run. A picture that cannot be
// read raises: a run over pixels it never saw would report success with a
// picture that is not the user's.
class ReadMapping {
public:
    explicit ReadMapping(const Picture& picture) : picture_(picture) {
        if (!picture_.Map(TMapAccess::Read, data_)) {
            throw std::runtime_error("the picture's pixels cannot be read");
        }
    }
    ~ReadMapping() { picture_.Unmap(data_); }
    ReadMapping(const ReadMapping&) = delete;
    ReadMapping& operator=(const ReadMapping&) = delete;

    const TBitmapData& Data() const { return data_; }

private:
    const Picture& picture_;
    TBitmapData data_;
};

}  // namespace

const char* RefusalMessage(std::int32_t code) {
    switch (code) {
        case ResultTooNarrow:
            return "This picture is too narrow to be encoded with this tile size: padded to whole tiles it must be at "
                   "least 240 pixels wide.";
        case ResultTooLarge:
            return "This picture is too large to be encoded: width, height and tile size must not exceed 65535 "
                   "pixels.";
        default:
            return nullptr;
    }
}

std::int32_t EncodingRefusal(std::int32_t height, std::int32_t width, std::int32_t tileSize) {
    if (tileSize < 1) {
        throw std::invalid_argument("the tile size must be at least 1");
    }
    if (height > LargestStoredSize || width > LargestStoredSize || tileSize > LargestStoredSize) {
        return ResultTooLarge;
    }
    if (CeilDiv(std::max(width, 0), tileSize) * tileSize < HeaderColumns) {
        return ResultTooNarrow;
    }
    return ResultSuccess;
}

void ImgScramblingBG(const Picture& source, const std::u16string& Pw, char16_t Op, std::int32_t& DimBox,
                     TMatImageIn& MatImgOut, std::int32_t& Hn, std::int32_t& Wn, std::int32_t& EsitoCodifica,
                     bool& FlagRotazione, bool& FlagColore, bool& NoSave, bool& TimeLimitOn,
                     std::uint8_t& TimeLimitSeconds, const ProgressCallback& progress) {
    if (Op != OpEncode && Op != OpDecode) {
        throw std::invalid_argument("unknown operation code");
    }
    EsitoCodifica = ResultSuccess;
    VetHeaderImg.assign(HeaderPixels, 0);
    std::int32_t height = source.GetHeight();
    const std::int32_t width = source.GetWidth();

    if (Op == OpDecode) {
        EsitoCodifica = ReadVetHeader(source, HeaderLen, VetHeader, DimBox, FlagRotazione, NoSave, TimeLimitOn,
                                      FlagColore, TimeLimitSeconds);
        if (EsitoCodifica != ResultSuccess) {
            return;
        }
        height -= 2;
    } else {
        EsitoCodifica = EncodingRefusal(height, width, DimBox);
        if (EsitoCodifica != ResultSuccess) {
            return;
        }
    }

    const bool rotation = FlagRotazione;
    const bool colour = FlagColore;
    const std::int32_t T = DimBox;
    const Grid grid = MakeGrid(height, width, T);
    const auto tileCount = static_cast<std::size_t>(grid.TileRows) * static_cast<std::size_t>(grid.TileCols);

    std::vector<std::int32_t> Vettras;
    std::vector<std::uint8_t> VetRotaz;
    SizeOnHugePages(Vettras, tileCount);
    SizeOnHugePages(VetRotaz, tileCount);
    TMatImageIn MatColorScrambling;
    if (colour) {
        MatColorScrambling.SetSize(T, T);
    }
    MatImgOut.SetSize(grid.PaddedHeight + 2, grid.PaddedWidth);

    // The tile pass reads the source's tiles where they are, wrapping around
    // its edges for the padding: no padded copy of the picture is made.
    const ReadMapping pixels(source);
    // Decoding draws the encoding plan too and undoes it in the tile pass:
    // the same pixels as applying the inverse plan, but without building the
    // inverse (a random scatter over five bytes per tile). Only the colour
    // key is turned into its decoding form.
    GenVettScrambling(Vettras, VetRotaz, MatColorScrambling, T, grid.TileRows, grid.TileCols, Pw, OpEncode, rotation,
                      colour);
    if (colour && Op == OpDecode) {
        NegateColourKeys(MatColorScrambling, T);
    }

    if (progress) {
        progress(ProgressMessage, 0.0f, 0.0f, static_cast<float>(grid.TileRows - 1));
    }

    const ColourKeyUse colourUse = !colour              ? ColourKeyUse::None
                                   : Op == OpEncode     ? ColourKeyUse::AtSourcePosition
                                                        : ColourKeyUse::AtTargetPosition;
    const PlanUse planUse = Op == OpEncode ? PlanUse::Scatter : PlanUse::Undo;
    MoveTiles(pixels.Data(), MatImgOut, TilePlan{planUse, Vettras, VetRotaz, T, grid.TileRows, grid.TileCols},
              MatColorScrambling, colourUse);

    if (Op == OpEncode) {
        WriteVetHeader(VetHeaderImg, VetHeader, width, height, T, FormatMajor, FormatMinor, FormatRelease,
                       rotation, colour, NoSave, TimeLimitOn, TimeLimitSeconds, HeaderLen);
        WriteHeaderRows(MatImgOut, grid.PaddedHeight, grid.PaddedWidth, VetHeaderImg);
        Hn = grid.PaddedHeight + 2;
        Wn = grid.PaddedWidth;
    } else {
        Hn = VetHeader.Height;
        Wn = VetHeader.Width;
    }
}

bool ImgScramblingIsEncoded(const Picture& picture, std::int32_t& TileSize, bool& FlagRotazione, bool& FlagColore,
                            bool& NoSave, bool& TimeLimitOn, std::uint8_t& TimeLimitSeconds) {
    VetHeaderImg.assign(HeaderPixels, 0);
    return ReadVetHeader(picture, HeaderLen, VetHeader, TileSize, FlagRotazione, NoSave, TimeLimitOn, FlagColore,
                         TimeLimitSeconds) == ResultSuccess;
}
