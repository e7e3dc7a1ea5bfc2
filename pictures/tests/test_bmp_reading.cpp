// BMP files through the program's own reader: small files made in bytes, of
// every documented header, depth, compression and row order, open with the
// pixels that the format gives them (bit fields widened as v × 255 / (2^n − 1),
// rounded); files that are cut short, damaged or of a kind that is not read
// are refused with the reason.

#include <QTemporaryDir>
#include <QtTest>

#include <bit>
#include <cmath>

#include "BmpFiles.h"
#include "PictureFiles.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "TestFiles.h"

namespace {

const Refusal CutShort(RefusalReason::CutShort);
const Refusal DamagedRuns(RefusalReason::CompressedDataDamaged);

using Rows = QList<QList<quint32>>;

// Distinct opaque colours.
QList<QRgb> Colours(int count)
{
    QList<QRgb> colours;
    for (int i = 0; i < count; ++i)
        colours << qRgb((i * 53 + 17) & 0xFF, (i * 101 + 3) & 0xFF, (255 - i * 29) & 0xFF);
    return colours;
}

// The picture whose rows, from the top, are the palette's colours at `indices`.
QImage PaletteImage(const Rows& indices, const QList<QRgb>& palette)
{
    QImage image(int(indices[0].size()), int(indices.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, palette[indices[y][x]]);
    return image;
}

Rows Reversed(Rows rows)
{
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// The rows, from the top, as a file stores them: from the bottom, unless from the top.
Rows InFileOrder(const Rows& rows, bool topDown)
{
    return topDown ? rows : Reversed(rows);
}

// A 5 x 3 picture of indices into `colours` colours.
Rows IndexRows(int colours)
{
    Rows rows;
    for (int y = 0; y < 3; ++y) {
        rows.append(QList<quint32>());
        for (int x = 0; x < 5; ++x)
            rows.back() << quint32((x * 5 + y * 11 + 3) % colours);
    }
    return rows;
}

QString HeaderName(quint32 infoSize)
{
    return QString("%1-byte header").arg(infoSize);
}

// Direct pixels: how the test packs channel values into pixels, what the
// file's header says, and whether the alpha field is the picture's alpha.
struct DirectLayout {
    const char* name;
    quint32 infoSize;
    int bitsPerPixel;
    quint32 compression;
    std::array<quint32, 4> packed;  // where the pixels hold red, green, blue and alpha
    std::array<quint32, 4> header;  // the fields that the file names
    bool alpha;
    bool topDown = false;
    quint32 alwaysSet = 0;  // pixel bits outside every field, set in every pixel
};

int FieldBits(quint32 field)
{
    return std::popcount(field);
}

// The value that channel `channel` of pixel `pixel` has, in a field of
// `bits` bits: the largest, none, half, one, one below the largest, a third.
quint32 ChannelValue(int pixel, int channel, int bits)
{
    const quint64 top = (quint64{1} << bits) - 1;
    const quint64 values[] = {top, 0, top / 2, std::min<quint64>(1, top), top - std::min<quint64>(1, top), top / 3};
    return quint32(values[(pixel + channel) % 6]);
}

// A field's value widened to 8 bits, from the format's rule.
int Widened(quint32 value, int bits)
{
    return int(std::lround(double(value) * 255.0 / (std::ldexp(1.0, bits) - 1.0)));
}

// The file and the expected picture of a 3 x 2 picture in `layout`, with
// alpha values of 0 throughout when `zeroAlpha`.
std::pair<QByteArray, QImage> DirectFile(const DirectLayout& layout, bool zeroAlpha = false)
{
    const int width = 3;
    const int height = 2;
    QImage expected(width, height, QImage::Format_ARGB32);
    Rows rows;
    for (int y = 0; y < height; ++y) {
        rows.append(QList<quint32>());
        for (int x = 0; x < width; ++x) {
            const int pixel = y * width + x;
            quint32 packed = layout.alwaysSet;
            int levels[4] = {0, 0, 0, 255};
            for (int c = 0; c < 4; ++c) {
                const quint32 field = layout.packed[std::size_t(c)];
                if (field == 0)
                    continue;
                const quint32 value = c == 3 && zeroAlpha ? 0 : ChannelValue(pixel, c, FieldBits(field));
                packed |= value << std::countr_zero(field);
                if (c < 3 || (layout.alpha && !zeroAlpha))
                    levels[c] = Widened(value, FieldBits(field));
            }
            rows.back() << packed;
            expected.setPixel(x, y, qRgba(levels[0], levels[1], levels[2], levels[3]));
        }
    }
    BmpFile file;
    file.infoSize = layout.infoSize;
    file.width = width;
    file.height = layout.topDown ? -height : height;
    file.bitsPerPixel = layout.bitsPerPixel;
    file.compression = layout.compression;
    file.fields = layout.header;
    file.data = PackedRows(InFileOrder(rows, layout.topDown), layout.bitsPerPixel);
    // Bytes after the headers that a reader looking for more fields would take.
    file.gap = QByteArray(16, '\x5A');
    return {file.Bytes(), expected};
}

constexpr std::array<quint32, 4> Fields555 = {0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<quint32, 4> Fields565 = {0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<quint32, 4> Bgr = {0xFF0000, 0x00FF00, 0x0000FF, 0};
constexpr std::array<quint32, 4> Bgra = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};

// The fourth byte of a 32-bit pixel without bit fields is unused, whatever it holds.
const DirectLayout Rgbx32 = {"32 bits, 40-byte header: the fourth byte is no alpha", 40, 32, BmpRgb, Bgra, {}, false};

// clang-format off
const DirectLayout DirectLayouts[] = {
    // 16 bits: 5-5-5 unless bit fields say otherwise; the top bit is unused.
    {"16 bits, 40-byte header", 40, 16, BmpRgb, Fields555, {}, false, false, 0x8000},
    {"16 bits, rows from the top", 40, 16, BmpRgb, Fields555, {}, false, true},
    {"16 bits, V5 header whose fields an uncompressed file ignores", 124, 16, BmpRgb, Fields555, Fields565, false},
    {"16 bits, 5-6-5 after a 40-byte header", 40, 16, BmpBitFields, Fields565, Fields565, false},
    {"16 bits, 5-6-5 in a 52-byte header", 52, 16, BmpBitFields, Fields565, Fields565, false},
    {"16 bits, 5-6-5 in a 56-byte header, rows from the top", 56, 16, BmpBitFields, Fields565, Fields565, false, true},
    {"16 bits, 1-5-5-5 with alpha, V5 header", 124, 16, BmpBitFields, {0x7C00, 0x03E0, 0x001F, 0x8000},
     {0x7C00, 0x03E0, 0x001F, 0x8000}, true},
    {"16 bits, 4-4-4-4 with alpha, V4 header", 108, 16, BmpBitFields, {0x0F00, 0x00F0, 0x000F, 0xF000},
     {0x0F00, 0x00F0, 0x000F, 0xF000}, true},
    {"16 bits, alpha field beyond the pixel's bits", 124, 16, BmpBitFields, Fields565,
     {0xF800, 0x07E0, 0x001F, 0xFF000000}, false},
    {"16 bits, 5-5-5 and alpha after a 40-byte header", 40, 16, BmpAlphaBitFields, {0x7C00, 0x03E0, 0x001F, 0x8000},
     {0x7C00, 0x03E0, 0x001F, 0x8000}, true},
    // 24 bits, every header.
    {"24 bits, 12-byte header", 12, 24, BmpRgb, Bgr, {}, false},
    {"24 bits, 40-byte header", 40, 24, BmpRgb, Bgr, {}, false},
    {"24 bits, 40-byte header, rows from the top", 40, 24, BmpRgb, Bgr, {}, false, true},
    {"24 bits, 52-byte header", 52, 24, BmpRgb, Bgr, {}, false},
    {"24 bits, 56-byte header", 56, 24, BmpRgb, Bgr, {}, false},
    {"24 bits, 64-byte header", 64, 24, BmpRgb, Bgr, {}, false},
    {"24 bits, V4 header", 108, 24, BmpRgb, Bgr, {}, false},
    {"24 bits, V5 header, rows from the top", 124, 24, BmpRgb, Bgr, {}, false, true},
    {"24 bits, bit fields after a 40-byte header", 40, 24, BmpBitFields, Bgr, Bgr, false},
    // 32 bits.
    {"32 bits, 12-byte header: the fourth byte is no alpha", 12, 32, BmpRgb, Bgra, {}, false},
    Rgbx32,
    {"32 bits, 40-byte header, rows from the top: the fourth byte is no alpha", 40, 32, BmpRgb, Bgra, {}, false, true},
    {"32 bits, V4 header: the fourth byte is no alpha", 108, 32, BmpRgb, Bgra, Bgra, false},
    {"32 bits, V5 header: the fourth byte is no alpha", 124, 32, BmpRgb, Bgra, Bgra, false},
    {"32 bits, 3 fields after a 40-byte header", 40, 32, BmpBitFields, Bgra, Bgr, false},
    {"32 bits, 3 fields in a 52-byte header", 52, 32, BmpBitFields, Bgra, Bgr, false},
    {"32 bits, 4 fields in a 56-byte header", 56, 32, BmpBitFields, Bgra, Bgra, true},
    {"32 bits, V4 header, fields of ABGR", 108, 32, BmpBitFields, {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
     {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, true},
    {"32 bits, V5 header, BGRA, rows from the top", 124, 32, BmpBitFields, Bgra, Bgra, true, true},
    {"32 bits, V5 header, 10-10-10-2", 124, 32, BmpBitFields, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
     {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, true},
    {"32 bits, V5 header, fields of 20, 4 and 8 bits", 124, 32, BmpBitFields, {0xFFFFF000, 0xF00, 0xFF, 0},
     {0xFFFFF000, 0xF00, 0xFF, 0}, false},
    {"32 bits, 4 fields after a 40-byte header", 40, 32, BmpAlphaBitFields, Bgra, Bgra, true},
    {"32 bits, a field of none", 124, 32, BmpBitFields, {0xFF0000, 0, 0xFF, 0}, {0xFF0000, 0, 0xFF, 0}, false},
};
// clang-format on

// Run-length files of 8 colours (RLE8) or 16 (RLE4) and the picture's
// indices from the top, for rows from the bottom; pixels that the data
// passes over take index 0.
struct RunLengthCase {
    const char* name;
    int bitsPerPixel;
    QByteArray data;
    Rows indicesFromTop;
};

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

QList<RunLengthCase> RunLengthCases()
{
    return {
        {"rle8: runs, indices as they are, moves, early ends of rows and picture",
         8,
         Bytes({3, 1, 0, 3, 2, 3, 4, 0, 0, 0,  // the bottom row: a run, three indices and their padding
                0, 2, 2, 0, 4, 5, 0, 0,        // a move right, a run
                2, 6, 0, 0,                    // a run, the row's early end
                1, 7, 0, 2, 3, 0, 2, 1,        // a run, a move right, a run ...
                0, 1}),                        // ... and the picture's end without the row's
         {{7, 0, 0, 0, 1, 1}, {6, 6, 0, 0, 0, 0}, {0, 0, 5, 5, 5, 5}, {1, 1, 1, 2, 3, 4}}},
        {"rle8: a move up over a row, the picture ending two rows early",
         8,
         Bytes({2, 3, 0, 2, 1, 2, 1, 4, 0, 1}),
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 4, 0, 0}, {0, 0, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}}},
        {"rle4: alternating runs, indices as they are in an odd number",
         4,
         Bytes({5, 0x12, 2,    0x34, 0,    0,              // the bottom row: two runs that fill it
                0, 5,    0x56, 0x78, 0x90, 0, 0, 2, 2, 0,  // five indices, their padding, a move right
                0, 0,    0,    1}),
         {{5, 6, 7, 8, 9, 0, 0}, {1, 2, 1, 2, 1, 3, 4}}},
    };
}

}  // namespace

class TestBmpReading : public QObject {
    Q_OBJECT
private slots:
    void pixels_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QImage>("expected");

        for (const int bits : {1, 2, 4, 8}) {
            const QList<QRgb> palette = Colours(1 << bits);
            const Rows indices = IndexRows(int(palette.size()));
            for (const quint32 infoSize : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
                for (const bool topDown : {false, true}) {
                    if (topDown && infoSize == 12)
                        continue;  // its sides are unsigned
                    BmpFile file;
                    file.infoSize = infoSize;
                    file.width = 5;
                    file.height = topDown ? -3 : 3;
                    file.bitsPerPixel = bits;
                    file.palette = palette;
                    file.data = PackedRows(InFileOrder(indices, topDown), bits);
                    QTest::addRow("%d bits, %s%s", bits, qPrintable(HeaderName(infoSize)),
                                  topDown ? ", rows from the top" : "")
                        << file.Bytes() << PaletteImage(indices, palette);
                }
        }
        {
            // A palette shorter than the depth allows, and data offsets that
            // are right after a gap, or left out by the writer.
            BmpFile file;
            file.width = 5;
            file.height = 3;
            file.bitsPerPixel = 8;
            file.palette = Colours(20);
            const Rows indices = IndexRows(20);
            file.data = PackedRows(InFileOrder(indices, false), 8);
            QTest::newRow("8 bits, 20 colours") << file.Bytes() << PaletteImage(indices, file.palette);
            file.gap = QByteArray(10, '\x33');
            QTest::newRow("8 bits, data after a gap") << file.Bytes() << PaletteImage(indices, file.palette);
            file.gap.clear();
            file.dataOffset = 0;
            QTest::newRow("8 bits, data offset 0") << file.Bytes() << PaletteImage(indices, file.palette);
            file.dataOffset = 14 + 40;
            QTest::newRow("8 bits, data offset at the palette") << file.Bytes() << PaletteImage(indices, file.palette);
        }
        {
            // More colours than 8 bits can index, all before the data: the
            // extra ones are harmless, and a data offset left out points
            // past all of them.
            BmpFile file;
            file.width = 5;
            file.height = 3;
            file.bitsPerPixel = 8;
            file.palette = Colours(300);
            const Rows indices = IndexRows(20);
            file.data = PackedRows(InFileOrder(indices, false), 8);
            QTest::newRow("8 bits, 300 colours") << file.Bytes() << PaletteImage(indices, file.palette);
            file.dataOffset = 0;
            QTest::newRow("8 bits, 300 colours, data offset 0") << file.Bytes() << PaletteImage(indices, file.palette);
        }

        for (const RunLengthCase& run : RunLengthCases())
            for (const quint32 infoSize : {40u, 124u})
                for (const bool topDown : {false, true}) {
                    BmpFile file;
                    file.infoSize = infoSize;
                    file.width = int(run.indicesFromTop[0].size());
                    const int rows = int(run.indicesFromTop.size());
                    file.height = topDown ? -rows : rows;
                    file.bitsPerPixel = run.bitsPerPixel;
                    file.compression = run.bitsPerPixel == 8 ? BmpRle8 : BmpRle4;
                    file.palette = Colours(run.bitsPerPixel == 8 ? 8 : 16);
                    file.data = run.data;
                    QTest::addRow("%s, %s%s", run.name, qPrintable(HeaderName(infoSize)),
                                  topDown ? ", rows from the top" : "")
                        << file.Bytes()
                        << PaletteImage(topDown ? Reversed(run.indicesFromTop) : run.indicesFromTop, file.palette);
                }

        for (const DirectLayout& layout : DirectLayouts) {
            const auto [content, expected] = DirectFile(layout);
            QTest::newRow(layout.name) << content << expected;
        }
        const auto [zeroAlpha, opaque] = DirectFile(Rgbx32, true);
        QTest::newRow("32 bits, 40-byte header: fourth bytes all 0") << zeroAlpha << opaque;
    }
    void pixels()
    {
        QFETCH(QByteArray, content);
        QFETCH(QImage, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.bmp");
        QVERIFY(WriteFileBytes(path, content));
        QImage loaded;
        try {
            loaded = LoadImageFile(path);
        } catch (const ImageCodecError& error) {
            QFAIL(error.what());
        }
        QCOMPARE(loaded.format(), QImage::Format_ARGB32);
        QCOMPARE(loaded.size(), expected.size());
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                QVERIFY2(loaded.pixel(x, y) == expected.pixel(x, y),
                         qPrintable(QString("pixel %1, %2 is %3, not %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(loaded.pixel(x, y), 8, 16, QChar('0'))
                                        .arg(expected.pixel(x, y), 8, 16, QChar('0'))));
    }

    // The resolution goes with the picture, as Qt's reader gave it.
    void resolution()
    {
        BmpFile file;
        file.data = QByteArray(4, '\0');
        QTemporaryDir dir;
        const QString path = dir.filePath("dot.bmp");
        QVERIFY(WriteFileBytes(path, file.Bytes()));
        const QImage loaded = LoadImageFile(path);
        QCOMPARE(loaded.dotsPerMeterX(), 2835);
        QCOMPARE(loaded.dotsPerMeterY(), 2835);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        const auto with = [](std::function<void(BmpFile&)> change) {
            BmpFile file;
            file.width = 4;
            file.height = 2;
            file.data = QByteArray(2 * 12, '\x40');
            change(file);
            return file.Bytes();
        };
        const QByteArray whole = with([](BmpFile&) {});
        QTest::newRow("not a BMP") << "gif.bmp" << QByteArray("GIF89a, not a BMP at all")
                                   << Refusal(RefusalReason::NotBmp);
        QTest::newRow("cut in the file header") << "cut.bmp" << whole.left(10) << CutShort;
        QTest::newRow("cut in the info header") << "cut.bmp" << whole.left(40) << CutShort;
        const QByteArray fields = with([](BmpFile& file) {
            file.bitsPerPixel = 16;
            file.compression = BmpBitFields;
            file.fields = Fields565;
            file.data = QByteArray(2 * 8, '\x40');
        });
        QTest::newRow("cut in the bit fields after a 40-byte header") << "cut.bmp" << fields.left(60) << CutShort;
        const QByteArray indexed = with([](BmpFile& file) {
            file.bitsPerPixel = 8;
            file.palette = Colours(256);
            file.data = QByteArray(2 * 4, '\x01');
        });
        QTest::newRow("cut in the palette") << "cut.bmp" << indexed.left(54 + 500) << CutShort;
        QTest::newRow("cut in the padding of its last row") << "cut.bmp" << whole.left(whole.size() - 1) << CutShort;

        QTest::newRow("info header of 20 bytes") << "odd.bmp" << with([](BmpFile& file) { file.infoSize = 20; })
                                                 << Refusal(RefusalReason::BmpInfoHeaderSize, 20);
        QTest::newRow("64 bits per pixel")
            << "odd.bmp" << with([](BmpFile& file) { file.bitsPerPixel = 64; }) << Refusal(RefusalReason::BmpDepth, 64);
        QTest::newRow("2 colour planes") << "odd.bmp" << with([](BmpFile& file) { file.planes = 2; })
                                         << Refusal(RefusalReason::BmpPlanes, 2);
        QTest::newRow("no colour planes, 12-byte header") << "odd.bmp" << with([](BmpFile& file) {
            file.infoSize = 12;
            file.planes = 0;
        }) << Refusal(RefusalReason::BmpPlanes, 0);
        QTest::newRow("JPEG inside") << "odd.bmp" << with([](BmpFile& file) { file.compression = BmpJpeg; })
                                     << Refusal(RefusalReason::BmpCompressionNotRead, "JPEG");
        QTest::newRow("OS/2 Huffman coding") << "odd.bmp" << with([](BmpFile& file) {
            file.infoSize = 64;
            file.bitsPerPixel = 1;
            file.compression = 3;
        }) << Refusal(RefusalReason::BmpCompressionNotRead, "Huffman 1D");
        QTest::newRow("unknown compression") << "odd.bmp" << with([](BmpFile& file) { file.compression = 9; })
                                             << Refusal(RefusalReason::BmpCompressionUnknown, 9);
        QTest::newRow("RLE8 at 4 bits") << "odd.bmp" << with([](BmpFile& file) {
            file.bitsPerPixel = 4;
            file.compression = BmpRle8;
        }) << Refusal(RefusalReason::BmpCompressionDepth, 1, 4);
        QTest::newRow("bit fields at 8 bits") << "odd.bmp" << with([](BmpFile& file) {
            file.bitsPerPixel = 8;
            file.compression = BmpBitFields;
        }) << Refusal(RefusalReason::BmpCompressionDepth, 3, 8);
        QTest::newRow("no columns") << "empty.bmp" << with([](BmpFile& file) { file.width = 0; })
                                    << Refusal(RefusalReason::BmpSides, 0, 2);
        QTest::newRow("negative columns")
            << "empty.bmp" << with([](BmpFile& file) { file.width = -4; }) << Refusal(RefusalReason::BmpSides, -4, 2);
        QTest::newRow("no rows") << "empty.bmp" << with([](BmpFile& file) { file.height = 0; })
                                 << Refusal(RefusalReason::BmpSides, 4, 0);
        QTest::newRow("a bit field of two runs") << "odd.bmp" << with([](BmpFile& file) {
            file.infoSize = 124;
            file.bitsPerPixel = 16;
            file.compression = BmpBitFields;
            file.fields = {0xF800, 0x0F0F, 0x001F, 0};
        }) << Refusal(RefusalReason::BmpBitFieldRuns, 1, 0x0F0F);

        // Palettes of more colours than the depth can index that do not fit
        // before the data, even when the entries that it can are all there.
        const auto announcing = [&with](qint64 colours, qint64 dataOffset = -1) {
            return with([colours, dataOffset](BmpFile& file) {
                file.bitsPerPixel = 8;
                file.palette = Colours(256);
                file.coloursUsed = colours;
                file.dataOffset = dataOffset;
                file.data = QByteArray(2 * 4, '\x01');
            });
        };
        QTest::newRow("8 bits, 305402420 colours")
            << "palette.bmp" << announcing(305402420) << Refusal(RefusalReason::BmpPaletteSize, 305402420, 8);
        QTest::newRow("8 bits, 257 colours, 256 before the data")
            << "palette.bmp" << announcing(257) << Refusal(RefusalReason::BmpPaletteSize, 257, 8);
        QTest::newRow("8 bits, 305402420 colours, data offset 0")
            << "palette.bmp" << announcing(305402420, 0) << Refusal(RefusalReason::BmpPaletteSize, 305402420, 8);

        // Indices that the palette has no colour for.
        QTest::newRow("8 bits, an index past the palette") << "stray.bmp" << with([](BmpFile& file) {
            file.bitsPerPixel = 8;
            file.palette = Colours(4);
            file.data = Bytes({0, 1, 2, 3, 0, 9, 2, 3});
        }) << Refusal(RefusalReason::BmpStrayIndex, 9, 3);
        QTest::newRow("1 bit, a palette of one colour") << "stray.bmp" << with([](BmpFile& file) {
            file.bitsPerPixel = 1;
            file.palette = Colours(1);
            file.data = Bytes({0x10, 0, 0, 0, 0, 0, 0, 0});
        }) << Refusal(RefusalReason::BmpStrayIndex, 1, 0);
        QTest::newRow("rle8, an index past the palette") << "stray.bmp" << with([](BmpFile& file) {
            file.bitsPerPixel = 8;
            file.compression = BmpRle8;
            file.palette = Colours(4);
            file.data = Bytes({4, 2, 0, 0, 2, 7, 0, 0, 0, 1});
        }) << Refusal(RefusalReason::BmpStrayIndex, 7, 3);

        // Run-length data that leaves the picture or ends early.
        const auto runs = [&with](QByteArray data) {
            return with([&data](BmpFile& file) {
                file.bitsPerPixel = 8;
                file.compression = BmpRle8;
                file.palette = Colours(8);
                file.data = data;
            });
        };
        QTest::newRow("rle8, a move past the right edge")
            << "runs.bmp" << runs(Bytes({0, 2, 5, 0, 0, 1})) << DamagedRuns;
        QTest::newRow("rle8, a move past the last row") << "runs.bmp" << runs(Bytes({0, 2, 0, 2, 0, 1})) << DamagedRuns;
        QTest::newRow("rle8, indices past the right edge")
            << "runs.bmp" << runs(Bytes({0, 5, 1, 2, 3, 4, 5, 0, 0, 1})) << DamagedRuns;
        QTest::newRow("rle8, cut in indices as they are") << "runs.bmp" << runs(Bytes({0, 4, 1, 2})) << CutShort;
        QTest::newRow("rle8, cut in a move") << "runs.bmp" << runs(Bytes({0, 2, 1})) << CutShort;
    }
    void refused() { CheckRowFileRefusedFor(); }
};

QM_PICTURES_TEST_MAIN(TestBmpReading)
#include "test_bmp_reading.moc"
