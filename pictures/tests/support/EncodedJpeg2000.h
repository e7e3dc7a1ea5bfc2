#pragma once
// JPEG 2000 files as other encoders make them, written through OpenJPEG's
// encoder losslessly with the coding choices that real files show: tiles,
// tile-parts by resolution, resolutions, code-block and precinct sizes, grey,
// colour and alpha, 8 or 16 bits, a picture and tile grid away from the
// reference grid's origin, colour as sYCC with chroma sampled at every pixel
// or every few columns or rows.

#include <QByteArray>
#include <QImage>

struct Jpeg2000Choices {
    int components = 3;  // 1 grey, 3 colour, 4 colour and alpha
    int precision = 8;   // 8, or 16 with each 8-bit value repeated in the low byte
    int tileSide = 0;    // 0: one tile
    bool partsByResolution = false;
    int resolutions = 6;
    int blockSide = 64;
    int precinctSide = 0;  // 0: none given; else for the highest resolution, halved for each lower one
    bool codeStreamOnly = false;
    // Where the picture starts on the reference grid, across and down, and
    // where the tile grid starts (at or before it).
    int origin = 0;
    int tileOrigin = 0;
    int blockHeight = 0;     // 0: blockSide
    int precinctHeight = 0;  // 0: precinctSide
    // Colour as sYCC, marked so in the JP2 header: luma and chroma from the
    // picture's red, green and blue by the matrix of ITU-R BT.601.
    bool ycc = false;
    // The second and third components (green and blue, or the chroma) taken
    // at every chromaDx-th column and chromaDy-th row of the reference grid.
    int chromaDx = 1;
    int chromaDy = 1;
};

// The file of the picture's pixels (grey from the red channel); empty when
// OpenJPEG refused the choices.
QByteArray EncodedJpeg2000(const QImage& picture, const Jpeg2000Choices& choices);

// The program's own file of the picture (EncodeJpeg2000), written in memory.
QByteArray SavedJpeg2000(const QImage& picture);
