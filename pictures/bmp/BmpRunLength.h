#pragma once
// The run-length data of RLE8 and RLE4 BMP files, followed once for the data
// check and once more for the pixels: pairs of a count and a value (a run of
// one palette index, or of two alternating ones at 4 bits), and escapes for
// the end of a row, the end of the picture, a move to the right and up, and
// indices as they are, padded to whole 16-bit words. Rows come bottom row
// first, or top row first in a top-down file.

#include <QIODevice>

#include <array>
#include <optional>

#include "BmpHeaders.h"
#include "PictureDataReading.h"

// Follows the data of `layout` from its start to its end-of-picture mark and
// answers why it is refused (a run, a move or a row end that leaves the
// picture; data that ends before the mark), or none. The sink
// learns of each row's end (or of a row passed over by a move) through
// NextRow(); when Sink::TakesPixels, it gets the indices that the data sets
// in the current row through Pixels(x, count, indices), always within the
// row. Pixels that the data passes over are left to the sink.
template <typename Sink>
std::optional<Refusal> WalkBmpRuns(QIODevice& file, const BmpLayout& layout, Sink& sink)
{
    if (!file.seek(layout.dataStart))
        return RefusalReason::CutShort;
    const bool fourBits = layout.coding == BmpCoding::RunLength4;
    ByteReader in(file);
    std::array<quint8, 256> indices{};
    std::array<quint8, 256> bytes{};
    qint64 x = 0;
    qint64 y = 0;
    for (;;) {
        quint8 count = 0;
        quint8 code = 0;
        if (!in.Next(count) || !in.Next(code))
            return RefusalReason::CutShort;
        if (count > 0) {  // `count` pixels of one index (or two alternating, for RLE4)
            if (y >= layout.rows || x + count > layout.width)
                return RefusalReason::CompressedDataDamaged;
            if constexpr (Sink::TakesPixels) {
                const quint8 first = fourBits ? code >> 4 : code;
                const quint8 second = fourBits ? code & 0x0F : code;
                for (int i = 0; i < count; ++i)
                    indices[std::size_t(i)] = i % 2 == 0 ? first : second;
                sink.Pixels(x, count, indices.data());
            }
            x += count;
        } else if (code == 0) {  // the end of the row
            if (y >= layout.rows)
                return RefusalReason::CompressedDataDamaged;
            sink.NextRow();
            x = 0;
            ++y;
        } else if (code == 1) {  // the end of the picture
            return std::nullopt;
        } else if (code == 2) {  // a move to the right and up
            quint8 right = 0;
            quint8 up = 0;
            if (!in.Next(right) || !in.Next(up))
                return RefusalReason::CutShort;
            x += right;
            if (x > layout.width || y + up >= layout.rows)
                return RefusalReason::CompressedDataDamaged;
            for (int i = 0; i < up; ++i)
                sink.NextRow();
            y += up;
        } else {  // `code` indices as they are
            if (y >= layout.rows || x + code > layout.width)
                return RefusalReason::CompressedDataDamaged;
            const int size = fourBits ? (code + 1) / 2 : code;
            const int padded = size + size % 2;
            if constexpr (!Sink::TakesPixels) {
                if (!in.Skip(padded))
                    return RefusalReason::CutShort;
            } else {
                for (int i = 0; i < padded; ++i)
                    if (!in.Next(bytes[std::size_t(i)]))
                        return RefusalReason::CutShort;
                for (int i = 0; i < code; ++i) {
                    const quint8 byte = bytes[std::size_t(fourBits ? i / 2 : i)];
                    indices[std::size_t(i)] = !fourBits ? byte : i % 2 == 0 ? byte >> 4 : byte & 0x0F;
                }
                sink.Pixels(x, code, indices.data());
            }
            x += code;
        }
    }
}
