#pragma once
// Grey, palette and colour TIFF pictures of 1 to 16 bits per sample, with
// or without alpha, and CMYK of 16 bits, turned into 32-bit pixels a row at
// a time from the samples that libtiff decodes, as other viewers show them:
// - a sample of n bits becomes v × 255 / (2^n − 1), rounded (white is 0
//   where the picture says so);
// - CMYK becomes red 255 × (1 − C) × (1 − K), rounded, green and blue alike
//   from M and Y, with each ink a fraction of 65535: the rule by which
//   libtiff's RGBA interface turns 8-bit CMYK (which it alone reads here);
// - a palette's 16-bit colours are cut to their high byte, as libtiff and
//   Qt do, unless no entry reaches 256: old writers wrote 8-bit palettes,
//   which are taken as they are, as libtiff and ImageMagick take them;
// - alpha is the sample after the colour ones, whatever its ExtraSamples
//   kind; associated (premultiplied) alpha is divided out by Qt's own
//   conversion, at 8 bits for 8-bit colour (as Qt's reader, which has it
//   from libtiff's RGBA interface, divides it) and at 16 bits otherwise.

#include <QImage>
#include <cstdint>
#include <vector>

#include "TiffSupport.h"

// True for the pictures that TiffPixelRows turns into pixels: grey and grey
// with alpha, colour and colour with alpha, palette, in samples of 1 to 16
// bits, and CMYK in samples of 16 bits, contiguous or in planes, however
// compressed but old-style JPEG. libtiff's RGBA interface reads the other
// kinds (YCbCr, 8-bit CMYK, CIE L*a*b*, LogLuv, old-style JPEG).
bool TakesTiffSamples(const TiffShape& shape);

class TiffPixelRows {
public:
    // Raises ImageCodecError when a palette picture has no palette.
    TiffPixelRows(TIFF* tiff, const TiffShape& shape);

    // Turns one row into `out`, the picture's width of Format_ARGB32
    // pixels, from `planes`: for each plane, the row's samples packed as
    // libtiff decodes them (from the most significant bit on, 16-bit ones
    // in the machine's order).
    void Compose(const std::uint8_t* const* planes, QRgb* out);

private:
    void ComposePremultiplied(QRgb* out);
    void ComposeCmyk(QRgb* out);

    int width_;
    int bits_;
    int samples_;  // per pixel
    int planes_;
    bool palette_;
    bool cmyk_;
    int colours_;  // 1, 3, or 4 for CMYK
    bool alpha_;
    bool associated_;
    std::vector<std::uint16_t> row_;  // the row's samples, pixel by pixel
    // Each sample value in 8 bits, colour (turned for white-is-zero) and alpha.
    std::vector<std::uint8_t> eightBits_;
    std::vector<std::uint8_t> alphaEightBits_;
    // Each sample value in 16 bits, for associated alpha divided out at 16 bits.
    std::vector<std::uint16_t> sixteenBits_;
    std::vector<std::uint16_t> alphaSixteenBits_;
    std::vector<QRgb> colourMap_;
    QImage premultipliedRow_;  // one row, for associated alpha
};
