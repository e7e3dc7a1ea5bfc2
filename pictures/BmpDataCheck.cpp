// The BMP check: the header's rows against the file's size, and run-length
// data followed to its end mark.

#include "PictureDataChecks.h"

#include <algorithm>
#include <limits>

#include "PictureDataReading.h"

namespace {

const QString DamagedRuns = QStringLiteral("the compressed picture data is damaged");

// The header fields of a BMP file that say how much pixel data follows.
struct BmpLayout {
    qint64 dataStart = 0;
    qint64 width = 0;
    qint64 rows = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0;
};

enum BmpCompression : quint32 { BmpNone = 0, BmpRle8 = 1, BmpRle4 = 2, BmpBitFields = 3 };

// Reads the layout as Qt's reader does: the four Windows header sizes have
// 32-bit sides, any other is taken as the old layout with 16-bit sides.
// False when the file is no BMP that Qt's reader would decode.
bool ReadBmpLayout(QIODevice& file, BmpLayout& layout)
{
    if (!file.seek(0))
        return false;
    const QByteArray header = file.read(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    const quint32 infoSize = qFromLittleEndian<quint32>(bytes + 14);
    qint64 height = 0;
    if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        if (header.size() < 34)
            return false;
        layout.width = qFromLittleEndian<qint32>(bytes + 18);
        height = qFromLittleEndian<qint32>(bytes + 22);
        layout.bitsPerPixel = qFromLittleEndian<quint16>(bytes + 28);
        layout.compression = qFromLittleEndian<quint32>(bytes + 30);
    } else {
        layout.width = qFromLittleEndian<qint16>(bytes + 18);
        height = qFromLittleEndian<qint16>(bytes + 20);
        layout.bitsPerPixel = qFromLittleEndian<quint16>(bytes + 24);
        layout.compression = BmpNone;
    }
    layout.rows = height < 0 ? -height : height;
    // A data offset inside the headers is bogus; the data cannot start before their end.
    layout.dataStart = std::max<qint64>(qFromLittleEndian<quint32>(bytes + 10), 14 + qint64{infoSize});
    const int bits = layout.bitsPerPixel;
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    return knownDepth && layout.width > 0 && layout.rows > 0;
}

QString UncompressedBmpProblem(const QIODevice& file, const BmpLayout& layout)
{
    const qint64 rowBytes = (layout.width * layout.bitsPerPixel + 31) / 32 * 4;
    if (layout.rows > (std::numeric_limits<qint64>::max() - layout.dataStart) / rowBytes)
        return CutShortReason;
    return file.size() < layout.dataStart + rowBytes * layout.rows ? CutShortReason : QString();
}

// Follows the runs of RLE8 or RLE4 data to their end-of-picture mark.
QString RunLengthBmpProblem(QIODevice& file, const BmpLayout& layout)
{
    if (!file.seek(layout.dataStart))
        return CutShortReason;
    const bool fourBits = layout.compression == BmpRle4;
    ByteReader in(file);
    qint64 x = 0;
    qint64 y = 0;
    for (;;) {
        quint8 count = 0;
        quint8 code = 0;
        if (!in.Next(count) || !in.Next(code))
            return CutShortReason;
        if (count > 0) {  // `count` pixels of one value (or two, for RLE4)
            if (y >= layout.rows || x + count > layout.width)
                return DamagedRuns;
            x += count;
        } else if (code == 0) {  // end of the row
            x = 0;
            if (++y > layout.rows)
                return DamagedRuns;
        } else if (code == 1) {  // end of the picture
            return {};
        } else if (code == 2) {  // a move to the right and up
            quint8 right = 0;
            quint8 up = 0;
            if (!in.Next(right) || !in.Next(up))
                return CutShortReason;
            x += right;
            y += up;
            if (x > layout.width || y >= layout.rows)
                return DamagedRuns;
        } else {  // `code` pixels as they are, padded to whole 16-bit words
            if (y >= layout.rows || x + code > layout.width)
                return DamagedRuns;
            const int bytes = fourBits ? (code + 1) / 2 : code;
            if (!in.Skip(bytes + bytes % 2))
                return CutShortReason;
            x += code;
        }
    }
}

}  // namespace

QString BmpDataProblem(QIODevice& file)
{
    const PositionKeeper keep(file);
    BmpLayout layout;
    if (!ReadBmpLayout(file, layout))
        return {};
    if ((layout.compression == BmpRle8 && layout.bitsPerPixel == 8) ||
        (layout.compression == BmpRle4 && layout.bitsPerPixel == 4))
        return RunLengthBmpProblem(file, layout);
    if (layout.compression == BmpNone || layout.compression == BmpBitFields)
        return UncompressedBmpProblem(file, layout);
    return {};
}
