#pragma once
// The pictures that the tests load, save, encode and decode, and how far
// two pictures differ.

#include <QImage>

// A picture with distinct, opaque pixels.
QImage TestPicture(int width, int height);

// A smooth colour gradient (kind to lossy codecs), optionally with varying alpha.
QImage SmoothPicture(int width, int height, bool withAlpha = false);

// Pixels that no format squeezes much (a gradient under strong noise),
// optionally with alpha of every value, 0 included, over colours of their own.
QImage NoisyPicture(int width, int height, bool withAlpha = false);

// The largest difference of one channel, alpha included, between pixels at
// the same place; the pictures are of one size.
int LargestChannelDifference(const QImage& a, const QImage& b);
