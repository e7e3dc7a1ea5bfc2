#include "Jpeg2000CodeStream.h"

#include <algorithm>

#include "PictureDataReading.h"
#include "PictureLimits.h"

namespace {

constexpr quint16 StartOfCodeStream = 0xFF4F;
constexpr quint16 ImageAndTileSize = 0xFF51;
constexpr quint16 CodingStyleDefault = 0xFF52;
constexpr quint16 CodingStyleComponent = 0xFF53;
constexpr quint16 StartOfTilePart = 0xFF90;
constexpr quint16 StartOfData = 0xFF93;
constexpr quint16 EndOfCodeStream = 0xFFD9;

constexpr quint32 Jp2HeaderBox = 0x6A703268;   // "jp2h"
constexpr quint32 CodeStreamBox = 0x6A703263;  // "jp2c"
constexpr quint32 PaletteBox = 0x70636C72;     // "pclr"
constexpr quint32 ColourBox = 0x636F6C72;      // "colr"

// One box of a JP2 file: its content from `content` up to `end`; `cut`
// when it claims more than its parent holds, and then ends with the parent.
struct Box {
    quint32 type = 0;
    qint64 content = 0;
    qint64 end = 0;
    bool cut = false;
};

// The box at `at`, inside a parent that ends at `limit`; false when not even
// its header is there.
bool ReadBox(BigEndianReader& in, qint64 at, qint64 limit, Box& box)
{
    quint32 length = 0;
    if (!in.Read(at, length) || !in.Read(at + 4, box.type))
        return false;
    qint64 header = 8;
    quint64 size = length;
    if (length == 1) {
        if (!in.Read(at + 8, size))
            return false;
        header = 16;
    } else if (length == 0) {  // the last box: it runs to the end
        size = quint64(limit - at);
    }
    if (size < quint64(header))
        return false;
    box.content = at + header;
    box.cut = size > quint64(limit - at);
    box.end = box.cut ? limit : at + qint64(size);
    return true;
}

// The channels and depth of a JP2 palette: NE (2 bytes), NPC (1), then one
// depth byte per channel (bit 7 the sign, bits 6-0 the depth less one).
void ReadPalette(BigEndianReader& in, const Box& palette, Jpeg2000Layout& layout)
{
    quint8 channels = 0;
    if (!in.Read(palette.content + 2, channels))
        return;
    layout.paletteChannels = std::max<int>(channels, 1);
    for (int i = 0; i < channels; ++i) {
        quint8 depth = 0;
        if (in.Read(palette.content + 3 + i, depth))
            layout.palettePrecision = std::max(layout.palettePrecision, (depth & 0x7F) + 1);
    }
}

// A colour box (`colr`): its method (1 byte: 1 an enumerated colour space,
// 2 or more an ICC profile), precedence and approximation (1 byte each), then
// with method 1 the colour space (4 bytes).
void ReadColour(BigEndianReader& in, const Box& colour, Jpeg2000Layout& layout)
{
    quint8 method = 0;
    quint32 space = 0;
    if (in.Read(colour.content, method) && method == 1 && in.Read(colour.content + 3, space))
        layout.colourSpace = int(std::min<quint32>(space, 0x7FFFFFFF));
}

void ReadJp2Header(BigEndianReader& in, const Box& header, Jpeg2000Layout& layout)
{
    Box box;
    for (qint64 at = header.content; at < header.end && ReadBox(in, at, header.end, box); at = box.end) {
        if (box.type == PaletteBox)
            ReadPalette(in, box, layout);
        // A reader ignores every colour box after the first.
        if (box.type == ColourBox && !layout.colourSpecified) {
            ReadColour(in, box, layout);
            layout.colourSpecified = true;
        }
    }
}

// Where the code stream lies: from `start` up to `end`, the end of the file
// for a bare code stream, of its box in a JP2 file; `cut` when the box
// claims more than the file holds.
struct CodeStreamSpan {
    qint64 start = -1;  // -1 when there is none
    qint64 end = 0;
    bool cut = false;
};

// The code stream: at once in a bare code stream, else in the JP2 file's
// contiguous code stream box, whose header box is read on the way.
CodeStreamSpan FindCodeStream(BigEndianReader& in, Jpeg2000Layout& layout)
{
    quint16 first = 0;
    if (!in.Read(0, first))
        return {};
    if (first == StartOfCodeStream)
        return {0, in.Size(), false};
    Box box;
    for (qint64 at = 0; at < in.Size() && ReadBox(in, at, in.Size(), box); at = box.end) {
        // The code stream box of a file cut short claims more than is left:
        // its tile-parts tell where the data ends.
        if (box.type == CodeStreamBox)
            return {box.content, box.end, box.cut};
        if (box.cut)
            return {};
        if (box.type == Jp2HeaderBox)
            ReadJp2Header(in, box, layout);
    }
    return {};
}

// SIZ: its length, the capabilities, the sides and offsets of the picture
// and of its tiles, then three bytes per component.
bool ReadImageAndTileSize(BigEndianReader& in, qint64 at, Jpeg2000Layout& layout)
{
    quint16 length = 0;
    quint32 size[8] = {};
    quint16 count = 0;
    if (!in.Read(at + 2, length) || !in.Read(at + 38, count) || count == 0 || length != 38 + 3 * count)
        return false;
    for (int i = 0; i < 8; ++i)
        if (!in.Read(at + 6 + 4 * i, size[i]))
            return false;
    layout.right = size[0];
    layout.bottom = size[1];
    layout.left = size[2];
    layout.top = size[3];
    layout.tileWidth = size[4];
    layout.tileHeight = size[5];
    layout.tileLeft = size[6];
    layout.tileTop = size[7];
    const Jpeg2000Layout& l = layout;
    if (l.tileWidth == 0 || l.tileHeight == 0 || l.left >= l.right || l.top >= l.bottom || l.tileLeft > l.left ||
        l.tileTop > l.top || quint64{l.tileLeft} + l.tileWidth <= l.left || quint64{l.tileTop} + l.tileHeight <= l.top)
        return false;
    layout.tilesAcross = (quint64{l.right} - l.tileLeft + l.tileWidth - 1) / l.tileWidth;
    layout.tilesDown = (quint64{l.bottom} - l.tileTop + l.tileHeight - 1) / l.tileHeight;
    layout.components.resize(count);
    for (int c = 0; c < count; ++c) {
        quint8 bytes[3] = {};
        for (int i = 0; i < 3; ++i)
            if (!in.Read(at + 40 + 3 * c + i, bytes[i]))
                return false;
        layout.components[c] = {(bytes[0] & 0x7F) + 1, bytes[1], bytes[2]};
        if (bytes[1] == 0 || bytes[2] == 0)
            return false;
    }
    return true;
}

// The part of COD and COC that describes a tile-component's coding, from the
// number of levels on: levels, code-block width and height, code-block
// style, transform, then with `precincts` one byte per resolution.
bool ReadCoding(BigEndianReader& in, qint64 at, qint64 end, bool precincts, Jpeg2000Coding& coding)
{
    quint8 levels = 0;
    quint8 blockWidth = 0;
    quint8 blockHeight = 0;
    if (!in.Read(at, levels) || !in.Read(at + 1, blockWidth) || !in.Read(at + 2, blockHeight))
        return false;
    // The standard's limits: 32 levels, code-blocks of 4 to 1024 samples a
    // side and at most 4096 samples.
    if (levels > 32 || blockWidth > 8 || blockHeight > 8 || blockWidth + blockHeight > 8)
        return false;
    coding.levels = levels;
    coding.blockWidthExp = blockWidth + 2;
    coding.blockHeightExp = blockHeight + 2;
    for (int r = 0; r <= levels; ++r) {
        quint8 exponents = 0xFF;  // without precincts, one per resolution: 2^15 a side
        if (precincts && (at + 5 + r >= end || !in.Read(at + 5 + r, exponents)))
            return false;
        coding.precinctWidthExp[r] = precincts ? exponents & 0x0F : 15;
        coding.precinctHeightExp[r] = precincts ? exponents >> 4 : 15;
    }
    return at + 5 <= end;
}

// COD: Scod (bit 0: precincts given), progression order, layers (2 bytes)
// and component transform, then the coding.
bool ReadCodingStyleDefault(BigEndianReader& in, qint64 at, qint64 end, Jpeg2000Coding& coding)
{
    quint8 style = 0;
    quint16 layers = 0;
    if (!in.Read(at + 4, style) || !in.Read(at + 6, layers) || layers == 0)
        return false;
    coding.layers = layers;
    return ReadCoding(in, at + 9, end, style & 1, coding);
}

// COC: the component (one byte, two with more than 256 components), Scoc,
// then the coding.
bool ReadCodingStyleComponent(BigEndianReader& in, qint64 at, qint64 end, const Jpeg2000Layout& layout,
                              std::map<int, Jpeg2000Coding>& codings)
{
    const bool wide = layout.components.size() > 256;
    int component = 0;
    if (wide) {
        quint16 index = 0;
        if (!in.Read(at + 4, index))
            return false;
        component = index;
    } else {
        quint8 index = 0;
        if (!in.Read(at + 4, index))
            return false;
        component = index;
    }
    const qint64 styleAt = at + (wide ? 6 : 5);
    quint8 style = 0;
    Jpeg2000Coding coding;
    if (component >= int(layout.components.size()) || !in.Read(styleAt, style) ||
        !ReadCoding(in, styleAt + 1, end, style & 1, coding))
        return false;
    codings[component] = coding;
    return true;
}

// A marker and the end of its segment.
struct Segment {
    quint16 marker = 0;
    qint64 end = 0;
};

// Markers without a segment: SOD, EOC and the range that the standard keeps
// for markers of no length, which a reader skips.
bool HasNoSegment(quint16 marker)
{
    return marker == StartOfData || marker == EndOfCodeStream || (marker >= 0xFF30 && marker <= 0xFF3F);
}

bool ReadSegment(BigEndianReader& in, qint64 at, Segment& segment)
{
    quint16 length = 0;
    if (!in.Read(at, segment.marker) || segment.marker < 0xFF00)
        return false;
    if (HasNoSegment(segment.marker)) {
        segment.end = at + 2;
        return true;
    }
    if (!in.Read(at + 2, length) || length < 2)
        return false;
    segment.end = at + 2 + length;
    return true;
}

// The main header's segments up to the first tile-part; `at` ends on its SOT.
bool ReadMainHeader(BigEndianReader& in, qint64& at, Jpeg2000Layout& layout)
{
    std::optional<Jpeg2000Coding> coding;
    std::map<int, Jpeg2000Coding> byComponent;
    Segment segment;
    for (; ReadSegment(in, at, segment); at = segment.end) {
        if (segment.marker == StartOfTilePart)
            break;
        if (segment.marker == StartOfData || segment.marker == EndOfCodeStream)
            return false;
        if (segment.marker == CodingStyleDefault && !ReadCodingStyleDefault(in, at, segment.end, coding.emplace()))
            return false;
        if (segment.marker == CodingStyleComponent &&
            !ReadCodingStyleComponent(in, at, segment.end, layout, byComponent))
            return false;
    }
    if (segment.marker != StartOfTilePart || !coding)
        return false;
    layout.mainCoding.assign(layout.components.size(), *coding);
    for (const auto& [component, own] : byComponent) {
        layout.mainCoding[component] = own;
        layout.mainCoding[component].layers = coding->layers;
    }
    return true;
}

// A tile's COC takes its layers from the tile's COD, or from the main header's.
void TakeLayersFromCodingStyleDefault(Jpeg2000Layout& layout)
{
    const int mainLayers = layout.mainCoding.empty() ? 1 : layout.mainCoding.front().layers;
    for (auto& [tile, own] : layout.tileCoding)
        for (auto& [component, coding] : own.byComponent)
            coding.layers = own.all ? own.all->layers : mainLayers;
}

// How the chain of tile-parts ends.
enum class Chain { Whole, CutShort, Broken };

// A tile-part header's segments after its SOT, up to its SOD; its COD and
// COC change the tile's coding.
bool ReadTilePartHeader(BigEndianReader& in, qint64 at, qint64 end, Jpeg2000Layout& layout, int tile)
{
    Segment segment;
    for (; at < end && ReadSegment(in, at, segment) && segment.end <= end; at = segment.end) {
        if (segment.marker == StartOfData)
            return true;
        if (segment.marker == CodingStyleDefault &&
            !ReadCodingStyleDefault(in, at, segment.end, layout.tileCoding[tile].all.emplace()))
            return false;
        if (segment.marker == CodingStyleComponent &&
            !ReadCodingStyleComponent(in, at, segment.end, layout, layout.tileCoding[tile].byComponent))
            return false;
    }
    return false;
}

// Follows the tile-parts from the first (at its SOT) to the end of the code
// stream, marking every tile that one is found for. A tile-part is SOT (its
// length, tile, the length of the whole tile-part, its index and the count
// of its tile's parts), further header segments, SOD and the data.
Chain FollowTileParts(BigEndianReader& in, const CodeStreamSpan& stream, qint64 at, Jpeg2000Layout& layout,
                      std::vector<bool>& tiles, std::optional<Refusal>& problem)
{
    for (;;) {
        quint16 tile = 0;
        quint32 partLength = 0;
        quint8 partCount = 0;
        if (!in.Read(at + 4, tile) || !in.Read(at + 6, partLength) || !in.Read(at + 11, partCount))
            return Chain::CutShort;
        if (tile >= tiles.size()) {
            problem = Refusal(RefusalReason::TilePartBeyondGrid, tile, qint64(tiles.size()));
            return Chain::Broken;
        }
        tiles[tile] = true;
        const qint64 end = partLength == 0 ? in.Size() : at + partLength;
        if (partLength != 0 && partLength < 14)
            return Chain::Broken;
        if (end > in.Size())
            return Chain::CutShort;
        if (!ReadTilePartHeader(in, at + 12, end, layout, tile))
            return Chain::Broken;
        if (partLength == 0)  // the last tile-part: it runs to the end
            return Chain::Whole;
        at = end;
        // A code stream that stops after a whole tile-part, without EOC,
        // holds the whole picture when that tile-part is the last tile's and
        // leaves the count of its tile's parts open (TNsot 0): some writers
        // stream their tiles so, and OpenJPEG decodes them. Any other stop
        // there is a cut, which OpenJPEG refuses too.
        if (at == stream.end && !stream.cut)
            return partCount == 0 && tile + 1u == tiles.size() ? Chain::Whole : Chain::CutShort;
        quint16 marker = 0;
        if (!in.Read(at, marker))
            return Chain::CutShort;
        if (marker == EndOfCodeStream)
            return Chain::Whole;
        if (marker != StartOfTilePart)
            return Chain::Broken;
    }
}

}  // namespace

const Jpeg2000Coding& Jpeg2000Layout::CodingOf(int tile, int component) const
{
    const auto own = tileCoding.find(tile);
    if (own != tileCoding.end()) {
        const auto byComponent = own->second.byComponent.find(component);
        if (byComponent != own->second.byComponent.end())
            return byComponent->second;
        if (own->second.all)
            return *own->second.all;
    }
    return mainCoding[component];
}

int Jpeg2000Layout::Channels() const
{
    const int count = int(components.size());
    return paletteChannels > 0 ? count - 1 + paletteChannels : count;
}

Jpeg2000Survey SurveyJpeg2000(QIODevice& device)
{
    const PositionKeeper keep(device);
    BigEndianReader in(device);
    Jpeg2000Survey survey;
    Jpeg2000Layout& layout = survey.layout;
    const CodeStreamSpan stream = FindCodeStream(in, layout);
    const qint64 start = stream.start;
    quint16 marks[2] = {};
    if (start < 0 || !in.Read(start, marks[0]) || !in.Read(start + 2, marks[1]) || marks[0] != StartOfCodeStream ||
        marks[1] != ImageAndTileSize || !ReadImageAndTileSize(in, start + 2, layout))
        return survey;
    if (layout.Tiles() > std::uint64_t{MaxJpeg2000Tiles}) {
        survey.readable = true;
        survey.dataProblem = Refusal(RefusalReason::TilesBeyondNames, qint64(layout.Tiles()));
        return survey;
    }
    qint64 at = start + 2;
    Segment siz;
    if (!ReadSegment(in, at, siz))
        return survey;
    at = siz.end;
    if (!ReadMainHeader(in, at, layout))
        return survey;
    survey.readable = true;
    std::vector<bool> tiles(layout.Tiles(), false);
    const Chain chain = FollowTileParts(in, stream, at, layout, tiles, survey.dataProblem);
    TakeLayersFromCodingStyleDefault(layout);
    switch (chain) {
    case Chain::CutShort:
        survey.dataProblem = Refusal(RefusalReason::CutShort);
        break;
    case Chain::Whole:
        if (std::find(tiles.begin(), tiles.end(), false) != tiles.end())
            survey.dataProblem = Refusal(RefusalReason::NoDataForPart);
        break;
    case Chain::Broken:  // OpenJPEG has its own say
        break;
    }
    return survey;
}
