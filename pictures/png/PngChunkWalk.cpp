// The walk over a PNG file's chunks, before anything is inflated.

#include <algorithm>
#include <optional>

#include "PictureDataReading.h"
#include "PngReading.h"

namespace {

constexpr qint64 SignatureBytes = 8;
constexpr qint64 ChunkFraming = 12;  // length, type and CRC

constexpr quint32 ChunkType(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 |
           quint32(quint8(name[3]));
}

constexpr quint32 Ihdr = ChunkType("IHDR");
constexpr quint32 Plte = ChunkType("PLTE");
constexpr quint32 Idat = ChunkType("IDAT");
constexpr quint32 Iend = ChunkType("IEND");

bool IsAncillary(quint32 type)
{
    return (type & 0x20000000) != 0;  // the first letter in lower case
}

QString ChunkName(quint32 type)
{
    QString name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto letter = static_cast<char>((type >> shift) & 0xFF);
        name += QChar::fromLatin1(letter >= 0x20 && letter < 0x7F ? letter : '?');
    }
    return name;
}

// The rows that the compressed data holds: with Adam7 interlacing, those of
// each of the seven passes that the picture's sides leave non-empty.
qint64 StoredRows(qint64 width, qint64 height, bool interlaced)
{
    if (!interlaced)
        return height;
    struct Pass {
        int x0, y0, dx, dy;
    };
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 rows = 0;
    for (const Pass& pass : passes)
        if (width > pass.x0 && height > pass.y0)
            rows += (height - pass.y0 + pass.dy - 1) / pass.dy;
    return rows;
}

// The lengths that the data of a known metadata chunk may have: from
// `least` to `most` bytes.
struct LengthRange {
    qint64 least = 0;
    qint64 most = MaxPngChunkLength;
};

LengthRange Exactly(qint64 bytes)
{
    return {bytes, bytes};
}

LengthRange AtLeast(qint64 bytes)
{
    return {bytes, MaxPngChunkLength};
}

// The lengths of the known metadata chunks that libpng checks (and skips,
// with a warning that the chunk is invalid or too short, when they are
// wrong), for a picture of `colourType` whose palette, when one has come,
// has `paletteEntries` entries. A chunk of such a length was cut or damaged.
// Nothing for the chunks that libpng checks by their content alone.
std::optional<LengthRange> KnownChunkLengths(quint32 type, quint8 colourType, std::optional<qint64> paletteEntries)
{
    constexpr quint8 Palette = 3;
    const bool palette = colourType == Palette;
    const bool colour = (colourType & 2) != 0;
    const bool alpha = (colourType & 4) != 0;
    const qint64 channels = (colour ? 3 : 1) + (alpha ? 1 : 0);
    switch (type) {
    case ChunkType("cHRM"):
        return Exactly(32);
    case ChunkType("gAMA"):
        return Exactly(4);
    case ChunkType("sRGB"):
        return Exactly(1);
    case ChunkType("pHYs"):
    case ChunkType("oFFs"):
        return Exactly(9);
    case ChunkType("tIME"):
        return Exactly(7);
    case ChunkType("sBIT"):
        return Exactly(palette ? 3 : channels);
    case ChunkType("bKGD"):
        return Exactly(palette ? 1 : colour ? 6 : 2);
    case ChunkType("tRNS"):
        if (palette)
            return LengthRange{1, std::min<qint64>(paletteEntries.value_or(256), 256)};
        if (alpha)
            return std::nullopt;  // ignored beside alpha, whatever its length
        return Exactly(colour ? 6 : 2);
    case ChunkType("hIST"):
        if (paletteEntries)
            return Exactly(2 * *paletteEntries);
        return std::nullopt;
    case ChunkType("iCCP"):
        return AtLeast(14);  // a name, its end, the method, the shortest stream
    case ChunkType("zTXt"):
        return AtLeast(3);  // a keyword, its end, the method
    case ChunkType("iTXt"):
        return AtLeast(5);  // a keyword and four ends or flags
    case ChunkType("pCAL"):
        return AtLeast(13);  // a purpose's end, the range, the kind, the count, the unit's end
    case ChunkType("sCAL"):
        return AtLeast(4);
    case ChunkType("eXIf"):
        return AtLeast(2);  // the byte order
    default:
        return std::nullopt;
    }
}

Refusal LengthProblem(quint32 type, qint64 length, const LengthRange& range)
{
    return {RefusalReason::PngChunkLengthWrong, ChunkName(type), length, range.least, range.most};
}

}  // namespace

PngChunkWalk WalkPngChunks(QIODevice& device)
{
    const PositionKeeper keep(device);
    BigEndianReader in(device);
    PngChunkWalk walk;
    quint64 signature = 0;
    quint32 headerLength = 0;
    quint32 headerType = 0;
    quint32 width = 0;
    quint32 height = 0;
    quint8 colourType = 0;
    quint8 interlace = 0;
    if (!in.Read(0, signature) || signature != 0x89504E470D0A1A0Aull || !in.Read(8, headerLength) ||
        !in.Read(12, headerType) || headerType != Ihdr || headerLength != 13 || !in.Read(16, width) ||
        !in.Read(20, height) || !in.Read(25, colourType) || !in.Read(28, interlace))
        return walk;

    const qint64 size = in.Size();
    const qint64 maxIdatChunks =
        PngSpareIdatChunks + StoredRows(width, height, interlace == 1) + size / 1024 * PngIdatChunksPerKiB;
    qint64 ancillaryChunks = 0;
    qint64 idatChunks = 0;
    std::optional<qint64> paletteEntries;
    for (qint64 at = SignatureBytes;;) {
        quint32 length = 0;
        quint32 type = 0;
        if (!in.Read(at, length) || !in.Read(at + 4, type)) {
            walk.problem = Refusal(RefusalReason::CutShort);
            return walk;
        }
        if (length > MaxPngChunkLength) {
            walk.problem = Refusal(RefusalReason::PngChunkLength, length);
            return walk;
        }
        const qint64 end = at + ChunkFraming + length;
        if (type == Iend)
            return walk;  // its CRC may be missing
        if (end > size) {
            walk.problem = Refusal(RefusalReason::CutShort);
            return walk;
        }
        if (type == Idat) {
            if (++idatChunks > maxIdatChunks) {
                walk.problem = Refusal(RefusalReason::PngTooManyIdatChunks, maxIdatChunks);
                return walk;
            }
        } else if (IsAncillary(type)) {
            if (++ancillaryChunks > MaxPngAncillaryChunks) {
                walk.problem = Refusal(RefusalReason::PngTooManyMetadataChunks);
                return walk;
            }
            if (length > MaxPngAncillaryChunkBytes) {
                walk.problem = Refusal(RefusalReason::PngMetadataChunkTooLarge, ChunkName(type), length);
                return walk;
            }
            if (const auto lengths = KnownChunkLengths(type, colourType, paletteEntries);
                lengths && (length < lengths->least || length > lengths->most)) {
                walk.problem = LengthProblem(type, length, *lengths);
                return walk;
            }
        } else if (type == Plte && !paletteEntries) {
            paletteEntries = length / 3;
        }
        at = end;
    }
}
