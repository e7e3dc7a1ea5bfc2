/*
 * Hands the writers 32-bit 0xAARRGGBB pixels without a copy when the format already fits, and
 * judges opacity by scanning every pixel's alpha.
 */
#include "OpaquePixels.h"

#include <algorithm>

QImage ArgbPixels(const QImage& image)
{
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool IsOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    // Converting first lets one loop read alpha from any format that has it.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        if (!std::all_of(line, line + argb.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}
