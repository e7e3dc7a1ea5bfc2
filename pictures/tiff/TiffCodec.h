#pragma once
// TIFF (.tif) through libtiff: the first picture of the file, in
// Format_ARGB32, turned as its Orientation tag says (unless it carries a
// header of the program). Grey, palette and colour pictures, with or without
// alpha, of 1 to 16 bits per sample, and CMYK of 16 bits, are read from
// their strips or tiles and scaled to 8 bits as other viewers do
// (TiffPixels.h); the other kinds (YCbCr, 8-bit CMYK, CIE L*a*b*, LogLuv,
// old-style JPEG) come through libtiff's RGBA interface, as Qt's TIFF reader
// takes them.

#include <QIODevice>
#include <QImage>
#include <cstdint>

// Decodes the TIFF file that `device` holds. A picture with more than
// maxPixels pixels, or one whose tags ask for more work or memory than a
// picture that opens needs, is refused before decoding, and so is one whose
// strips or tiles are not all in the file; a strip or tile that does not
// decode, or decodes with damage (libtiff reports an error, or a decoder
// warns of damaged or missing data), refuses the file. Raises
// ImageCodecError with the reason.
QImage DecodeTiff(QIODevice& device, std::int64_t maxPixels);
