#pragma once
// Checks that look at a picture file's bytes before it is decoded: that it
// holds all the data that its header announces (for the formats whose reader
// shows a file that ends early as a whole picture with a black or grey
// remainder), and that decoding it stays within the work and memory that a
// picture that opens needs. Each check looks at the file's content, not its
// name, answers why the file is refused, or nothing when the file is whole
// or not of its format, and leaves the device's position as it was.

#include <QIODevice>

#include <cstdint>
#include <optional>

#include "PictureRefusal.h"

// BMP: the headers must be of a kind that is read and lie whole in the file
// (BmpHeaders.h), the rows that they announce must all be in the file, and
// run-length compressed data must reach its end-of-picture mark without
// leaving the picture.
std::optional<Refusal> BmpDataProblem(QIODevice& file);

// JPEG 2000: every tile-part must name a tile of the grid that the code
// stream lays out (of at most 65535 tiles), the tile-parts must lie within
// the file, and every tile must have data. (OpenJPEG leaves a missing tile as
// noise; other damage is its own to refuse.)
std::optional<Refusal> Jpeg2000DataProblem(QIODevice& file);

// JPEG 2000: the work that decoding asks for, from the code stream's main
// and tile-part headers: at most maxPixels pixels, 4 components of at most
// 16 bits, a bounded number of tile-component resolutions, and a bounded
// work of code-blocks, precincts and layers.
std::optional<Refusal> Jpeg2000WorkProblem(QIODevice& file, std::int64_t maxPixels);

// TIFF: every strip or tile of the first picture must have data inside the
// file, an uncompressed one all the bytes that its rows take. (libtiff
// refuses other damage, and so does the TIFF reader when a decoder warns of
// damaged or missing data.)
std::optional<Refusal> TiffDataProblem(QIODevice& file);

// TIFF: the work that decoding the first picture asks for, from its tags
// read through libtiff: at most maxPixels pixels, at most 4 samples of at
// most 16 bits each, strips or tiles of a bounded number and size.
std::optional<Refusal> TiffWorkProblem(QIODevice& file, std::int64_t maxPixels);
