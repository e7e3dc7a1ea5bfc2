#pragma once
// TIFF (.tif) through libtiff: the first picture of the file, in
// Format_ARGB32. Pixels come out as Qt's TIFF reader gives them, except where
// that reader loses them: unassociated 8-bit alpha keeps its colours (Qt's
// reader premultiplies it through libtiff and divides it out again), grey
// with alpha keeps its alpha, and pictures stored in separate planes are read
// in all their planes (Qt's reader reads the first plane of 16-bit colour,
// and libtiff's RGBA interface that it uses fails on 8-bit planes in tiles).

#include <QIODevice>
#include <QImage>
#include <cstdint>

// Decodes the TIFF file that `device` holds. A picture with more than
// maxPixels pixels, or one whose tags ask for more work or memory than a
// picture that opens needs, is refused before decoding; a strip or tile that
// does not decode, or whose JPEG data is damaged, refuses the file. Raises
// ImageCodecError with the reason.
QImage DecodeTiff(QIODevice& device, std::int64_t maxPixels);
