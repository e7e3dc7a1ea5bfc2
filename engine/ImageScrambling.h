#pragma once
// The scrambling engine: encoding and decoding runs, the picture header test
// and the sizing helpers. Plain functions: a run returns its result and
// result code rather than raising for a picture it cannot handle.

#include <cstdint>
#include <functional>
#include <string>

#include "ColourKey.h"
#include "OperationCodes.h"
#include "Picture.h"
#include "PictureHeader.h"
#include "PixelMatrix.h"
#include "ResultCodes.h"
#include "ScramblingOptions.h"

// The run's one progress report: message, value, minimum, maximum.
using ProgressCallback = std::function<void(const std::string& message, float value, float min, float max)>;

// What a run hands back.
struct TScramblingResult {
    std::int32_t EsitoCodifica = ResultSuccess;  // the result code
    // With result code 0, the output, whose top left Hn x Wn is the result
    // picture: when encoding, all of it (the padded picture and the two
    // header rows); when decoding, the picture's size before encoding.
    TMatImageIn MatImgOut;
    std::int32_t Hn = 0;
    std::int32_t Wn = 0;
    // The options the run worked with: those it was given when encoding;
    // when decoding, the header's whenever its checksum matched (also for
    // another version), otherwise those it was given.
    TScramblingOptions Options;
};

// 0 when a picture of this size can be encoded with this tile size,
// otherwise ResultTooNarrow or ResultTooLarge. A tile size below 1 is a
// caller error: std::invalid_argument.
std::int32_t EncodingRefusal(std::int32_t height, std::int32_t width, std::int32_t tileSize);

// One encoding (Op 'C') or decoding (Op 'D') run of the source picture,
// which is only read. A refused encoding or a header that does not decode
// comes back as its result code, with nothing run; an error (an unknown
// operation, a tile size below 1, unreadable pixels, exhausted memory)
// raises.
TScramblingResult RunScrambling(const Picture& source, const std::u16string& Pw, char16_t Op,
                                const TScramblingOptions& options, const ProgressCallback& progress = {});

// RunScrambling with the options and the results passed one by one by
// reference: the option values are read and, when decoding, rewritten from
// the header; MatImgOut, Hn and Wn are written only with result code 0. An
// error leaves EsitoCodifica at 0.
void ImgScramblingBG(const Picture& source, const std::u16string& Pw, char16_t Op, std::int32_t& DimBox,
                     TMatImageIn& MatImgOut, std::int32_t& Hn, std::int32_t& Wn, std::int32_t& EsitoCodifica,
                     bool& FlagRotazione, bool& FlagColore, bool& NoSave, bool& TimeLimitOn,
                     std::uint8_t& TimeLimitSeconds, const ProgressCallback& progress);

// The tile-size range of a picture: largest Ceil(m / MaxTileDivisor),
// default Ceil(m / DefaultTileDivisor), smallest 1, m the shorter side.
void SetMatPixelValue(std::int32_t& TileSizeMax, std::int32_t& TileSize, std::int32_t& TileSizeMin, bool& FlagRotazione,
                      std::int32_t height, std::int32_t width, std::int32_t MaxTileDivisor,
                      std::int32_t DefaultTileDivisor);

// Shrinks the picture in place so that its encoded form (padded to whole
// tiles plus the two header rows) is at most MaxDim on its longest side.
void ResizeDownToMaxDimension(Picture& picture, std::int32_t MaxDim, std::int32_t DimBox);

// The header test: true exactly when the picture carries a valid header of
// the supported version. A header whose checksum matches sets TileSize and
// the five values even when its version differs.
bool ImgScramblingIsEncoded(const Picture& picture, std::int32_t& TileSize, bool& FlagRotazione, bool& FlagColore,
                            bool& NoSave, bool& TimeLimitOn, std::uint8_t& TimeLimitSeconds);
