#pragma once
// Reading PNG files through libpng, with a budget for the work that is fixed
// before any picture data is inflated: the file's chunks are walked first,
// and the compressed data is inflated only as far as the picture's rows and
// the end of its stream.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>

// libpng's own limits, which this reader keeps for every chunk it meets, kept
// or skipped: a side of at most a million pixels, at most 1000 ancillary
// chunks (text, colour profiles, ...), each of at most 8,000,000 bytes.
inline constexpr quint32 MaxPngSide = 1'000'000;
inline constexpr int MaxPngAncillaryChunks = 1000;
inline constexpr qint64 MaxPngAncillaryChunkBytes = 8'000'000;

// The most IDAT chunks: one for every row of the picture (some writers flush
// each row), one for every KiB of compressed data, and a few more.
inline constexpr qint64 PngIdatChunksPerKiB = 1;
inline constexpr qint64 PngSpareIdatChunks = 64;

// The most data that libpng may read, once the picture's last row is done,
// to reach the end of the compressed stream: a writer leaves only the end of
// its stream (a few bytes) and the CRC of its chunk. Compressed data can
// stand for a thousand times its size, so a stream that goes on is neither
// read nor inflated further. What follows the stream's end (more IDAT chunks,
// metadata) is only read, chunk by chunk, and checked against its CRC.
inline constexpr qint64 MaxPngDataAfterRows = 4 * 1024;

// What a walk over the chunks of a PNG file finds.
struct PngChunkWalk {
    // The reason for refusing the file; empty when it is whole and within
    // the budget, or holds no PNG signature and IHDR chunk (libpng refuses
    // that itself).
    QString problem;
};

// Walks the chunks of the PNG file that `device` holds, from its start, by
// their lengths alone (no data is read or checked): every chunk must lie
// whole in the file up to IEND (whose CRC may be missing, as Qt's reader
// allows), the ancillary chunks and IDAT chunks must keep to the limits
// above, and each known metadata chunk whose layout fixes its length (gAMA,
// cHRM, pHYs, ...) or the least it holds (iCCP, eXIf, ...) must have such a
// length, as libpng checks them: one that has not was cut or damaged. Leaves
// the device's position as it was.
PngChunkWalk WalkPngChunks(QIODevice& device);

// Decodes the PNG file that `device` holds into Format_ARGB32, with the
// pixels that Qt's own PNG reader gives; a palette index past the palette's
// last entry is opaque black, as libpng expands it. Raises ImageCodecError
// with the reason alone when the walk above finds a problem, when the
// picture is too large, when libpng refuses the data, when the CRC of any
// chunk does not match its data, or when the compressed stream goes on after
// the rows for more than MaxPngDataAfterRows.
QImage DecodePng(QIODevice& device);
