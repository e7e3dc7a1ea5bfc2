#pragma once
// The picture that the picture command tests load, save, encode and decode.

#include <QImage>

// A picture with distinct, opaque pixels.
QImage TestPicture(int width, int height);
