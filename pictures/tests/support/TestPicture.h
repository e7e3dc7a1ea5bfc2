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

// Opaque colours that stay the same over blocks of blockWidth x blockHeight
// pixels from the top left corner, and change much from a block to the
// next, each channel within 16 to 240: what a format that samples some
// channels at every few pixels keeps whole.
QImage BlockPicture(int width, int height, int blockWidth, int blockHeight);

// The largest difference of one channel, alpha included, between pixels at
// the same place; the pictures are of one size.
int LargestChannelDifference(const QImage& a, const QImage& b);
