#pragma once
// A picture whose pixels take memory only where they are written (an
// anonymous mapping): the pixels never written read as transparent black.
// It lets the header test see a large picture of which only the two bottom
// rows have been decoded, and the tests make pictures at the size bounds.

#include <QImage>

// A Format_ARGB32 picture of width x height; null when the mapping cannot be made.
QImage SparsePicture(int width, int height);
