#pragma once
// Rows of BMP pixel data turned into 32-bit ARGB pixels: palette indices, and
// direct pixels whose bit fields are each scaled to 8 bits as
// v × 255 / (2^n − 1), rounded, as other readers widen them (Qt's reader
// shifts instead, which shows the white of 16-bit files as 248). A row is
// turned in one call, its pixels in a plain loop chosen once per file.

#include <QList>
#include <QRgb>

#include <array>
#include <vector>

#include "BmpHeaders.h"

// The colours of an indexed or run-length file.
class BmpPalette {
public:
    explicit BmpPalette(const QList<QRgb>& colours);

    // Indices of 1, 2, 4 or 8 bits, packed from each byte's high bits down.
    void PackedRow(const uchar* bytes, int bitsPerIndex, int width, QRgb* out);
    // One index a byte.
    void IndexRow(const quint8* indices, int width, QRgb* out);

    int Colours() const { return count_; }
    // The first index met that the palette has no colour for; -1 when none.
    int StrayIndex() const { return stray_; }

private:
    QRgb Colour(quint8 index)
    {
        if (index >= count_) [[unlikely]]
            Stray(index);
        return colours_[index];
    }
    void Stray(quint8 index);

    std::array<QRgb, 256> colours_{};
    int count_ = 0;
    int stray_ = -1;
};

// The direct pixels (16, 24 or 32 bits) of a file.
class BmpDirectPixels {
public:
    explicit BmpDirectPixels(const BmpLayout& layout);

    void Row(const uchar* bytes, int width, QRgb* out);

private:
    // One bit field and its scale to 8 bits.
    struct Channel {
        quint32 field = 0;
        int shift = 0;
        int bits = 0;
        // The 8-bit level of each value, for fields of up to 16 bits.
        std::vector<quint8> levels;

        quint8 Level(quint32 pixel) const;
    };
    static Channel MakeChannel(quint32 field, quint8 levelWithoutField);

    enum class Kind { Bgr24, Bgrx32, Bgra32, Fields };
    template <int BytesPerPixel>
    void FieldRow(const uchar* bytes, int width, QRgb* out);

    Kind kind_ = Kind::Fields;
    int bytesPerPixel_ = 0;
    std::array<Channel, 4> channels_;
};
