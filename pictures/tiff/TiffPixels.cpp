/*
 * Turns rows that libtiff has decoded into Format_ARGB32 pixels. TakesTiffSamples picks the shapes
 * that a TiffPixelRows can handle. The constructor builds, once per picture, whatever lookup
 * tables, palette and one-row buffer that shape needs. Compose is then called for each row: it
 * unpacks every plane into row_, interleaved pixel by pixel, and passes the row to the palette,
 * premultiplied, CMYK or straight path.
 */
#include "TiffPixels.h"

#include <QRgba64>

#include <algorithm>
#include <cstring>

namespace {

// Each value of an n-bit sample scaled to `top` (255 or 65535), rounded;
// n-bit tops are odd, so no value falls halfway.
template <typename Scaled>
std::vector<Scaled> ScaleTable(int bits, std::uint32_t top, bool turned)
{
    // Worked case: 3 bits gives largest 7, and v = 5 gives (1275 + 3) / 7 = 182, turned 73. A
    // 16-bit sample makes a table of 65536 entries, and the uint64 product cannot overflow.
    const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
    std::vector<Scaled> table(std::size_t(largest + 1));
    for (std::uint64_t v = 0; v <= largest; ++v) {
        const auto scaled = Scaled((v * top + largest / 2) / largest);
        table[std::size_t(v)] = turned ? Scaled(top - scaled) : scaled;
    }
    return table;
}

// `count` samples of `bits` bits from `packed`, most significant bit first,
// to every `stride`th place of `out` from the first on.
void UnpackSamples(const std::uint8_t* packed, int bits, std::size_t count, std::uint16_t* out, int stride)
{
    if (bits == 8) {
        for (std::size_t i = 0; i < count; ++i)
            out[i * std::size_t(stride)] = packed[i];
    } else if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t sample = 0;
            std::memcpy(&sample, packed + 2 * i, 2);
            out[i * std::size_t(stride)] = sample;
        }
    } else {
        // Each call starts with nothing held, so each row begins on a byte boundary and the
        // padding bits at its end are dropped. Holding 24 bits is enough: with at most 16 bits per
        // sample, fewer than 16 bits are pending when a byte is added. For example, with 4 bits
        // the byte 0xAB gives 0xA, then 0xB.
        const std::uint32_t mask = (1u << bits) - 1;
        std::uint32_t held = 0;  // bits read, the latest lowest
        int heldBits = 0;
        for (std::size_t i = 0; i < count; ++i) {
            while (heldBits < bits) {
                held = (held << 8 | *packed++) & 0xFFFFFFu;
                heldBits += 8;
            }
            heldBits -= bits;
            out[i * std::size_t(stride)] = std::uint16_t(held >> heldBits & mask);
        }
    }
}

// The palette in 8 bits, 2^bits colours.
std::vector<QRgb> ColourMap(TIFF* tiff, int bits)
{
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    // Refuses the picture when the palette tag is absent, or when any of its three tables is
    // missing.
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        FailTiff(RefusalReason::PaletteMissing);
    const std::size_t entries = std::size_t{1} << bits;
    bool eightBits = true;
    // If any entry of any channel reaches 256, every entry is cut to its high byte, so 0xFF00
    // becomes 255. Otherwise every entry is kept as it is, so 200 stays 200.
    for (std::size_t i = 0; i < entries && eightBits; ++i)
        eightBits = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    const int shift = eightBits ? 0 : 8;
    std::vector<QRgb> map(entries);
    for (std::size_t i = 0; i < entries; ++i)
        map[i] = qRgb(red[i] >> shift, green[i] >> shift, blue[i] >> shift);
    return map;
}

}  // namespace

bool TakesTiffSamples(const TiffShape& shape)
{
    // Old-style JPEG, and sample sizes that the 16-bit row_ or the tables could not hold, are left
    // to the RGBA interface.
    if (shape.compression == COMPRESSION_OJPEG || shape.bitsPerSample < 1 || shape.bitsPerSample > 16)
        return false;
    switch (shape.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        return shape.samplesPerPixel == 1 || shape.samplesPerPixel == 2;
    case PHOTOMETRIC_RGB:
        return shape.samplesPerPixel == 3 || shape.samplesPerPixel == 4;
    case PHOTOMETRIC_PALETTE:
        return shape.samplesPerPixel == 1;
    case PHOTOMETRIC_SEPARATED:
        return shape.bitsPerSample == 16 && shape.samplesPerPixel == 4 && !shape.hasExtraSamples &&
               shape.inkSet == INKSET_CMYK;
    default:
        return false;
    }
}

// colours_ is 4 for CMYK, 3 for RGB and 1 otherwise. Alpha is any sample beyond these, for example
// grey with 2 samples or RGB with 4. CMYK never has alpha here, because TakesTiffSamples accepts
// it only with exactly 4 samples.
TiffPixelRows::TiffPixelRows(TIFF* tiff, const TiffShape& shape)
    : width_(int(shape.width)), bits_(shape.bitsPerSample), samples_(shape.samplesPerPixel), planes_(shape.Planes()),
      palette_(shape.photometric == PHOTOMETRIC_PALETTE), cmyk_(shape.photometric == PHOTOMETRIC_SEPARATED),
      colours_(cmyk_                                  ? 4
               : shape.photometric == PHOTOMETRIC_RGB ? 3
                                                      : 1),
      alpha_(samples_ > colours_),
      associated_(alpha_ && shape.hasExtraSamples && shape.firstExtraSample == EXTRASAMPLE_ASSOCALPHA),
      row_(std::size_t(width_) * std::size_t(samples_))
{
    // Palette pictures use only the colour map, and CMYK is computed directly, so neither builds
    // scale tables.
    if (palette_) {
        colourMap_ = ColourMap(tiff, bits_);
        return;
    }
    if (cmyk_)
        return;
    const bool whiteIsZero = shape.photometric == PHOTOMETRIC_MINISWHITE;
    eightBits_ = ScaleTable<std::uint8_t>(bits_, 255, whiteIsZero);
    // The alpha table is never turned, so white-is-zero flips colour only.
    alphaEightBits_ = ScaleTable<std::uint8_t>(bits_, 255, false);
    if (!associated_)
        return;
    // Only 8-bit RGB is divided out at 8 bits; grey and all other depths go through 16-bit tables
    // and a 16-bit row.
    if (bits_ == 8 && colours_ == 3) {
        premultipliedRow_ = QImage(width_, 1, QImage::Format_ARGB32_Premultiplied);
    } else {
        sixteenBits_ = ScaleTable<std::uint16_t>(bits_, 65535, whiteIsZero);
        alphaSixteenBits_ = ScaleTable<std::uint16_t>(bits_, 65535, false);
        premultipliedRow_ = QImage(width_, 1, QImage::Format_RGBA64_Premultiplied);
    }
    if (premultipliedRow_.isNull())
        FailTiff(RefusalReason::NoMemoryForPicture);
}

void TiffPixelRows::Compose(const std::uint8_t* const* planes, QRgb* out)
{
    if (planes_ == 1) {
        UnpackSamples(planes[0], bits_, row_.size(), row_.data(), 1);
    } else {
        // Plane `plane` supplies one sample per pixel, which goes to slot `plane` of each pixel in
        // row_.
        for (int plane = 0; plane < planes_; ++plane)
            UnpackSamples(planes[plane], bits_, std::size_t(width_), row_.data() + plane, samples_);
    }
    const std::uint16_t* samples = row_.data();
    // Every n-bit sample is below 2^n, which is the size of colourMap_ and of each scale table, so
    // these lookups stay in range.
    if (palette_) {
        for (int x = 0; x < width_; ++x)
            out[x] = colourMap_[samples[x]];
        return;
    }
    // This is checked before CMYK, although CMYK never has associated alpha.
    if (associated_) {
        ComposePremultiplied(out);
        return;
    }
    if (cmyk_) {
        ComposeCmyk(out);
        return;
    }
    // Grey reads its one sample three times.
    const int green = colours_ == 3 ? 1 : 0;
    const int blue = colours_ == 3 ? 2 : 0;
    for (int x = 0; x < width_; ++x, samples += samples_) {
        // The alpha sample sits right after the colour samples, at index colours_.
        const int alpha = alpha_ ? alphaEightBits_[samples[colours_]] : 255;
        out[x] = qRgba(eightBits_[samples[0]], eightBits_[samples[green]], eightBits_[samples[blue]], alpha);
    }
}

// Premultiplied colour cannot exceed its alpha; damaged samples that do are
// taken at their alpha.
void TiffPixelRows::ComposePremultiplied(QRgb* out)
{
    const std::uint16_t* samples = row_.data();
    const int green = colours_ == 3 ? 1 : 0;
    const int blue = colours_ == 3 ? 2 : 0;
    // For example, colour 200 under alpha 128 is stored as 128, so after the division it shows as
    // full intensity.
    if (premultipliedRow_.format() == QImage::Format_ARGB32_Premultiplied) {
        auto* row = reinterpret_cast<QRgb*>(premultipliedRow_.scanLine(0));
        for (int x = 0; x < width_; ++x, samples += samples_) {
            const int alpha = alphaEightBits_[samples[colours_]];
            row[x] =
                qRgba(std::min<int>(eightBits_[samples[0]], alpha), std::min<int>(eightBits_[samples[green]], alpha),
                      std::min<int>(eightBits_[samples[blue]], alpha), alpha);
        }
    } else {
        auto* row = reinterpret_cast<QRgba64*>(premultipliedRow_.scanLine(0));
        for (int x = 0; x < width_; ++x, samples += samples_) {
            const std::uint16_t alpha = alphaSixteenBits_[samples[colours_]];
            row[x] = QRgba64::fromRgba64(std::min(sixteenBits_[samples[0]], alpha),
                                         std::min(sixteenBits_[samples[green]], alpha),
                                         std::min(sixteenBits_[samples[blue]], alpha), alpha);
        }
    }
    // A new image is made for every row; if it cannot be allocated, the picture is refused.
    const QImage straight = premultipliedRow_.convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull())
        FailTiff(RefusalReason::NoMemoryForPicture);
    std::memcpy(out, straight.constScanLine(0), std::size_t(width_) * sizeof(QRgb));
}

void TiffPixelRows::ComposeCmyk(QRgb* out)
{
    constexpr std::uint64_t Top = 65535;
    constexpr std::uint64_t Whole = Top * Top;
    const std::uint16_t* samples = row_.data();
    for (int x = 0; x < width_; ++x, samples += samples_) {
        // Example: C = 0 and K = 32768 give white 32767, and red = (65535 × 32767 × 255 + Whole/2)
        // / Whole = 127. Each product stays below 2^41.
        const std::uint64_t white = Top - samples[3];
        auto channel = [&](int ink) { return int(((Top - samples[ink]) * white * 255 + Whole / 2) / Whole); };
        out[x] = qRgb(channel(0), channel(1), channel(2));
    }
}
