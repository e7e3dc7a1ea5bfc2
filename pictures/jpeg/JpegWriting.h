#pragma once
// Writing JPEG files through libjpeg-turbo, as Qt's JPEG writer at quality
// 100 writes them (the same library, the same choices, so the same bytes),
// straight from the picture's rows and to the file as they are encoded.

#include <QIODevice>
#include <QImage>

#include "SaveProgress.h"

// True for the pictures that EncodeJpeg takes: those of 32-bit pixels, which
// every picture the program shows has. Qt's writer makes a grey file of a grey
// picture, which is left to it.
bool IsJpegWritable(const QImage& image);

// Writes the whole JPEG file to `output` with checked writes: quality 100,
// libjpeg's defaults (YCbCr with 2 x 2 chroma, Huffman tables not optimised,
// baseline), the resolution and the texts and colour profile of the picture
// as Qt's writer records them; alpha is left out. `progress` follows the rows
// written.
void EncodeJpeg(const QImage& image, QIODevice& output, const SaveProgress& progress = {});
