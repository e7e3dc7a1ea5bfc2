#pragma once
// Reading BMP files with a reader of our own, into Format_ARGB32: every
// documented header (BmpHeaders.h); 1-, 2-, 4- and 8-bit palettes,
// uncompressed or run-length (RLE8, RLE4); 16-, 24- and 32-bit pixels, with
// or without bit fields (BI_BITFIELDS, BI_ALPHABITFIELDS); rows from the
// bottom or from the top. Colours are widened as other readers widen them
// (BmpPixels.h).
//
// Alpha comes from an alpha bit field alone (V4 and V5 headers, the 56-byte
// header, BI_ALPHABITFIELDS); everything else is opaque, the unused fourth
// byte of 32-bit pixels without bit fields included, as the format documents
// it and Pillow and the BMP suite show it (ImageMagick takes it as alpha when
// some pixel's is non-zero). Pixels that run-length data passes over (by a
// move, a row's early end or the picture's early end) take the palette's
// first colour, as ImageMagick and Pillow give them.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <cstdint>

// Decodes the BMP file that `device` holds, from its start. Raises
// ImageCodecError with the reason alone, before the picture takes any memory,
// when its headers are of no kind that is read, when the picture has more
// than maxPixels pixels, or when its data is cut short or damaged
// (BmpDataProblem); and after decoding, when the data uses a colour that
// the palette lacks.
QImage DecodeBmp(QIODevice& device, std::int64_t maxPixels);
