// The readers' checks made before decoding and the edges of their pixels and
// metadata, each held on both sides where it has two: the file that a guard
// must refuse beside the one that it must let through, small files made here.

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <png.h>

#include "BmpFiles.h"
#include "CraftedJpeg2000.h"
#include "JpegPngFiles.h"
#include "ImageCodecError.h"
#include "PictureFiles.h"
#include "PictureFormats.h"
#include "PicturesTestMain.h"
#include "PngReading.h"
#include "RowFiles.h"
#include "TestFiles.h"

namespace {

// What opening `bytes` as a file of `name` gives: the picture, or why it is
// refused.
struct Opened {
    QImage picture;
    std::optional<Refusal> refusal;
};

Opened Open(const QByteArray& bytes, const QString& name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!WriteFileBytes(path, bytes))
        qFatal("cannot write the test file %s", qPrintable(path));
    Opened opened;
    opened.refusal = OpeningRefusal(path);
    if (!opened.refusal)
        opened.picture = LoadImageFile(path);
    return opened;
}

// A description of a refusal for a failed check.
QByteArray Said(const Opened& opened)
{
    return opened.refusal ? RefusalText(*opened.refusal).toUtf8() : QByteArray("it opened");
}

// What decoding `bytes` held in memory as data of the format of `name` gives.
Opened Decode(QByteArray bytes, const QString& name)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Opened opened;
    try {
        opened.picture = DecodePictureData(buffer, *PictureFormatOf(name));
    } catch (const ImageCodecError& error) {
        opened.refusal = error.Why();
    }
    return opened;
}

// Whether the file was refused as cut short: by its reason, or by the
// words of a reader that gives its refusals as words.
bool RefusedAsCutShort(const Opened& opened)
{
    return opened.refusal && RefusalText(*opened.refusal) == RefusalText(Refusal(RefusalReason::CutShort));
}

// The rows that an Adam7-interlaced picture of these sides stores: counted
// pixel by pixel, the rows of each pass that hold at least one of its pixels.
qint64 InterlacedRows(int width, int height)
{
    struct Pass {
        int x0, y0, dx, dy;
    };
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 rows = 0;
    for (const Pass& pass : passes) {
        bool anyColumn = false;
        for (int x = 0; x < width; ++x)
            anyColumn = anyColumn || (x % pass.dx == pass.x0);
        for (int y = 0; y < height && anyColumn; ++y)
            rows += y % pass.dy == pass.y0 ? 1 : 0;
    }
    return rows;
}

// A grey PNG of these sides, interlaced or not, whose data is split into
// `count` IDAT chunks: all of it in the first, the others empty.
QByteArray GreyPngOfIdatChunks(int width, int height, bool interlaced, qint64 count)
{
    PngShape shape;
    shape.colourType = PNG_COLOR_TYPE_GRAY;
    shape.interlaced = interlaced;
    QList<QByteArray> chunks = PngChunks(MakePng(width, height, shape));
    for (qint64 i = 1; i < count; ++i)
        chunks.insert(chunks.size() - 1, PngChunk("IDAT", {}));
    return PngOf(chunks);
}

// The grey 8 x 4 PNG above with a comment of `commentBytes` before its
// data, which makes the file larger.
QByteArray CommentedGreyPngOfIdatChunks(qint64 count, int commentBytes)
{
    QList<QByteArray> chunks = PngChunks(GreyPngOfIdatChunks(8, 4, false, count));
    chunks.insert(1, PngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(commentBytes, 'c')));
    return PngOf(chunks);
}

// A whole 8-bit grey PNG of these sides, all black, written here.
QByteArray BlackGreyPng(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;
    header[9] = char(PNG_COLOR_TYPE_GRAY);
    const QByteArray rows(qsizetype(height) * (width + 1), '\0');
    return PngOf({PngChunk("IHDR", header), PngChunk("IDAT", Deflated(rows)), PngChunk("IEND", {})});
}

// A small opaque picture for the JPEG files.
QImage SmallPicture()
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(qRgb(90, 140, 200));
    return picture;
}

// A JPEG file whose JFIF header gives this density: `unit` 1 for dots per
// inch, 2 for dots per centimetre.
QByteArray JpegOfDensity(int unit, int across, int down)
{
    JpegShape shape;
    shape.colour = JpegShape::Grey;
    QByteArray jpeg = MakeJpeg(SmallPicture(), shape);
    // SOI, then APP0: its marker, length, "JFIF\0", version, unit, densities.
    if (jpeg.mid(6, 5) != QByteArray("JFIF\0", 5))
        qFatal("libjpeg wrote no JFIF header");
    jpeg[13] = char(unit);
    qToBigEndian(quint16(across), jpeg.data() + 14);
    qToBigEndian(quint16(down), jpeg.data() + 16);
    return jpeg;
}

// A BMP file of one pixel that gives this resolution in pixels per metre.
QByteArray BmpOfResolution(qint32 across, qint32 down)
{
    BmpFile file;
    file.data = QByteArray(4, '\0');
    QByteArray bmp = file.Bytes();
    qToLittleEndian(across, bmp.data() + 38);
    qToLittleEndian(down, bmp.data() + 42);
    return bmp;
}

// A JPEG file of more than 64 KiB cut inside a comment segment that ends
// past its end, where the bytes left of the comment would read as an end
// marker.
QByteArray JpegCutInsideALongComment()
{
    const QByteArray jpeg = MakeJpeg(SmallPicture(), JpegShape());
    QByteArray comment;
    while (comment.size() < 0xFFFF - 2)
        comment += "\xFF\xD9";
    comment.truncate(0xFFFF - 2);
    const QByteArray whole = WithBytesBeforeMarker(jpeg, 0xDB, JpegSegment(0xFE, comment));
    return whole.left(JpegMarkers(whole, 0xFE).first() + 0xFFFF - 8);
}

// A JP2 file of a small colour picture whose colour box (colr) is changed:
// its method, and the four bytes that give an enumerated colour space (or
// start an ICC profile); with `second`, a second colour box follows.
QByteArray Jp2OfColourBox(quint8 method, quint32 space, std::optional<quint32> second = std::nullopt)
{
    CraftedJpeg2000 stream;
    stream.width = 16;
    stream.height = 8;
    stream.components = 3;
    stream.levels = 2;
    QByteArray jp2 = Jp2File(stream.CodeStream(), 16, 8, 3);
    const qsizetype box = jp2.indexOf("colr") - 4;
    if (box < 0 || qFromBigEndian<quint32>(jp2.constData() + box) != 15)
        qFatal("the JP2 file has no colour box of an enumerated colour space");
    jp2[box + 8] = char(method);
    qToBigEndian(space, jp2.data() + box + 11);
    if (second) {
        QByteArray another = jp2.mid(box, 15);
        another[8] = 1;
        qToBigEndian(*second, another.data() + 11);
        jp2.insert(box + 15, another);
        const qsizetype header = jp2.indexOf("jp2h") - 4;
        qToBigEndian(qFromBigEndian<quint32>(jp2.constData() + header) + 15, jp2.data() + header);
    }
    return jp2;
}

// `png` with `chunk` put in just after its header.
QByteArray WithChunkAfterHeader(const QByteArray& png, const QByteArray& chunk)
{
    QList<QByteArray> chunks = PngChunks(png);
    chunks.insert(1, chunk);
    return PngOf(chunks);
}

}  // namespace

class TestReaderEdges : public QObject {
    Q_OBJECT

private slots:
    // A PNG file may split its data into as many IDAT chunks as its stored
    // rows, and a few more for each KiB of the file, and some spare: with
    // interlacing, the rows of each pass that the sides leave non-empty. One
    // chunk more is refused, at every edge of the passes.
    void pngIdatChunksHeldAtTheirAllowance_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("interlaced");
        for (const auto& [width, height] :
             {std::pair{1, 1}, {2, 1}, {1, 2}, {3, 3}, {4, 4}, {5, 5}, {1, 9}, {9, 1}, {2, 7}, {6, 5}})
            QTest::addRow("interlaced %d x %d", width, height) << width << height << true;
        QTest::newRow("not interlaced 3 x 5") << 3 << 5 << false;
    }
    void pngIdatChunksHeldAtTheirAllowance()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, interlaced);
        const qint64 rows = interlaced ? InterlacedRows(width, height) : height;
        // The files stay below 1 KiB, which adds nothing to the allowance.
        const qint64 allowed = PngSpareIdatChunks + rows;
        const QByteArray most = GreyPngOfIdatChunks(width, height, interlaced, allowed);
        const QByteArray tooMany = GreyPngOfIdatChunks(width, height, interlaced, allowed + 1);
        QVERIFY(tooMany.size() < 1024);
        const Opened atMost = Open(most, "split.png");
        QVERIFY2(!atMost.refusal, Said(atMost).constData());
        QCOMPARE(atMost.picture.size(), QSize(width, height));
        QVERIFY2(Open(tooMany, "split.png").refusal, "a PNG of one IDAT chunk more than allowed opened");
    }

    // Each KiB of a PNG file allows one IDAT chunk more: a file of 30 KiB
    // may hold about 30 more than its rows and the spare ones.
    void pngIdatChunksAllowedPerKiB()
    {
        constexpr int Comment = 30'000;
        const auto allowance = [](qint64 count) {
            return PngSpareIdatChunks + 4 +
                   CommentedGreyPngOfIdatChunks(count, Comment).size() / 1024 * PngIdatChunksPerKiB;
        };
        qint64 count = PngSpareIdatChunks + 4;
        while (count <= allowance(count))
            ++count;
        const qint64 most = count - 1;
        QVERIFY(most >= PngSpareIdatChunks + 4 + 29);
        const Opened atMost = Open(CommentedGreyPngOfIdatChunks(most, Comment), "split.png");
        QVERIFY2(!atMost.refusal, Said(atMost).constData());
        QVERIFY2(Open(CommentedGreyPngOfIdatChunks(most + 1, Comment), "split.png").refusal,
                 "a PNG of one IDAT chunk more than its size allows opened");
    }

    // The CRC of IEND, the file's last four bytes, may be missing whole, as
    // Qt's reader takes it; a part of it is a file cut short.
    void pngIendCrcMissingWholeOrInPart_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("opens");
        QTest::newRow("whole CRC") << 0 << true;
        for (int cut = 1; cut <= 3; ++cut)
            QTest::addRow("without %d bytes of the CRC", cut) << cut << false;
        QTest::newRow("without the CRC") << 4 << true;
    }
    void pngIendCrcMissingWholeOrInPart()
    {
        QFETCH(int, cut);
        QFETCH(bool, opens);
        const QByteArray png = GreyPngOfIdatChunks(8, 6, false, 1);
        const Opened opened = Open(png.left(png.size() - cut), "end.png");
        if (opens) {
            QVERIFY2(!opened.refusal, Said(opened).constData());
            QCOMPARE(opened.picture.size(), QSize(8, 6));
        } else {
            QVERIFY2(RefusedAsCutShort(opened), Said(opened).constData());
        }
    }

    // A grey file's transparent grey beyond its depth's levels (libpng only
    // warns of it) makes no pixel transparent.
    void pngTransparentGreyBeyondTheDepthLeavesPixelsOpaque_data()
    {
        QTest::addColumn<int>("bitDepth");
        QTest::addColumn<int>("grey");
        for (int bitDepth : {1, 2, 4, 8})
            QTest::addRow("%d bits, grey %d", bitDepth, 1 << bitDepth) << bitDepth << (1 << bitDepth);
    }
    void pngTransparentGreyBeyondTheDepthLeavesPixelsOpaque()
    {
        QFETCH(int, bitDepth);
        QFETCH(int, grey);
        PngShape shape;
        shape.colourType = PNG_COLOR_TYPE_GRAY;
        shape.bitDepth = bitDepth;
        QByteArray level(2, '\0');
        qToBigEndian(quint16(grey), level.data());
        const Opened opened = Open(WithChunkAfterHeader(MakePng(16, 4, shape), PngChunk("tRNS", level)), "grey.png");
        QVERIFY2(!opened.refusal, Said(opened).constData());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(qAlpha(opened.picture.pixel(x, y)), 255);
    }

    // A side of a PNG file may reach MaxPngSide pixels, not more, even where
    // the picture is small.
    void pngSidesHeldAtTheirLimit_data()
    {
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint32>("height");
        QTest::addColumn<bool>("opens");
        QTest::newRow("1 x MaxPngSide") << 1u << MaxPngSide << true;
        QTest::newRow("1 x MaxPngSide + 1") << 1u << MaxPngSide + 1 << false;
        QTest::newRow("MaxPngSide x 1") << MaxPngSide << 1u << true;
        QTest::newRow("MaxPngSide + 1 x 1") << MaxPngSide + 1 << 1u << false;
    }
    void pngSidesHeldAtTheirLimit()
    {
        QFETCH(quint32, width);
        QFETCH(quint32, height);
        QFETCH(bool, opens);
        const Opened opened = Open(BlackGreyPng(width, height), "long.png");
        QVERIFY2(bool(opened.refusal) != opens, Said(opened).constData());
        if (opens)
            QCOMPARE(opened.picture.size(), QSize(int(width), int(height)));
    }

    // The resolution goes with the picture, across and down each its own.
    void resolutionAcrossAndDown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("down");
        QByteArray physical(9, '\0');
        qToBigEndian(quint32(3000), physical.data());
        qToBigEndian(quint32(4000), physical.data() + 4);
        physical[8] = 1;  // per metre
        QTest::newRow("png") << "dots.png"
                             << WithChunkAfterHeader(MakePng(6, 4, PngShape()), PngChunk("pHYs", physical)) << 3000
                             << 4000;
        QTest::newRow("jpeg, dots per inch") << "dots.jpg" << JpegOfDensity(1, 72, 144) << 2834 << 5669;
        QTest::newRow("jpeg, dots per centimetre") << "dots.jpg" << JpegOfDensity(2, 30, 45) << 3000 << 4500;
        QTest::newRow("bmp") << "dots.bmp" << BmpOfResolution(3000, 4000) << 3000 << 4000;
        // A resolution with a side not above 0 is none: the picture keeps
        // the one that every new picture has.
        const QImage fresh(1, 1, QImage::Format_ARGB32);
        QTest::newRow("bmp, none down") << "dots.bmp" << BmpOfResolution(3000, -4000) << fresh.dotsPerMeterX()
                                        << fresh.dotsPerMeterY();
        QTest::newRow("bmp, none across")
            << "dots.bmp" << BmpOfResolution(-3000, 4000) << fresh.dotsPerMeterX() << fresh.dotsPerMeterY();
    }
    void resolutionAcrossAndDown()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, across);
        QFETCH(int, down);
        const Opened opened = Open(content, name);
        QVERIFY2(!opened.refusal, Said(opened).constData());
        QCOMPARE(opened.picture.dotsPerMeterX(), across);
        QCOMPARE(opened.picture.dotsPerMeterY(), down);
    }

    // JPEG data in memory that ends inside a segment that the reader skips
    // (a comment) is cut short, past the reader's first block of data too.
    void jpegEndingInsideASkippedSegmentIsCutShort()
    {
        const QByteArray jpeg = JpegCutInsideALongComment();
        QVERIFY(jpeg.size() > 64 * 1024);
        for (const Opened& opened : {Decode(jpeg, "cut.jpg"), Open(jpeg, "cut.jpg")})
            QVERIFY2(RefusedAsCutShort(opened), Said(opened).constData());
    }

    // Only a colour box of method 1 names an enumerated colour space, and
    // only the first colour box counts: the others are alternatives that a
    // reader may skip.
    void jp2ColourBoxes_data()
    {
        QTest::addColumn<QByteArray>("jp2");
        QTest::addColumn<bool>("opens");
        QTest::newRow("sRGB") << Jp2OfColourBox(1, 16) << true;
        QTest::newRow("colour space number 564") << Jp2OfColourBox(1, 564) << false;
        QTest::newRow("an ICC profile whose first bytes read 564") << Jp2OfColourBox(2, 564) << true;
        QTest::newRow("sRGB, then colour space number 564") << Jp2OfColourBox(1, 16, 564) << true;
        QTest::newRow("colour space number 564, then sRGB") << Jp2OfColourBox(1, 564, 16) << false;
    }
    void jp2ColourBoxes()
    {
        QFETCH(QByteArray, jp2);
        QFETCH(bool, opens);
        const Opened opened = Open(jp2, "colours.jp2");
        QVERIFY2(bool(opened.refusal) != opens, Said(opened).constData());
    }

    // The OS/2 header of 64 bytes gives compressions 3 and 4 other meanings
    // (Huffman 1D, RLE24) and knows none past them; the others' 5 is PNG.
    void bmpCompressionsByHeader_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        const auto of = [](quint32 infoSize, quint32 compression) {
            BmpFile file;
            file.infoSize = infoSize;
            file.compression = compression;
            file.data = QByteArray(4, '\0');
            return file.Bytes();
        };
        QTest::newRow("OS/2, RLE24") << of(64, 4) << Refusal(RefusalReason::BmpCompressionNotRead, "RLE24");
        QTest::newRow("OS/2, 5") << of(64, 5) << Refusal(RefusalReason::BmpCompressionUnknown, 5);
        QTest::newRow("OS/2, 6") << of(64, 6) << Refusal(RefusalReason::BmpCompressionUnknown, 6);
        QTest::newRow("40 bytes, JPEG") << of(40, 4) << Refusal(RefusalReason::BmpCompressionNotRead, "JPEG");
        QTest::newRow("124 bytes, PNG") << of(124, 5) << Refusal(RefusalReason::BmpCompressionNotRead, "PNG");
        QTest::newRow("124 bytes, 7") << of(124, 7) << Refusal(RefusalReason::BmpCompressionUnknown, 7);
    }
    void bmpCompressionsByHeader()
    {
        QFETCH(QByteArray, content);
        QFETCH(Refusal, reason);
        const Opened opened = Open(content, "kind.bmp");
        QVERIFY2(opened.refusal, "the file opened");
        QCOMPARE(*opened.refusal, reason);
    }

    // BMP headers cut at any byte, in the info header of any size, in the
    // bit fields after a 40-byte one or in the palette, are cut short.
    void bmpHeadersCutAtAnyByte_data()
    {
        QTest::addColumn<quint32>("infoSize");
        QTest::addColumn<quint32>("compression");
        QTest::addColumn<int>("bitsPerPixel");
        for (quint32 infoSize : {12u, 40u, 52u, 64u, 124u})
            QTest::addRow("%u-byte info header", infoSize) << infoSize << quint32(BmpRgb) << 16;
        QTest::newRow("bit fields after a 40-byte header") << 40u << quint32(BmpBitFields) << 16;
        QTest::newRow("palette after a 40-byte header") << 40u << quint32(BmpRgb) << 8;
        QTest::newRow("palette after a 12-byte header") << 12u << quint32(BmpRgb) << 8;
    }
    void bmpHeadersCutAtAnyByte()
    {
        QFETCH(quint32, infoSize);
        QFETCH(quint32, compression);
        QFETCH(int, bitsPerPixel);
        BmpFile file;
        file.infoSize = infoSize;
        file.width = 4;
        file.height = 2;
        file.bitsPerPixel = bitsPerPixel;
        file.compression = compression;
        file.fields = {0xF800, 0x07E0, 0x001F, 0};
        if (bitsPerPixel == 8)
            file.palette = {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)};
        file.data = QByteArray(2 * 8, '\x01');
        const QByteArray whole = file.Bytes();
        const qsizetype headers =
            14 + infoSize + (compression == BmpBitFields ? 12 : 0) + file.palette.size() * (infoSize == 12 ? 3 : 4);
        for (qsizetype size = 14; size < headers; ++size) {
            const Opened opened = Open(whole.left(size), "cut.bmp");
            QVERIFY2(opened.refusal && *opened.refusal == Refusal(RefusalReason::CutShort),
                     qPrintable(QString("cut at %1 bytes: %2").arg(size).arg(QString::fromUtf8(Said(opened)))));
        }
    }

    // 32-bit pixels whose bit fields give alpha take it, whatever the other
    // fields, even a blue field of no bits.
    void bmpAlphaFieldBesideAnEmptyBlueField()
    {
        BmpFile file;
        file.infoSize = 124;
        file.bitsPerPixel = 32;
        file.compression = BmpAlphaBitFields;
        file.fields = {0x00FF0000, 0x0000FF00, 0, 0xFF000000};
        file.data = QByteArray("\x11\x22\x33\x44", 4);
        const Opened opened = Open(file.Bytes(), "alpha.bmp");
        QVERIFY2(!opened.refusal, Said(opened).constData());
        QCOMPARE(opened.picture.pixel(0, 0), qRgba(0x33, 0x22, 0, 0x44));
    }

    // An 8-bit BMP file's palette may hold 256 colours, every index's.
    void bmpPaletteOf256Colours()
    {
        BmpFile file;
        file.width = 256;
        file.bitsPerPixel = 8;
        for (int i = 0; i < 256; ++i)
            file.palette << qRgb(i, 255 - i, (i * 7) & 0xFF);
        for (int i = 0; i < 256; ++i)
            file.data += char(i);
        const Opened opened = Open(file.Bytes(), "palette.bmp");
        QVERIFY2(!opened.refusal, Said(opened).constData());
        for (int x = 0; x < 256; ++x)
            QCOMPARE(opened.picture.pixel(x, 0), file.palette[x]);
    }

    // 24-bit pixels of the usual colour fields take their alpha from a field
    // of their own when the file gives one, even one that shares the bits of
    // a colour.
    void bmpTwentyFourBitsWithAnAlphaField()
    {
        BmpFile file;
        file.infoSize = 124;
        file.bitsPerPixel = 24;
        file.compression = BmpAlphaBitFields;
        file.fields = {0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF};
        file.data = QByteArray("\x40\x80\xC0\0", 4);
        const Opened opened = Open(file.Bytes(), "alpha.bmp");
        QVERIFY2(!opened.refusal, Said(opened).constData());
        QCOMPARE(opened.picture.pixel(0, 0), qRgba(0xC0, 0x80, 0x40, 0x40));
    }

    // Run-length data that goes on past the picture's last row, in a run or
    // in indices as they are, is damaged; the same data before it opens.
    void bmpRunsPastTheLastRow_data()
    {
        QTest::addColumn<QByteArray>("runs");
        QTest::addColumn<bool>("opens");
        const QByteArray twoRows("\x00\x00\x00\x00", 4);  // the ends of both rows
        const QByteArray run("\x02\x01", 2);
        const QByteArray asTheyAre("\x00\x03\x01\x02\x03\x00", 6);
        const QByteArray end("\x00\x01", 2);
        QTest::newRow("a run in the last row") << run + twoRows + end << true;
        QTest::newRow("indices in the last row") << asTheyAre + twoRows + end << true;
        QTest::newRow("a run past the last row") << twoRows + run + end << false;
        QTest::newRow("indices past the last row") << twoRows + asTheyAre + end << false;
    }
    void bmpRunsPastTheLastRow()
    {
        QFETCH(QByteArray, runs);
        QFETCH(bool, opens);
        BmpFile file;
        file.width = 4;
        file.height = 2;
        file.bitsPerPixel = 8;
        file.compression = BmpRle8;
        file.palette = {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)};
        file.data = runs;
        const Opened opened = Open(file.Bytes(), "runs.bmp");
        if (opens)
            QVERIFY2(!opened.refusal, Said(opened).constData());
        else
            QCOMPARE(opened.refusal, std::optional<Refusal>(RefusalReason::CompressedDataDamaged));
    }

    // A bare code stream names no colour space: its channels say it, two
    // being grey and alpha.
    void jpeg2000OfTwoChannelsIsGreyAndAlpha()
    {
        CraftedJpeg2000 crafted;
        crafted.width = 16;
        crafted.height = 8;
        crafted.components = 2;
        crafted.levels = 2;
        const Opened opened = Open(crafted.CodeStream(), "grey.jp2");
        QVERIFY2(!opened.refusal, Said(opened).constData());
        QCOMPARE(opened.picture.size(), QSize(16, 8));
        // Its empty packets leave every sample at the middle of its range.
        QCOMPARE(opened.picture.pixel(5, 3), qRgba(128, 128, 128, 128));
    }

    // Samples of fewer than 8 bits are widened to 8: the middle of a 7-bit
    // range (64) is 128, of a 4-bit one (8) is 136.
    void jpeg2000OfFewerBitsIsWidened_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("grey");
        QTest::newRow("7 bits") << 7 << 128;
        QTest::newRow("4 bits") << 4 << 136;
        QTest::newRow("8 bits") << 8 << 128;
    }
    void jpeg2000OfFewerBitsIsWidened()
    {
        QFETCH(int, precision);
        QFETCH(int, grey);
        CraftedJpeg2000 crafted;
        crafted.width = 16;
        crafted.height = 8;
        crafted.precision = precision;
        crafted.levels = 2;
        const Opened opened = Open(crafted.CodeStream(), "grey.jp2");
        QVERIFY2(!opened.refusal, Said(opened).constData());
        QCOMPARE(opened.picture.pixel(5, 3), qRgb(grey, grey, grey));
    }

    // A tRNS chunk beside an alpha channel is ignored, whatever its length
    // (libpng skips it): such a file opens.
    void pngTransparencyBesideAlphaOpensAtAnyLength_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("length");
        for (int length : {1, 2, 3, 6, 7}) {
            QTest::addRow("rgba, tRNS of %d bytes", length) << int(PNG_COLOR_TYPE_RGB_ALPHA) << length;
            QTest::addRow("grey and alpha, tRNS of %d bytes", length) << int(PNG_COLOR_TYPE_GRAY_ALPHA) << length;
        }
    }
    void pngTransparencyBesideAlphaOpensAtAnyLength()
    {
        QFETCH(int, colourType);
        QFETCH(int, length);
        PngShape shape;
        shape.colourType = colourType;
        const QByteArray png = WithChunkAfterHeader(MakePng(6, 4, shape), PngChunk("tRNS", QByteArray(length, '\1')));
        const Opened opened = Open(png, "alpha.png");
        QVERIFY2(!opened.refusal, Said(opened).constData());
        QCOMPARE(opened.picture.size(), QSize(6, 4));
    }

    // A PNG file that ends inside the CRC of a chunk, with no IEND chunk
    // after it, is cut short: its last chunk does not fit in the file.
    void pngEndingInsideAChunksCrcIsCutShort_data()
    {
        QTest::addColumn<QByteArray>("lastChunk");
        QTest::addColumn<int>("cut");
        for (int cut = 1; cut <= 4; ++cut) {
            QTest::addRow("IDAT without %d bytes of its CRC", cut) << QByteArray() << cut;
            QTest::addRow("tEXt without %d bytes of its CRC", cut)
                << PngChunk("tEXt", QByteArray("Comment\0words", 13)) << cut;
        }
    }
    void pngEndingInsideAChunksCrcIsCutShort()
    {
        QFETCH(QByteArray, lastChunk);
        QFETCH(int, cut);
        PngShape shape;
        shape.colourType = PNG_COLOR_TYPE_GRAY;
        QList<QByteArray> chunks = PngChunks(MakePng(8, 6, shape));
        chunks.removeLast();  // IEND
        if (!lastChunk.isEmpty())
            chunks << lastChunk;
        const QByteArray png = PngOf(chunks);
        const Opened opened = Open(png.left(png.size() - cut), "cut.png");
        QVERIFY2(RefusedAsCutShort(opened), Said(opened).constData());
    }
};

QM_PICTURES_TEST_MAIN(TestReaderEdges)
#include "test_reader_edges.moc"
