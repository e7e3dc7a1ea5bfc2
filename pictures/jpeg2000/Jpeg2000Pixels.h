#pragma once
// Turning the samples that OpenJPEG decoded into 32-bit ARGB pixels: grey
// (1 component), grey and alpha (2), colour (3), colour and alpha (4), each
// component scaled to 8 bits.

#include <QImage>
#include <QRect>

#include <openjpeg.h>

#include <cstdint>
#include <vector>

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
// scale to 8 bits.
class ComponentSamples {
public:
    // The samples of `comp` for an area `width` pixels wide from `image`'s
    // top left corner on the reference grid.
    ComponentSamples(const opj_image_comp_t& comp, const opj_image_t& image, int width);

    // The 8-bit samples of the area's row y.
    void Row(int y, std::uint8_t* out) const;

private:
    std::uint8_t Scaled(long long v) const;

    const opj_image_comp_t& comp_;
    int shift_;
    long long offset_;
    OPJ_UINT32 rowOffset_ = 0;
    std::vector<std::uint32_t> columns_;
};

// The pixels of an area that `image` holds, from its top left corner on the
// reference grid, put at `area` of a picture.
class DecodedPixels {
public:
    DecodedPixels(const opj_image_t& image, const QRect& area);

    int Rows() const { return area_.height(); }
    // The samples read for a row, to weigh its work.
    std::int64_t SamplesPerRow() const { return std::int64_t{area_.width()} * std::int64_t(samples_.size()); }

    // Writes the area's rows first .. last - 1. Calls for rows that do not
    // overlap may run at once.
    void WriteRows(const PixelRows& picture, int first, int last) const;

private:
    QRect area_;
    std::vector<ComponentSamples> samples_;
};
