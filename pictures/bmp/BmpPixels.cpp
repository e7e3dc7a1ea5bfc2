/*
 * Turns rows of BMP pixel data into 32-bit ARGB pixels. BmpPalette copies the colours once and
 * looks each index up; an index past them reads a zeroed entry and is noted, not refused, so the
 * caller checks StrayIndex after the last row. BmpDirectPixels builds one channel per bit field in
 * its constructor. There it also picks a fast loop for plain 24- and 32-bit layouts, so Row only
 * runs the per-pixel field path for other layouts.
 */
#include "BmpPixels.h"

#include <QtEndian>

#include <algorithm>
#include <bit>

// At most 256 colours are kept: an index of up to 8 bits reaches no further, and colours_ has 256
// entries.
BmpPalette::BmpPalette(const QList<QRgb>& colours) : count_(int(std::min<qsizetype>(colours.size(), 256)))
{
    std::copy(colours.begin(), colours.begin() + count_, colours_.begin());
}

void BmpPalette::Stray(quint8 index)
{
    // Only the first stray index is kept; later ones leave it unchanged.
    if (stray_ < 0)
        stray_ = index;
}

void BmpPalette::PackedRow(const uchar* bytes, int bitsPerIndex, int width, QRgb* out)
{
    if (bitsPerIndex == 8) {
        IndexRow(bytes, width, out);
        return;
    }
    const int perByte = 8 / bitsPerIndex;
    const int mask = (1 << bitsPerIndex) - 1;
    for (int x = 0; x < width; ++x) {
        // Example at 4 bits: perByte is 2, so x = 2 gives shift 4 (high half of byte 1) and x = 3
        // gives shift 0 (low half).
        const int shift = 8 - bitsPerIndex * (x % perByte + 1);
        out[x] = Colour(quint8((bytes[x / perByte] >> shift) & mask));
    }
}

void BmpPalette::IndexRow(const quint8* indices, int width, QRgb* out)
{
    for (int x = 0; x < width; ++x)
        out[x] = Colour(indices[x]);
}

BmpDirectPixels::Channel BmpDirectPixels::MakeChannel(quint32 field, quint8 levelWithoutField)
{
    Channel channel;
    channel.field = field;
    // A missing field gives one fixed level: 0 for colours, 255 for alpha. Level then masks to 0
    // and reads levels[0].
    if (field == 0) {
        channel.levels = {levelWithoutField};
        return channel;
    }
    channel.shift = std::countr_zero(field);
    channel.bits = std::popcount(field);
    // Wider fields get no table, which could need up to 2^32 entries; Level scales them per pixel.
    if (channel.bits <= 16) {
        const quint64 top = (quint64{1} << channel.bits) - 1;
        channel.levels.resize(std::size_t(top + 1));
        for (quint64 value = 0; value <= top; ++value)
            channel.levels[std::size_t(value)] = quint8((value * 510 + top) / (2 * top));
    }
    return channel;
}

quint8 BmpDirectPixels::Channel::Level(quint32 pixel) const
{
    const quint32 value = (pixel & field) >> shift;
    if (bits <= 16)
        return levels[value];
    const quint64 top = (quint64{1} << bits) - 1;
    return quint8((value * quint64{510} + top) / (2 * top));
}

BmpDirectPixels::BmpDirectPixels(const BmpLayout& layout) : bytesPerPixel_(layout.bitsPerPixel / 8)
{
    const auto& fields = layout.fields;
    for (std::size_t c = 0; c < 3; ++c)
        channels_[c] = MakeChannel(fields[c], 0);
    channels_[3] = MakeChannel(layout.alpha == BmpAlpha::Opaque ? 0 : fields[3], 255);
    const bool eightBitColours = fields[0] == 0xFF0000 && fields[1] == 0x00FF00 && fields[2] == 0x0000FF;
    // Bgra32 needs the alpha field to be 0xFF000000, so its little-endian word already has QRgb's
    // layout.
    if (eightBitColours && bytesPerPixel_ == 3 && channels_[3].field == 0)
        kind_ = Kind::Bgr24;
    else if (eightBitColours && bytesPerPixel_ == 4 && channels_[3].field == 0)
        kind_ = Kind::Bgrx32;
    else if (eightBitColours && bytesPerPixel_ == 4 && channels_[3].field == 0xFF000000)
        kind_ = Kind::Bgra32;
}

template <int BytesPerPixel>
void BmpDirectPixels::FieldRow(const uchar* bytes, int width, QRgb* out)
{
    const Channel& red = channels_[0];
    const Channel& green = channels_[1];
    const Channel& blue = channels_[2];
    const Channel& alpha = channels_[3];
    for (int x = 0; x < width; ++x, bytes += BytesPerPixel) {
        // Pixel bytes are little-endian; a 16-bit pixel uses only the first two.
        quint32 pixel = bytes[0] | quint32(bytes[1]) << 8;
        if constexpr (BytesPerPixel >= 3)
            pixel |= quint32(bytes[2]) << 16;
        if constexpr (BytesPerPixel == 4)
            pixel |= quint32(bytes[3]) << 24;
        out[x] = qRgba(red.Level(pixel), green.Level(pixel), blue.Level(pixel), alpha.Level(pixel));
    }
}

void BmpDirectPixels::Row(const uchar* bytes, int width, QRgb* out)
{
    switch (kind_) {
    case Kind::Bgr24:
        for (int x = 0; x < width; ++x, bytes += 3)
            out[x] = 0xFF000000u | quint32(bytes[2]) << 16 | quint32(bytes[1]) << 8 | bytes[0];
        return;
    case Kind::Bgrx32:
        for (int x = 0; x < width; ++x)
            out[x] = qFromLittleEndian<quint32>(bytes + 4 * x) | 0xFF000000u;
        return;
    case Kind::Bgra32:
        for (int x = 0; x < width; ++x)
            out[x] = qFromLittleEndian<quint32>(bytes + 4 * x);
        return;
    case Kind::Fields:
        break;
    }
    if (bytesPerPixel_ == 2)
        FieldRow<2>(bytes, width, out);
    else if (bytesPerPixel_ == 3)
        FieldRow<3>(bytes, width, out);
    else
        FieldRow<4>(bytes, width, out);
}
