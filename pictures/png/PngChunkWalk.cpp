// The walk over a PNG file's chunks, before anything is inflated.

#include "PictureDataReading.h"
#include "PngReading.h"

namespace {

constexpr qint64 SignatureBytes = 8;
constexpr qint64 ChunkFraming = 12;  // length, type and CRC
constexpr qint64 LargestChunkLength = 0x7FFFFFFF;
constexpr quint32 Ihdr = 0x49484452;
constexpr quint32 Idat = 0x49444154;
constexpr quint32 Iend = 0x49454E44;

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
    quint8 interlace = 0;
    if (!in.Read(0, signature) || signature != 0x89504E470D0A1A0Aull || !in.Read(8, headerLength) ||
        !in.Read(12, headerType) || headerType != Ihdr || headerLength != 13 || !in.Read(16, width) ||
        !in.Read(20, height) || !in.Read(28, interlace))
        return walk;

    const qint64 size = in.Size();
    const qint64 maxIdatChunks =
        PngSpareIdatChunks + StoredRows(width, height, interlace == 1) + size / 1024 * PngIdatChunksPerKiB;
    qint64 ancillaryChunks = 0;
    qint64 idatChunks = 0;
    for (qint64 at = SignatureBytes;;) {
        quint32 length = 0;
        quint32 type = 0;
        if (!in.Read(at, length) || !in.Read(at + 4, type)) {
            walk.problem = CutShortReason;
            return walk;
        }
        if (length > LargestChunkLength) {
            walk.problem = QString("the PNG data is damaged (a chunk claims %1 bytes)").arg(length);
            return walk;
        }
        const qint64 end = at + ChunkFraming + length;
        if (type == Iend)
            return walk;  // its CRC may be missing
        if (end > size) {
            walk.problem = CutShortReason;
            return walk;
        }
        if (type == Idat) {
            walk.idatEnd = end;
            if (++idatChunks > maxIdatChunks) {
                walk.problem = QString("the PNG data is split into more than %1 IDAT chunks, more than the "
                                       "picture's rows and data need")
                                   .arg(maxIdatChunks);
                return walk;
            }
        } else if (IsAncillary(type)) {
            if (++ancillaryChunks > MaxPngAncillaryChunks) {
                walk.problem = QString("the file holds more than %1 chunks of metadata").arg(MaxPngAncillaryChunks);
                return walk;
            }
            if (length > MaxPngAncillaryChunkBytes) {
                walk.problem = QString("the file holds a %1 chunk of %2 bytes, more than the %3 that metadata may take")
                                   .arg(ChunkName(type))
                                   .arg(length)
                                   .arg(MaxPngAncillaryChunkBytes);
                return walk;
            }
        }
        at = end;
    }
}
