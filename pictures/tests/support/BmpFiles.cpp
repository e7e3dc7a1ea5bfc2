/*
 * Builds BMP files byte by byte for the tests: Bytes puts together the file header, the info
 * header, any masks after a 40-byte header, the palette, the gap and the data, and PackedRows
 * makes that data from pixel values.
 */
#include "BmpFiles.h"

#include <QtEndian>

namespace {

// Overwrites sizeof(Number) bytes at `at` in little-endian order, so the array must already reach
// that far.
template <typename Number>
void Put(QByteArray& bytes, qsizetype at, Number value)
{
    qToLittleEndian(value, bytes.data() + at);
}

}  // namespace

QByteArray BmpFile::Bytes() const
{
    const bool core = infoSize == 12;
    QByteArray info(qsizetype(infoSize), '\0');
    Put<quint32>(info, 0, infoSize);
    if (core) {
        Put<quint16>(info, 4, quint16(width));
        Put<quint16>(info, 6, quint16(height));
        Put<quint16>(info, 8, planes);
        Put<quint16>(info, 10, quint16(bitsPerPixel));
    } else {
        // A smaller size that is not the core one still gets 40 bytes of fields, while its first
        // field keeps the size given.
        info.resize(std::max<qsizetype>(info.size(), 40));
        Put<qint32>(info, 4, width);
        Put<qint32>(info, 8, height);
        Put<quint16>(info, 12, planes);
        Put<quint16>(info, 14, quint16(bitsPerPixel));
        Put<quint32>(info, 16, compression);
        Put<quint32>(info, 20, quint32(data.size()));
        Put<qint32>(info, 24, 2835);
        Put<qint32>(info, 28, 2835);
        Put<quint32>(info, 32, quint32(coloursUsed < 0 ? palette.size() : coloursUsed));
        // Masks go into the header only as far as it reaches: 52 bytes stop after the third (40 +
        // 12), and 56 bytes hold all four.
        for (int i = 0; i < 4 && 40 + 4 * i + 4 <= qsizetype(infoSize); ++i)
            Put<quint32>(info, 40 + 4 * i, fields[std::size_t(i)]);
    }
    QByteArray following;
    if (infoSize == 40 && (compression == BmpBitFields || compression == BmpAlphaBitFields)) {
        following.resize(compression == BmpBitFields ? 12 : 16);
        for (int i = 0; 4 * i < following.size(); ++i)
            Put<quint32>(following, 4 * i, fields[std::size_t(i)]);
    }
    QByteArray colours;
    for (const QRgb colour : palette) {
        colours.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
        if (!core)
            colours.append(char(paletteFourthByte));
    }
    const QByteArray headers = info + following + colours + gap;
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put<quint32>(file, 2, quint32(14 + headers.size() + data.size()));
    // The gap counts among the headers, so by default the data starts right after it.
    Put<quint32>(file, 10, quint32(dataOffset < 0 ? 14 + headers.size() : dataOffset));
    return file + headers + data;
}

QByteArray PackedRows(const QList<QList<quint32>>& rows, int bitsPerPixel)
{
    QByteArray bytes;
    for (const QList<quint32>& row : rows) {
        const qsizetype start = bytes.size();
        // Rows pad to whole 32-bit words: three 4-bit pixels take 12 bits, so (12 + 31) / 32 * 4 =
        // 4 bytes.
        const qsizetype rowBytes = (row.size() * bitsPerPixel + 31) / 32 * 4;
        bytes.append(rowBytes, '\0');
        for (qsizetype x = 0; x < row.size(); ++x) {
            if (bitsPerPixel < 8) {
                const qsizetype bit = x * bitsPerPixel;
                // Pixel x starts x * bitsPerPixel bits into the row, counted from each byte's high
                // bit: at 4 bits, pixel 1 shifts by 8 - 4 - 4 = 0 into the low nibble.
                bytes[start + bit / 8] = char(bytes[start + bit / 8] | (row[x] << (8 - bitsPerPixel - bit % 8)));
            } else {
                for (int b = 0; b < bitsPerPixel / 8; ++b)
                    bytes[start + x * (bitsPerPixel / 8) + b] = char((row[x] >> (8 * b)) & 0xFF);
            }
        }
    }
    return bytes;
}
