// The JPEG 2000 check: the tile-parts of the code stream against the grid of
// tiles that its SIZ segment lays out.

#include "PictureDataChecks.h"

#include <algorithm>
#include <vector>

#include "PictureDataReading.h"

namespace {

const QString MissingTiles = QStringLiteral("the file holds no data for part of the picture");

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

QString Jpeg2000DataProblem(QIODevice& file)
{
    const PositionKeeper keep(file);
    BigEndianReader in(file);
    const qint64 start = CodeStreamStart(in);
    quint16 marks[2] = {};
    if (start < 0 || !in.Read(start, marks[0]) || !in.Read(start + 2, marks[1]) || marks[0] != StartOfCodeStream ||
        marks[1] != ImageAndTileSize)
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
