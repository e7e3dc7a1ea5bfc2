#pragma once
// Turning the samples that OpenJPEG decoded into 32-bit ARGB pixels: grey,
// colour (red green blue, sYCC or CMYK, as Jpeg2000Colours tells), each
// with or without alpha, every channel scaled to 8 bits.

#include <QImage>
#include <QRect>

#include <openjpeg.h>

#include <cstdint>
#include <vector>

#include "Jpeg2000Colours.h"

// The rows of a picture that threads fill at once, each its own places. The
// rows are found once, on the thread that made the picture: QImage's own
// access to them counts its detaches, which threads must not do together.
class PixelRows {
public:
    explicit PixelRows(QImage& picture) : bits_(picture.bits()), bytesPerLine_(picture.bytesPerLine()) {}

    QRgb* Row(std::int64_t y) const { return reinterpret_cast<QRgb*>(bits_ + y * bytesPerLine_); }

private:
    uchar* bits_;
    qsizetype bytesPerLine_;
};

// Where one component's samples for the pixels of an area lie, and how they
// scale. A component sampled every dx columns and dy rows gives pixel (x, y)
// of the reference grid its sample (x / dx, y / dy), rounded down.
class ComponentSamples {
public:
    // The samples of `comp` for an area `width` pixels wide whose top left
    // corner lies at (left, top) on the reference grid.
    ComponentSamples(const opj_image_comp_t& comp, std::int64_t left, std::int64_t top, int width);

    // The 8-bit samples of the area's row y.
    void Row(int y, std::uint8_t* out) const;
    // The samples of the area's row y from 0 to 1 (a signed component's 0 at
    // its middle).
    void UnitRow(int y, float* out) const;
    // A sample from 0 to 1 that stands for a signed value's 0.
    float UnitMiddle() const;

private:
    const OPJ_INT32* SampleRow(int y) const;
    std::uint8_t Scaled(long long v) const;

    const opj_image_comp_t& comp_;
    int shift_;
    long long offset_;
    float unit_;
    std::int64_t top_ = 0;
    std::vector<std::uint32_t> columns_;
};

// The pixels of an area that `image` holds from (left, top) on the
// reference grid, put at `area` of a picture.
class DecodedPixels {
public:
    DecodedPixels(const opj_image_t& image, std::int64_t left, std::int64_t top, const QRect& area,
                  const Jpeg2000Colours& colours);

    int Rows() const { return area_.height(); }
    // The samples read for a row, to weigh its work.
    std::int64_t SamplesPerRow() const { return std::int64_t{area_.width()} * std::int64_t(samples_.size()); }

    // Writes the area's rows first .. last - 1. Calls for rows that do not
    // overlap may run at once.
    void WriteRows(const PixelRows& picture, int first, int last) const;

private:
    // The row's red, green and blue in `out`, from the colour's channels;
    // `unit` holds the channels of colours that are turned.
    void ColourRow(int y, std::uint8_t* out, std::vector<float>& unit) const;

    QRect area_;
    Jpeg2000Colours colours_;
    std::vector<ComponentSamples> samples_;
};
