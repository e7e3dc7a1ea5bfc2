// A JPEG 2000 picture of several tiles is decoded in parts on every core,
// each part by a decoder of its own that writes into the picture: runs of
// tiles along a row of tiles, bands of rows of tiles, or one tile each,
// about a megapixel a part. A large picture of one tile is decoded in bands
// of rows, one after the other. Whatever the parts, the picture is the one
// that was encoded, to the last pixel, as when it was decoded whole on one
// thread (the files are lossless), also where the tiles do not divide the
// picture, where the picture and the tile grid lie away from the reference
// grid's origin, and where components sampled every few rows or columns
// take a part's first samples from the tiles or the band before it. A part
// that cannot be decoded refuses the picture.

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "EncodedJpeg2000.h"
#include "Jpeg2000Codec.h"
#include "PictureFiles.h"
#include "Jpeg2000PictureParts.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "TestFiles.h"
#include "TestPicture.h"

Q_DECLARE_METATYPE(Jpeg2000Layout)

namespace {

void AddRow(const char* name, const QImage& picture, const Jpeg2000Choices& choices)
{
    QTest::newRow(name) << picture << EncodedJpeg2000(picture, choices) << MostJpeg2000SamplesDecodedWhole;
}

// A picture of one tile of more than a million samples, decoded in bands.
void AddBandsRow(const char* name, const QImage& picture, const Jpeg2000Choices& choices)
{
    QTest::newRow(name) << picture << EncodedJpeg2000(picture, choices) << (std::int64_t{1} << 20);
}

// A grey picture, made pixel by pixel: Qt turns a picture this large to
// grey on threads of its own, in libraries that ThreadSanitizer cannot follow.
QImage GreyPicture(int width, int height)
{
    QImage picture = TestPicture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grey = qRed(picture.pixel(x, y));
            picture.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    return picture;
}

// The file with the first bytes of tile `tile`'s data overwritten by 0xFF,
// which OpenJPEG cannot read as packets; empty when the tile is not found.
QByteArray WithDamagedTile(QByteArray file, int tile)
{
    for (qsizetype at = file.indexOf("\xFF\x90\x00\x0A"); at >= 0; at = file.indexOf("\xFF\x90\x00\x0A", at + 1)) {
        if (qFromBigEndian<quint16>(file.constData() + at + 4) != tile)
            continue;
        const qsizetype data = file.indexOf("\xFF\x93", at) + 2;
        file.replace(data, 40, QByteArray(40, '\xFF'));
        return file;
    }
    return {};
}

// The layout of a picture of `width` x `height` from the reference grid's
// origin, in square tiles of `tileSide`.
Jpeg2000Layout TiledLayout(std::uint32_t width, std::uint32_t height, std::uint32_t tileSide)
{
    Jpeg2000Layout layout;
    layout.right = width;
    layout.bottom = height;
    layout.tileWidth = layout.tileHeight = tileSide;
    layout.tilesAcross = (width + tileSide - 1) / tileSide;
    layout.tilesDown = (height + tileSide - 1) / tileSide;
    return layout;
}

class TestJpeg2000Parts : public QObject {
    Q_OBJECT

private slots:
    void pictureOfPartsIsWhole_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<std::int64_t>("mostSamplesDecodedWhole");
        Jpeg2000Choices runs;  // tiles of 512: runs of four, 6 x 3 tiles, the last 40 wide and 76 high
        runs.tileSide = 512;
        Jpeg2000Choices tiles;  // tiles of 1024: a part each, 3 x 2 tiles, the last 52 wide and 276 high
        tiles.tileSide = 1024;
        Jpeg2000Choices bands = runs;  // tiles of 256: bands of four rows of 5 tiles, the last band one row of 76
        bands.tileSide = 256;
        Jpeg2000Choices alpha = runs;  // colour and alpha, each tile in parts by resolution
        alpha.components = 4;
        alpha.partsByResolution = true;
        Jpeg2000Choices deepGrey = tiles;
        deepGrey.components = 1;
        deepGrey.precision = 16;
        Jpeg2000Choices away = runs;  // tiles from 100, the picture from 300: the first tiles 212 wide and high
        away.origin = 300;
        away.tileOrigin = 100;
        Jpeg2000Choices bare = bands;
        bare.codeStreamOnly = true;
        const QImage grey = GreyPicture(2100, 1300);
        AddRow("runs of tiles along their rows", TestPicture(2600, 1100), runs);
        AddRow("a tile a part", TestPicture(2100, 1300), tiles);
        AddRow("bands of rows of tiles", TestPicture(1100, 1100), bands);
        AddRow("colour and alpha in tile-parts by resolution", SmoothPicture(2600, 1100, true), alpha);
        AddRow("grey at 16 bits", grey, deepGrey);
        AddRow("picture and tiles away from the origin", TestPicture(2300, 1000), away);
        AddRow("bare code stream", TestPicture(1100, 1100), bare);
        // Tiles of 1023 (a part each) end on odd rows and columns: the first
        // row of a part below takes green and blue from the last row but one
        // of the tiles above it.
        const QImage pairs = BlockPicture(2100, 1300, 2, 2);
        AddRow("green and blue every second row, tiles of odd height", pairs, {.tileSide = 1023, .chromaDy = 2});
        AddRow("green and blue every second column, tiles of odd width", pairs, {.tileSide = 1023, .chromaDx = 2});
        // One tile of 8.8 million samples: bands of 1280 rows.
        AddBandsRow("one tile in bands", TestPicture(2100, 1400), {});
        AddBandsRow("one tile in bands, green and blue every third row", BlockPicture(2100, 1400, 3, 3),
                    {.chromaDy = 3});
        AddBandsRow("one tile of colour and alpha in bands", SmoothPicture(2100, 1100, true), {.components = 4});
        AddBandsRow("one tile in one band", TestPicture(600, 600), {});
    }
    void pictureOfPartsIsWhole()
    {
        QFETCH(QImage, picture);
        QFETCH(QByteArray, file);
        QFETCH(std::int64_t, mostSamplesDecodedWhole);
        QVERIFY(!file.isEmpty());
        if (mostSamplesDecodedWhole != MostJpeg2000SamplesDecodedWhole) {
            QBuffer device(&file);
            QVERIFY(device.open(QIODevice::ReadOnly));
            QCOMPARE(DecodeJpeg2000(device, MaxPicturePixels, mostSamplesDecodedWhole), picture);
            return;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("tiles.jp2");
        QVERIFY(WriteFileBytes(path, file));
        QCOMPARE(LoadImageFile(path), picture);
    }

    // How a picture is cut: a part is worth its decoder from a megapixel on,
    // and all the parts' decoders together read at most 32,768 tiles'
    // headers, so that a grid of tiny tiles does not cost a decoder of
    // hundreds of megabytes for every megapixel.
    void partsCoverThePictureOnce_data()
    {
        QTest::addColumn<Jpeg2000Layout>("layout");
        QTest::addColumn<int>("parts");
        QTest::newRow("the program's 24 MP file: a tile a part") << TiledLayout(6016, 4138, 1024) << 30;
        QTest::newRow("tiles of 512: runs of four") << TiledLayout(2600, 1100, 512) << 6;
        QTest::newRow("one tile") << TiledLayout(2000, 2000, 2000) << 1;
        QTest::newRow("under a megapixel") << TiledLayout(1000, 1000, 100) << 1;
        QTest::newRow("16,384 tiles: two parts of 8,192") << TiledLayout(4096, 4096, 32) << 2;
        QTest::newRow("100 MP in 62,500 tiles: whole") << TiledLayout(10000, 10000, 40) << 1;
    }
    void partsCoverThePictureOnce()
    {
        QFETCH(Jpeg2000Layout, layout);
        QFETCH(int, parts);
        const Jpeg2000PictureParts cut(layout);
        QCOMPARE(cut.Count(), parts);
        std::int64_t covered = 0;
        std::int64_t lastBottom = 0;
        std::int64_t lastRight = 0;
        for (int index = 0; index < cut.Count(); ++index) {
            const auto [left, top, right, bottom] = cut.Bounds(index);
            QVERIFY(left >= 0 && top >= 0 && right <= layout.right && bottom <= layout.bottom);
            QVERIFY(left < right && top < bottom);
            // Parts follow one another along the rows of parts.
            QVERIFY(top == lastBottom || (top < lastBottom && left == lastRight));
            lastBottom = bottom;
            lastRight = right;
            covered += (right - left) * (bottom - top);
        }
        QCOMPARE(covered, layout.Width() * layout.Height());
    }

    // How a picture of one tile is cut: bands of about 8 million samples,
    // whole code-blocks high, that start and end on multiples of their
    // height on the reference grid but for the picture's own edges.
    void bandsCoverThePictureOnce_data()
    {
        QTest::addColumn<Jpeg2000Layout>("layout");
        QTest::addColumn<int>("components");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("rows");
        QTest::newRow("100 MP in colour: 40 bands of 256 rows") << TiledLayout(10000, 10000, 10000) << 3 << 40 << 256;
        QTest::newRow("100 MP, colour and alpha: 53 of 192") << TiledLayout(10000, 10000, 10000) << 4 << 53 << 192;
        QTest::newRow("2100 x 1400 in colour: 2 of 1280") << TiledLayout(2100, 1400, 2100) << 3 << 2 << 1280;
        QTest::newRow("a picture of 8 million samples: 1") << TiledLayout(2048, 1344, 2048) << 3 << 1 << 1344;
        QTest::newRow("a row of 10 million samples: bands of 64")
            << TiledLayout(10'000'000, 2, 10'000'000) << 1 << 1 << 64;
        Jpeg2000Layout away = TiledLayout(3000, 3000, 3000);
        away.top = 100;
        QTest::newRow("from row 100: bands from 896 on") << away << 3 << 4 << 896;
    }
    void bandsCoverThePictureOnce()
    {
        QFETCH(Jpeg2000Layout, layout);
        QFETCH(int, components);
        QFETCH(int, bands);
        QFETCH(int, rows);
        layout.components.resize(std::size_t(components));
        const Jpeg2000Bands cut(layout);
        QCOMPARE(cut.Count(), bands);
        std::int64_t next = layout.top;
        for (int index = 0; index < cut.Count(); ++index) {
            const auto [left, top, right, bottom] = cut.Bounds(index);
            QCOMPARE(left, std::int64_t{layout.left});
            QCOMPARE(right, std::int64_t{layout.right});
            QCOMPARE(top, next);
            QVERIFY(bottom > top);
            QVERIFY(bottom == layout.bottom || bottom % rows == 0);
            QVERIFY(index == 0 || bottom - top == rows || bottom == layout.bottom);
            next = bottom;
        }
        QCOMPARE(next, std::int64_t{layout.bottom});
    }

    // A part that cannot be decoded refuses the whole picture, whichever
    // thread meets it, instead of leaving its place black.
    void damagedPartRefusesThePicture()
    {
        Jpeg2000Choices tiles;
        tiles.tileSide = 1024;
        const QByteArray file = WithDamagedTile(EncodedJpeg2000(TestPicture(2100, 1300), tiles), 4);
        QVERIFY(!file.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath("damaged.jp2");
        QVERIFY(WriteFileBytes(path, file));
        CheckOpeningRefused(path, Refusal(RefusalReason::Undecodable, "…").By(RefusalCodec::Jpeg2000));
    }
};

}  // namespace

QM_PICTURES_TEST_MAIN(TestJpeg2000Parts)
#include "test_jpeg2000_parts_thread.moc"
