// JPEG and PNG opening: files as cameras, phones, editors and this program
// write them open with the very pixels of Qt's own readers; files crafted to
// cost minutes or gigabytes, or damaged, are refused with the reason, and
// every limit is held on both of its sides.

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <span>
#include <utility>

#include <png.h>

#include "ImageCodecError.h"
#include "PictureFiles.h"
#include "JpegPngFiles.h"
#include "JpegReading.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "PngReading.h"
#include "TestFiles.h"
#include "TestPicture.h"

namespace {

const Refusal CutShort(RefusalReason::CutShort);
const Refusal JpegDamaged(RefusalReason::JpegDataDamaged, "Corrupt JPEG data…");
const Refusal JpegIncomplete(RefusalReason::JpegScansMissing);
const Refusal TooManyScans(RefusalReason::JpegTooManyScans);

// A photograph-like picture: smooth areas, edges and fine detail.
QImage Photo(int width, int height)
{
    QImage image = SmoothPicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 5 + y / 7) % 4 == 0)
                image.setPixel(x, y, qRgb((x * y) & 0xFF, (x * 3) & 0xFF, 255 - (y * 5 & 0xFF)));
    return image;
}

JpegShape Jpeg(JpegShape::Colour colour, int widthFactor = 2, int heightFactor = 2)
{
    JpegShape shape;
    shape.colour = colour;
    shape.lumaWidthFactor = widthFactor;
    shape.lumaHeightFactor = heightFactor;
    return shape;
}

JpegShape Progressive(JpegShape shape)
{
    shape.progressive = true;
    shape.optimiseCoding = true;
    return shape;
}

// A grey JPEG whose scan script has `scans` scans.
QByteArray GreyJpegOfScans(int scans, int side = 64)
{
    JpegShape shape = Jpeg(JpegShape::Grey);
    shape.scans = LongGreyScanScript(scans);
    return MakeJpeg(Photo(side, side), shape);
}

// A camera's file: 4:2:2, restart markers, EXIF that asks for a quarter turn
// clockwise, and a thumbnail that has its own end marker.
QByteArray CameraJpeg()
{
    JpegShape thumbnailShape = Jpeg(JpegShape::YCbCr);
    JpegShape shape = Jpeg(JpegShape::YCbCr, 2, 1);
    shape.restartRows = 1;
    shape.exif = CameraExif(MakeJpeg(Photo(32, 24), thumbnailShape), 6);
    return MakeJpeg(Photo(160, 120), shape);
}

QByteArray QtWritten(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QByteArray Png(int colourType, int bitDepth, bool transparency = false, bool interlaced = false, int side = 40)
{
    PngShape shape;
    shape.colourType = colourType;
    shape.bitDepth = bitDepth;
    shape.transparency = transparency;
    shape.interlaced = interlaced;
    return MakePng(side, side * 3 / 4, shape);
}

// A small PNG with `chunks` inserted before its first IDAT chunk.
QByteArray PngWithChunksBeforeData(const QList<QByteArray>& extra)
{
    QList<QByteArray> chunks = PngChunks(Png(PNG_COLOR_TYPE_RGB, 8, false, false, 8));
    return PngOf(chunks.mid(0, 1) + extra + chunks.mid(1));
}

QList<QByteArray> TextChunks(int count)
{
    QList<QByteArray> chunks;
    for (int i = 0; i < count; ++i)
        chunks << PngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray::number(i));
    return chunks;
}

// A small grey PNG whose compressed data is split into `count` IDAT chunks:
// all of it in the first, the others empty.
QByteArray PngOfIdatChunks(int count)
{
    QList<QByteArray> chunks = PngChunks(Png(PNG_COLOR_TYPE_GRAY, 8, false, false, 4));
    const qsizetype end = chunks.size() - 1;
    for (int i = 1; i < count; ++i)
        chunks.insert(end, PngChunk("IDAT", {}));
    return PngOf(chunks);
}

// The IDAT chunks that a 4 x 3 grey picture may have in a file of this size.
qint64 IdatAllowance(const QByteArray& png)
{
    return PngSpareIdatChunks + 3 + png.size() / 1024 * PngIdatChunksPerKiB;
}

// A small PNG followed, after the end of its stream, by an IDAT chunk of
// `junk` bytes, as some writers leave a copy of the data: libpng skips it
// without inflating it.
QByteArray PngWithIdatAfterItsStream(qint64 junk, bool interlaced = false)
{
    QList<QByteArray> chunks = PngChunks(Png(PNG_COLOR_TYPE_RGB, 8, false, interlaced, 8));
    chunks.insert(chunks.size() - 1, PngChunk("IDAT", QByteArray(junk, 'j')));
    return PngOf(chunks);
}

// The IHDR chunk of a picture of 8-bit RGBA, or of another colour type and
// depth.
QByteArray PngHeader(quint32 width, quint32 height, bool interlaced = false, int colourType = PNG_COLOR_TYPE_RGB_ALPHA,
                     int bitDepth = 8)
{
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = static_cast<char>(bitDepth);
    header[9] = static_cast<char>(colourType);
    header[12] = interlaced ? 1 : 0;
    return PngChunk("IHDR", header);
}

// Bytes that no compression shrinks.
QByteArray Noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// An interlaced 8-bit RGBA PNG of noise: its last pass, every other row,
// takes half of its compressed data, which libpng reads a piece at a time.
// With fewer `passes` its stream ends before the picture does; with bytes
// `after` the passes, it goes on after the picture.
QByteArray InterlacedNoisePng(int width, int height, int passCount = 7, const QByteArray& after = {})
{
    struct Pass {
        int x0, y0, dx, dy;
    };
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    quint32 seed = 1;
    for (const Pass& pass : std::span(passes, static_cast<std::size_t>(passCount))) {
        const int columns = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const int rows = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        for (int y = 0; y < rows && columns > 0; ++y)
            raw += '\0' + Noise(columns * 4, seed++);
    }
    return PngOf({PngHeader(width, height, true), PngChunk("IDAT", Deflated(raw + after)), PngChunk("IEND", {})});
}

// An 8 x 8 RGBA PNG whose stream holds the rows of a picture `rows` high:
// noise, which no compression shrinks.
QByteArray PngWithStreamOfRows(int rows)
{
    QByteArray raw;
    quint32 state = 7;
    for (int y = 0; y < rows; ++y) {
        raw.append('\0');
        for (int i = 0; i < 32; ++i) {
            state = state * 1103515245u + 12345u;
            raw.append(static_cast<char>(state >> 24));
        }
    }
    return PngOf({PngHeader(8, 8), PngChunk("IDAT", Deflated(raw)), PngChunk("IEND", {})});
}

// An 8 x 8 RGB PNG whose compressed stream goes on after its rows for a
// stored block of `extra` bytes, in an IDAT chunk of its own. Once the rows
// are done, libpng reads the first chunk's CRC, the second chunk (its header,
// the block's 5 bytes of framing and `extra` bytes, the stream's checksum)
// and its CRC: 25 + `extra` bytes.
QByteArray PngWithStreamGoingOn(qint64 extra)
{
    QByteArray rows;
    for (quint32 y = 0; y < 8; ++y)
        rows += '\0' + Noise(24, y + 1);
    const QList<QByteArray> stream = StoredStreamParts({rows, QByteArray(extra, '\0')});
    return PngOf({PngHeader(8, 8, false, PNG_COLOR_TYPE_RGB), PngChunk("IDAT", stream[0]), PngChunk("IDAT", stream[1]),
                  PngChunk("IEND", {})});
}

constexpr qint64 StreamGoingOnToTheLimit = MaxPngDataAfterRows - 25;

// Palette entry `index` of the PNG files below: its colour, and its alpha
// when the tRNS chunk has it.
QRgb PaletteEntry(int index, int alphaEntries)
{
    return qRgba(10 + index, 100 + index, 200 + index, index < alphaEntries ? 40 * index + 20 : 255);
}

// A PNG of one row of `bitDepth`-bit palette indices, 0 to the largest (up
// to 7), with a palette of `entries` colours and the alpha of `alphaEntries`
// of them.
QByteArray PngOfIndices(int bitDepth, int entries, int alphaEntries)
{
    QByteArray palette;
    QByteArray alpha;
    for (int i = 0; i < entries; ++i) {
        const QRgb entry = PaletteEntry(i, alphaEntries);
        palette += QByteArray(1, char(qRed(entry))) + char(qGreen(entry)) + char(qBlue(entry));
        if (i < alphaEntries)
            alpha += char(qAlpha(entry));
    }
    const int width = std::min(1 << bitDepth, 8);
    QByteArray indices((width * bitDepth + 7) / 8, '\0');
    for (int i = 0; i < width; ++i)
        indices[i * bitDepth / 8] = char(indices[i * bitDepth / 8] | i << (8 - bitDepth - i * bitDepth % 8));
    QList<QByteArray> chunks = {PngHeader(quint32(width), 1, false, PNG_COLOR_TYPE_PALETTE, bitDepth),
                                PngChunk("PLTE", palette)};
    if (alphaEntries > 0)
        chunks << PngChunk("tRNS", alpha);
    return PngOf(chunks + QList<QByteArray>{PngChunk("IDAT", Deflated('\0' + indices)), PngChunk("IEND", {})});
}

// A small PNG with a metadata chunk of `length` bytes, or one that claims
// `length` bytes and holds none.
QByteArray PngWithTextOf(qint64 length, bool holdsThem)
{
    QByteArray chunk =
        PngChunk("tEXt", holdsThem ? QByteArray("Comment\0", 8) + QByteArray(length - 8, 'x') : QByteArray());
    qToBigEndian(static_cast<quint32>(length), chunk.data());
    return PngWithChunksBeforeData({chunk});
}

// A JPEG whose last scan is cut at `percent` of its data, with the end marker
// put back.
QByteArray JpegCutWithEndMarker(const QByteArray& jpeg, int percent)
{
    const qsizetype start = LastScanDataStart(jpeg);
    return jpeg.left(start + (jpeg.size() - 2 - start) * percent / 100) + "\xFF\xD9";
}

// A progressive JPEG up to the end of its first `count` scans, without its
// end marker.
QByteArray FirstScans(const QByteArray& jpeg, int count)
{
    return jpeg.left(JpegMarkers(jpeg, 0xDA).at(count));
}

// A JPEG with zeros over `length` bytes of its last scan's data, from
// `percent` of it on.
QByteArray JpegWithZeros(QByteArray jpeg, int percent, int length)
{
    const qsizetype start = LastScanDataStart(jpeg);
    const qsizetype at = start + (jpeg.size() - 2 - start) * percent / 100;
    jpeg.replace(at, length, QByteArray(length, '\0'));
    return jpeg;
}

// A photo whose lower half is one plain colour, as many a scan or screenshot
// ends: arithmetic coding needs no data at all for most of that half.
QImage PhotoOverPlain(int width, int height)
{
    QImage image = Photo(width, height);
    for (int y = height / 2; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(250, 250, 245));
    return image;
}

// A photo in shades of grey, stored in colour: the scans of colour carry
// nothing.
QImage GreyPhoto(int width, int height)
{
    return Photo(width, height).convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
}

// Stripes of 8 pixels below a photo: the colour of each block alternates, as
// the arithmetic coder's model comes to expect.
QImage PhotoOverStripes(int width, int height)
{
    QImage image = Photo(width, height);
    for (int y = height / 4; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x / 8 % 2 ? qRgb(200, 20, 20) : qRgb(20, 20, 200));
    return image;
}

// Arithmetic coding has no Huffman tables to optimise.
JpegShape Arithmetic(JpegShape shape)
{
    shape.arithmeticCoding = true;
    shape.optimiseCoding = false;
    return shape;
}

// A grey JPEG of one block whose DC value is a code that the standard table
// does not have (17 one bits), followed by an end of block (1010) and one
// bits up to the byte, with their stuffed zeros.
QByteArray JpegWithBadHuffmanCode()
{
    const QByteArray block = MakeJpeg(Photo(8, 8), Jpeg(JpegShape::Grey));
    return WithLastScanData(block, QByteArray("\xFF\x00\xFF\x00\xD7", 5));
}

// The picture that the PNG reader gives of `png`; a null picture when it
// refuses it.
QImage DecodedPng(QByteArray png)
{
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    try {
        return DecodePng(buffer);
    } catch (const ImageCodecError& error) {
        qWarning("%s", error.what());
        return {};
    }
}

// Why the PNG reader refuses `png`; none when it opens.
std::optional<Refusal> PngRefusal(QByteArray png)
{
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    try {
        DecodePng(buffer);
        return std::nullopt;
    } catch (const ImageCodecError& error) {
        return error.Why();
    }
}

// `png` with `chunk` put in ahead of its first IDAT chunk, or ahead of IEND.
QByteArray PngWithChunk(const QByteArray& png, const QByteArray& chunk, bool afterData = false)
{
    QList<QByteArray> chunks = PngChunks(png);
    const auto isData = [](const QByteArray& each) { return each.mid(4, 4) == "IDAT"; };
    const qsizetype at =
        afterData ? chunks.size() - 1 : std::find_if(chunks.cbegin(), chunks.cend(), isData) - chunks.cbegin();
    chunks.insert(at, chunk);
    return PngOf(chunks);
}

QByteArray WithWrongCrc(QByteArray chunk)
{
    chunk[chunk.size() - 1] = static_cast<char>(chunk.back() ^ 0x5A);
    return chunk;
}

// The picture as Qt's reader gives it, turned as its EXIF data asks, as
// photo viewers show it; then 32-bit ARGB.
QImage ReadWithQt(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    image.convertTo(QImage::Format_ARGB32);
    return image;
}

}  // namespace

class TestJpegPngReading : public QObject {
    Q_OBJECT
private slots:
    // Files as they come, and crafted files within every limit, open with
    // the pixels of Qt's readers.
    void opensAsQtReadsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        const QImage photo = Photo(61, 47);

        QTest::newRow("grey jpeg") << "grey.jpg" << MakeJpeg(photo, Jpeg(JpegShape::Grey));
        QTest::newRow("jpeg 4:2:0") << "420.jpg" << MakeJpeg(photo, Jpeg(JpegShape::YCbCr, 2, 2));
        QTest::newRow("jpeg 4:2:2") << "422.jpg" << MakeJpeg(photo, Jpeg(JpegShape::YCbCr, 2, 1));
        QTest::newRow("jpeg 4:4:4") << "444.jpg" << MakeJpeg(photo, Jpeg(JpegShape::YCbCr, 1, 1));
        QTest::newRow("jpeg stored as rgb") << "rgb.jpg" << MakeJpeg(photo, Jpeg(JpegShape::Rgb, 1, 1));
        QTest::newRow("cmyk jpeg (adobe)") << "cmyk.jpg" << MakeJpeg(photo, Jpeg(JpegShape::Cmyk, 1, 1));
        QTest::newRow("ycck jpeg (adobe)") << "ycck.jpg" << MakeJpeg(photo, Jpeg(JpegShape::Ycck));
        QTest::newRow("progressive jpeg 4:2:0") << "prog.jpg" << MakeJpeg(photo, Progressive(Jpeg(JpegShape::YCbCr)));
        QTest::newRow("progressive grey jpeg") << "prog.jpg" << MakeJpeg(photo, Progressive(Jpeg(JpegShape::Grey)));
        QTest::newRow("progressive cmyk jpeg")
            << "prog.jpg" << MakeJpeg(photo, Progressive(Jpeg(JpegShape::Cmyk, 1, 1)));
        JpegShape arithmetic = Jpeg(JpegShape::YCbCr);
        arithmetic.arithmeticCoding = true;
        QTest::newRow("arithmetic-coded jpeg") << "arith.jpg" << MakeJpeg(photo, arithmetic);
        QTest::newRow("camera jpeg: exif thumbnail, orientation, restart markers") << "camera.jpg" << CameraJpeg();
        JpegShape profiled = Jpeg(JpegShape::YCbCr);
        profiled.iccProfile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
        QTest::newRow("jpeg with an icc profile") << "icc.jpg" << MakeJpeg(photo, profiled);
        QTest::newRow("jpeg of this program (quality 100)") << "own.jpg" << QtWritten(photo, "jpg", 100);
        QTest::newRow("jpeg of quality 5") << "low.jpg" << QtWritten(photo, "jpg", 5);
        QTest::newRow("jpeg with bytes after its end")
            << "trailer.jpg" << MakeJpeg(photo, Jpeg(JpegShape::YCbCr)) + QByteArray("maker notes \xFF\xD8\xFF", 15);
        QTest::newRow("jpeg of 1 x 1") << "dot.jpg" << MakeJpeg(Photo(1, 1), Jpeg(JpegShape::YCbCr));
        QTest::newRow("jpeg of 16 scans (the limit)") << "scans.jpg" << GreyJpegOfScans(MaxJpegScansPerComponent);
        // Stray bytes between the segments ahead of the first scan, as some
        // editors and cameras write them: other readers skip them, and so
        // does this one.
        const QByteArray baseline = MakeJpeg(photo, Jpeg(JpegShape::YCbCr));
        const QByteArray stray("junk\0\xFF\x00", 7);
        QTest::newRow("jpeg with stray bytes before its quantisation tables")
            << "stray.jpg" << WithBytesBeforeMarker(baseline, 0xDB, stray);
        QTest::newRow("jpeg with stray bytes before its frame header")
            << "stray.jpg" << WithBytesBeforeMarker(baseline, 0xC0, stray);
        QTest::newRow("jpeg with stray bytes before its first scan")
            << "stray.jpg" << WithBytesBeforeMarker(baseline, 0xDA, stray);
        QTest::newRow("camera jpeg with stray bytes before its exif data")
            << "stray.jpg" << WithBytesBeforeMarker(CameraJpeg(), 0xE1, QByteArray(1000, 'x'));
        QTest::newRow("progressive jpeg with stray bytes before each header segment")
            << "stray.jpg"
            << WithBytesBeforeMarker(
                   WithBytesBeforeMarker(MakeJpeg(photo, Progressive(Jpeg(JpegShape::YCbCr))), 0xDB, "a"), 0xC2, "b");
        // Arithmetic-coded scans that need no data for their last rows: the
        // data ends early, and the picture is whole.
        const QImage plainBelow = PhotoOverPlain(200, 160);
        QTest::newRow("arithmetic-coded jpeg, plain lower half")
            << "arith.jpg" << MakeJpeg(plainBelow, Arithmetic(Jpeg(JpegShape::YCbCr)));
        QTest::newRow("arithmetic-coded grey jpeg, plain lower half")
            << "arith.jpg" << MakeJpeg(plainBelow, Arithmetic(Jpeg(JpegShape::Grey)));
        QTest::newRow("progressive arithmetic-coded jpeg, plain lower half")
            << "arith.jpg" << MakeJpeg(plainBelow, Arithmetic(Progressive(Jpeg(JpegShape::YCbCr))));
        QTest::newRow("progressive arithmetic-coded jpeg of a grey photo in colour")
            << "arith.jpg" << MakeJpeg(GreyPhoto(200, 160), Arithmetic(Progressive(Jpeg(JpegShape::YCbCr))));
        QTest::newRow("arithmetic-coded jpeg, stripes below")
            << "arith.jpg" << MakeJpeg(PhotoOverStripes(200, 160), Arithmetic(Jpeg(JpegShape::Grey)));
        QTest::newRow("progressive arithmetic-coded jpeg, stripes below")
            << "arith.jpg" << MakeJpeg(PhotoOverStripes(200, 160), Arithmetic(Progressive(Jpeg(JpegShape::YCbCr))));
        JpegShape arithmeticRestarts = Arithmetic(Jpeg(JpegShape::YCbCr, 1, 1));
        arithmeticRestarts.restartRows = 1;
        QTest::newRow("arithmetic-coded jpeg with restart markers, plain lower half")
            << "arith.jpg" << MakeJpeg(plainBelow, arithmeticRestarts);
        QTest::newRow("arithmetic-coded cmyk jpeg, plain lower half")
            << "arith.jpg" << MakeJpeg(plainBelow, Arithmetic(Progressive(Jpeg(JpegShape::Cmyk, 1, 1))));

        const struct {
            const char* name;
            int colourType, bitDepth;
            bool transparency;
        } pngs[] = {{"grey 1", PNG_COLOR_TYPE_GRAY, 1, false},
                    {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false},
                    {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false},
                    {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false},
                    {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false},
                    {"grey 1, transparent grey", PNG_COLOR_TYPE_GRAY, 1, true},
                    {"grey 2, transparent grey", PNG_COLOR_TYPE_GRAY, 2, true},
                    {"grey 8, transparent grey", PNG_COLOR_TYPE_GRAY, 8, true},
                    {"grey 16, transparent grey", PNG_COLOR_TYPE_GRAY, 16, true},
                    {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                    {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
                    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false},
                    {"palette 2 with alpha", PNG_COLOR_TYPE_PALETTE, 2, true},
                    {"palette 4 with alpha", PNG_COLOR_TYPE_PALETTE, 4, true},
                    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false},
                    {"palette 8 with alpha", PNG_COLOR_TYPE_PALETTE, 8, true},
                    {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false},
                    {"rgb 8, transparent colour", PNG_COLOR_TYPE_RGB, 8, true},
                    {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false},
                    {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
                    {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false}};
        for (const auto& png : pngs) {
            QTest::addRow("png %s", png.name) << "p.png" << Png(png.colourType, png.bitDepth, png.transparency);
            QTest::addRow("interlaced png %s", png.name)
                << "i.png" << Png(png.colourType, png.bitDepth, png.transparency, true);
        }
        PngShape every16;
        every16.colourType = PNG_COLOR_TYPE_GRAY;
        every16.bitDepth = 16;
        QTest::newRow("png of every 16-bit grey") << "all.png" << MakePng(256, 256, every16);
        every16.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        QTest::newRow("png of every 16-bit value with every alpha") << "all.png" << MakePng(256, 256, every16);
        PngShape described;
        described.metadata = true;
        QTest::newRow("png with gAMA, cHRM, iCCP, text, pHYs, tIME") << "meta.png" << MakePng(40, 30, described);
        described.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        described.interlaced = true;
        QTest::newRow("interlaced rgba png with metadata") << "meta.png" << MakePng(40, 30, described);
        QTest::newRow("png of this program") << "own.png" << QtWritten(photo, "png", 80);
        QTest::newRow("translucent png of this program")
            << "own.png" << QtWritten(SmoothPicture(40, 30, true), "png", 80);
        const QByteArray rgb = Png(PNG_COLOR_TYPE_RGB, 8);
        QTest::newRow("png without the CRC of IEND") << "nocrc.png" << rgb.left(rgb.size() - 4);
        QTest::newRow("png of 1 x 1") << "dot.png" << MakePng(1, 1, PngShape());
        QTest::newRow("png with 1000 metadata chunks (the limit)")
            << "meta.png" << PngWithChunksBeforeData(TextChunks(MaxPngAncillaryChunks));
        QTest::newRow("png with a metadata chunk of 8,000,000 bytes (the limit)")
            << "big.png" << PngWithTextOf(MaxPngAncillaryChunkBytes, true);
        const QByteArray split = PngOfIdatChunks(static_cast<int>(IdatAllowance(PngOfIdatChunks(60))));
        QTest::newRow("png split into as many IDAT chunks as allowed") << "split.png" << split;
        // What follows the end of the stream is only read, however much.
        QTest::newRow("png with an IDAT chunk of 30000 bytes after the end of its stream")
            << "after.png" << PngWithIdatAfterItsStream(30000);
        QTest::newRow("interlaced png with an IDAT chunk of 30000 bytes after the end of its stream")
            << "after.png" << PngWithIdatAfterItsStream(30000, true);
        QTest::newRow("png whose stream goes on for 4 KiB after its rows (the limit)")
            << "after.png" << PngWithStreamGoingOn(StreamGoingOnToTheLimit);
        // Its last pass alone is far more than 4 KiB of compressed data: the
        // rows are done only once that pass is.
        QTest::newRow("interlaced png of noise") << "noise.png" << InterlacedNoisePng(128, 96);
    }
    void opensAsQtReadsIt()
    {
        QTemporaryDir dir;
        const QString path = WriteRowFile(dir);
        QVERIFY(!path.isEmpty());
        const QImage expected = ReadWithQt(path);
        QVERIFY2(!expected.isNull(), "Qt's reader cannot read the file");
        QImage loaded;
        try {
            loaded = LoadImageFile(path);
        } catch (const ImageCodecError& error) {
            QFAIL(error.what());
        }
        QCOMPARE(loaded.format(), QImage::Format_ARGB32);
        QCOMPARE(loaded.size(), expected.size());
        QCOMPARE(loaded.dotsPerMeterX(), expected.dotsPerMeterX());
        QCOMPARE(loaded.dotsPerMeterY(), expected.dotsPerMeterY());
        for (int y = 0; y < loaded.height(); ++y)
            for (int x = 0; x < loaded.width(); ++x)
                if (loaded.pixel(x, y) != expected.pixel(x, y))
                    QFAIL(qPrintable(QString("pixel (%1, %2) is %3, Qt's reader gives %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(loaded.pixel(x, y), 8, 16, QChar('0'))
                                         .arg(expected.pixel(x, y), 8, 16, QChar('0'))));
    }

    // Files that would cost far more than their picture, or that are
    // damaged, are refused with the reason, just past each limit.
    void craftedJpegIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        const QImage photo = Photo(128, 96);

        QTest::newRow("jpeg of 17 scans for one channel")
            << "scans.jpg" << GreyJpegOfScans(MaxJpegScansPerComponent + 1) << TooManyScans;
        QTest::newRow("jpeg of 694 scans, refined bit by bit") << "scans.jpg" << GreyJpegOfScans(694) << TooManyScans;
        const QByteArray baseline = MakeJpeg(photo, Jpeg(JpegShape::YCbCr));
        QTest::newRow("jpeg with a hole of zeros") << "hole.jpg" << JpegWithZeros(baseline, 40, 64) << JpegDamaged;
        JpegShape restarts = Jpeg(JpegShape::YCbCr);
        restarts.restartRows = 1;
        QTest::newRow("jpeg with restart markers and a hole of zeros")
            << "hole.jpg" << JpegWithZeros(MakeJpeg(photo, restarts), 50, 200) << JpegDamaged;
        for (int percent : {10, 60, 95})
            QTest::addRow("jpeg cut at %d %% of its data, end marker put back", percent)
                << "cut.jpg" << JpegCutWithEndMarker(baseline, percent) << JpegDamaged;
        const QByteArray progressive = MakeJpeg(photo, Progressive(Jpeg(JpegShape::YCbCr)));
        QTest::newRow("progressive jpeg cut in its last scan, end marker put back")
            << "cut.jpg" << JpegCutWithEndMarker(progressive, 50) << JpegDamaged;
        QTest::newRow("progressive jpeg cut in its last scan")
            << "cut.jpg" << progressive.left(LastScanDataStart(progressive) + 40) << CutShort;
        // Stray bytes in or after the data of a scan stand where the
        // picture's data is. (A few after the last scan go unseen: the
        // decoder reads ahead of the bits it needs, and drops what it has
        // read when the scan is done.)
        QTest::newRow("jpeg with stray bytes after its scan")
            << "extra.jpg" << WithBytesBeforeMarker(baseline, 0xD9, QByteArray(64, 'x')) << JpegDamaged;
        QTest::newRow("progressive jpeg with stray bytes between two scans")
            << "extra.jpg" << WithBytesBeforeMarker(progressive, 0xDA, "junk", 3) << JpegDamaged;
        QByteArray strayBeforeRestart = MakeJpeg(photo, restarts);
        strayBeforeRestart.insert(strayBeforeRestart.indexOf("\xFF\xD3"), "junk");
        QTest::newRow("jpeg with restart markers and stray bytes before one")
            << "extra.jpg" << strayBeforeRestart
            << Refusal(RefusalReason::JpegDataDamaged, "Corrupt JPEG data: 4 extraneous bytes before marker 0xd3");
        QTest::newRow("jpeg with a bad huffman code")
            << "code.jpg" << JpegWithBadHuffmanCode()
            << Refusal(RefusalReason::JpegDataDamaged, "Corrupt JPEG data: bad Huffman code");
        // Arithmetic-coded data cut short with an end marker put back: libjpeg
        // says nothing and decodes the rest from nothing.
        const auto scanEndsEarly = [](int rows) { return Refusal(RefusalReason::JpegScanEndsEarly, rows); };
        const QImage bigPhoto = Photo(256, 192);
        const QByteArray arithmetic = MakeJpeg(bigPhoto, Arithmetic(Jpeg(JpegShape::YCbCr)));
        // Of its 192 rows, those that the scan decoded after its data ended.
        for (auto [percent, rows] : {std::pair{5, 176}, std::pair{40, 112}, std::pair{80, 32}})
            QTest::addRow("arithmetic-coded jpeg cut at %d %% of its data, end marker put back", percent)
                << "cut.jpg" << JpegCutWithEndMarker(arithmetic, percent) << scanEndsEarly(rows);
        QTest::newRow("arithmetic-coded jpeg cut by 100 rows, end marker put back")
            << "cut.jpg" << JpegCutWithEndMarker(MakeJpeg(Photo(200, 300), Arithmetic(Jpeg(JpegShape::YCbCr))), 60)
            << scanEndsEarly(112);
        QTest::newRow("arithmetic-coded grey jpeg cut at 50 % of its data, end marker put back")
            << "cut.jpg" << JpegCutWithEndMarker(MakeJpeg(bigPhoto, Arithmetic(Jpeg(JpegShape::Grey))), 50)
            << scanEndsEarly(88);
        const QByteArray arithmeticProgressive = MakeJpeg(bigPhoto, Arithmetic(Progressive(Jpeg(JpegShape::YCbCr))));
        QTest::newRow("progressive arithmetic-coded jpeg cut in its last scan, end marker put back")
            << "cut.jpg" << JpegCutWithEndMarker(arithmeticProgressive, 40) << scanEndsEarly(112);
        // A progressive file cut short, or cut after one of its scans: the
        // scans that refine the picture's detail never come.
        QTest::newRow("progressive arithmetic-coded jpeg cut in its first scan, end marker put back")
            << "cut.jpg" << JpegCutWithEndMarker(FirstScans(arithmeticProgressive, 1), 50) << JpegIncomplete;
        QTest::newRow("progressive arithmetic-coded jpeg cut after the scan that refines its DC values")
            << "cut.jpg" << FirstScans(arithmeticProgressive, 7) + "\xFF\xD9" << JpegIncomplete;
        QTest::newRow("progressive jpeg cut after its fifth scan, end marker put back")
            << "cut.jpg" << FirstScans(progressive, 5) + "\xFF\xD9" << JpegIncomplete;
        QTest::newRow("progressive jpeg of 16 scans without its last coefficients")
            << "scans.jpg" << FirstScans(GreyJpegOfScans(MaxJpegScansPerComponent), 15) + "\xFF\xD9" << JpegIncomplete;
        JpegShape five;
        five.channels = 5;
        for (int channel = 0; channel < 5; ++channel)  // more than one scan may carry
            five.scans.push_back({channel, 0, 63, 0, 0});
        QTest::newRow("jpeg of 5 channels")
            << "five.jpg" << MakeJpeg(Photo(16, 16), five) << Refusal(RefusalReason::JpegChannels, 5);
        JpegShape two;
        two.channels = 2;
        QTest::newRow("jpeg of 2 channels")
            << "two.jpg" << MakeJpeg(Photo(16, 16), two) << Refusal(RefusalReason::JpegChannels, 2);
        const QByteArray small = MakeJpeg(Photo(64, 64), Jpeg(JpegShape::YCbCr));
        // Above 100 megapixels only an encoded picture opens, which is known
        // once it is decoded; above the largest encoded picture nothing does.
        QTest::newRow("jpeg claiming 14998 x 14999") << "claim.jpg" << WithJpegSides(small, 14998, 14999)
                                                     << Refusal(RefusalReason::PictureTooLarge, 14998, 14999);
        QTest::newRow("jpeg claiming 14997 x 14999 (the bound for encoded pictures), its data far too short")
            << "claim.jpg" << WithJpegSides(small, 14997, 14999) << JpegDamaged;
        const QByteArray cmyk = MakeJpeg(Photo(64, 64), Progressive(Jpeg(JpegShape::Cmyk, 1, 1)));
        QTest::newRow("progressive cmyk jpeg claiming 14997 x 14999")
            << "claim.jpg" << WithJpegSides(cmyk, 14997, 14999)
            << Refusal(RefusalReason::DecodingMemory, 1'800'000'000);
        QTest::newRow("progressive cmyk jpeg claiming 10000 x 10000 (the limit), its data far too short")
            << "claim.jpg" << WithJpegSides(cmyk, 10000, 10000) << JpegDamaged;
        QTest::newRow("jpeg claiming 65535 x 1")
            << "wide.jpg" << WithJpegSides(small, 65535, 1)
            << Refusal(RefusalReason::JpegUndecodable, "Maximum supported image dimension is 65500 pixels");
    }
    void craftedJpegIsRefused() { CheckRowFileRefusedFor(); }

    void craftedPngIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Refusal>("reason");
        const Refusal goesOn(RefusalReason::PngDataAfterRows);
        QTest::newRow("png whose stream goes on for 4 KiB and 1 byte after its rows")
            << "after.png" << PngWithStreamGoingOn(StreamGoingOnToTheLimit + 1) << goesOn;
        QTest::newRow("8 x 8 png whose stream holds 20000 rows")
            << "stream.png" << PngWithStreamOfRows(20000) << goesOn;
        QTest::newRow("png with 1001 metadata chunks")
            << "meta.png" << PngWithChunksBeforeData(TextChunks(MaxPngAncillaryChunks + 1))
            << Refusal(RefusalReason::PngTooManyMetadataChunks);
        QTest::newRow("png with a metadata chunk of 8,000,001 bytes")
            << "big.png" << PngWithTextOf(MaxPngAncillaryChunkBytes + 1, true)
            << Refusal(RefusalReason::PngMetadataChunkTooLarge, "tEXt", 8'000'001);
        QTest::newRow("png with a chunk that claims 2 GB and holds nothing")
            << "claim.png" << PngWithTextOf(0x7FFFFFFF, false) << CutShort;
        QTest::newRow("png with a chunk that claims more than a chunk can hold")
            << "claim.png" << PngWithTextOf(0x80000000, false) << Refusal(RefusalReason::PngChunkLength, 0x80000000);
        const QByteArray split = PngOfIdatChunks(static_cast<int>(IdatAllowance(PngOfIdatChunks(60))) + 1);
        QTest::newRow("png split into one IDAT chunk more than allowed")
            << "split.png" << split << Refusal(RefusalReason::PngTooManyIdatChunks, IdatAllowance(split));
        const QByteArray tooSplit = PngOfIdatChunks(100000);
        QTest::newRow("png split into 100000 IDAT chunks")
            << "split.png" << tooSplit << Refusal(RefusalReason::PngTooManyIdatChunks, IdatAllowance(tooSplit));
        const QByteArray rgb = Png(PNG_COLOR_TYPE_RGB, 8);
        QTest::newRow("png without IEND") << "cut.png" << rgb.left(rgb.size() - 12) << CutShort;
        QTest::newRow("png without the end of its IDAT chunk") << "cut.png" << rgb.left(rgb.size() - 17) << CutShort;
        QList<QByteArray> wide = PngChunks(Png(PNG_COLOR_TYPE_RGB_ALPHA, 8));
        wide[0] = PngHeader(MaxPngSide + 1, 1);
        // Refused from its header, before any memory is taken for it.
        QTest::newRow("small png claiming 20000 x 20000")
            << "claim.png"
            << PngOf({PngHeader(20000, 20000), PngChunk("IDAT", Deflated(QByteArray(100, '\0'))), PngChunk("IEND", {})})
            << Refusal(RefusalReason::PictureTooLarge, 20000, 20000);
        QTest::newRow("interlaced png whose stream goes on for 20000 bytes of noise after its last pass")
            << "stream.png" << InterlacedNoisePng(128, 96, 7, Noise(20000, 99)) << goesOn;
        const QByteArray interlaced = InterlacedNoisePng(33, 33);
        for (int percent : {30, 90})
            QTest::addRow("interlaced png cut at %d %%", percent)
                << "cut.png" << interlaced.left(interlaced.size() * percent / 100) << CutShort;
        QTest::newRow("interlaced png whose data ends before its last pass")
            << "short.png" << InterlacedNoisePng(33, 33, 6)
            << Refusal(RefusalReason::PngUndecodable, "Not enough image data…");
        QTest::newRow("png claiming 1000001 x 1")
            << "wide.png" << PngOf(wide)
            << Refusal(RefusalReason::PngUndecodable, "Invalid IHDR data: Image width exceeds user limit…");
    }
    void craftedPngIsRefused() { CheckRowFileRefusedFor(); }

    // A CRC that does not match its chunk's data refuses the file, whatever
    // the chunk, before or after the picture data: libpng itself only warns
    // of a metadata chunk's and drops the chunk.
    void chunkOfWrongCrcIsRefused_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QString>("chunk");
        const QByteArray rgb = Png(PNG_COLOR_TYPE_RGB, 8, false, false, 8);
        const QByteArray text = PngChunk("tEXt", QByteArray("Comment\0words", 13));
        QTest::newRow("text") << PngWithChunk(rgb, WithWrongCrc(text)) << "tEXt";
        QTest::newRow("text after the picture data") << PngWithChunk(rgb, WithWrongCrc(text), true) << "tEXt";
        QTest::newRow("colour profile") << PngWithChunk(rgb, WithWrongCrc(PngChunk("iCCP", QByteArray("name\0\0", 6) +
                                                                                               Deflated("profile"))))
                                        << "iCCP";
        QTest::newRow("resolution") << PngWithChunk(rgb, WithWrongCrc(PngChunk("pHYs", QByteArray(9, '\1')))) << "pHYs";
        QTest::newRow("a writer's own chunk") << PngWithChunk(rgb, WithWrongCrc(PngChunk("prVt", "data"))) << "prVt";
        QList<QByteArray> chunks = PngChunks(rgb);
        chunks[1] = WithWrongCrc(chunks[1]);
        QTest::newRow("picture data") << PngOf(chunks) << "IDAT";
    }
    void chunkOfWrongCrcIsRefused()
    {
        QFETCH(QByteArray, png);
        QFETCH(QString, chunk);
        const std::optional<Refusal> refusal = PngRefusal(png);
        QVERIFY2(refusal, "the file opened");
        QCOMPARE(*refusal, Refusal(RefusalReason::PngUndecodable, chunk + ": CRC error"));
    }

    // A known metadata chunk of a length that its layout does not allow was
    // cut or damaged (libpng skips it as invalid or too short): the file is
    // refused; the same chunk of an allowed length opens.
    void metadataChunkOfWrongLengthIsRefused_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("whole");
        QTest::addColumn<int>("damaged");
        QTest::addColumn<qint64>("least");
        QTest::addColumn<qint64>("most");
        const QByteArray grey = Png(PNG_COLOR_TYPE_GRAY, 8, false, false, 8);
        const QByteArray greyAlpha = Png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, 8);
        const QByteArray rgb = Png(PNG_COLOR_TYPE_RGB, 8, false, false, 8);
        const QByteArray rgba = Png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 8);
        const QByteArray palette = Png(PNG_COLOR_TYPE_PALETTE, 2, false, false, 8);  // of 4 colours
        const struct {
            const char* picture;
            const QByteArray& png;
            const char* type;
            int whole, damaged;
            qint64 least, most;
        } chunks[] = {{"rgb", rgb, "cHRM", 32, 0, 32, 32},
                      {"rgb", rgb, "gAMA", 4, 3, 4, 4},
                      {"rgb", rgb, "sRGB", 1, 0, 1, 1},
                      {"rgb", rgb, "pHYs", 9, 8, 9, 9},
                      {"rgb", rgb, "oFFs", 9, 10, 9, 9},
                      {"rgb", rgb, "tIME", 7, 6, 7, 7},
                      {"rgb", rgb, "sBIT", 3, 4, 3, 3},
                      {"rgb", rgb, "bKGD", 6, 2, 6, 6},
                      {"rgb", rgb, "tRNS", 6, 2, 6, 6},
                      {"rgb", rgb, "iCCP", 14, 13, 14, MaxPngChunkLength},
                      {"rgb", rgb, "zTXt", 3, 2, 3, MaxPngChunkLength},
                      {"rgb", rgb, "iTXt", 5, 4, 5, MaxPngChunkLength},
                      {"rgb", rgb, "pCAL", 13, 12, 13, MaxPngChunkLength},
                      {"rgb", rgb, "sCAL", 4, 3, 4, MaxPngChunkLength},
                      {"rgb", rgb, "eXIf", 2, 1, 2, MaxPngChunkLength},
                      {"grey", grey, "sBIT", 1, 3, 1, 1},
                      {"grey", grey, "bKGD", 2, 6, 2, 2},
                      {"grey", grey, "tRNS", 2, 1, 2, 2},
                      {"grey and alpha", greyAlpha, "sBIT", 2, 1, 2, 2},
                      {"grey and alpha", greyAlpha, "bKGD", 2, 1, 2, 2},
                      {"rgba", rgba, "sBIT", 4, 3, 4, 4},
                      {"rgba", rgba, "bKGD", 6, 8, 6, 6},
                      {"palette", palette, "sBIT", 3, 1, 3, 3},
                      {"palette", palette, "bKGD", 1, 2, 1, 1},
                      {"palette", palette, "tRNS", 4, 5, 1, 4},
                      {"palette", palette, "tRNS", 1, 0, 1, 4},
                      {"palette", palette, "hIST", 8, 6, 8, 8}};
        for (const auto& chunk : chunks)
            QTest::addRow("%s, %s of %d bytes", chunk.picture, chunk.type, chunk.damaged)
                << chunk.png << QByteArray(chunk.type) << chunk.whole << chunk.damaged << chunk.least << chunk.most;
    }
    void metadataChunkOfWrongLengthIsRefused()
    {
        QFETCH(QByteArray, png);
        QFETCH(QByteArray, type);
        QFETCH(int, whole);
        QFETCH(int, damaged);
        QFETCH(qint64, least);
        QFETCH(qint64, most);
        QCOMPARE(DecodedPng(PngWithChunk(png, PngChunk(type.constData(), QByteArray(whole, '\0')))).size(),
                 QSize(8, 6));
        const std::optional<Refusal> refusal =
            PngRefusal(PngWithChunk(png, PngChunk(type.constData(), QByteArray(damaged, '\0'))));
        QVERIFY2(refusal, "the file opened");
        QCOMPARE(*refusal,
                 Refusal(RefusalReason::PngChunkLengthWrong, QString::fromLatin1(type), damaged, least, most));
    }

    // Indices past the palette's last entry are opaque black, as libpng
    // expands them; the entries without alpha in the tRNS chunk are opaque.
    void paletteIndexPastThePalette_data()
    {
        QTest::addColumn<int>("bitDepth");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("alphaEntries");
        QTest::newRow("1 bit, 1 colour") << 1 << 1 << 0;
        QTest::newRow("2 bits, 2 colours") << 2 << 2 << 0;
        QTest::newRow("2 bits, 3 colours, alpha for 1") << 2 << 3 << 1;
        QTest::newRow("4 bits, 5 colours, alpha for all") << 4 << 5 << 5;
        QTest::newRow("8 bits, 3 colours, alpha for 2") << 8 << 3 << 2;
    }
    void paletteIndexPastThePalette()
    {
        QFETCH(int, bitDepth);
        QFETCH(int, entries);
        QFETCH(int, alphaEntries);
        const QImage image = DecodedPng(PngOfIndices(bitDepth, entries, alphaEntries));
        QCOMPARE(image.width(), std::min(1 << bitDepth, 8));
        for (int index = 0; index < image.width(); ++index)
            QCOMPARE(image.pixel(index, 0), index < entries ? PaletteEntry(index, alphaEntries) : qRgb(0, 0, 0));
    }

    // Interlaced pictures of sizes where some of the seven passes are empty
    // or short: each pixel has the value the file stores, and every layout
    // gives what it gives without interlacing.
    void interlacedPngOfAnySize_data()
    {
        QTest::addColumn<QSize>("size");
        for (QSize size : {QSize(1, 1), QSize(1, 9), QSize(9, 1), QSize(2, 2), QSize(3, 3), QSize(5, 17), QSize(7, 7),
                           QSize(8, 8), QSize(9, 9), QSize(33, 1), QSize(1, 33), QSize(40, 30)})
            QTest::addRow("%d x %d", size.width(), size.height()) << size;
    }
    void interlacedPngOfAnySize()
    {
        QFETCH(QSize, size);
        PngShape shape;
        shape.interlaced = true;
        const QImage rgb = DecodedPng(MakePng(size.width(), size.height(), shape));
        QCOMPARE(rgb.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb stored =
                    qRgb(int(PngSample(x, y, 0, 8)), int(PngSample(x, y, 1, 8)), int(PngSample(x, y, 2, 8)));
                if (rgb.pixel(x, y) != stored)
                    QFAIL(qPrintable(QString("pixel (%1, %2) is %3, the file stores %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(rgb.pixel(x, y), 8, 16, QChar('0'))
                                         .arg(stored, 8, 16, QChar('0'))));
            }
        const struct {
            int colourType, bitDepth;
            bool transparency;
        } layouts[] = {{PNG_COLOR_TYPE_GRAY, 1, false},
                       {PNG_COLOR_TYPE_PALETTE, 4, true},
                       {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                       {PNG_COLOR_TYPE_RGB_ALPHA, 16, false}};
        for (const auto& layout : layouts) {
            shape.colourType = layout.colourType;
            shape.bitDepth = layout.bitDepth;
            shape.transparency = layout.transparency;
            shape.interlaced = false;
            const QImage plain = DecodedPng(MakePng(size.width(), size.height(), shape));
            shape.interlaced = true;
            QCOMPARE(DecodedPng(MakePng(size.width(), size.height(), shape)), plain);
        }
    }

    // The checks are made on the device alone, so any device (a fuzzer's
    // buffer) drives them, and they leave its position alone.
    void walkOverChunksKeepsThePosition()
    {
        QByteArray bytes = PngWithChunksBeforeData(TextChunks(3));
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(buffer.seek(5));
        const PngChunkWalk walk = WalkPngChunks(buffer);
        QVERIFY2(!walk.problem, walk.problem ? qPrintable(RefusalText(*walk.problem)) : "");
        QCOMPARE(buffer.pos(), qint64(5));
        QCOMPARE(DecodePng(buffer).size(), QSize(8, 6));
    }
};

QM_PICTURES_TEST_MAIN(TestJpegPngReading)
#include "test_jpeg_png_reading.moc"
