#include "PictureDataChecks.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

const QString CutShort = QStringLiteral("the file ends before the end of the picture data");
const QString DamagedRuns = QStringLiteral("the compressed picture data is damaged");
const QString MissingTiles = QStringLiteral("the file holds no data for part of the picture");

// Puts the device back where it was when the check is done.
class PositionKeeper {
public:
    explicit PositionKeeper(QIODevice& device) : device_(device), position_(device.pos()) {}
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;
    ~PositionKeeper() { device_.seek(position_); }

private:
    QIODevice& device_;
    qint64 position_;
};

// Reads a device byte by byte through a buffer of its own.
class ByteReader {
public:
    explicit ByteReader(QIODevice& device) : device_(device) {}

    bool Next(quint8& byte)
    {
        if (at_ == chunk_.size()) {
            chunk_ = device_.read(ChunkSize);
            at_ = 0;
            if (chunk_.isEmpty())
                return false;
        }
        byte = static_cast<quint8>(chunk_[at_++]);
        return true;
    }

    bool Skip(int count)
    {
        quint8 byte = 0;
        while (count-- > 0)
            if (!Next(byte))
                return false;
        return true;
    }

private:
    static constexpr qint64 ChunkSize = 1 << 20;
    QIODevice& device_;
    QByteArray chunk_;
    qsizetype at_ = 0;
};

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
        return CutShort;
    return file.size() < layout.dataStart + rowBytes * layout.rows ? CutShort : QString();
}

// Follows the runs of RLE8 or RLE4 data to their end-of-picture mark.
QString RunLengthBmpProblem(QIODevice& file, const BmpLayout& layout)
{
    if (!file.seek(layout.dataStart))
        return CutShort;
    const bool fourBits = layout.compression == BmpRle4;
    ByteReader in(file);
    qint64 x = 0;
    qint64 y = 0;
    for (;;) {
        quint8 count = 0;
        quint8 code = 0;
        if (!in.Next(count) || !in.Next(code))
            return CutShort;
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
                return CutShort;
            x += right;
            y += up;
            if (x > layout.width || y >= layout.rows)
                return DamagedRuns;
        } else {  // `code` pixels as they are, padded to whole 16-bit words
            if (y >= layout.rows || x + code > layout.width)
                return DamagedRuns;
            const int bytes = fourBits ? (code + 1) / 2 : code;
            if (!in.Skip(bytes + bytes % 2))
                return CutShort;
            x += code;
        }
    }
}

// Reads big-endian numbers at given positions of a device.
class BigEndianReader {
public:
    explicit BigEndianReader(QIODevice& device) : device_(device) {}

    qint64 Size() const { return device_.size(); }

    // False when the file ends first.
    template <typename Number>
    bool Read(qint64 at, Number& value)
    {
        char bytes[sizeof(Number)];
        if (at < 0 || !device_.seek(at) ||
            device_.read(bytes, sizeof bytes) != static_cast<qint64>(sizeof bytes))
            return false;
        value = qFromBigEndian<Number>(bytes);
        return true;
    }

private:
    QIODevice& device_;
};

constexpr quint16 StartOfCodeStream = 0xFF4F;
constexpr quint16 ImageAndTileSize = 0xFF51;
constexpr quint16 StartOfTilePart = 0xFF90;
constexpr quint16 EndOfCodeStream = 0xFFD9;

// Where the code stream starts: at once in a bare code stream, else in the
// JP2 file's contiguous code stream box. -1 when there is none.
qint64 CodeStreamStart(BigEndianReader& in)
{
    quint32 first = 0;
    if (!in.Read(0, first))
        return -1;
    if (first >> 16 == StartOfCodeStream)
        return 0;
    qint64 box = 0;
    for (;;) {
        quint32 length = 0;
        quint32 type = 0;
        if (!in.Read(box, length) || !in.Read(box + 4, type))
            return -1;
        qint64 header = 8;
        qint64 size = length;
        if (length == 1) {
            quint64 longLength = 0;
            if (!in.Read(box + 8, longLength) || longLength > quint64(in.Size()))
                return -1;
            header = 16;
            size = static_cast<qint64>(longLength);
        }
        if (type == 0x6A703263)  // "jp2c"
            return box + header;
        if (length == 0 || size < header)
            return -1;
        box += size;
    }
}

// Marks every tile that a tile-part is found for, following the tile-parts
// from the first to the end of the code stream. False when the chain does not
// hold together; OpenJPEG then has its own say.
bool MarkTilesWithData(BigEndianReader& in, qint64 at, std::vector<bool>& tiles)
{
    quint16 marker = 0;
    for (;;) {  // the main header's marker segments
        quint16 length = 0;
        if (!in.Read(at, marker) || marker < 0xFF00)
            return false;
        if (marker == StartOfTilePart)
            break;
        if (!in.Read(at + 2, length))
            return false;
        at += 2 + length;
    }
    for (;;) {
        quint16 tile = 0;
        quint32 partLength = 0;
        if (!in.Read(at + 4, tile) || !in.Read(at + 6, partLength) || tile >= tiles.size())
            return false;
        tiles[tile] = true;
        if (partLength == 0)  // the last tile-part: it runs to the end
            return true;
        at += partLength;
        if (!in.Read(at, marker))
            return false;
        if (marker == EndOfCodeStream)
            return true;
        if (marker != StartOfTilePart)
            return false;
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

QString Jpeg2000DataProblem(QIODevice& file)
{
    const PositionKeeper keep(file);
    BigEndianReader in(file);
    const qint64 start = CodeStreamStart(in);
    quint16 marks[2] = {};
    if (start < 0 || !in.Read(start, marks[0]) || !in.Read(start + 2, marks[1]) ||
        marks[0] != StartOfCodeStream || marks[1] != ImageAndTileSize)
        return {};
    // The SIZ segment: its length, the capabilities, then the sides and
    // offsets of the picture and of its tiles.
    quint16 sizeLength = 0;
    quint32 size[8] = {};
    if (!in.Read(start + 4, sizeLength))
        return {};
    for (int i = 0; i < 8; ++i)
        if (!in.Read(start + 8 + 4 * i, size[i]))
            return {};
    const auto [width, height, left, top, tileWidth, tileHeight, tileLeft, tileTop] = size;
    if (tileWidth == 0 || tileHeight == 0 || tileLeft > left || tileTop > top || left >= width || top >= height)
        return {};
    const quint64 across = (quint64{width} - tileLeft + tileWidth - 1) / tileWidth;
    const quint64 down = (quint64{height} - tileTop + tileHeight - 1) / tileHeight;
    // A tile-part names its tile in 16 bits; OpenJPEG refuses a larger grid.
    if (across * down > 65535)
        return {};
    std::vector<bool> tiles(across * down, false);
    if (!MarkTilesWithData(in, start + 4 + sizeLength, tiles))
        return {};
    return std::find(tiles.begin(), tiles.end(), false) == tiles.end() ? QString() : MissingTiles;
}

QString JpegDataProblem(QIODevice& file)
{
    const PositionKeeper keep(file);
    if (!file.seek(0) || !file.peek(3).startsWith("\xFF\xD8\xFF"))
        return {};
    ByteReader in(file);
    bool scanSeen = false;
    bool endAfterLastScan = false;
    quint8 previous = 0;
    quint8 byte = 0;
    while (in.Next(byte)) {
        if (previous == 0xFF && byte == 0xDA) {
            scanSeen = true;
            endAfterLastScan = false;
        } else if (previous == 0xFF && byte == 0xD9) {
            endAfterLastScan = true;
        }
        previous = byte;
    }
    return scanSeen && endAfterLastScan ? QString() : CutShort;
}
