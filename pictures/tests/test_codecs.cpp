// The picture file layer: every accepted extension round-trips a picture,
// saves replace a file only when complete, unreadable and oversized files
// raise an error that names the reason. (Damaged pictures and file system
// faults have tests of their own.)

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include "PicturesTestMain.h"
#include "PictureFiles.h"
#include "EncodedJpeg2000.h"
#include "RowFiles.h"
#include "TestFiles.h"
#include "TestPicture.h"
#include "Jpeg2000Codec.h"

namespace {

QImage DecodeJpeg2000Bytes(QByteArray bytes, std::int64_t maxPixels)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return DecodeJpeg2000(buffer, maxPixels);
}

// A BMP header that announces a picture of the given size and carries no pixels.
QByteArray BmpHeaderOnly(qint32 width, qint32 height)
{
    QByteArray bytes(54, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<quint32>(width));
    put32(22, static_cast<quint32>(height));
    bytes[26] = 1;   // planes
    bytes[28] = 24;  // bits per pixel
    return bytes;
}

}  // namespace

class TestCodecs : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("png") << "picture.png" << 0;
        QTest::newRow("bmp") << "picture.bmp" << 0;
        QTest::newRow("tif") << "picture.tif" << 0;
        QTest::newRow("jp2") << "picture.jp2" << 0;
        QTest::newRow("jpg") << "picture.jpg" << 12;
        QTest::newRow("jpeg") << "picture.jpeg" << 12;
        QTest::newRow("upper-case PNG") << "PICTURE.PNG" << 0;
        QTest::newRow("upper-case JP2") << "Picture.JP2" << 0;
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(int, tolerance);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QImage original = SmoothPicture(37, 23);
        SaveImageFile(original, path);
        const QImage loaded = LoadImageFile(path);
        QCOMPARE(loaded.format(), QImage::Format_ARGB32);
        QCOMPARE(loaded.size(), original.size());
        QVERIFY2(LargestChannelDifference(loaded, original) <= tolerance,
                 qPrintable(QString("difference %1").arg(LargestChannelDifference(loaded, original))));
        // Nothing but the picture is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void alphaSurvivesLosslessFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "alpha.png";
        QTest::newRow("tif") << "alpha.tif";
        QTest::newRow("jp2") << "alpha.jp2";
    }
    void alphaSurvivesLosslessFormats()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QImage original = SmoothPicture(16, 9, true);
        SaveImageFile(original, dir.filePath(name));
        QCOMPARE(LoadImageFile(dir.filePath(name)), original);
    }

    // The resolution levels of a JPEG 2000 file must fit even the smallest sides.
    void jpeg2000TinyPictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3x2") << QSize(3, 2);
        QTest::newRow("1x40") << QSize(1, 40);
        QTest::newRow("65x33") << QSize(65, 33);
    }
    void jpeg2000TinyPictures()
    {
        QFETCH(QSize, size);
        const QImage original = SmoothPicture(size.width(), size.height());
        QCOMPARE(DecodeJpeg2000Bytes(SavedJpeg2000(original), MaxPicturePixels), original);
    }

    // A grey, indexed or premultiplied file arrives converted to ARGB32, not misread.
    void otherPixelFormatsAreConverted_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("grey") << int(QImage::Format_Grayscale8);
        QTest::newRow("indexed") << int(QImage::Format_Indexed8);
        QTest::newRow("rgb888") << int(QImage::Format_RGB888);
    }
    void otherPixelFormatsAreConverted()
    {
        QFETCH(int, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("other.png");
        const QImage source = SmoothPicture(20, 10).convertToFormat(static_cast<QImage::Format>(format));
        QVERIFY(QImageWriter(path, "png").write(source));
        const QImage loaded = LoadImageFile(path);
        QCOMPARE(loaded.format(), QImage::Format_ARGB32);
        QCOMPARE(loaded, source.convertToFormat(QImage::Format_ARGB32));
    }

    // JPEG is written through libjpeg-turbo directly, and the file is the one
    // that Qt's writer makes at quality 100, byte for byte: ragged last
    // blocks, alpha left out (premultiplied pixels as they are stored), the
    // resolution in dots per inch or per centimetre, texts and a colour
    // profile; a grey picture is Qt's writer's own.
    void jpegIsQtsFileAtQuality100_data()
    {
        QTest::addColumn<QImage>("picture");
        const auto with = [](QImage picture, const std::function<void(QImage&)>& change) {
            change(picture);
            return picture;
        };
        const QImage photo = NoisyPicture(1030, 700);
        QTest::newRow("smooth") << SmoothPicture(64, 48);
        QTest::newRow("noisy, ragged blocks") << photo;
        QTest::newRow("one pixel") << NoisyPicture(1, 1);
        QTest::newRow("17 x 9, translucent") << NoisyPicture(17, 9, true);
        QTest::newRow("premultiplied")
            << NoisyPicture(300, 200, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("32-bit RGB") << photo.convertToFormat(QImage::Format_RGB32);
        QTest::newRow("72 dots per inch") << with(photo, [](QImage& p) {
            p.setDotsPerMeterX(2835);
            p.setDotsPerMeterY(2835);
        });
        QTest::newRow("100 dots per centimetre") << with(photo, [](QImage& p) {
            p.setDotsPerMeterX(10000);
            p.setDotsPerMeterY(10000);
        });
        QTest::newRow("no resolution") << with(photo, [](QImage& p) {
            p.setDotsPerMeterX(0);
            p.setDotsPerMeterY(0);
        });
        QTest::newRow("texts") << with(photo, [](QImage& p) {
            p.setText("Title", "Zürich");
            p.setText("Author", "Quill");
            p.setText("Comment", QString(70000, QChar('x')));
        });
        QTest::newRow("colour profile") << with(
            photo, [](QImage& p) { p.setColorSpace(QColorSpace(QColorSpace::DisplayP3)); });
        QTest::newRow("grey") << photo.convertToFormat(QImage::Format_Grayscale8);
    }
    void jpegIsQtsFileAtQuality100()
    {
        QFETCH(QImage, picture);
        QTemporaryDir dir;
        SaveImageFile(picture, dir.filePath("q.jpg"));
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        QImageWriter writer(&expected, "jpg");
        writer.setQuality(100);
        QVERIFY(writer.write(picture));
        QCOMPARE(FileBytes(dir.filePath("q.jpg")), expected.data());
    }

    // Qt's PNG writer takes quality 100 as no compression at all: PNG files
    // are compressed all the same.
    void pngIsCompressed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("smooth.png");
        const QImage picture = SmoothPicture(256, 256);
        SaveImageFile(picture, path);
        const qint64 raw = qint64(picture.width()) * picture.height() * 4;
        QVERIFY2(QFileInfo(path).size() < raw / 10, qPrintable(QString("%1 bytes").arg(QFileInfo(path).size())));
        QCOMPARE(LoadImageFile(path), picture);
    }

    // A save that fails leaves the existing file byte for byte and no stray file.
    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Refusal>("reason");
        QTest::newRow("gif is no picture format") << "old.gif" << Refusal(RefusalReason::NotAPictureExtension, ".gif");
        QTest::newRow("tiff is no picture format")
            << "old.tiff" << Refusal(RefusalReason::NotAPictureExtension, ".tiff");
        QTest::newRow("no extension") << "holiday" << Refusal(RefusalReason::NoExtension);
    }
    void failedSaveKeepsOldFile()
    {
        QFETCH(QString, name);
        QFETCH(Refusal, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray old = "the old file, not a picture at all";
        QVERIFY(WriteFileBytes(path, old));
        try {
            SaveImageFile(SmoothPicture(8, 8), path);
            QFAIL("the save should have failed");
        } catch (const ImageCodecError& error) {
            QCOMPARE(error.Why(), reason);
            QVERIFY2(QString::fromStdString(error.what()).contains(path), error.what());
        }
        QCOMPARE(FileBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void saveIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("missing/picture.png");
        QVERIFY_THROWS_EXCEPTION(ImageCodecError, SaveImageFile(SmoothPicture(4, 4), path));
        QVERIFY(!QFile::exists(path));
    }

    // Saving over a symbolic link replaces the picture it points to and keeps the link.
    void saveThroughSymbolicLink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("target.png");
        const QString link = dir.filePath("link.png");
        SaveImageFile(SmoothPicture(4, 4), target);
        QVERIFY(QFile::link(target, link));
        const QImage replacement = SmoothPicture(9, 7);
        SaveImageFile(replacement, link);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(LoadImageFile(target), replacement);
        QCOMPARE(LoadImageFile(link), replacement);
    }

    void unreadableFilesRaiseTheReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(SmoothPicture(40, 40));
        }
        QByteArray jpg;
        {
            QBuffer buffer(&jpg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "jpg").write(SmoothPicture(64, 64));
        }
        const QByteArray jp2 = SavedJpeg2000(SmoothPicture(40, 40));
        // Qt alone would show a cut-short JPEG with a grey lower part.
        QTest::newRow("truncated jpg") << "cut.jpg" << jpg.left(jpg.size() * 2 / 3);
        QTest::newRow("jpg cut before its end marker") << "end.jpg" << jpg.left(jpg.size() - 2);
        QTest::newRow("truncated png") << "cut.png" << png.left(png.size() / 3);
        QTest::newRow("truncated jp2") << "cut.jp2" << jp2.left(jp2.size() / 3);
        QTest::newRow("text as jpg") << "text.jpg" << QByteArray("hello, not a picture");
        QTest::newRow("text as jp2") << "text.jp2" << QByteArray("hello, not a picture");
        QTest::newRow("empty tif") << "empty.tif" << QByteArray();
        QTest::newRow("empty jp2") << "empty.jp2" << QByteArray();
        QTest::newRow("bmp without pixels") << "hollow.bmp" << BmpHeaderOnly(64, 64);
    }
    void unreadableFilesRaiseTheReason()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(WriteFileBytes(path, content));
        try {
            LoadImageFile(path);
            QFAIL("the load should have failed");
        } catch (const ImageCodecError& error) {
            const QString message = QString::fromStdString(error.what());
            QVERIFY2(message.startsWith(QString("Cannot read the picture \"%1\": ").arg(path)) &&
                         message.size() > QString("Cannot read the picture \"%1\": ").arg(path).size(),
                     qPrintable(message));
        }
    }

    // Bytes after the end marker (camera trailers) do not make a JPEG unreadable.
    void jpegWithTrailingBytesLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("trailer.jpg");
        SaveImageFile(SmoothPicture(32, 24), path);
        QByteArray bytes = FileBytes(path);
        bytes.append("trailing maker data \xFF\x00 end");
        QVERIFY(WriteFileBytes(path, bytes));
        QCOMPARE(LoadImageFile(path).size(), QSize(32, 24));
    }

    void missingFileAndFolderRaise()
    {
        QTemporaryDir dir;
        CheckOpeningRefused(dir.filePath("absent.png"), SystemRefusal(ENOENT));
        CheckOpeningRefused(dir.filePath("absent.jp2"), SystemRefusal(ENOENT));
        QVERIFY(QDir(dir.path()).mkdir("folder.png"));
        CheckOpeningRefused(dir.filePath("folder.png"), Refusal(RefusalReason::IsFolder));
    }

    // The largest picture that opens fits within the allocation limit even at
    // 16 bits per channel; a picture larger than any encoded one is refused
    // from its header alone, before anything is decoded.
    void sizeLimit()
    {
        QVERIFY(qint64(QImageReader::allocationLimit()) * 1024 * 1024 >= MaxEncodedPicturePixels * 8);
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.bmp");
        QVERIFY(WriteFileBytes(path, BmpHeaderOnly(15000, 15000)));
        CheckOpeningRefused(path, Refusal(RefusalReason::PictureTooLarge, 15000, 15000));
        const QByteArray jp2 = SavedJpeg2000(SmoothPicture(30, 20));
        QCOMPARE(DecodeJpeg2000Bytes(jp2, 600).size(), QSize(30, 20));
        QVERIFY_THROWS_EXCEPTION(ImageCodecError, DecodeJpeg2000Bytes(jp2, 599));
    }
};

QM_PICTURES_TEST_MAIN(TestCodecs)
#include "test_codecs.moc"
