#pragma once
// The pixels that the writers take, and whether a picture needs its alpha
// channel: the writers leave it out when every pixel is opaque.

#include <QImage>

// The picture as 32-bit 0xAARRGGBB pixels: the picture itself when it is in
// Format_ARGB32 or Format_RGB32 (whose alpha is 255), else a converted copy.
QImage ArgbPixels(const QImage& image);

// True when every pixel of the picture has alpha 255.
bool IsOpaque(const QImage& image);
