#include "PictureHeader.h"

#include <array>
#include <stdexcept>

#include "CRC32Unit.h"

TVetHeader VetHeader;
TVetImgIn VetHeaderImg;

namespace {

constexpr std::uint32_t ChecksumStart = 0xFFFFFFFFu;
// A block reads as a 1 bit when the mean of its three channel means is above this.
constexpr int WhiteThreshold = 200;

using StoredHeader = std::array<std::uint8_t, HeaderLen>;

void PutBigEndian16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

std::uint16_t GetBigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t GetBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The bit of one 2 x 2 block: the mean of each colour channel (rounded
// down), then the mean of the three, compared with the threshold.
bool BlockBit(std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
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
StoredHeader ReadStoredHeader(const Picture& picture) {
    StoredHeader bytes{};
    TBitmapData data;
    if (!picture.Map(TMapAccess::Read, data)) {
        return bytes;
    }
    const std::uint32_t* upper = data.Row(picture.GetHeight() - 2);
    const std::uint32_t* lower = data.Row(picture.GetHeight() - 1);
    for (int k = 0; k < HeaderPixels; ++k) {
        const int c = 2 * k;
        if (BlockBit(upper[c], upper[c + 1], lower[c], lower[c + 1])) {
            bytes[k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
        }
    }
    picture.Unmap(data);
    return bytes;
}

std::int64_t PaddedToTiles(std::int64_t size, std::int64_t tile) {
    return (size + tile - 1) / tile * tile;
}

// A genuine encoded picture holds its whole tile grid: its width is the
// recorded width padded to whole tiles, its height the recorded height
// padded to whole tiles plus the two header rows. A header that describes
// a grid this picture cannot hold (or an empty one) never came from an
// encoding, and decoding it would allocate for a picture that is not there.
bool GridFitsPicture(const TVetHeader& header, const Picture& picture) {
    if (header.TileSize == 0 || header.Width == 0 || header.Height == 0) {
        return false;
    }
    return PaddedToTiles(header.Width, header.TileSize) <= picture.GetWidth() &&
           PaddedToTiles(header.Height, header.TileSize) + 2 <= picture.GetHeight();
}

}  // namespace

void WriteVetHeader(TVetImgIn& VetHeaderImg, TVetHeader& VetHeader, std::int32_t width, std::int32_t height,
                    std::int32_t DimBox, std::uint8_t MajVer, std::uint8_t MinVer, std::uint8_t Ver,
                    bool FlagRotazione, bool FlagColore, bool NoSave, bool TimeLimitOn,
                    std::uint8_t TimeLimitSeconds, std::int32_t HeaderLen) {
    if (HeaderLen != ::HeaderLen) {
        throw std::invalid_argument("the picture header is 15 bytes long");
    }
    std::uint8_t flags = HeaderLayoutCurrent;
    if (FlagRotazione) flags |= HeaderBitRotation;
    if (NoSave) flags |= HeaderBitNoSave;
    if (FlagColore) flags |= HeaderBitColour;
    if (TimeLimitOn) flags |= HeaderBitTimeLimit;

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
    PutBigEndian16(&bytes[1], VetHeader.Width);
    PutBigEndian16(&bytes[3], VetHeader.Height);
    PutBigEndian16(&bytes[5], VetHeader.TileSize);
    bytes[7] = MajVer;
    bytes[8] = MinVer;
    bytes[9] = Ver;
    bytes[10] = TimeLimitSeconds;
    VetHeader.Checksum = CRC32Any(bytes.data(), HeaderLen - 5, ChecksumStart);
    for (int n = 0; n < 4; ++n) {
        bytes[11 + n] = static_cast<std::uint8_t>(VetHeader.Checksum >> (24 - 8 * n));
    }
    if (VetHeaderImg.size() < static_cast<std::size_t>(HeaderPixels)) {
        VetHeaderImg.resize(HeaderPixels);
    }
    for (std::int32_t i = 0; i < HeaderLen * 8; ++i) {
        const bool bit = (bytes[i / 8] >> (7 - i % 8)) & 1;
        VetHeaderImg[i] = bit ? HeaderWhite : HeaderBlack;
    }
}

void WriteHeaderRows(TMatImageIn& matrix, int row, int width, const TVetImgIn& VetHeaderImg) {
    std::uint32_t* upper = matrix[row];
    std::uint32_t* lower = matrix[row + 1];
    for (int k = 0; k < width / 2; ++k) {
        const std::uint32_t pixel = VetHeaderImg[k % HeaderPixels];
        upper[2 * k] = upper[2 * k + 1] = pixel;
        lower[2 * k] = lower[2 * k + 1] = pixel;
    }
}

std::int32_t ReadVetHeader(const Picture& picture, std::int32_t HeaderLen, TVetHeader& VetHeader,
                           std::int32_t& DimBox, bool& FlagRotazione, bool& NoSave, bool& TimeLimitOn,
                           bool& FlagColore, std::uint8_t& TimeLimitSeconds) {
    if (picture.GetHeight() < 2 || picture.GetWidth() < HeaderColumns || HeaderLen != ::HeaderLen) {
        return ResultNotValid;
    }
    const StoredHeader bytes = ReadStoredHeader(picture);

    TVetHeader header;
    header.Flags = bytes[0];
    std::uint32_t stored = 0;
    std::uint32_t computed = 0;
    switch (bytes[0] & 0x0F) {
        case HeaderLayoutCurrent:
            header.TimeLimit = bytes[10];
            stored = GetBigEndian32(&bytes[11]);
            computed = CRC32Any(bytes.data(), HeaderLen - 5, ChecksumStart);
            break;
        case HeaderLayoutOld:
            header.TimeLimit = 0;
            stored = GetBigEndian32(&bytes[10]);
            computed = CRC32Any(bytes.data(), HeaderLen - 6, ChecksumStart);
            break;
        default:
            return ResultNotValid;
    }
    if (stored != computed) {
        return ResultNotValid;
    }
    header.Width = GetBigEndian16(&bytes[1]);
    header.Height = GetBigEndian16(&bytes[3]);
    header.TileSize = GetBigEndian16(&bytes[5]);
    header.MajVer = bytes[7];
    header.MinVer = bytes[8];
    header.Ver = bytes[9];
    header.Checksum = stored;
    const bool currentVersion =
        header.MajVer == FormatMajor && header.MinVer == FormatMinor && header.Ver == FormatRelease;
    // Another version's header is taken over as it stands: only this
    // version's grid is known to have to fit.
    if (currentVersion && !GridFitsPicture(header, picture)) {
        return ResultNotValid;
    }

    VetHeader = header;
    DimBox = header.TileSize;
    FlagRotazione = (header.Flags & HeaderBitRotation) != 0;
    NoSave = (header.Flags & HeaderBitNoSave) != 0;
    FlagColore = (header.Flags & HeaderBitColour) != 0;
    TimeLimitOn = (header.Flags & HeaderBitTimeLimit) != 0;
    TimeLimitSeconds = header.TimeLimit;

    if (currentVersion) {
        return ResultSuccess;
    }
    return static_cast<std::int32_t>((std::uint32_t{header.MajVer} << 24) | (std::uint32_t{header.MinVer} << 16) |
                                     (std::uint32_t{header.Ver} << 8) | ResultOtherVersion);
}
