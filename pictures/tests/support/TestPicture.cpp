/*
 * Makes ARGB32 pictures from fixed formulas of x and y, and measures how far two pictures differ.
 * Each maker fills every pixel with setPixel and keeps no state between calls, so a given size
 * always yields the same picture, which lets a test build its expected result again.
 */
#include "TestPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

QImage TestPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF));
    return image;
}

QImage BlockPicture(int width, int height, int blockWidth, int blockHeight)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t block =
                (std::uint32_t(x / blockWidth) * 73856093u ^ std::uint32_t(y / blockHeight) * 19349663u) * 2654435761u;
            image.setPixel(x, y,
                           qRgb(16 + int(block >> 8 & 0xFF) * 224 / 255, 16 + int(block >> 16 & 0xFF) * 224 / 255,
                                16 + int(block >> 24) * 224 / 255));
        }
    }
    return image;
}

QImage SmoothPicture(int width, int height, bool withAlpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // max(1, …) keeps a width of 1 from dividing by zero; alpha falls from 255 at the left
            // column to 55 at the right.
            const int alpha = withAlpha ? 255 - (x * 200) / std::max(1, width - 1) : 255;
            image.setPixel(x, y,
                           qRgba((x * 255) / std::max(1, width - 1), (y * 255) / std::max(1, height - 1), 128, alpha));
        }
    }
    return image;
}

QImage NoisyPicture(int width, int height, bool withAlpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The state starts at 12345 for each call, so the noise repeats; alpha takes its low
            // byte, which reaches every value, 0 included.
            state = state * 1664525u + 1013904223u;
            const int alpha = withAlpha ? static_cast<int>(state & 0xFF) : 255;
            image.setPixel(x, y,
                           qRgba((x + (state >> 24)) & 0xFF, (y + (state >> 16)) & 0xFF, (state >> 8) & 0xFF, alpha));
        }
    return image;
}

int LargestChannelDifference(const QImage& a, const QImage& b)
{
    // Starts at 0, so identical pictures give 0; only a's area is walked, so b must be at least as
    // large.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}
