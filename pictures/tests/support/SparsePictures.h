#pragma once
// Pictures at the size bounds for the tests, without the memory: a sparse
// picture (SparsePicture.h) with the header of an encoded picture.

#include <QImage>

#include <cstdint>

#include "SparsePicture.h"

// Draws in the two bottom rows of the picture, in the 240 columns that the
// header test reads, the header of an encoding of a picture of
// recordedWidth x recordedHeight at tileSize, of format version 1.0.release.
void DrawHeader(QImage& picture, int recordedWidth, int recordedHeight, int tileSize, std::uint8_t release);
