/*
 * Turns OpenJPEG's decoded components into ARGB rows of a picture. Each component gets a
 * ComponentSamples that maps the area's pixels to its samples and scales them. DecodedPixels
 * builds one per component; ColourRow turns the colour channels into planes of red, green and
 * blue, and WriteRows adds alpha and packs them into QRgb. Components are held by reference, so
 * the decoded image must outlive these objects.
 */
#include "Jpeg2000Pixels.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t UnitTo8Bits(float value)
{
    // Rounds to the nearest value: 0.5 gives 127.5, which becomes 128.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255.0f), 0L, 255L));
}

}  // namespace

// Above 8 bits the top 8 are kept by a shift. A signed component is lifted by half its range so
// that its values start at 0, and unit_ maps the top value to 1.
ComponentSamples::ComponentSamples(const opj_image_comp_t& comp, std::int64_t left, std::int64_t top, int width)
    : comp_(comp), shift_(comp.prec > 8 ? int(comp.prec) - 8 : 0), offset_(comp.sgnd ? 1LL << (comp.prec - 1) : 0),
      unit_(1.0f / float((1LL << comp.prec) - 1)), top_(top), columns_(std::size_t(width))
{
    // The column of each pixel, once for every row.
    for (int x = 0; x < width; ++x) {
        // x0 and w count the component's own samples, so the grid column is divided by dx and
        // moved to the decoded origin. The clamp keeps reads within the data.
        const auto cx = (left + x) / comp.dx - comp.x0;
        columns_[std::size_t(x)] = std::uint32_t(std::clamp<std::int64_t>(cx, 0, comp.w - 1));
    }
}

const OPJ_INT32* ComponentSamples::SampleRow(int y) const
{
    // Rows use the same mapping as columns, clamped to the rows held.
    const auto cy = (top_ + y) / comp_.dy - comp_.y0;
    return comp_.data + std::size_t(std::clamp<std::int64_t>(cy, 0, comp_.h - 1)) * comp_.w;
}

void ComponentSamples::Row(int y, std::uint8_t* out) const
{
    const OPJ_INT32* row = SampleRow(y);
    const std::size_t width = columns_.size();
    for (std::size_t x = 0; x < width; ++x)
        out[x] = Scaled(row[columns_[x]]);
}

void ComponentSamples::UnitRow(int y, float* out) const
{
    const OPJ_INT32* row = SampleRow(y);
    const std::size_t width = columns_.size();
    for (std::size_t x = 0; x < width; ++x)
        out[x] = float(row[columns_[x]] + offset_) * unit_;
}

float ComponentSamples::UnitMiddle() const
{
    // For 8 bits this is 128 / 255, about 0.502. A signed 0, lifted by offset_, lands here too.
    return float(1LL << (comp_.prec - 1)) * unit_;
}

std::uint8_t ComponentSamples::Scaled(long long v) const
{
    v += offset_;
    // At 12 bits, 4095 >> 4 = 255. Below 8 bits a value is stretched: at 4 bits, 7 * 255 / 15 =
    // 119. A signed 8-bit -128 becomes 0.
    if (shift_ > 0)
        v >>= shift_;
    else if (comp_.prec < 8)
        v = v * 255 / ((1LL << comp_.prec) - 1);
    return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
}

DecodedPixels::DecodedPixels(const opj_image_t& image, std::int64_t left, std::int64_t top, const QRect& area,
                             const Jpeg2000Colours& colours)
    : area_(area), colours_(colours)
{
    samples_.reserve(image.numcomps);
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i)
        samples_.emplace_back(image.comps[i], left, top, area.width());
}

void DecodedPixels::ColourRow(int y, std::uint8_t* out, std::vector<float>& unit) const
{
    const auto width = std::size_t(area_.width());
    // out holds three planes of width bytes: red, then green, then blue.
    std::uint8_t* red = out;
    std::uint8_t* green = out + width;
    std::uint8_t* blue = out + 2 * width;
    if (colours_.model == Jpeg2000ColourModel::Grey || colours_.model == Jpeg2000ColourModel::Rgb) {
        for (int i = 0; i < colours_.colourChannels; ++i)
            samples_[std::size_t(i)].Row(y, out + width * std::size_t(i));
        // Grey fills only the red plane, which is then copied to green and blue.
        if (colours_.model == Jpeg2000ColourModel::Grey) {
            std::copy(red, red + width, green);
            std::copy(red, red + width, blue);
        }
        return;
    }
    // Turned models need samples from 0 to 1, and unit keeps its storage between rows.
    unit.resize(width * std::size_t(colours_.colourChannels));
    for (int i = 0; i < colours_.colourChannels; ++i)
        samples_[std::size_t(i)].UnitRow(y, unit.data() + width * std::size_t(i));
    const float* first = unit.data();
    const float* second = first + width;
    const float* third = second + width;
    if (colours_.model == Jpeg2000ColourModel::Ycc) {
        // sYCC and e-sYCC (IEC 61966-2-1 Amd. 1): full-range luma and chroma
        // around the middle of their range, turned by the matrix of ITU-R
        // BT.601; e-sYCC's colours outside sRGB are cut to it.
        const float blueMiddle = samples_[1].UnitMiddle();
        const float redMiddle = samples_[2].UnitMiddle();
        for (std::size_t x = 0; x < width; ++x) {
            const float luma = first[x];
            const float blueDifference = second[x] - blueMiddle;
            const float redDifference = third[x] - redMiddle;
            red[x] = UnitTo8Bits(luma + 1.402f * redDifference);
            green[x] = UnitTo8Bits(luma - 0.344136f * blueDifference - 0.714136f * redDifference);
            blue[x] = UnitTo8Bits(luma + 1.772f * blueDifference);
        }
        return;
    }
    // CMYK: each ink takes its share of the light that black leaves.
    const float* black = third + width;
    // Cyan 0 with black 0.5 gives red (1 - 0) * 0.5, which becomes 128.
    for (std::size_t x = 0; x < width; ++x) {
        const float light = 1.0f - black[x];
        red[x] = UnitTo8Bits((1.0f - first[x]) * light);
        green[x] = UnitTo8Bits((1.0f - second[x]) * light);
        blue[x] = UnitTo8Bits((1.0f - third[x]) * light);
    }
}

void DecodedPixels::WriteRows(const PixelRows& picture, int first, int last) const
{
    // A component beyond the colour's channels is alpha; without one, every pixel is opaque.
    const bool hasAlpha = int(samples_.size()) > colours_.colourChannels;
    const auto width = std::size_t(area_.width());
    // Each call has buffers of its own, so calls on rows that do not overlap share no state.
    std::vector<std::uint8_t> rows(width * 4);
    const std::uint8_t* red = rows.data();
    const std::uint8_t* green = red + width;
    const std::uint8_t* blue = green + width;
    std::uint8_t* alpha = rows.data() + 3 * width;
    std::vector<float> unit;
    for (int y = first; y < last; ++y) {
        ColourRow(y, rows.data(), unit);
        if (hasAlpha)
            samples_[std::size_t(colours_.colourChannels)].Row(y, alpha);
        else
            std::fill(alpha, alpha + width, std::uint8_t{255});
        QRgb* line = picture.Row(area_.top() + y) + area_.left();
        for (std::size_t x = 0; x < width; ++x)
            line[x] = qRgba(red[x], green[x], blue[x], alpha[x]);
    }
}
