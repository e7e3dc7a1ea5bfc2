// TIFF files open with the pixels that Qt's TIFF reader gives (turned into
// Format_ARGB32), for every layout that real files have, and with the exact
// pixels where Qt's reader loses them or refuses the file: samples of every
// depth from 1 to 16 bits, scaled to 8 bits as v × 255 / (2^n − 1), rounded.
// They are turned as their Orientation tag asks, once, unless they carry a
// header of the program; old-style JPEG files open.

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include "PictureFiles.h"
#include "JpegPngFiles.h"
#include "MadeTiff.h"
#include "OpaquePixels.h"
#include "PictureHeader.h"
#include "PicturesTestMain.h"
#include "SparsePictures.h"
#include "TestFiles.h"
#include "TestPicture.h"

Q_DECLARE_METATYPE(MadeTiff)

namespace {

QImage LoadBytes(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("picture.tif");
    if (!WriteFileBytes(path, bytes))
        return QImage();
    return LoadImageFile(path);
}

QImage QtReads(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "tiff").read().convertToFormat(QImage::Format_ARGB32);
}

QByteArray QtWrites(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "tiff").write(image);
    return bytes;
}

// The pixels that a made file holds: each n-bit sample v scaled to
// v × 255 / (2^n − 1), rounded, and turned where white is 0; a palette's
// entries cut to their high byte, or taken as they are when none reaches
// 256; the sample after the colour ones as alpha, divided out of the colour
// samples (rounded, at full precision) when it is associated. CMYK becomes
// colour as 255 × (1 − C) × (1 − K) for red (and alike from M and Y for
// green and blue), inks taken as fractions of their largest value: rounded
// at 16 bits, cut to a whole level at 8 bits, as libtiff's RGBA interface
// turns 8-bit CMYK.
QImage ExactPixels(const MadeTiff& tiff)
{
    QImage exact(tiff.width, tiff.height, QImage::Format_ARGB32);
    const int colours = tiff.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const std::uint64_t top = (std::uint64_t{1} << tiff.bits) - 1;
    auto scaled = [&](std::uint64_t v) { return int((v * 255 + top / 2) / top); };
    const bool associated = tiff.extraSample == EXTRASAMPLE_ASSOCALPHA;
    for (int y = 0; y < tiff.height; ++y) {
        for (int x = 0; x < tiff.width; ++x) {
            auto sample = [&](int s) { return MadeTiffSample(x, y, s, tiff.bits, tiff.extraSample && s == colours); };
            if (tiff.photometric == PHOTOMETRIC_SEPARATED) {
                const std::uint64_t white = top - sample(3);
                const std::uint64_t rounding = tiff.bits == 8 ? 0 : top * top / 2;
                auto ink = [&](int s) { return int(((top - sample(s)) * white * 255 + rounding) / (top * top)); };
                exact.setPixel(x, y, qRgb(ink(0), ink(1), ink(2)));
                continue;
            }
            if (tiff.photometric == PHOTOMETRIC_PALETTE) {
                const auto entry = MadeTiffPaletteEntry(int(sample(0)), tiff.paletteOfEightBits);
                const int shift = tiff.paletteOfEightBits ? 0 : 8;
                exact.setPixel(x, y, qRgb(entry[0] >> shift, entry[1] >> shift, entry[2] >> shift));
                continue;
            }
            const std::uint32_t alpha = tiff.samples > colours ? sample(colours) : std::uint32_t(top);
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t v = sample(colours == 3 ? c : 0);
                if (associated)
                    channel[c] = alpha ? int((std::min(v, alpha) * 255ull + alpha / 2) / alpha) : 0;
                else
                    channel[c] = tiff.photometric == PHOTOMETRIC_MINISWHITE ? 255 - scaled(v) : scaled(v);
            }
            exact.setPixel(x, y, qRgba(channel[0], channel[1], channel[2], scaled(alpha)));
        }
    }
    return exact;
}

MadeTiff Rgb(std::uint16_t compression, std::uint16_t bits = 8)
{
    MadeTiff tiff;
    tiff.compression = compression;
    tiff.bits = bits;
    return tiff;
}

MadeTiff Tiled(MadeTiff tiff, std::uint32_t side = 16)
{
    tiff.tileWidth = tiff.tileHeight = side;
    return tiff;
}

MadeTiff Grey(std::uint16_t bits, std::uint16_t photometric = PHOTOMETRIC_MINISBLACK)
{
    MadeTiff tiff;
    tiff.samples = 1;
    tiff.bits = bits;
    tiff.photometric = photometric;
    return tiff;
}

MadeTiff Cmyk(std::uint16_t bits, std::uint16_t compression = COMPRESSION_NONE)
{
    MadeTiff tiff;
    tiff.samples = 4;
    tiff.bits = bits;
    tiff.photometric = PHOTOMETRIC_SEPARATED;
    tiff.compression = compression;
    return tiff;
}

MadeTiff WithAlpha(MadeTiff tiff, std::uint16_t kind)
{
    ++tiff.samples;
    tiff.extraSample = kind;
    return tiff;
}

MadeTiff Compressed(MadeTiff tiff, std::uint16_t compression, std::uint16_t predictor = PREDICTOR_NONE)
{
    tiff.compression = compression;
    tiff.predictor = predictor;
    if (compression == COMPRESSION_JPEG && !tiff.tileWidth)
        tiff.rowsPerStrip = 16;
    return tiff;
}

MadeTiff Planes(MadeTiff tiff)
{
    tiff.planar = PLANARCONFIG_SEPARATE;
    return tiff;
}

MadeTiff Oriented(MadeTiff tiff, std::uint16_t orientation)
{
    tiff.orientation = orientation;
    return tiff;
}

// Compressions taken in turn, so that a table of depths goes through each.
std::uint16_t CompressionNumber(int i)
{
    const std::uint16_t compressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE,
                                          COMPRESSION_PACKBITS};
    return compressions[i % 4];
}

// Where the stored pixel (x, y) of a width x height picture is seen, for
// each value of the Orientation tag: where its row 0 and column 0 are.
QPoint SeenAt(int orientation, int x, int y, int width, int height)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT:
        return {width - 1 - x, y};
    case ORIENTATION_BOTRIGHT:
        return {width - 1 - x, height - 1 - y};
    case ORIENTATION_BOTLEFT:
        return {x, height - 1 - y};
    case ORIENTATION_LEFTTOP:
        return {y, x};
    case ORIENTATION_RIGHTTOP:
        return {height - 1 - y, x};
    case ORIENTATION_RIGHTBOT:
        return {height - 1 - y, width - 1 - x};
    case ORIENTATION_LEFTBOT:
        return {y, width - 1 - x};
    default:
        return {x, y};
    }
}

}  // namespace

class TestTiffReading : public QObject {
    Q_OBJECT
private slots:
    void sameAsQtsReader_data()
    {
        QTest::addColumn<MadeTiff>("tiff");
        QTest::newRow("colour, strips") << Rgb(COMPRESSION_NONE);
        QTest::newRow("colour, LZW with predictor") << Compressed(Rgb(COMPRESSION_NONE), COMPRESSION_LZW, 2);
        QTest::newRow("colour, deflate with predictor")
            << Compressed(Rgb(COMPRESSION_NONE), COMPRESSION_ADOBE_DEFLATE, 2);
        QTest::newRow("colour, PackBits") << Rgb(COMPRESSION_PACKBITS);
        QTest::newRow("colour, JPEG strips") << Compressed(Rgb(COMPRESSION_NONE), COMPRESSION_JPEG);
        QTest::newRow("colour, JPEG tiles") << Compressed(Tiled(Rgb(COMPRESSION_NONE)), COMPRESSION_JPEG);
        QTest::newRow("colour, tiles") << Tiled(Rgb(COMPRESSION_ADOBE_DEFLATE));
        QTest::newRow("colour, tiles past the edges") << Tiled(Rgb(COMPRESSION_LZW), 32);
        QTest::newRow("colour, separate planes") << Planes(Rgb(COMPRESSION_LZW));
        QTest::newRow("colour, 16 bits") << Compressed(Rgb(COMPRESSION_NONE, 16), COMPRESSION_ADOBE_DEFLATE, 2);
        QTest::newRow("colour, 16 bits in tiles") << Tiled(Rgb(COMPRESSION_LZW, 16));
        QTest::newRow("colour and associated alpha")
            << WithAlpha(Rgb(COMPRESSION_ADOBE_DEFLATE), EXTRASAMPLE_ASSOCALPHA);
        QTest::newRow("colour and alpha of no given kind") << WithAlpha(Rgb(COMPRESSION_NONE), EXTRASAMPLE_UNSPECIFIED);
        QTest::newRow("colour and associated alpha, separate planes")
            << Planes(WithAlpha(Rgb(COMPRESSION_LZW), EXTRASAMPLE_ASSOCALPHA));
        QTest::newRow("colour and associated alpha in tiles")
            << Tiled(WithAlpha(Rgb(COMPRESSION_NONE), EXTRASAMPLE_ASSOCALPHA));
        QTest::newRow("colour and alpha, 16 bits, unassociated")
            << WithAlpha(Rgb(COMPRESSION_ADOBE_DEFLATE, 16), EXTRASAMPLE_UNASSALPHA);
        QTest::newRow("colour and alpha, 16 bits, associated")
            << WithAlpha(Rgb(COMPRESSION_NONE, 16), EXTRASAMPLE_ASSOCALPHA);
        QTest::newRow("grey") << Grey(8);
        QTest::newRow("grey, LZW in tiles") << Compressed(Tiled(Grey(8)), COMPRESSION_LZW);
        QTest::newRow("grey, JPEG") << Compressed(Grey(8), COMPRESSION_JPEG);
        QTest::newRow("grey, 16 bits") << Compressed(Grey(16), COMPRESSION_ADOBE_DEFLATE, 2);
        QTest::newRow("grey, white is zero") << Grey(8, PHOTOMETRIC_MINISWHITE);
        QTest::newRow("grey, 4 bits") << Grey(4);
        QTest::newRow("grey, 2 bits") << Grey(2);
        QTest::newRow("black and white") << Grey(1);
        QTest::newRow("black and white, white is zero, CCITT")
            << Compressed(Grey(1, PHOTOMETRIC_MINISWHITE), COMPRESSION_CCITTFAX4);
        QTest::newRow("palette") << Compressed(Grey(8, PHOTOMETRIC_PALETTE), COMPRESSION_LZW);
        QTest::newRow("palette, 4 bits") << Grey(4, PHOTOMETRIC_PALETTE);
        QTest::newRow("palette in tiles") << Tiled(Grey(8, PHOTOMETRIC_PALETTE));
        QTest::newRow("cmyk") << Cmyk(8);
    }
    void sameAsQtsReader()
    {
        QFETCH(MadeTiff, tiff);
        const QByteArray bytes = tiff.Bytes();
        QVERIFY(!bytes.isEmpty());
        const QImage expected = QtReads(bytes);
        QVERIFY(!expected.isNull());
        QTemporaryDir dir;
        const QImage loaded = LoadBytes(dir, bytes);
        QCOMPARE(loaded.format(), QImage::Format_ARGB32);
        QCOMPARE(loaded, expected);
    }

    // What Qt's writer and the program's own saver make opens as Qt's reader
    // gives it, and a picture the saver wrote opens with its every pixel.
    void writtenFiles_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("bySaver");
        const QImage opaque = SmoothPicture(45, 31);
        const QImage translucent = SmoothPicture(45, 31, true);
        QTest::newRow("Qt, colour") << opaque.convertToFormat(QImage::Format_RGB32) << false;
        QTest::newRow("Qt, 256 colours") << opaque.convertToFormat(QImage::Format_Indexed8) << false;
        QTest::newRow("Qt, grey") << opaque.convertToFormat(QImage::Format_Grayscale8) << false;
        QTest::newRow("Qt, grey, 16 bits") << opaque.convertToFormat(QImage::Format_Grayscale16) << false;
        QTest::newRow("Qt, black and white") << opaque.convertToFormat(QImage::Format_Mono) << false;
        QTest::newRow("Qt, 16-bit colour and alpha") << translucent.convertToFormat(QImage::Format_RGBA64) << false;
        QTest::newRow("saver, opaque") << opaque << true;
        QTest::newRow("saver, translucent") << translucent << true;
    }
    void writtenFiles()
    {
        QFETCH(QImage, picture);
        QFETCH(bool, bySaver);
        QTemporaryDir dir;
        const QString path = dir.filePath("written.tif");
        if (bySaver)
            SaveImageFile(picture, path);
        else
            QVERIFY(WriteFileBytes(path, QtWrites(picture)));
        const QImage loaded = LoadImageFile(path);
        if (!bySaver || IsOpaque(picture))
            QCOMPARE(loaded, QtReads(FileBytes(path)));
        if (bySaver)
            QCOMPARE(loaded, picture.convertToFormat(QImage::Format_ARGB32));
    }

    // Where Qt's reader loses pixels, the reader keeps them: libtiff
    // premultiplies unassociated 8-bit alpha for Qt, which divides it out
    // again and loses colour; Qt drops the alpha of grey; it reads only the
    // first plane of 16-bit colour in separate planes, and refuses separate
    // planes in tiles and a tiled picture smaller than one tile.
    void exactWhereQtLoses_data()
    {
        QTest::addColumn<MadeTiff>("tiff");
        QTest::newRow("colour and unassociated alpha")
            << WithAlpha(Rgb(COMPRESSION_ADOBE_DEFLATE), EXTRASAMPLE_UNASSALPHA);
        QTest::newRow("colour and unassociated alpha, separate planes")
            << Planes(WithAlpha(Rgb(COMPRESSION_NONE), EXTRASAMPLE_UNASSALPHA));
        QTest::newRow("grey and alpha") << WithAlpha(Grey(8), EXTRASAMPLE_UNASSALPHA);
        QTest::newRow("grey and alpha, 16 bits") << WithAlpha(Grey(16), EXTRASAMPLE_UNASSALPHA);
        // Through libtiff's RGBA interface Qt's reader cuts 16-bit grey
        // where white is 0 to its high byte instead of rounding it.
        QTest::newRow("grey, 16 bits, white is zero") << Grey(16, PHOTOMETRIC_MINISWHITE);
        QTest::newRow("colour, 16 bits, separate planes") << Planes(Rgb(COMPRESSION_ADOBE_DEFLATE, 16));
        QTest::newRow("colour, separate planes in tiles") << Planes(Tiled(Rgb(COMPRESSION_NONE)));
        MadeTiff small = Tiled(Rgb(COMPRESSION_NONE), 64);
        small.width = 20;
        small.height = 10;
        QTest::newRow("smaller than its one tile") << small;
    }
    void exactWhereQtLoses()
    {
        QFETCH(MadeTiff, tiff);
        const QByteArray bytes = tiff.Bytes();
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        const QImage exact = ExactPixels(tiff);
        QCOMPARE(LoadBytes(dir, bytes), exact);
        QVERIFY(QtReads(bytes) != exact);
    }

    // Every depth from 1 to 16 bits (Qt's reader and libtiff's RGBA
    // interface refuse most), in every layout, opens with the pixels that
    // the rule for n-bit samples gives.
    void everyDepth_data()
    {
        QTest::addColumn<MadeTiff>("tiff");
        for (std::uint16_t bits = 1; bits <= 16; ++bits) {
            const std::uint16_t compression = CompressionNumber(bits);
            const std::uint16_t other = CompressionNumber(bits + 1);
            QTest::addRow("grey, %d bits", bits) << Compressed(Grey(bits), compression);
            QTest::addRow("grey, %d bits, tiles", bits) << Compressed(Tiled(Grey(bits)), other);
            QTest::addRow("grey, %d bits, white is zero", bits)
                << Compressed(Grey(bits, PHOTOMETRIC_MINISWHITE), other);
            QTest::addRow("grey and alpha, %d bits", bits)
                << Compressed(WithAlpha(Grey(bits), EXTRASAMPLE_UNASSALPHA), compression);
            QTest::addRow("grey and alpha, %d bits, separate planes in tiles", bits)
                << Compressed(Planes(Tiled(WithAlpha(Grey(bits), EXTRASAMPLE_UNASSALPHA))), other);
            QTest::addRow("colour, %d bits", bits) << Rgb(compression, bits);
            QTest::addRow("colour, %d bits, separate planes", bits) << Planes(Rgb(other, bits));
            QTest::addRow("colour, %d bits, tiles", bits) << Tiled(Rgb(other, bits));
            QTest::addRow("colour, %d bits, separate planes in tiles", bits) << Planes(Tiled(Rgb(compression, bits)));
            QTest::addRow("colour and alpha, %d bits", bits)
                << WithAlpha(Rgb(compression, bits), EXTRASAMPLE_UNASSALPHA);
            QTest::addRow("colour and alpha, %d bits, separate planes", bits)
                << Planes(WithAlpha(Rgb(other, bits), EXTRASAMPLE_UNASSALPHA));
            QTest::addRow("palette, %d bits", bits) << Compressed(Grey(bits, PHOTOMETRIC_PALETTE), compression);
        }
        // Rows of an odd number of bits that end inside a byte, and strips
        // of an odd number of rows.
        MadeTiff odd = Rgb(COMPRESSION_LZW, 5);
        odd.width = 37;
        odd.height = 23;
        odd.rowsPerStrip = 5;
        QTest::newRow("colour, 5 bits, 37 x 23 in strips of 5 rows") << odd;
        MadeTiff fourth = Rgb(COMPRESSION_NONE);
        fourth.samples = 4;
        QTest::newRow("colour and a fourth sample without ExtraSamples, taken as alpha") << fourth;
        MadeTiff oldPalette = Grey(8, PHOTOMETRIC_PALETTE);
        oldPalette.paletteOfEightBits = true;
        QTest::newRow("palette of 8-bit entries") << oldPalette;
        oldPalette.bits = 4;
        QTest::newRow("palette of 8-bit entries, 4 bits") << oldPalette;
    }
    void everyDepth()
    {
        QFETCH(MadeTiff, tiff);
        const QByteArray bytes = tiff.Bytes();
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        QCOMPARE(LoadBytes(dir, bytes), ExactPixels(tiff));
    }

    // CMYK opens as other viewers show it: 8-bit through libtiff's RGBA
    // interface (which Qt's reader uses too), 16-bit by the same rule,
    // rounded (Qt's reader and libtiff's RGBA interface refuse it), in every
    // layout.
    void cmykAsOtherViewers_data()
    {
        QTest::addColumn<MadeTiff>("tiff");
        QTest::newRow("8 bits") << Cmyk(8);
        QTest::newRow("8 bits, separate planes in tiles") << Planes(Tiled(Cmyk(8, COMPRESSION_LZW)));
        QTest::newRow("16 bits") << Cmyk(16);
        QTest::newRow("16 bits, LZW with predictor") << Compressed(Cmyk(16), COMPRESSION_LZW, PREDICTOR_HORIZONTAL);
        QTest::newRow("16 bits, separate planes") << Planes(Cmyk(16, COMPRESSION_ADOBE_DEFLATE));
        QTest::newRow("16 bits, tiles") << Tiled(Cmyk(16, COMPRESSION_PACKBITS));
        QTest::newRow("16 bits, separate planes in tiles") << Planes(Tiled(Cmyk(16)));
    }
    void cmykAsOtherViewers()
    {
        QFETCH(MadeTiff, tiff);
        const QByteArray bytes = tiff.Bytes();
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        QCOMPARE(LoadBytes(dir, bytes), ExactPixels(tiff));
    }

    // Associated alpha of every depth is divided out of the colours; Qt's
    // conversion may round a channel one level off.
    void associatedAlphaOfEveryDepth_data()
    {
        QTest::addColumn<MadeTiff>("tiff");
        for (std::uint16_t bits = 1; bits <= 16; ++bits) {
            QTest::addRow("colour and alpha, %d bits", bits)
                << WithAlpha(Rgb(CompressionNumber(bits), bits), EXTRASAMPLE_ASSOCALPHA);
            QTest::addRow("grey and alpha, %d bits, separate planes", bits)
                << Planes(WithAlpha(Grey(bits), EXTRASAMPLE_ASSOCALPHA));
        }
    }
    void associatedAlphaOfEveryDepth()
    {
        QFETCH(MadeTiff, tiff);
        const QByteArray bytes = tiff.Bytes();
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        QVERIFY(LargestChannelDifference(LoadBytes(dir, bytes), ExactPixels(tiff)) <= 1);
    }

    // The picture is seen as its Orientation tag says, turned once, whether
    // the reader decodes its samples or libtiff's RGBA interface does
    // (YCbCr JPEG), in strips or tiles.
    void orientedAsTagged_data()
    {
        QTest::addColumn<MadeTiff>("tiff");
        for (std::uint16_t orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
            QTest::addRow("colour, orientation %d", orientation) << Oriented(Rgb(COMPRESSION_LZW), orientation);
            QTest::addRow("grey, 12 bits in tiles, orientation %d", orientation)
                << Oriented(Tiled(Grey(12)), orientation);
            QTest::addRow("colour, JPEG, orientation %d", orientation)
                << Oriented(Compressed(Rgb(COMPRESSION_NONE), COMPRESSION_JPEG), orientation);
            QTest::addRow("colour, JPEG in tiles, orientation %d", orientation)
                << Oriented(Compressed(Tiled(Rgb(COMPRESSION_NONE)), COMPRESSION_JPEG), orientation);
        }
    }
    void orientedAsTagged()
    {
        QFETCH(MadeTiff, tiff);
        MadeTiff untagged = tiff;
        untagged.orientation.reset();
        QTemporaryDir dir;
        const QImage stored = LoadBytes(dir, untagged.Bytes());
        const QImage seen = LoadBytes(dir, tiff.Bytes());
        const int orientation = *tiff.orientation;
        const bool sideways = orientation >= ORIENTATION_LEFTTOP;
        QCOMPARE(seen.size(), sideways ? stored.size().transposed() : stored.size());
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x)
                QCOMPARE(seen.pixel(SeenAt(orientation, x, y, stored.width(), stored.height())), stored.pixel(x, y));
    }

    // An orientation outside 1 to 8 is taken as stored, as viewers take it.
    void unknownOrientationAsStored()
    {
        const MadeTiff tiff = Oriented(Rgb(COMPRESSION_NONE), ORIENTATION_TOPLEFT);
        QByteArray bytes = tiff.Bytes();
        QVERIFY(SetTiffEntryValue(bytes, TIFFTAG_ORIENTATION, 0, 9));
        QTemporaryDir dir;
        QCOMPARE(LoadBytes(dir, bytes), ExactPixels(tiff));
    }

    // A picture that carries a header of the program is kept as stored
    // whatever its Orientation tag says, so that it reaches the header test
    // as it was encoded; the same tag turns a picture without one.
    void encodedPictureKeptAsStored()
    {
        QImage encoded = TestPicture(240, 12);
        DrawHeader(encoded, 240, 10, 10, FormatRelease);
        const QImage plain = TestPicture(240, 12);
        QTemporaryDir dir;
        auto loadTurned = [&](const QImage& picture) {
            const QString path = dir.filePath("saved.tif");
            SaveImageFile(picture, path);
            QByteArray bytes = FileBytes(path);
            return SetTiffEntryValue(bytes, TIFFTAG_ORIENTATION, 0, ORIENTATION_RIGHTTOP) ? LoadBytes(dir, bytes)
                                                                                          : QImage();
        };
        QCOMPARE(loadTurned(encoded), encoded);
        QCOMPARE(loadTurned(plain), plain.transformed(QTransform().rotate(90)));
    }

    // Old-style JPEG (compression 6), which libtiff reads with a notice that
    // it is deprecated, opens with the pixels of its JPEG data.
    void oldStyleJpegOpens()
    {
        const QImage picture = SmoothPicture(64, 48);
        const QByteArray jpeg = MakeJpeg(picture, JpegShape());
        QTemporaryDir dir;
        const QString jpegPath = dir.filePath("picture.jpg");
        QVERIFY(WriteFileBytes(jpegPath, jpeg));
        const QImage loaded = LoadBytes(dir, OldStyleJpegTiff(jpeg, 64, 48));
        QCOMPARE(loaded.size(), picture.size());
        // libtiff turns YCbCr into colour with its own rounding, and spreads
        // each chroma sample over its 2 x 2 pixels where libjpeg blends them.
        const int difference = LargestChannelDifference(loaded, LoadImageFile(jpegPath));
        QVERIFY2(difference <= 6, qPrintable(QString::number(difference)));
    }

    // A last JPEG strip that codes more rows than the picture has left
    // (libtiff warns, and decodes the rows there are) opens.
    void jpegStripBeyondThePicture()
    {
        MadeTiff tiff = Compressed(Grey(8), COMPRESSION_JPEG);
        tiff.height = 32;
        QByteArray bytes = tiff.Bytes();
        QTemporaryDir dir;
        const QImage whole = LoadBytes(dir, bytes);
        QVERIFY(SetTiffEntryValue(bytes, TIFFTAG_IMAGELENGTH, 0, 24));
        QCOMPARE(LoadBytes(dir, bytes), whole.copy(0, 0, whole.width(), 24));
    }
};

QM_PICTURES_TEST_MAIN(TestTiffReading)
#include "test_tiff_reading.moc"
