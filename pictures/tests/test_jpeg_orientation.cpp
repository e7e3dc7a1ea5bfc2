// Photos as their camera meant them: the EXIF Orientation of a JPEG file
// turns the picture as viewers turn it, in either byte order; EXIF data that
// is damaged or crafted leaves the picture as stored, and is never read
// beyond its own segment.

#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <vector>

#include "ExifOrientation.h"
#include "PictureFiles.h"
#include "JpegPngFiles.h"
#include "PicturesTestMain.h"
#include "TestFiles.h"

namespace {

constexpr quint16 OrientationTag = 0x0112;
constexpr quint16 AsciiType = 2;
constexpr quint16 ShortType = 3;
constexpr quint16 LongType = 4;

// A picture of four plain quarters, each of its own colour, 64 x 48.
QImage Quarters()
{
    QImage picture(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             y < 24 ? (x < 32 ? qRgb(220, 30, 30) : qRgb(30, 200, 40))
                                    : (x < 32 ? qRgb(30, 40, 210) : qRgb(240, 240, 240)));
    return picture;
}

// The bytes of a TIFF structure in either byte order.
class Tiff {
public:
    explicit Tiff(bool bigEndian) : bigEndian_(bigEndian) {}

    Tiff& Add16(quint16 value)
    {
        char raw[2];
        bigEndian_ ? qToBigEndian(value, raw) : qToLittleEndian(value, raw);
        bytes_.append(raw, 2);
        return *this;
    }
    Tiff& Add32(quint32 value)
    {
        char raw[4];
        bigEndian_ ? qToBigEndian(value, raw) : qToLittleEndian(value, raw);
        bytes_.append(raw, 4);
        return *this;
    }
    // The header: byte order, 42, and where the first directory starts.
    Tiff& Header(quint32 firstDirectory, quint16 magic = 42)
    {
        bytes_ += bigEndian_ ? "MM" : "II";
        return Add16(magic).Add32(firstDirectory);
    }
    // An entry whose value is held in it: a SHORT in its first two bytes.
    Tiff& Entry(quint16 tag, quint16 type, quint32 count, quint32 value)
    {
        Add16(tag).Add16(type).Add32(count);
        return type == ShortType ? Add16(static_cast<quint16>(value)).Add16(0) : Add32(value);
    }
    Tiff& Bytes(const QByteArray& bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    QByteArray Data() const { return bytes_; }

private:
    bool bigEndian_;
    QByteArray bytes_;
};

// EXIF data as cameras write it: a first directory with a description held
// after it, the orientation and a resolution unit, then a thumbnail's
// directory that asks for no turn of its own.
QByteArray ExifData(bool bigEndian, quint32 orientation)
{
    Tiff tiff(bigEndian);
    tiff.Header(8).Add16(3);
    tiff.Entry(0x010E, AsciiType, 6, 8 + 2 + 3 * 12 + 4);
    tiff.Entry(OrientationTag, ShortType, 1, orientation);
    tiff.Entry(0x0128, ShortType, 1, 2);
    tiff.Add32(8 + 2 + 3 * 12 + 4 + 6);
    tiff.Bytes(QByteArray("Photo", 6));
    tiff.Add16(1).Entry(OrientationTag, ShortType, 1, 1).Add32(0);
    return tiff.Data();
}

// A JPEG of the quarters (4:4:4, so that their colours stay plain) with
// `exif` as the data of its APP1 segment after "Exif\0\0".
QByteArray QuartersJpeg(const QByteArray& exif)
{
    JpegShape shape;
    shape.lumaWidthFactor = shape.lumaHeightFactor = 1;
    shape.quality = 95;
    shape.exif = exif;
    return MakeJpeg(Quarters(), shape);
}

QByteArray ExifSegment(const QByteArray& tiff)
{
    return JpegSegment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

// Where a corner of the stored picture is seen once it is turned as EXIF
// says: 0th row and 0th column of the stored picture against the seen one.
enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };

Corner SeenCorner(int orientation, Corner stored)
{
    // For the stored top left and top right corners, by orientation 1 to 8.
    constexpr Corner topLeft[] = {TopLeft, TopRight, BottomRight, BottomLeft,
                                  TopLeft, TopRight, BottomRight, BottomLeft};
    constexpr Corner topRight[] = {TopRight,   TopLeft,     BottomLeft, BottomRight,
                                   BottomLeft, BottomRight, TopRight,   TopLeft};
    const int index = orientation >= 1 && orientation <= 8 ? orientation - 1 : 0;
    return stored == TopLeft ? topLeft[index] : topRight[index];
}

// The colour a few pixels inside a corner.
QRgb NearCorner(const QImage& picture, Corner corner)
{
    const int inset = 4;
    const int x = corner == TopLeft || corner == BottomLeft ? inset : picture.width() - 1 - inset;
    const int y = corner == TopLeft || corner == TopRight ? inset : picture.height() - 1 - inset;
    return picture.pixel(x, y);
}

bool Near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 8 && qAbs(qGreen(a) - qGreen(b)) <= 8 && qAbs(qBlue(a) - qBlue(b)) <= 8;
}

QImage Load(const QByteArray& jpeg, QString* pathOut = nullptr)
{
    static QTemporaryDir dir;
    static int files = 0;
    const QString path = dir.filePath(QString("photo-%1.jpg").arg(++files));
    if (!WriteFileBytes(path, jpeg))
        return {};
    if (pathOut)
        *pathOut = path;
    return LoadImageFile(path);
}

// Checks that `seen` is the quarters turned as `orientation` asks.
void CheckTurned(const QImage& seen, int orientation)
{
    const bool sideways = orientation >= 5 && orientation <= 8;
    QCOMPARE(seen.size(), sideways ? QSize(48, 64) : QSize(64, 48));
    const QImage stored = Quarters();
    for (Corner corner : {TopLeft, TopRight}) {
        const QRgb expected = NearCorner(stored, corner);
        const QRgb actual = NearCorner(seen, SeenCorner(orientation, corner));
        QVERIFY2(Near(actual, expected), qPrintable(QString("the stored corner %1 is seen as %2, not %3")
                                                        .arg(int(corner))
                                                        .arg(actual, 8, 16, QChar('0'))
                                                        .arg(expected, 8, 16, QChar('0'))));
    }
}

std::vector<unsigned char> Bytes(const QByteArray& data)
{
    return std::vector<unsigned char>(data.begin(), data.end());
}

}  // namespace

class TestJpegOrientation : public QObject {
    Q_OBJECT
private slots:
    // Each orientation in each byte order, as Qt's reader turns it when
    // asked to and as the values are defined.
    void photoIsTurnedAsTagged_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("bigEndian");
        for (int orientation = 1; orientation <= 8; ++orientation)
            for (bool bigEndian : {false, true})
                QTest::addRow("%d, %s", orientation, bigEndian ? "big-endian" : "little-endian")
                    << orientation << bigEndian;
    }
    void photoIsTurnedAsTagged()
    {
        QFETCH(int, orientation);
        QFETCH(bool, bigEndian);
        QString path;
        const QImage seen = Load(QuartersJpeg(ExifData(bigEndian, quint32(orientation))), &path);
        CheckTurned(seen, orientation);
        QImageReader qt(path);
        qt.setAutoTransform(true);
        const QImage expected = qt.read().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(seen, expected);
    }

    // EXIF data in other segments and with other tags around it.
    void orientationIsFoundAmongOtherData_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("orientation");
        const QByteArray turned = QuartersJpeg(ExifData(false, 6));
        const QByteArray xmp = JpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/") + '\0' + "<x:xmpmeta/>");
        QTest::newRow("xmp data ahead of the exif data") << WithBytesBeforeMarker(turned, 0xE1, xmp) << 6;
        QTest::newRow("a second exif segment that asks for another turn")
            << WithBytesBeforeMarker(turned, 0xDB, ExifSegment(ExifData(true, 3))) << 6;
        QTest::newRow("an exif segment that names no orientation ahead of one that does")
            << WithBytesBeforeMarker(turned, 0xE1, ExifSegment(Tiff(true).Header(8).Add16(0).Add32(0).Data())) << 1;
        QTest::newRow("the orientation after other entries") << QuartersJpeg(Tiff(false)
                                                                                 .Header(8)
                                                                                 .Add16(4)
                                                                                 .Entry(0x0100, LongType, 1, 64)
                                                                                 .Entry(0x0101, LongType, 1, 48)
                                                                                 .Entry(0x0110, AsciiType, 4, 0)
                                                                                 .Entry(OrientationTag, ShortType, 1, 8)
                                                                                 .Add32(0)
                                                                                 .Data())
                                                             << 8;
        QTest::newRow("the directory after its data, as some writers place it")
            << QuartersJpeg(Tiff(true)
                                .Header(20)
                                .Bytes(QByteArray(12, 'x'))
                                .Add16(1)
                                .Entry(OrientationTag, ShortType, 1, 3)
                                .Add32(0)
                                .Data())
            << 3;
    }
    void orientationIsFoundAmongOtherData()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, orientation);
        CheckTurned(Load(jpeg), orientation);
    }

    // Whatever the EXIF data holds, a picture that it does not clearly ask
    // to turn is shown as stored.
    void damagedExifLeavesThePictureAsStored_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        const auto withTiff = [](const QByteArray& tiff) { return QuartersJpeg(tiff); };
        const QByteArray turned = ExifData(true, 6);
        QTest::newRow("no exif data") << QuartersJpeg({});
        QTest::newRow("an exif segment of its prefix alone")
            << WithBytesBeforeMarker(QuartersJpeg({}), 0xDB, JpegSegment(0xE1, QByteArray("Exif\0\0", 6)));
        QTest::newRow("an app1 segment shorter than the exif prefix")
            << WithBytesBeforeMarker(QuartersJpeg({}), 0xDB, JpegSegment(0xE1, "Exi"));
        QTest::newRow("a tiff header cut short") << withTiff(turned.left(6));
        QTest::newRow("an unknown byte order") << withTiff(QByteArray("IM") + turned.mid(2));
        QTest::newRow("an unknown byte order, then little-endian data")
            << withTiff(QByteArray("IM") + ExifData(false, 6).mid(2));
        QTest::newRow("a byte order of other letters") << withTiff(QByteArray("XX") + ExifData(false, 6).mid(2));
        QTest::newRow("a wrong magic number") << withTiff(Tiff(true).Header(8, 43).Data() + turned.mid(8));
        QTest::newRow("the first directory just past the data")
            << withTiff(Tiff(true).Header(quint32(turned.size())).Data() + turned.mid(8));
        QTest::newRow("the first directory 4 GB away")
            << withTiff(Tiff(true).Header(0xFFFFFFFF).Data() + turned.mid(8));
        QTest::newRow("the first directory cut inside its count")
            << withTiff(Tiff(false).Header(8).Bytes("\x01").Data());
        QTest::newRow("the orientation entry cut inside its value")
            << withTiff(Tiff(true).Header(8).Add16(1).Entry(OrientationTag, ShortType, 1, 6).Data().left(8 + 2 + 9));
        QTest::newRow("more entries claimed than held, the orientation beyond")
            << withTiff(Tiff(false).Header(8).Add16(500).Entry(0x0100, LongType, 1, 64).Data());
        for (quint32 value : {0u, 9u, 0xFFFFu})
            QTest::addRow("orientation %u", value)
                << withTiff(Tiff(true).Header(8).Add16(1).Entry(OrientationTag, ShortType, 1, value).Add32(0).Data());
        QTest::newRow("an orientation of type LONG")
            << withTiff(Tiff(false).Header(8).Add16(1).Entry(OrientationTag, LongType, 1, 6).Add32(0).Data());
        QTest::newRow("an orientation of two values")
            << withTiff(Tiff(false).Header(8).Add16(1).Entry(OrientationTag, ShortType, 2, 6).Add32(0).Data());
        QTest::newRow("an orientation in the thumbnail's directory alone")
            << withTiff(Tiff(true)
                            .Header(8)
                            .Add16(1)
                            .Entry(0x0128, ShortType, 1, 2)
                            .Add32(8 + 2 + 12 + 4)
                            .Add16(1)
                            .Entry(OrientationTag, ShortType, 1, 6)
                            .Add32(0)
                            .Data());
        // The file's next segment, a comment, holds a directory that asks
        // for a quarter turn, just where the crafted offset points: past
        // the end of the EXIF data, behind the comment's marker and length.
        const QByteArray pointingOut = Tiff(true).Header(12 + 4).Add32(0).Data();  // 12 bytes
        const QByteArray beyond = Tiff(true).Add16(1).Entry(OrientationTag, ShortType, 1, 6).Add32(0).Data();
        QTest::newRow("a directory that lies beyond the exif segment")
            << WithBytesBeforeMarker(withTiff(pointingOut), 0xDB, JpegSegment(0xFE, beyond));
    }
    void damagedExifLeavesThePictureAsStored()
    {
        QFETCH(QByteArray, jpeg);
        CheckTurned(Load(jpeg), 1);
    }

    // The tag is read from exactly the bytes given: every shorter part of
    // the data gives no orientation, and none is read beyond its end (each
    // part is a buffer of its own size, which AddressSanitizer guards).
    void readingStaysInsideTheData_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("little-endian") << false;
        QTest::newRow("big-endian") << true;
    }
    void readingStaysInsideTheData()
    {
        QFETCH(bool, bigEndian);
        const QByteArray tiff = ExifData(bigEndian, 7);
        // The orientation's value ends 2 bytes into the second entry's value.
        const qsizetype needed = 8 + 2 + 12 + 8 + 2;
        for (qsizetype size = 0; size <= tiff.size(); ++size) {
            const std::vector<unsigned char> part = Bytes(tiff.left(size));
            QCOMPARE(ExifOrientation(part), size >= needed ? 7 : 0);
        }
    }

    // Only the values 1 to 8 are orientations; any other is none.
    void orientationOutsideItsRangeIsNone()
    {
        for (const quint32 value : {0u, 1u, 8u, 9u, 0xFFFFu}) {
            const QByteArray tiff =
                Tiff(value % 2 == 0).Header(8).Add16(1).Entry(OrientationTag, ShortType, 1, value).Add32(0).Data();
            QCOMPARE(ExifOrientation(Bytes(tiff)), value >= 1 && value <= 8 ? int(value) : 0);
        }
    }

    void exifPrefixIsRecognised()
    {
        QVERIFY(StartsAsExif(Bytes(QByteArray("Exif\0\0II", 8))));
        QVERIFY(!StartsAsExif(Bytes(QByteArray("Exif\0", 5))));
        // Only the bytes given are looked at, whatever follows them.
        const std::vector<unsigned char> whole = Bytes(QByteArray("Exif\0\0", 6));
        QVERIFY(!StartsAsExif(std::span(whole).first(5)));
        QVERIFY(!StartsAsExif(Bytes(QByteArray("Exif\0\1", 6))));
        QVERIFY(!StartsAsExif(Bytes("http://ns.adobe.com/xap/1.0/")));
    }
};

QM_PICTURES_TEST_MAIN(TestJpegOrientation)
#include "test_jpeg_orientation.moc"
