#pragma once
// Checks that a picture file holds all the data that its header announces,
// for the formats whose reader shows a file that ends early as a whole
// picture with a black or grey remainder. Each check looks at the file's
// content, not its name, answers the reason for refusing the file or an empty
// text when the file is whole or not of its format, and leaves the device's
// position as it was.

#include <QIODevice>
#include <QString>

// BMP: the rows that the header announces must all be in the file, and
// run-length compressed data must reach its end-of-picture mark without
// leaving the picture.
QString BmpDataProblem(QIODevice& file);

// JPEG 2000: every tile of the grid that the
// code stream lays out must have data. (OpenJPEG leaves a missing tile as
// noise; a code stream that ends early is its own to refuse.)
QString Jpeg2000DataProblem(QIODevice& file);
