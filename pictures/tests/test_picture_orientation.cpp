// Turning a photo as its camera meant: the eight orientations on a picture
// whose every pixel is distinct, and a picture with a header kept as stored.

#include <QtTest>

#include "PictureOrientation.h"
#include "PictureHeader.h"
#include "PicturesTestMain.h"
#include "SparsePictures.h"
#include "TestPicture.h"

namespace {

// 3 x 2, each pixel its own colour, so any turn or mirror shows.
QImage Stored()
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgb(10 * x, 100 + y, 7));
    return picture;
}

// Where the stored pixel (x, y) of a width x height picture is seen.
QPoint SeenAt(int orientation, int x, int y, int width, int height)
{
    switch (orientation) {
    case 2:
        return {width - 1 - x, y};
    case 3:
        return {width - 1 - x, height - 1 - y};
    case 4:
        return {x, height - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {height - 1 - y, x};
    case 7:
        return {height - 1 - y, width - 1 - x};
    case 8:
        return {y, width - 1 - x};
    default:
        return {x, y};
    }
}

}  // namespace

class TestPictureOrientation : public QObject {
    Q_OBJECT
private slots:
    void everyOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        for (int orientation : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255})
            QTest::newRow(QByteArray::number(orientation)) << orientation;
    }
    void everyOrientation()
    {
        QFETCH(int, orientation);
        const QImage stored = Stored();
        const QImage seen = OrientAsTagged(stored, orientation);
        const bool sideways = orientation >= 5 && orientation <= 8;
        QCOMPARE(seen.size(), sideways ? stored.size().transposed() : stored.size());
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x) {
                const QPoint at = SeenAt(orientation, x, y, stored.width(), stored.height());
                QCOMPARE(seen.pixel(at), stored.pixel(x, y));
            }
        QCOMPARE(seen.format(), QImage::Format_ARGB32);
    }

    void encodedPictureIsKeptAsStored()
    {
        // 240 x 10 in tiles of 10, with the two header rows below.
        QImage encoded = TestPicture(240, 12);
        DrawHeader(encoded, 240, 10, 10, FormatRelease);
        for (int orientation = 2; orientation <= 8; ++orientation)
            QCOMPARE(OrientAsTagged(encoded, orientation), encoded);
    }
};

QM_PICTURES_TEST_MAIN(TestPictureOrientation)
#include "test_picture_orientation.moc"
