#pragma once
// BMP files made in bytes for the tests: any documented info header, with the
// bit fields, palette and pixel data that the test gives.

#include <QByteArray>
#include <QList>
#include <QRgb>

#include <array>

// The compression methods of the info header.
enum BmpFileCompression : quint32 {
    BmpRgb = 0,
    BmpRle8 = 1,
    BmpRle4 = 2,
    BmpBitFields = 3,
    BmpJpeg = 4,
    BmpAlphaBitFields = 6,
};

struct BmpFile {
    // 12 (OS/2 core), 40, 52, 56, 64 (OS/2 2.x), 108 (V4) or 124 (V5); any
    // other size gets the fields of a 40-byte header.
    quint32 infoSize = 40;
    qint32 width = 1;
    // Negative for rows from the top.
    qint32 height = 1;
    int bitsPerPixel = 24;
    // The colour planes, 1 in every BMP file that opens.
    quint16 planes = 1;
    quint32 compression = BmpRgb;
    // Red, green, blue and alpha: in the info header as far as it holds
    // them (52 bytes hold three, 56 and more four); after a 40-byte header,
    // three for BmpBitFields and four for BmpAlphaBitFields.
    std::array<quint32, 4> fields{};
    // Entries of 3 bytes after a 12-byte header, of 4 bytes (the fourth
    // `paletteFourthByte`) after any other.
    QList<QRgb> palette;
    quint8 paletteFourthByte = 0;
    // The colours that the header announces; the palette's size when -1.
    qint64 coloursUsed = -1;
    // The pixel data, as the file holds it.
    QByteArray data;
    // Bytes between the headers (and palette) and the data.
    QByteArray gap;
    // The data offset of the file header; where the data starts when -1.
    qint64 dataOffset = -1;

    QByteArray Bytes() const;
};

// Rows of pixel values of bitsPerPixel bits each (below 8 bits packed from
// each byte's high bits down; 16, 24 and 32 bits little-endian), each row
// padded to whole 32-bit words, in the order given.
QByteArray PackedRows(const QList<QList<quint32>>& rows, int bitsPerPixel);
