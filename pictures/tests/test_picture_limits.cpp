// The size bound of the pictures that open: 100 megapixels for a plain
// picture, and the largest encoded form of such a picture for one that
// carries a valid header recording at most 100 megapixels, so that every
// picture the program encodes and saves opens and decodes again.

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "BmpFiles.h"
#include "EncodedJpeg2000.h"
#include "PictureFiles.h"
#include "ImageScrambling.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "ScramblingRun.h"
#include "SparsePictures.h"
#include "TestFiles.h"
#include "TileArithmetic.h"

namespace {

// The encoded size of a picture of width x height at tileSize, as the engine
// pads it: whole tiles, and two header rows.
std::int64_t EncodedPixels(std::int64_t width, std::int64_t height, std::int32_t tileSize)
{
    return PaddedToTiles(width, tileSize) * (PaddedToTiles(height, tileSize) + 2);
}

// A photograph-like picture of 12000 x 8300, made row by row.
QImage LargePhoto()
{
    QImage photo(12000, 8300, QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x / 7) & 0xFF, (y / 5) & 0xFF, ((x + y) / 11) & 0xFF);
    }
    return photo;
}

// An RLE8 BMP of one grey, width x height: per row, runs of 255 pixels and
// the row's end mark, then the end mark of the picture.
QByteArray RunLengthBmp(int width, int height)
{
    QByteArray data;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255)
            data.append(char(std::min(left, 255))).append(char(1));
        data.append(char(0)).append(char(0));
    }
    data.append(char(0)).append(char(1));
    QByteArray header(54 + 8, '\0');
    auto put = [&header](int at, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, quint32(header.size() + data.size()), 4);
    put(10, quint32(header.size()), 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(30, 1, 4);  // RLE8
    put(34, quint32(data.size()), 4);
    put(46, 2, 4);            // two colours
    put(58, 0x00808080u, 4);  // the second: grey
    return header + data;
}

// An RLE8 BMP of width x height, black but for its two bottom rows, whose
// left ends are the two rows of `bottom` (at most 254 columns and 255
// colours): the file stays small however large the picture.
QByteArray RunLengthBmpOverBottomRows(int width, int height, const QImage& bottom)
{
    BmpFile file;
    file.width = width;
    file.height = height;
    file.bitsPerPixel = 8;
    file.compression = BmpRle8;
    file.palette = {qRgb(0, 0, 0)};
    for (int row : {1, 0}) {  // rows from the bottom
        file.data.append(char(0)).append(char(bottom.width()));
        for (int x = 0; x < bottom.width(); ++x) {
            const QRgb colour = bottom.pixel(x, row) | 0xFF000000u;
            if (!file.palette.contains(colour))
                file.palette << colour;
            file.data.append(char(file.palette.indexOf(colour)));
        }
        if (bottom.width() % 2 == 1)
            file.data.append(char(0));
        file.data.append(char(0)).append(char(0));
    }
    for (int row = 2; row < height; ++row)
        file.data.append(char(0)).append(char(0));
    file.data.append(char(0)).append(char(1));
    return file.Bytes();
}

}  // namespace

class TestPictureLimits : public QObject {
    Q_OBJECT
private slots:
    // Every picture of at most 100 megapixels that the engine encodes, at
    // every tile size that the encoding dialog offers, fits the bound, and
    // one of them fills it. For a shorter side m, the longer side is best as
    // long as 100 megapixels and the header's 16 bits allow.
    void encodedBoundIsTheLargestEncodedPicture()
    {
        std::int64_t largest = 0;
        for (std::int32_t shorter = 1; std::int64_t{shorter} * shorter <= MaxPicturePixels; ++shorter) {
            const auto longer = std::int32_t(std::min<std::int64_t>(MaxPicturePixels / shorter, 65535));
            std::int32_t tileSizeMax = 0, tileSize = 0, tileSizeMin = 0;
            bool rotation = false;
            SetMatPixelValue(tileSizeMax, tileSize, tileSizeMin, rotation, longer, shorter, 2, 4);
            for (std::int32_t tile = tileSizeMin; tile <= tileSizeMax; ++tile) {
                if (EncodingRefusal(longer, shorter, tile) == ResultSuccess)
                    largest = std::max(largest, EncodedPixels(shorter, longer, tile));
                if (EncodingRefusal(shorter, longer, tile) == ResultSuccess)
                    largest = std::max(largest, EncodedPixels(longer, shorter, tile));
            }
        }
        QCOMPARE(largest, MaxEncodedPicturePixels);
        QCOMPARE(EncodedPixels(9999, 10001, 4999), MaxEncodedPicturePixels);
    }

    // Sides come from files: two near 2^32 must not overflow into a small
    // or negative product that passes the bound.
    void boundHoldsForAnySides_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<bool>("exceeds");
        QTest::newRow("100 megapixels") << qint64(10000) << qint64(10000) << false;
        QTest::newRow("one pixel more") << qint64(100'000'001) << qint64(1) << true;
        QTest::newRow("sides of 2^32 - 1") << qint64(0xFFFFFFFF) << qint64(0xFFFFFFFF) << true;
        QTest::newRow("sides of 2^32 and 2^31") << (qint64(1) << 32) << (qint64(1) << 31) << true;
        QTest::newRow("largest sides") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max()
                                       << true;
        QTest::newRow("no pixels") << qint64(0) << std::numeric_limits<qint64>::max() << false;
    }
    void boundHoldsForAnySides()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(bool, exceeds);
        QCOMPARE(ExceedsPictureLimit(width, height), exceeds);
    }

    void sizeOfShownPictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("recorded");  // the header's picture; none when invalid
        QTest::addColumn<int>("tileSize");
        QTest::addColumn<int>("release");
        QTest::addColumn<bool>("taken");
        const QSize none;
        QTest::newRow("plain, 100 megapixels") << QSize(10000, 10000) << none << 0 << 5 << true;
        QTest::newRow("plain, one row more") << QSize(10000, 10001) << none << 0 << 5 << false;
        QTest::newRow("encoded 12000 x 8300 at its default tile size")
            << QSize(12450, 8302) << QSize(12000, 8300) << 2075 << 5 << true;
        QTest::newRow("the largest encoded picture") << QSize(14997, 14999) << QSize(9999, 10001) << 4999 << 5 << true;
        QTest::newRow("one column more than the largest")
            << QSize(14998, 14999) << QSize(9999, 10001) << 4999 << 5 << false;
        QTest::newRow("a header recording more than 100 megapixels")
            << QSize(10000, 10003) << QSize(10000, 10001) << 1 << 5 << false;
        QTest::newRow("a header of another version") << QSize(12450, 8302) << QSize(12000, 8300) << 2075 << 4 << false;
        QTest::newRow("a header whose grid does not fit")
            << QSize(12449, 8302) << QSize(12000, 8300) << 2075 << 5 << false;
    }
    void sizeOfShownPictures()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, recorded);
        QFETCH(int, tileSize);
        QFETCH(int, release);
        QFETCH(bool, taken);
        QImage picture = SparsePicture(size.width(), size.height());
        QVERIFY(!picture.isNull());
        if (recorded.isValid())
            DrawHeader(picture, recorded.width(), recorded.height(), tileSize, std::uint8_t(release));
        const std::optional<Refusal> refusal = PictureSizeRefusal(picture);
        if (taken) {
            QVERIFY2(!refusal, qPrintable(refusal ? RefusalText(*refusal) : QString()));
        } else {
            QVERIFY2(refusal, "a picture above the bound was taken");
            QCOMPARE(*refusal, Refusal(RefusalReason::PictureTooLarge, size.width(), size.height()));
        }
    }

    // A photo just under 100 megapixels, encoded at its default tile size,
    // grows past 100 megapixels; saved, it opens again with every pixel and
    // decodes to the photo.
    void encodedLargePhotoReopensAndDecodes()
    {
        const QImage photo = LargePhoto();
        std::int32_t tileSizeMax = 0, tileSize = 0, tileSizeMin = 0;
        bool rotation = false;
        SetMatPixelValue(tileSizeMax, tileSize, tileSizeMin, rotation, photo.height(), photo.width(), 2, 4);
        const TScramblingOptions options{tileSize, rotation, false, false, false, 0};
        TScramblingResult encoding = RunScrambling(QImagePicture(photo), u"large", OpEncode, options);
        QCOMPARE(encoding.EsitoCodifica, ResultSuccess);
        const QImage encoded = ResultPicture(encoding);
        QCOMPARE(encoded.size(), QSize(12450, 8302));

        QTemporaryDir dir;
        const QString path = dir.filePath("encoded.png");
        SaveImageFile(encoded, path);
        const QImage reopened = LoadImageFile(path);
        QVERIFY(reopened == encoded);
        TScramblingResult decoding = RunScrambling(QImagePicture(reopened), u"large", OpDecode, options);
        QCOMPARE(decoding.EsitoCodifica, ResultSuccess);
        QVERIFY(ResultPicture(decoding) == photo);
    }

    // A JPEG 2000 picture above 100 megapixels is judged by its two bottom
    // rows before the rest of it is decoded: without a header it is refused,
    // with one it opens.
    void largeJpeg2000IsJudgedByItsBottomRows_data()
    {
        QTest::addColumn<bool>("encoded");
        QTest::newRow("with a header") << true;
        QTest::newRow("without") << false;
    }
    void largeJpeg2000IsJudgedByItsBottomRows()
    {
        QFETCH(bool, encoded);
        QImage picture = SparsePicture(10000, 10002);
        QVERIFY(!picture.isNull());
        if (encoded)
            DrawHeader(picture, 10000, 10000, 1, FormatRelease);
        Jpeg2000Choices grey;
        grey.components = 1;
        grey.tileSide = 2048;
        QTemporaryDir dir;
        const QString path = dir.filePath("large.jp2");
        QVERIFY(WriteFileBytes(path, EncodedJpeg2000(picture, grey)));
        try {
            const QImage opened = LoadImageFile(path);
            QVERIFY2(encoded, "a large picture without a header opened");
            QCOMPARE(DecodedSize(QImagePicture(opened)), QSize(10000, 10000));
        } catch (const ImageCodecError& error) {
            QVERIFY2(!encoded, error.what());
            QCOMPARE(error.Why(), Refusal(RefusalReason::PictureTooLarge, 10000, 10002));
        }
    }

    // A BMP picture above 100 megapixels is decoded within the bound for
    // encoded pictures, then judged: with a header it opens, without one it
    // is refused.
    void largeBmpIsJudgedAfterDecoding_data()
    {
        QTest::addColumn<bool>("encoded");
        QTest::newRow("with a header") << true;
        QTest::newRow("without") << false;
    }
    void largeBmpIsJudgedAfterDecoding()
    {
        QFETCH(bool, encoded);
        QImage bottom(240, 2, QImage::Format_ARGB32);
        bottom.fill(Qt::black);
        if (encoded)
            DrawHeader(bottom, 10000, 10000, 1, FormatRelease);
        QTemporaryDir dir;
        const QString path = dir.filePath("large.bmp");
        QVERIFY(WriteFileBytes(path, RunLengthBmpOverBottomRows(10000, 10002, bottom)));
        try {
            const QImage opened = LoadImageFile(path);
            QVERIFY2(encoded, "a large picture without a header opened");
            QCOMPARE(opened.size(), QSize(10000, 10002));
            QCOMPARE(DecodedSize(QImagePicture(opened)), QSize(10000, 10000));
        } catch (const ImageCodecError& error) {
            QVERIFY2(!encoded, error.what());
            QCOMPARE(error.Why(), Refusal(RefusalReason::PictureTooLarge, 10000, 10002));
        }
    }

    // A plain picture in a file: 100 megapixels open, one row more does not.
    void plainPictureFileAtTheBound_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("opens");
        QTest::newRow("10000 x 10000") << 10000 << true;
        QTest::newRow("10000 x 10001") << 10001 << false;
    }
    void plainPictureFileAtTheBound()
    {
        QFETCH(int, height);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString path = dir.filePath("grey.bmp");
        QVERIFY(WriteFileBytes(path, RunLengthBmp(10000, height)));
        try {
            const QImage picture = LoadImageFile(path);
            QVERIFY2(opens, "a plain picture above 100 megapixels opened");
            QCOMPARE(picture.size(), QSize(10000, height));
            QCOMPARE(picture.pixel(9999, height - 1), qRgb(0x80, 0x80, 0x80));
        } catch (const ImageCodecError& error) {
            QVERIFY2(!opens, error.what());
            QCOMPARE(error.Why(), Refusal(RefusalReason::PictureTooLarge, 10000, height));
        }
    }
};

QM_PICTURES_TEST_MAIN(TestPictureLimits)
#include "test_picture_limits.moc"
