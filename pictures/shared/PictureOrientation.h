#pragma once
// Cameras store a photo as the sensor read it and record how it is meant to
// be seen (EXIF Orientation in JPEG, the Orientation tag in TIFF); photo
// viewers show it that way, and so does this program.

#include <QImage>

// Turns a decoded picture as `orientation` asks, with the values that EXIF
// and TIFF share: 1 as stored, 2 mirrored left to right, 3 turned half
// round, 4 mirrored top to bottom, 5 mirrored along the main diagonal
// (transposed), 6 turned a quarter clockwise, 7 mirrored along the other
// diagonal, 8 turned a quarter anticlockwise. Any other value is taken as
// stored, as viewers do. A picture that carries a valid header of this
// program is always taken as stored: the header sits in its stored bottom
// rows, and an encoded picture must reach the header test unturned.
QImage OrientAsTagged(QImage picture, int orientation);
