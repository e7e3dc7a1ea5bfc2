#include "PictureHeader.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "BigEndian.h"
#include "CRC32Unit.h"
#include "TileArithmetic.h"

TVetHeader VetHeader;
TVetImgIn VetHeaderImg;

namespace {

constexpr std::uint32_t ChecksumStart = 0xFFFFFFFFu;
// A block reads as a 1 bit when the mean of its three channel means is above this.
constexpr int WhiteThreshold = 200;

using StoredHeader = std::array<std::uint8_t, HeaderLen>;

// The bit of one 2 x 2 block: the mean of each colour channel (rounded
// down), then the mean of the three, compared with the threshold.
bool BlockBit(std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3)
{
    int channelSum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int sum = static_cast<int>(((p0 >> shift) & 0xFF) + ((p1 >> shift) & 0xFF) + ((p2 >> shift) & 0xFF) +
                                         ((p3 >> shift) & 0xFF));
        channelSum += sum >> 2;
    }
    return channelSum / 3 > WhiteThreshold;
}

// The stored bytes from the two bottom rows of a picture at least 240 wide
// and 2 high; all zero when the pixels cannot be read.
StoredHeader ReadStoredHeader(const Picture& picture)
{
    StoredHeader bytes{};
    const TReadMapping mapping(picture);
    if (!mapping) {
        return bytes;
    }
    const std::uint32_t* upper = mapping.Pixels().Row(picture.GetHeight() - 2);
    const std::uint32_t* lower = mapping.Pixels().Row(picture.GetHeight() - 1);
    for (int k = 0; k < HeaderPixels; ++k) {
        const int c = 2 * k;
        if (BlockBit(upper[c], upper[c + 1], lower[c], lower[c + 1])) {
            bytes[k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
        }
    }
    return bytes;
}

// A genuine encoded picture holds its whole tile grid: its width is the
// recorded width padded to whole tiles, its height the recorded height
// padded to whole tiles plus the two header rows. A header that describes
// a grid this picture cannot hold (or an empty one) never came from an
// encoding, and decoding it would allocate for a picture that is not there.
bool GridFitsPicture(const TVetHeader& header, const Picture& picture)
{
    if (header.TileSize == 0 || header.Width == 0 || header.Height == 0) {
        return false;
    }
    return PaddedToTiles(header.Width, header.TileSize) <= picture.GetWidth() &&
           PaddedToTiles(header.Height, header.TileSize) + 2 <= picture.GetHeight();
}

// The record that the stored bytes stand for, when their layout is known
// and their checksum matches.
std::optional<TVetHeader> CheckedRecord(const StoredHeader& bytes)
{
    TVetHeader read;
    read.Flags = bytes[0];
    std::uint32_t computed = 0;
    switch (bytes[0] & 0x0F) {
    case HeaderLayoutCurrent:
        read.TimeLimit = bytes[10];
        read.Checksum = ReadBigEndian32(&bytes[11]);
        computed = CRC32Any(bytes.data(), HeaderLen - 5, ChecksumStart);
        break;
    case HeaderLayoutOld:
        read.TimeLimit = 0;
        read.Checksum = ReadBigEndian32(&bytes[10]);
        computed = CRC32Any(bytes.data(), HeaderLen - 6, ChecksumStart);
        break;
    default:
        return std::nullopt;
    }
    if (read.Checksum != computed) {
        return std::nullopt;
    }
    read.Width = ReadBigEndian16(&bytes[1]);
    read.Height = ReadBigEndian16(&bytes[3]);
    read.TileSize = ReadBigEndian16(&bytes[5]);
    read.MajVer = bytes[7];
    read.MinVer = bytes[8];
    read.Ver = bytes[9];
    return read;
}

// The option values that a header records.
TScramblingOptions OptionsOf(const TVetHeader& header)
{
    TScramblingOptions options;
    options.DimBox = header.TileSize;
    options.FlagRotazione = (header.Flags & HeaderBitRotation) != 0;
    options.NoSave = (header.Flags & HeaderBitNoSave) != 0;
    options.FlagColore = (header.Flags & HeaderBitColour) != 0;
    options.TimeLimitOn = (header.Flags & HeaderBitTimeLimit) != 0;
    options.TimeLimitSeconds = header.TimeLimit;
    return options;
}

}  // namespace

void WriteVetHeader(TVetImgIn& VetHeaderImg, TVetHeader& VetHeader, std::int32_t width, std::int32_t height,
                    std::int32_t DimBox, std::uint8_t MajVer, std::uint8_t MinVer, std::uint8_t Ver, bool FlagRotazione,
                    bool FlagColore, bool NoSave, bool TimeLimitOn, std::uint8_t TimeLimitSeconds,
                    std::int32_t HeaderLen)
{
    if (HeaderLen != ::HeaderLen) {
        throw std::invalid_argument("the picture header is 15 bytes long");
    }
    std::uint8_t flags = HeaderLayoutCurrent;
    if (FlagRotazione)
        flags |= HeaderBitRotation;
    if (NoSave)
        flags |= HeaderBitNoSave;
    if (FlagColore)
        flags |= HeaderBitColour;
    if (TimeLimitOn)
        flags |= HeaderBitTimeLimit;

    VetHeader.Flags = flags;
    VetHeader.Width = static_cast<std::uint16_t>(width);
    VetHeader.Height = static_cast<std::uint16_t>(height);
    VetHeader.TileSize = static_cast<std::uint16_t>(DimBox);
    VetHeader.MajVer = MajVer;
    VetHeader.MinVer = MinVer;
    VetHeader.Ver = Ver;
    VetHeader.TimeLimit = TimeLimitSeconds;

    StoredHeader bytes{};
    bytes[0] = flags;
    WriteBigEndian16(&bytes[1], VetHeader.Width);
    WriteBigEndian16(&bytes[3], VetHeader.Height);
    WriteBigEndian16(&bytes[5], VetHeader.TileSize);
    bytes[7] = MajVer;
    bytes[8] = MinVer;
    bytes[9] = Ver;
    bytes[10] = TimeLimitSeconds;
    VetHeader.Checksum = CRC32Any(bytes.data(), HeaderLen - 5, ChecksumStart);
    WriteBigEndian32(&bytes[11], VetHeader.Checksum);
    if (VetHeaderImg.size() < static_cast<std::size_t>(HeaderPixels)) {
        VetHeaderImg.resize(HeaderPixels);
    }
    for (std::int32_t i = 0; i < HeaderLen * 8; ++i) {
        const bool bit = (bytes[i / 8] >> (7 - i % 8)) & 1;
        VetHeaderImg[i] = bit ? HeaderWhite : HeaderBlack;
    }
}

void WriteHeaderRows(TMatImageIn& matrix, int row, int width, const TVetImgIn& VetHeaderImg)
{
    std::uint32_t* upper = matrix[row];
    std::uint32_t* lower = matrix[row + 1];
    for (int k = 0; k < width / 2; ++k) {
        const std::uint32_t pixel = VetHeaderImg[k % HeaderPixels];
        upper[2 * k] = upper[2 * k + 1] = pixel;
        lower[2 * k] = lower[2 * k + 1] = pixel;
    }
}

std::int32_t ReadHeader(const Picture& picture, TVetHeader& header, TScramblingOptions& options)
{
    if (picture.GetHeight() < 2 || picture.GetWidth() < HeaderColumns) {
        return ResultNotValid;
    }
    const std::optional<TVetHeader> read = CheckedRecord(ReadStoredHeader(picture));
    if (!read) {
        return ResultNotValid;
    }
    const bool currentVersion =
        read->MajVer == FormatMajor && read->MinVer == FormatMinor && read->Ver == FormatRelease;
    // Another version's header is taken over as it stands: only this
    // version's grid is known to have to fit.
    if (currentVersion && !GridFitsPicture(*read, picture)) {
        return ResultNotValid;
    }
    header = *read;
    options = OptionsOf(*read);
    return currentVersion ? ResultSuccess : OtherVersionCode(read->MajVer, read->MinVer, read->Ver);
}

std::int32_t ReadVetHeader(const Picture& picture, std::int32_t HeaderLen, TVetHeader& VetHeader, std::int32_t& DimBox,
                           bool& FlagRotazione, bool& NoSave, bool& TimeLimitOn, bool& FlagColore,
                           std::uint8_t& TimeLimitSeconds)
{
    if (HeaderLen != ::HeaderLen) {
        return ResultNotValid;
    }
    const TScramblingOptionRefs outputs{DimBox, FlagRotazione, FlagColore, NoSave, TimeLimitOn, TimeLimitSeconds};
    TScramblingOptions options = outputs.Get();
    const std::int32_t code = ReadHeader(picture, VetHeader, options);
    outputs.Set(options);
    return code;
}
