/*
 * Builds JPEG 2000 code streams and JP2 files for the tests: CodeStream writes the main header
 * segments and then one tile-part per tile, whose data is zero bytes, one for each empty packet
 * that PacketsOfTile counts. Jp2File wraps a code stream in the boxes of a JP2 file, with an
 * optional two-entry palette.
 */
#include "CraftedJpeg2000.h"

#include <QtEndian>

#include <algorithm>

namespace {

void Put8(QByteArray& bytes, int value)
{
    bytes.append(static_cast<char>(value));
}

void Put16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    qToBigEndian(value, raw);
    bytes.append(raw, 2);
}

void Put32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    bytes.append(raw, 4);
}

QByteArray Segment(quint16 marker, const QByteArray& content)
{
    QByteArray bytes;
    Put16(bytes, marker);
    // The length counts its own two bytes and the content, but not the marker.
    Put16(bytes, quint16(content.size() + 2));
    return bytes + content;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return (a + b - 1) / b;
}

QByteArray CodingStyle(const CraftedJpeg2000& c, int blockWidthExp, int blockHeightExp)
{
    QByteArray content;
    Put8(content, c.precinctExp ? 1 : 0);  // Scod: precincts given
    Put8(content, 0);                      // progression: layer, resolution, component, position
    Put16(content, quint16(c.layers));
    Put8(content, 0);  // no component transform
    Put8(content, c.levels);
    // Code-block sizes are stored as their exponent less 2, so an exponent of 6 is stored as 4.
    Put8(content, blockWidthExp - 2);
    Put8(content, blockHeightExp - 2);
    Put8(content, 0);  // code-block style
    Put8(content, 1);  // reversible wavelet
    if (c.precinctExp)
        for (int r = 0; r <= c.levels; ++r)
            Put8(content, (*c.precinctExp << 4) | *c.precinctExp);
    return Segment(0xFF52, content);
}

// Empty packets of one tile: one per precinct of every resolution of every
// component, in every layer.
std::int64_t PacketsOfTile(const CraftedJpeg2000& c, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    // With no precincts given, the grid is 2^15, so a tile gets one precinct per resolution unless
    // it straddles a multiple of 32768.
    const int precinct = c.precinctExp.value_or(15);
    std::int64_t packets = 0;
    for (int r = 0; r <= c.levels; ++r) {
        const std::int64_t scale = std::int64_t{1} << (c.levels - r);
        // Resolution r is the tile scaled down by 2^(levels - r), rounding up, and a resolution
        // left empty has no packets.
        const std::int64_t rx0 = CeilDiv(x0, scale), rx1 = CeilDiv(x1, scale);
        const std::int64_t ry0 = CeilDiv(y0, scale), ry1 = CeilDiv(y1, scale);
        if (rx1 <= rx0 || ry1 <= ry0)
            continue;
        // Precincts are counted on a grid anchored at 0: with levels 1, precinct exponent 5 and a
        // 100 x 50 tile, resolution 0 (50 x 25) gives 2 x 1 and resolution 1 gives 4 x 2, so 10
        // per component and layer.
        const std::int64_t across = CeilDiv(rx1, std::int64_t{1} << precinct) - (rx0 >> precinct);
        const std::int64_t down = CeilDiv(ry1, std::int64_t{1} << precinct) - (ry0 >> precinct);
        packets += across * down;
    }
    return packets * c.components * c.layers;
}

QByteArray Box(const char* type, const QByteArray& content)
{
    QByteArray bytes;
    Put32(bytes, quint32(content.size() + 8));
    bytes.append(type, 4);
    return bytes + content;
}

}  // namespace

QByteArray CraftedJpeg2000::CodeStream() const
{
    // A tile size of 0 means one tile that covers the whole picture.
    const std::uint32_t tw = tileWidth ? tileWidth : width;
    const std::uint32_t th = tileHeight ? tileHeight : height;
    QByteArray bytes;
    Put16(bytes, 0xFF4F);
    QByteArray size;
    Put16(size, 0);  // capabilities
    for (quint32 value : {width, height, 0u, 0u, tw, th, 0u, 0u})
        Put32(size, value);
    Put16(size, quint16(components));
    for (int i = 0; i < components; ++i) {
        // Each component stores its precision less 1, with sampling of 1 by 1.
        Put8(size, precision - 1);
        Put8(size, 1);
        Put8(size, 1);
    }
    bytes += Segment(0xFF51, size);
    bytes += CodingStyle(*this, blockWidthExp, blockHeightExp);
    QByteArray quantisation;
    Put8(quantisation, 2 << 5);  // no quantisation, two guard bits
    // One band for the lowest resolution and three for each level, each byte holding precision + 2
    // in its top five bits.
    for (int band = 0; band < 1 + 3 * levels; ++band)
        Put8(quantisation, (precision + 2) << 3);
    bytes += Segment(0xFF5C, quantisation);
    const std::int64_t across = CeilDiv(width, tw);
    const std::int64_t down = CeilDiv(height, th);
    // Tiles go in rows, and those on the right and bottom edges are cut at the picture's size.
    for (std::int64_t t = 0; t < across * down; ++t) {
        const std::int64_t x0 = (t % across) * tw, y0 = (t / across) * th;
        const std::int64_t x1 = std::min<std::int64_t>(x0 + tw, width), y1 = std::min<std::int64_t>(y0 + th, height);
        QByteArray body;
        // Only the first tile carries a coding style of its own, with square code blocks of
        // tileBlockExp.
        if (tileBlockExp && t == 0)
            body += CodingStyle(*this, *tileBlockExp, *tileBlockExp);
        Put16(body, 0xFF93);
        body += QByteArray(PacketsOfTile(*this, x0, y0, x1, y1), '\0');
        Put16(bytes, 0xFF90);
        Put16(bytes, 10);
        Put16(bytes, quint16(t == 0 && firstTileIndex ? *firstTileIndex : t));
        // The length covers the 12-byte tile-part header (marker, length 10, index, this length,
        // part 0 of 1) plus the body.
        Put32(bytes, quint32(12 + body.size()));
        Put8(bytes, 0);
        Put8(bytes, 1);
        bytes += body;
    }
    Put16(bytes, 0xFFD9);
    return bytes;
}

QByteArray Jp2File(const QByteArray& codeStream, std::uint32_t width, std::uint32_t height, int components,
                   int paletteChannels, int paletteBits)
{
    QByteArray signature;
    Put32(signature, 0x0D0A870A);
    QByteArray fileType("jp2 \0\0\0\0jp2 ", 12);
    QByteArray header;
    Put32(header, height);
    Put32(header, width);
    Put16(header, quint16(components));
    Put8(header, 7);  // 8 bits
    Put8(header, 7);  // compressed with JPEG 2000
    Put8(header, 0);
    Put8(header, 0);
    QByteArray colour;
    Put8(colour, 1);  // an enumerated colour space
    Put8(colour, 0);
    Put8(colour, 0);
    Put32(colour, paletteChannels >= 3 || components >= 3 ? 16 : 17);  // sRGB or grey
    QByteArray boxes = Box("ihdr", header) + Box("colr", colour);
    if (paletteChannels > 0) {
        QByteArray palette;
        const int entries = 2;
        Put16(palette, entries);
        Put8(palette, paletteChannels);
        for (int i = 0; i < paletteChannels; ++i)
            Put8(palette, paletteBits - 1);
        // Each value takes (paletteBits + 7) / 8 bytes, which is 2 for 12 bits; entry 0 is all
        // zero bytes and entry 1 all 0xFF.
        for (int entry = 0; entry < entries; ++entry)
            for (int i = 0; i < paletteChannels; ++i)
                for (int byte = 0; byte < (paletteBits + 7) / 8; ++byte)
                    Put8(palette, entry * 255);
        QByteArray mapping;
        // Every channel maps component 0 through the palette (type 1), taking palette column i.
        for (int i = 0; i < paletteChannels; ++i) {
            Put16(mapping, 0);
            Put8(mapping, 1);
            Put8(mapping, i);
        }
        boxes += Box("pclr", palette) + Box("cmap", mapping);
    }
    return Box("jP  ", signature) + Box("ftyp", fileType) + Box("jp2h", boxes) + Box("jp2c", codeStream);
}
