#pragma once
// The picture header: 15 bytes guarded by a CRC-32, drawn as 2 x 2 blocks of
// black and white pixels in two extra rows at the bottom of an encoded
// picture.

#include <cstdint>
#include <vector>

#include "Picture.h"
#include "PixelMatrix.h"
#include "ResultCodes.h"
#include "ScramblingOptions.h"

// Stored length of a header in bytes: 1 + 2 + 2 + 2 + 1 + 1 + 1 + 1 + 4.
inline constexpr std::int32_t HeaderLen = 15;
// Header pixels, one per bit.
inline constexpr std::int32_t HeaderPixels = HeaderLen * 8;
// Columns that the header needs in each of its two rows (2 x 2 blocks).
inline constexpr std::int32_t HeaderColumns = HeaderPixels * 2;

// The format version that every header is written with.
inline constexpr std::uint8_t FormatMajor = 1;
inline constexpr std::uint8_t FormatMinor = 0;
inline constexpr std::uint8_t FormatRelease = 5;

// Layout numbers (bits 3-0 of the flags byte). Only 2 is written.
inline constexpr std::uint8_t HeaderLayoutOld = 1;
inline constexpr std::uint8_t HeaderLayoutCurrent = 2;

// Flag bits of the flags byte.
inline constexpr std::uint8_t HeaderBitRotation = 0x80;
inline constexpr std::uint8_t HeaderBitNoSave = 0x40;
inline constexpr std::uint8_t HeaderBitColour = 0x20;
inline constexpr std::uint8_t HeaderBitTimeLimit = 0x10;

// Header pixel values.
inline constexpr std::uint32_t HeaderWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t HeaderBlack = 0xFF000000u;

struct TVetHeader {
    std::uint8_t Flags = 0;  // flag bits and the layout number
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint16_t TileSize = 0;
    std::uint8_t MajVer = 0;
    std::uint8_t MinVer = 0;
    std::uint8_t Ver = 0;
    std::uint8_t TimeLimit = 0;
    std::uint32_t Checksum = 0;
};

// The header as pixels, one per bit, most significant bit of byte 0 first.
using TVetImgIn = std::vector<std::uint32_t>;

// The engine-wide header of the latest run or header test. Only one run or
// header test may be under way at a time.
extern TVetHeader VetHeader;
extern TVetImgIn VetHeaderImg;

// Fills the record and its 120 pixels (VetHeaderImg must hold at least 120
// entries). Width, height and tile size keep their low 16 bits.
void WriteVetHeader(TVetImgIn& VetHeaderImg, TVetHeader& VetHeader, std::int32_t width, std::int32_t height,
                    std::int32_t DimBox, std::uint8_t MajVer, std::uint8_t MinVer, std::uint8_t Ver, bool FlagRotazione,
                    bool FlagColore, bool NoSave, bool TimeLimitOn, std::uint8_t TimeLimitSeconds,
                    std::int32_t HeaderLen);

// Draws the header pixels into row `row` and the one below it, each pixel
// as a 2 x 2 block, repeating every 240 columns across `width` columns.
void WriteHeaderRows(TMatImageIn& matrix, int row, int width, const TVetImgIn& VetHeaderImg);

// Reads the header from the picture's two bottom rows and returns the
// result code. `header` and `options` change only when the checksum
// matches. A header of this version is accepted only when this picture
// holds its whole tile grid (the recorded width padded to whole tiles, and
// the recorded height padded to whole tiles plus the two header rows), with
// a tile size, width and height of at least 1; otherwise it is result 1,
// as a failed checksum is. Another version's header is taken over as read.
std::int32_t ReadHeader(const Picture& picture, TVetHeader& header, TScramblingOptions& options);

// ReadHeader with the option values passed one by one.
std::int32_t ReadVetHeader(const Picture& picture, std::int32_t HeaderLen, TVetHeader& VetHeader, std::int32_t& DimBox,
                           bool& FlagRotazione, bool& NoSave, bool& TimeLimitOn, bool& FlagColore,
                           std::uint8_t& TimeLimitSeconds);
