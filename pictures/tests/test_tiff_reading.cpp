// TIFF files open with the pixels that Qt's TIFF reader gives (turned into
// Format_ARGB32), for every layout that real files have, and with the exact
// pixels where Qt's reader loses them.

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include "ImageCodecs.h"
#include "MadeTiff.h"
#include "OpaquePixels.h"
#include "PicturesTestMain.h"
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

// The pixels that a file of straight (unassociated) colour or grey, with or
// without alpha, holds; 16-bit samples rounded to 8 bits by Qt's own rule.
QImage ExactPixels(const MadeTiff& tiff)
{
    QImage wide(tiff.width, tiff.height, QImage::Format_RGBA64);
    const bool grey = tiff.samples <= 2;
    for (int y = 0; y < tiff.height; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(wide.scanLine(y));
        for (int x = 0; x < tiff.width; ++x) {
            auto sample = [&](int s) {
                const bool alpha = tiff.extraSample && s == tiff.samples - 1;
                const std::uint32_t value = MadeTiffSample(x, y, s, tiff.bits, alpha);
                return std::uint16_t(tiff.bits == 8 ? value * 257 : value);
            };
            const std::uint16_t alpha = tiff.extraSample ? sample(tiff.samples - 1) : 0xFFFF;
            line[x] = grey ? QRgba64::fromRgba64(sample(0), sample(0), sample(0), alpha)
                           : QRgba64::fromRgba64(sample(0), sample(1), sample(2), alpha);
        }
    }
    return wide.convertToFormat(QImage::Format_ARGB32);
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
        QTest::newRow("grey, 16 bits, white is zero") << Grey(16, PHOTOMETRIC_MINISWHITE);
        QTest::newRow("grey, white is zero") << Grey(8, PHOTOMETRIC_MINISWHITE);
        QTest::newRow("grey, 4 bits") << Grey(4);
        QTest::newRow("grey, 2 bits") << Grey(2);
        QTest::newRow("black and white") << Grey(1);
        QTest::newRow("black and white, white is zero, CCITT")
            << Compressed(Grey(1, PHOTOMETRIC_MINISWHITE), COMPRESSION_CCITTFAX4);
        QTest::newRow("palette") << Compressed(Grey(8, PHOTOMETRIC_PALETTE), COMPRESSION_LZW);
        QTest::newRow("palette, 4 bits") << Grey(4, PHOTOMETRIC_PALETTE);
        QTest::newRow("palette in tiles") << Tiled(Grey(8, PHOTOMETRIC_PALETTE));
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
};

QM_PICTURES_TEST_MAIN(TestTiffReading)
#include "test_tiff_reading.moc"
