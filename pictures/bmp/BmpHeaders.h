#pragma once
// The headers of a BMP file, read in one place for the data check and the
// reader: the file header, one of the documented info headers (the 12-byte
// OS/2 core header; the 40-byte Windows header and its 52- and 56-byte
// extensions with bit fields; the 64-byte OS/2 2.x header; the 108- and
// 124-byte V4 and V5 headers), the bit fields that follow a 40-byte header,
// and the palette.

#include <QIODevice>
#include <QList>
#include <QRgb>

#include <array>
#include <optional>

#include "PictureRefusal.h"

// How the pixel data is stored.
enum class BmpCoding {
    Indexed,     // 1, 2, 4 or 8 bits per pixel, uncompressed, through the palette
    RunLength8,  // RLE8: 8-bit palette indices in runs
    RunLength4,  // RLE4: 4-bit palette indices in runs
    Direct,      // 16, 24 or 32 bits per pixel whose bit fields hold the channels
};

// Where the alpha of direct pixels comes from.
enum class BmpAlpha {
    Opaque,
    // The alpha bit field, as the file gives it.
    FromField,
};

struct BmpLayout {
    qint64 width = 0;
    // The rows, however they are ordered in the file.
    qint64 rows = 0;
    // True when the file's first row is the picture's top row.
    bool topDown = false;
    int bitsPerPixel = 0;
    BmpCoding coding = BmpCoding::Indexed;
    // The bit fields of red, green, blue and alpha of direct pixels, each
    // within the pixel's bits; a field of 0 reads as 0.
    std::array<quint32, 4> fields{};
    BmpAlpha alpha = BmpAlpha::Opaque;
    // The opaque colours of an indexed or run-length picture: as many as the
    // header announces (2^bits when it gives none), up to the 2^bits that
    // the indices can reach.
    QList<QRgb> palette;
    // Where the pixel data starts.
    qint64 dataStart = 0;
    // Resolution in pixels per metre; 0 when the header gives none.
    qint32 pixelsPerMetreX = 0;
    qint32 pixelsPerMetreY = 0;

    // The bytes of an uncompressed row, padded to whole 32-bit words.
    qint64 RowBytes() const { return (width * bitsPerPixel + 31) / 32 * 4; }
};

// What reading the headers found.
struct BmpHeaders {
    // False when the file does not start with the BMP signature "BM".
    bool isBmp = false;
    // Why the file is refused; none when `layout` holds its headers.
    std::optional<Refusal> problem;
    BmpLayout layout;
};

// Reads the headers of the BMP file that `file` holds, from its start. The
// position is left anywhere.
BmpHeaders ReadBmpHeaders(QIODevice& file);

// Why the BMP file of `layout` is refused for its pixel data, from the data
// alone: uncompressed rows must all be in the file with their padding;
// run-length data must reach its end-of-picture mark without a run or move
// that leaves the picture. None when the data is whole. The position is left
// anywhere.
std::optional<Refusal> BmpDataProblem(QIODevice& file, const BmpLayout& layout);
