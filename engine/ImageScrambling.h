#pragma once
// The scrambling engine: encoding and decoding runs, the picture header test
// and the sizing helpers. Plain functions; results come back through
// reference parameters and result codes.

#include <cstdint>
#include <functional>
#include <string>

#include "Picture.h"
#include "PixelMatrix.h"
#include "PictureHeader.h"

// Operation codes.
inline constexpr char16_t OpEncode = u'C';
inline constexpr char16_t OpDecode = u'D';

// Result codes of a run (low byte). 0, 1 and 2 are those of the picture
// header (see PictureHeader.h). 3 and 4 are encodings this engine refuses
// because the result could never be decoded.
inline constexpr std::int32_t ResultTooNarrow = 3;  // padded width below 240
inline constexpr std::int32_t ResultTooLarge = 4;   // a side or the tile size above 65535

// The message the user is shown for a refused encoding (ResultTooNarrow or
// ResultTooLarge); nullptr for any other code.
const char* RefusalMessage(std::int32_t code);

// The run's one progress report: message, value, minimum, maximum.
using ProgressCallback = std::function<void(const std::string& message, float value, float min, float max)>;

// 0 when a picture of this size can be encoded with this tile size,
// otherwise ResultTooNarrow or ResultTooLarge. A tile size below 1 is a
// caller error: std::invalid_argument.
std::int32_t EncodingRefusal(std::int32_t height, std::int32_t width, std::int32_t tileSize);

// One encoding (Op 'C') or decoding (Op 'D') run. See the engine notes in
// the README for what each reference parameter carries in and out.
void ImgScramblingBG(const Picture& source, const std::u16string& Pw, char16_t Op, std::int32_t& DimBox,
                     TMatImageIn& MatImgOut, std::int32_t& Hn, std::int32_t& Wn, std::int32_t& EsitoCodifica,
                     bool& FlagRotazione, bool& FlagColore, bool& NoSave, bool& TimeLimitOn,
                     std::uint8_t& TimeLimitSeconds, const ProgressCallback& progress);

// Adds a colour key to one pixel: each of blue, green and red modulo 256,
// alpha kept, the key's top byte ignored. Inline: the tile pass calls it
// for every pixel.
inline std::uint32_t ColoroScrambling(std::uint32_t pixel, std::uint32_t key) {
    // Blue and red added together: each sum's overflow bit is masked off.
    const std::uint32_t blueRed = ((pixel & 0x00FF00FFu) + (key & 0x00FF00FFu)) & 0x00FF00FFu;
    const std::uint32_t green = ((pixel & 0x0000FF00u) + (key & 0x0000FF00u)) & 0x0000FF00u;
    return (pixel & 0xFF000000u) | blueRed | green;
}

// The tile-size range of a picture: largest Ceil(m / MaxTileDivisor),
// default Ceil(m / DefaultTileDivisor), smallest 1, m the shorter side.
void SetMatPixelValue(std::int32_t& TileSizeMax, std::int32_t& TileSize, std::int32_t& TileSizeMin,
                      bool& FlagRotazione, std::int32_t height, std::int32_t width, std::int32_t MaxTileDivisor,
                      std::int32_t DefaultTileDivisor);

// Shrinks the picture in place so that its encoded form (padded to whole
// tiles plus the two header rows) is at most MaxDim on its longest side.
void ResizeDownToMaxDimension(Picture& picture, std::int32_t MaxDim, std::int32_t DimBox);

// The header test: true exactly when the picture carries a valid header of
// the supported version. A header whose checksum matches sets TileSize and
// the five values even when its version differs.
bool ImgScramblingIsEncoded(const Picture& picture, std::int32_t& TileSize, bool& FlagRotazione, bool& FlagColore,
                            bool& NoSave, bool& TimeLimitOn, std::uint8_t& TimeLimitSeconds);
