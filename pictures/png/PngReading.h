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

// The most compressed data that may follow, in the file, what libpng has
// read when the picture's last row is done: a writer leaves only the end of
// its stream (a few bytes), a CRC and at most a last chunk of its own.
// Compressed data can stand for a thousand times its size, so more is
// neither read nor inflated.
inline constexpr qint64 MaxPngDataAfterRows = 4 * 1024;

// What a walk over the chunks of a PNG file finds.
struct PngChunkWalk {
    // The reason for refusing the file; empty when it is whole and within
    // the budget, or holds no PNG signature and IHDR chunk (libpng refuses
    // that itself).
    QString problem;
    // Where the data of the IDAT chunks ends (after the last one's CRC).
    qint64 idatEnd = 0;
};

// Walks the chunks of the PNG file that `device` holds, from its start, by
// their lengths alone (no data is read or checked): every chunk must lie
// whole in the file up to IEND (whose CRC may be missing, as Qt's reader
// allows), and the ancillary chunks and IDAT chunks must keep to the limits
// above. Leaves the device's position as it was.
PngChunkWalk WalkPngChunks(QIODevice& device);

// Decodes the PNG file that `device` holds into Format_ARGB32, with the
// pixels that Qt's own PNG reader gives. Raises ImageCodecError with the
// reason alone when the walk above finds a problem, when the picture is too
// large, when libpng refuses the data, or when more compressed data follows
// the rows than MaxPngDataAfterRows.
QImage DecodePng(QIODevice& device);
