#include "Jpeg2000Pixels.h"

#include <algorithm>

ComponentSamples::ComponentSamples(const opj_image_comp_t& comp, const opj_image_t& image, int width)
    : comp_(comp), shift_(comp.prec > 8 ? int(comp.prec) - 8 : 0), offset_(comp.sgnd ? 1LL << (comp.prec - 1) : 0),
      columns_(std::size_t(width))
{
    // The column of each pixel, once for every row.
    for (int x = 0; x < width; ++x) {
        const auto cx = static_cast<std::int64_t>((image.x0 + OPJ_UINT32(x)) / comp.dx) - comp.x0;
        columns_[std::size_t(x)] = std::uint32_t(std::clamp<std::int64_t>(cx, 0, comp.w - 1));
    }
    rowOffset_ = image.y0;
}

void ComponentSamples::Row(int y, std::uint8_t* out) const
{
    const auto cy = static_cast<std::int64_t>((rowOffset_ + OPJ_UINT32(y)) / comp_.dy) - comp_.y0;
    const OPJ_INT32* row = comp_.data + std::size_t(std::clamp<std::int64_t>(cy, 0, comp_.h - 1)) * comp_.w;
    const std::size_t width = columns_.size();
    for (std::size_t x = 0; x < width; ++x)
        out[x] = Scaled(row[columns_[x]]);
}

std::uint8_t ComponentSamples::Scaled(long long v) const
{
    v += offset_;
    if (shift_ > 0)
        v >>= shift_;
    else if (comp_.prec < 8)
        v = v * 255 / ((1LL << comp_.prec) - 1);
    return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
}

DecodedPixels::DecodedPixels(const opj_image_t& image, const QRect& area) : area_(area)
{
    samples_.reserve(image.numcomps);
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i)
        samples_.emplace_back(image.comps[i], image, area.width());
}

void DecodedPixels::WriteRows(const PixelRows& picture, int first, int last) const
{
    const std::size_t n = samples_.size();
    const bool colour = n >= 3;
    const std::size_t alphaIndex = n == 2 ? 1 : (n >= 4 ? 3 : 0);
    const auto width = std::size_t(area_.width());
    std::vector<std::uint8_t> rows(width * n);
    for (int y = first; y < last; ++y) {
        for (std::size_t i = 0; i < n; ++i)
            samples_[i].Row(y, rows.data() + width * i);
        const std::uint8_t* r = rows.data();
        const std::uint8_t* g = colour ? r + width : r;
        const std::uint8_t* b = colour ? r + 2 * width : r;
        const std::uint8_t* a = alphaIndex > 0 ? r + width * alphaIndex : nullptr;
        QRgb* line = picture.Row(area_.top() + y) + area_.left();
        for (std::size_t x = 0; x < width; ++x)
            line[x] = qRgba(r[x], g[x], b[x], a ? a[x] : 255);
    }
}
