#pragma once
// Whether a picture needs its alpha channel: the writers leave it out when
// every pixel is opaque.

#include <QImage>

// True when every pixel of the picture has alpha 255.
bool IsOpaque(const QImage& image);
