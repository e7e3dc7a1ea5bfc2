#pragma once
// Pictures at the size bounds for the tests, without the memory: the pixels
// of a sparse picture take room only where they are written, and read as
// transparent black elsewhere.

#include <QImage>

#include <cstdint>

// A Format_ARGB32 picture over an anonymous mapping; null when the mapping
// cannot be made.
QImage SparsePicture(int width, int height);

// Draws in the two bottom rows of the picture, in the 240 columns that the
// header test reads, the header of an encoding of a picture of
// recordedWidth x recordedHeight at tileSize, of format version 1.0.release.
void DrawHeader(QImage& picture, int recordedWidth, int recordedHeight, int tileSize, std::uint8_t release);
