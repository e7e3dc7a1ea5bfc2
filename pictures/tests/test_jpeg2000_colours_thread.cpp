// JPEG 2000 files as other programs write them: colours in the colour space
// that the JP2 header names (sYCC and e-sYCC turned into red, green and blue
// by the standard's matrix, with chroma at every pixel or every few columns
// or rows; CMYK; greyscale and sRGB as they are; without a colour box,
// subsampled second and third components as sYCC), on every way a picture
// is decoded: whole, in parts of tiles on the cores, in bands of one tile
// (the same pixels as whole). A colour space that is not shown, or that
// does not fit the channels, is refused by name. Markers that have no
// segment are skipped.

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

#include "CraftedJpeg2000.h"
#include "EncodedJpeg2000.h"
#include "PictureFiles.h"
#include "Jpeg2000Codec.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "TestFiles.h"
#include "TestPicture.h"

namespace {

// The JP2 file with its colour box's enumerated colour space
// (METH, PREC and APPROX, then EnumCS) replaced.
QByteArray WithColourSpace(QByteArray jp2, quint32 space)
{
    const qsizetype colour = jp2.indexOf("colr");
    if (colour < 0 || jp2[colour + 4] != 1)
        return {};
    qToBigEndian(space, jp2.data() + colour + 7);
    return jp2;
}

// The JP2 file with its colour box's method turned from an
// enumerated colour space to an ICC profile: the four bytes of the colour
// space become a profile, which is not read.
QByteArray WithIccProfile(QByteArray jp2)
{
    const qsizetype colour = jp2.indexOf("colr");
    if (colour < 0 || jp2[colour + 4] != 1)
        return {};
    jp2[colour + 4] = 2;
    return jp2;
}

// CMYK as the standard's colour space holds it, shown as the light each ink leaves.
QImage CmykShown(const QImage& inks)
{
    QImage shown(inks.size(), QImage::Format_ARGB32);
    for (int y = 0; y < inks.height(); ++y) {
        for (int x = 0; x < inks.width(); ++x) {
            const QRgb ink = inks.pixel(x, y);
            const double light = 1 - qAlpha(ink) / 255.0;
            const auto channel = [&](int value) { return int(std::lround((255 - value) * light)); };
            shown.setPixel(x, y, qRgb(channel(qRed(ink)), channel(qGreen(ink)), channel(qBlue(ink))));
        }
    }
    return shown;
}

// The code stream with `marker`, which has no segment, put at `at`.
QByteArray WithMarker(QByteArray stream, qsizetype at, quint16 marker)
{
    char bytes[2];
    qToBigEndian(marker, bytes);
    return stream.insert(at, bytes, 2);
}

QString WriteTemporary(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath("picture.jp2");
    return WriteFileBytes(path, content) ? path : QString();
}

}  // namespace

class TestJpeg2000Colours : public QObject {
    Q_OBJECT

private slots:
    // Pictures in other colour spaces open with their colours, to 2 levels
    // (the sYCC samples are rounded as they are made, the colours as they
    // are turned back).
    void colourSpaceShown_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QImage>("picture");
        const QImage blocks = BlockPicture(300, 200, 6, 6);
        const QImage translucent = SmoothPicture(300, 200, true);
        // clang-format off
        QTest::newRow("sYCC") << EncodedJpeg2000(blocks, {.ycc = true}) << blocks;
        QTest::newRow("sYCC, chroma every second column (4:2:2)")
            << EncodedJpeg2000(blocks, {.ycc = true, .chromaDx = 2}) << blocks;
        QTest::newRow("sYCC, chroma every second column and row (4:2:0)")
            << EncodedJpeg2000(blocks, {.ycc = true, .chromaDx = 2, .chromaDy = 2}) << blocks;
        QTest::newRow("sYCC, chroma every third row, the picture away from the origin")
            << EncodedJpeg2000(BlockPicture(300, 200, 1, 3), {.origin = 3, .ycc = true, .chromaDy = 3})
            << BlockPicture(300, 200, 1, 3);
        QTest::newRow("sYCC at 16 bits") << EncodedJpeg2000(blocks, {.precision = 16, .ycc = true}) << blocks;
        QTest::newRow("sYCC and alpha") << EncodedJpeg2000(translucent, {.components = 4, .ycc = true})
            << translucent;
        QTest::newRow("e-sYCC") << WithColourSpace(EncodedJpeg2000(blocks, {.ycc = true}), 24) << blocks;
        QTest::newRow("CMYK") << WithColourSpace(EncodedJpeg2000(translucent, {.components = 4}), 12)
            << CmykShown(translucent);
        QTest::newRow("sRGB") << EncodedJpeg2000(blocks, {}) << blocks;
        // A colour box decides, even one of an ICC profile: green and blue
        // sampled more coarsely stay green and blue.
        QTest::newRow("ICC profile, green and blue every second column")
            << WithIccProfile(EncodedJpeg2000(blocks, {.chromaDx = 2})) << blocks;
        // Without one, a first component at every pixel and two sampled
        // more coarsely are luma and chroma.
        QTest::newRow("code stream of luma and chroma every second column")
            << EncodedJpeg2000(blocks, {.codeStreamOnly = true, .ycc = true, .chromaDx = 2}) << blocks;
        const QImage grey = blocks.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
        QTest::newRow("greyscale") << EncodedJpeg2000(grey, {.components = 1}) << grey;
        // Tiles of 512, decoded in parts on the cores: the chroma of a
        // part's first rows and columns lies in the tiles before it.
        const QImage large = BlockPicture(2100, 1300, 2, 2);
        QTest::newRow("sYCC 4:2:0 in tiles of 511, decoded in parts")
            << EncodedJpeg2000(large, {.tileSide = 511, .ycc = true, .chromaDx = 2, .chromaDy = 2}) << large;
        QTest::newRow("code stream of luma and chroma every second column and row, decoded in parts")
            << EncodedJpeg2000(large, {.tileSide = 511, .codeStreamOnly = true, .ycc = true, .chromaDx = 2,
                                       .chromaDy = 2})
            << large;
        // One tile of 8.8 million samples: in bands, bands of 1,280 rows.
        const QImage tall = BlockPicture(2100, 1400, 2, 2);
        QTest::newRow("sYCC 4:2:0 in one tile, decoded in bands")
            << EncodedJpeg2000(tall, {.ycc = true, .chromaDx = 2, .chromaDy = 2}) << tall;
        // clang-format on
    }
    void colourSpaceShown()
    {
        QFETCH(QByteArray, file);
        QFETCH(QImage, picture);
        QVERIFY(!file.isEmpty());
        QTemporaryDir dir;
        const QImage opened = LoadImageFile(WriteTemporary(dir, file));
        QCOMPARE(opened.size(), picture.size());
        QVERIFY2(LargestChannelDifference(opened, picture) <= 2,
                 qPrintable(QString("a channel is %1 levels off").arg(LargestChannelDifference(opened, picture))));
        // A picture of one tile decoded in bands, however small.
        QBuffer device(&file);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(DecodeJpeg2000(device, MaxPicturePixels, 0), opened);
    }

    // A colour space that is not shown, or whose channels do not fit it, is
    // refused by name rather than shown as another.
    void colourSpaceRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Refusal>("reason");
        const QImage blocks = BlockPicture(64, 48, 6, 6);
        const QByteArray colour = EncodedJpeg2000(blocks, {});
        const QByteArray grey = EncodedJpeg2000(blocks, {.components = 1});
        const auto refused = [](const char* space) {
            return Refusal(RefusalReason::ColourSpaceNotTaken, space).By(RefusalCodec::Jpeg2000);
        };
        const auto unfit = [](const char* space, int channels) {
            return Refusal(RefusalReason::ColourSpaceChannels, space, channels).By(RefusalCodec::Jpeg2000);
        };
        QTest::newRow("CIELab") << WithColourSpace(colour, 14) << refused("CIELab");
        QTest::newRow("YCCK") << WithColourSpace(colour, 13) << refused("YCCK");
        QTest::newRow("e-sRGB") << WithColourSpace(colour, 20) << refused("e-sRGB");
        QTest::newRow("a number of no colour space") << WithColourSpace(colour, 99) << refused("number 99");
        QTest::newRow("greyscale in three channels") << WithColourSpace(colour, 17) << unfit("greyscale", 3);
        QTest::newRow("sYCC in one channel") << WithColourSpace(grey, 18) << unfit("sYCC", 1);
        QTest::newRow("CMYK in three channels") << WithColourSpace(colour, 12) << unfit("CMYK", 3);
    }
    void colourSpaceRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(Refusal, reason);
        QVERIFY(!file.isEmpty());
        QTemporaryDir dir;
        CheckOpeningRefused(WriteTemporary(dir, file), reason);
    }

    // The markers 0xFF30 to 0xFF3F have no length and no segment: a reader
    // skips them in the main header. (In a tile-part header OpenJPEG, like
    // Grok, reads a length after them and refuses the file.)
    void markerWithoutSegmentSkipped_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QImage picture = BlockPicture(64, 48, 1, 1);
        const QByteArray stream = EncodedJpeg2000(picture, {.tileSide = 32, .codeStreamOnly = true});
        const qsizetype afterSiz = 4 + qFromBigEndian<quint16>(stream.constData() + 4);
        QTest::newRow("main header, after SIZ") << WithMarker(stream, afterSiz, 0xFF30);
        QTest::newRow("main header, before the first tile-part")
            << WithMarker(stream, stream.indexOf("\xFF\x90"), 0xFF3F);
    }
    void markerWithoutSegmentSkipped()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        QCOMPARE(LoadImageFile(WriteTemporary(dir, file)), BlockPicture(64, 48, 1, 1));
    }
};

QM_PICTURES_TEST_MAIN(TestJpeg2000Colours)
#include "test_jpeg2000_colours_thread.moc"
