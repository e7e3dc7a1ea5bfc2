/*
 * Each channel is a wrapped multiple of the coordinates, so neighbouring pixels differ, and qRgb
 * makes every pixel opaque.
 */
#include "TestPicture.h"

QImage TestPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF));
    return image;
}
