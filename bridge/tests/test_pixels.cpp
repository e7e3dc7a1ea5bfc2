// The pixels the writers take: 32-bit pictures as they are, any other
// format converted; opacity judged on every pixel, the last row and column
// included; sparse pictures of the size asked, written to their last pixel;
// and the output sizes' limits.

#include <QtTest>

#include "OpaquePixels.h"
#include "OutputSize.h"
#include "QImagePicture.h"
#include "SparsePicture.h"

class TestPixels : public QObject {
    Q_OBJECT
private slots:
    // Each row names the format the picture is converted to, and whether ArgbPixels should hand
    // back the same pixel buffer rather than a copy.
    void argbPixelsKeepsThirtyTwoBitPictures_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("shared");
        QTest::newRow("ARGB32") << QImage::Format_ARGB32 << true;
        QTest::newRow("RGB32") << QImage::Format_RGB32 << true;
        // Premultiplied is 32 bits too, but its values are not plain 0xAARRGGBB, so it is
        // converted.
        QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied << false;
        QTest::newRow("grey") << QImage::Format_Grayscale8 << false;
        QTest::newRow("RGB888") << QImage::Format_RGB888 << false;
    }
    void argbPixelsKeepsThirtyTwoBitPictures()
    {
        QFETCH(QImage::Format, format);
        QFETCH(bool, shared);
        QImage picture(5, 3, QImage::Format_ARGB32);
        picture.fill(qRgba(200, 100, 50, 255));
        picture = picture.convertToFormat(format);
        const QImage pixels = ArgbPixels(picture);
        // Comparing buffer addresses tells a shared image from a converted copy.
        QCOMPARE(pixels.constBits() == picture.constBits(), shared);
        QVERIFY(pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_RGB32);
        // ORing in 0xFF000000 compares colours only, whatever the top byte holds; (4, 2) is the
        // last pixel of the 5 x 3 picture.
        QCOMPARE(pixels.pixel(4, 2) | 0xFF000000u, picture.pixel(4, 2) | 0xFF000000u);
    }

    // One pixel short of opaque, anywhere, makes the picture need its alpha.
    void opacityLooksAtEveryPixel_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QPoint>("translucent");  // (-1, -1): none
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("opaque");
        const QImage::Format argb = QImage::Format_ARGB32;
        QTest::newRow("all opaque") << argb << QPoint(-1, -1) << 255 << true;
        QTest::newRow("first pixel") << argb << QPoint(0, 0) << 254 << false;
        // (6, 0) and (6, 4) are the end of the first row and the last pixel of the 7 x 5 picture,
        // which a scan stopping one short would miss.
        QTest::newRow("last pixel of the first row") << argb << QPoint(6, 0) << 254 << false;
        QTest::newRow("last pixel") << argb << QPoint(6, 4) << 254 << false;
        QTest::newRow("last row, clear") << argb << QPoint(2, 4) << 0 << false;
        QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied << QPoint(3, 2) << 128 << false;
        // Formats without an alpha channel count as opaque through hasAlphaChannel, with no scan.
        QTest::newRow("no alpha channel") << QImage::Format_RGB32 << QPoint(-1, -1) << 255 << true;
        QTest::newRow("grey") << QImage::Format_Grayscale8 << QPoint(-1, -1) << 255 << true;
    }
    void opacityLooksAtEveryPixel()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QPoint, translucent);
        QFETCH(int, alpha);
        QFETCH(bool, opaque);
        QImage picture(7, 5, QImage::Format_ARGB32);
        picture.fill(qRgba(10, 20, 30, 255));
        // Only rows that name a point change a pixel; the others stay fully opaque.
        if (translucent.x() >= 0)
            picture.setPixel(translucent, qRgba(10, 20, 30, alpha));
        // The conversion comes after the change, so IsOpaque sees the translucent pixel through
        // the row's format.
        QCOMPARE(IsOpaque(picture.convertToFormat(format)), opaque);
    }

    void sparsePictureOfTheSizeAsked()
    {
        QImage picture = SparsePicture(300, 200);
        QCOMPARE(picture.size(), QSize(300, 200));
        QCOMPARE(picture.format(), QImage::Format_ARGB32);
        // At 4 bytes a pixel the 300-pixel rows are packed 1200 bytes apart, with no padding.
        QCOMPARE(picture.bytesPerLine(), qsizetype(300 * 4));
        // The last pixel was never written, so it reads as zero from the untouched mapping;
        // writing it then shows that the mapping reaches its end.
        QCOMPARE(picture.pixel(299, 199), 0u);
        picture.setPixel(299, 199, 0xFF123456u);
        QCOMPARE(picture.pixel(299, 199), 0xFF123456u);
        // Zero and negative sides each give a null picture.
        for (const QSize& empty : {QSize(0, 5), QSize(5, 0), QSize(-1, 5), QSize(5, -1)})
            QVERIFY2(SparsePicture(empty.width(), empty.height()).isNull(),
                     qPrintable(QString("%1 x %2").arg(empty.width()).arg(empty.height())));
    }

    // A size beyond any address space gives no picture; a picture gone
    // gives its address space back.
    void sparsePictureBeyondMemoryAndGone()
    {
        // 2^25 x 2^25 pixels at 4 bytes each make 2^52 bytes.
        QVERIFY(SparsePicture(1 << 25, 1 << 25).isNull());  // 4 PiB
        const auto addressSpace = [] {
            QFile status("/proc/self/statm");
            // The first field of /proc/self/statm is the process's total size in pages; -1 when
            // the file cannot be read.
            return status.open(QIODevice::ReadOnly) ? status.readAll().split(' ').value(0).toLongLong() : -1;
        };
        const qint64 before = addressSpace();
        // The returned image is a temporary, so its cleanup runs before the second measurement.
        SparsePicture(16384, 16384);                   // 1 GiB, made and dropped at once
        const qint64 grown = addressSpace() - before;  // in pages
        // With 4096-byte pages, anything kept under 2^29 bytes (half the 1 GiB picture) counts as
        // given back.
        QVERIFY2(grown * 4096 < (qint64(1) << 29), qPrintable(QString("%1 pages kept").arg(grown)));
    }

    void engineSizesWithoutPixelsLeaveNoPicture()
    {
        // SetSize with either side zero drops the 4 x 4 pixels and leaves a null image.
        QImagePicture picture(QImage(4, 4, QImage::Format_ARGB32));
        for (const QSize& empty : {QSize(0, 5), QSize(5, 0), QSize(0, 0)}) {
            picture.SetSize(empty.width(), empty.height());
            QVERIFY(picture.Image().isNull());
        }
        // A positive size makes a fresh ARGB32 image.
        picture.SetSize(6, 3);
        QCOMPARE(picture.Image().size(), QSize(6, 3));
        QCOMPARE(picture.Image().format(), QImage::Format_ARGB32);
        // The constructor converts RGB888 rather than reading its bytes as 32-bit pixels.
        const QImagePicture converted(QImage(2, 2, QImage::Format_RGB888));
        QCOMPARE(converted.Image().format(), QImage::Format_ARGB32);
    }

    void outputSizeLimits()
    {
        QCOMPARE(SizeLimit(TOutputSize::FacebookSize), std::optional<std::int32_t>(950));
        QCOMPARE(SizeLimit(TOutputSize::WhatsAppSize), std::optional<std::int32_t>(1200));
        // Full size carries no limit, so the optional is empty.
        QVERIFY(!SizeLimit(TOutputSize::FullSize).has_value());
    }
};

// A GUI-less application is enough, since the tests only make QImages.
QTEST_GUILESS_MAIN(TestPixels)
#include "test_pixels.moc"
