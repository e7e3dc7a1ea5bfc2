#pragma once
// Reading PNG files through libpng, with a budget for the work that is fixed
// before any picture data is inflated: the file's chunks are walked first,
// and the compressed data is inflated only as far as the picture's rows and
// the end of its stream.

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <optional>

#include "PictureLimits.h"
#include "PictureRefusal.h"

// What a walk over the chunks of a PNG file finds.
struct PngChunkWalk {
    // Why the file is refused; none when it is whole and within the budget
    // (PictureLimits.h), or holds no PNG signature and IHDR chunk (libpng
    // refuses that itself).
    std::optional<Refusal> problem;
};

// Walks the chunks of the PNG file that `device` holds, from its start, by
// their lengths alone (no data is read or checked): every chunk must lie
// whole in the file up to IEND (whose CRC may be missing, as Qt's reader
// allows), the ancillary chunks and IDAT chunks must keep to the limits of
// PictureLimits.h, and each known metadata chunk whose layout fixes its
// length (gAMA, cHRM, pHYs, ...) or the least it holds (iCCP, eXIf, ...)
// must have such a length, as libpng checks them: one that has not was cut
// or damaged. Leaves the device's position as it was.
PngChunkWalk WalkPngChunks(QIODevice& device);

// Decodes the PNG file that `device` holds into Format_ARGB32, with the
// pixels that Qt's own PNG reader gives; a palette index past the palette's
// last entry is opaque black, as libpng expands it. Raises ImageCodecError
// with the reason alone when the walk above finds a problem, when the
// picture is too large, when libpng refuses the data, when the CRC of any
// chunk does not match its data, or when the compressed stream goes on after
// the rows for more than MaxPngDataAfterRows.
QImage DecodePng(QIODevice& device);
