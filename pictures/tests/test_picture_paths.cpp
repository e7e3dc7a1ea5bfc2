// The rules that cut a picture path into folder, name and extension, the
// table of picture formats, and how the readers and writers follow it.

#include <QDir>
#include <QtTest>

#include "PicturesTestMain.h"
#include "FileNameBytes.h"
#include "PictureFiles.h"
#include "PictureFormats.h"
#include "PicturePaths.h"
#include "TestFiles.h"
#include "TestPicture.h"

class TestPicturePaths : public QObject {
    Q_OBJECT
private slots:
    void pathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("transformed");
        // clang-format off
        QTest::newRow("plain") << "/pictures/Harbour.JPG" << ".JPG" << "Harbour.JPG" << "Harbour-Transformed.JPG";
        QTest::newRow("two dots") << "a/b/my.photo.png" << ".png" << "my.photo.png" << "my.photo-Transformed.png";
        QTest::newRow("dot in a folder") << "/pics.d/picture" << "" << "picture" << "picture-Transformed";
        QTest::newRow("backslash is part of the name")
            << "\\ImgPaste.jpg" << ".jpg" << "\\ImgPaste.jpg" << "\\ImgPaste-Transformed.jpg";
        QTest::newRow("trailing dot") << "/x/name." << "." << "name." << "name-Transformed.";
        QTest::newRow("hidden file") << "/x/.profile" << ".profile" << ".profile" << "-Transformed.profile";
        QTest::newRow("empty") << "" << "" << "" << "-Transformed";
        // clang-format on
    }
    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, fileName);
        QFETCH(QString, transformed);
        QCOMPARE(ExtractFileExt(path), extension);
        QCOMPARE(ExtractFileName(path), fileName);
        QCOMPARE(TransformedFileName(path), transformed);
    }

    // Names as the system has them: every byte sequence comes back exactly,
    // and a name that is not UTF-8 never turns into its lossy twin.
    void fileNameBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("ascii") << QByteArray("/p/a.png") << false << "/p/a.png";
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xf0\x9f\x93\xb7.png") << false
                               << QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x93\xb7.png");
        QTest::newRow("latin-1") << QByteArray("caf\xe9.png") << true << "caf\\xe9.png";
        QTest::newRow("lone byte") << QByteArray("\xff.png") << true << "\\xff.png";
        QTest::newRow("replacement character itself") << QByteArray("\xef\xbf\xbd.png") << false
                                                      << QString(QChar(0xFFFD)) + ".png";
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << true << "a\\xc0\\xafb";
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << true << "\\xed\\xa0\\x80";
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << true
                                        << "\\xf4\\x90\\x80\\x80";
        QTest::newRow("cut sequence at the end") << QByteArray("x\xe2\x82") << true << "x\\xe2\\x82";
        QTest::newRow("escape after a character above U+FFFF") << QByteArray("\xf0\x9f\x93\xb7\xf7") << true
                                                              << QString::fromUtf8("\xf0\x9f\x93\xb7") + "\\xf7";
        QTest::newRow("continuation alone") << QByteArray("\x80x") << true << "\\x80x";
        QTest::newRow("two bytes, the highest") << QByteArray("\xdf\xbf") << false << QString(QChar(0x7FF));
        QTest::newRow("lead byte above F4") << QByteArray("\xf5\x80\x80\x80") << true
                                            << "\\xf5\\x80\\x80\\x80";
        QTest::newRow("sequence cut by a letter") << QByteArray("\xe2\x82x") << true << "\\xe2\\x82x";
        QTest::newRow("sequence cut by a lead byte") << QByteArray("\xe2\x82\xc3\xa9") << true
                                                     << QString::fromUtf8("\\xe2\\x82\xc3\xa9");
        // clang-format on
    }
    void fileNameBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, foreign);
        QFETCH(QString, shown);
        const QString name = FileNameFromBytes(bytes);
        QCOMPARE(FileNameBytes(name), bytes);
        QCOMPARE(HasForeignBytes(name), foreign);
        QCOMPARE(ShownFileName(name), shown);
    }

    void foreignNameIsNotItsLossyTwin()
    {
        const QString foreign = FileNameFromBytes("\xff.png");
        const QString twin = FileNameFromBytes("\xef\xbf\xbd.png");
        QVERIFY(foreign != twin);
        QCOMPARE(FileNameBytes(foreign), QByteArray("\xff.png"));
        // Path rules work on the held name and keep its bytes.
        QCOMPARE(FileNameBytes(TransformedFileName(FileNameFromBytes("/d/caf\xe9.PNG"))),
                 QByteArray("caf\xe9-Transformed.PNG"));
    }

    // A sequence that the end of the bytes cuts short is not completed by
    // what lies beyond them; and only units that stand for a byte of 0x80 or
    // above are escapes.
    void escapesStayInsideTheirRange()
    {
        const QByteArray euro("x\xe2\x82\xac");
        QCOMPARE(FileNameBytes(FileNameFromBytes(QByteArrayView(euro).first(3))), euro.first(3));
        QCOMPARE(ShownFileName(FileNameFromBytes(QByteArrayView(euro).first(3))), QString("x\\xe2\\x82"));
        for (const char16_t unit : {char16_t(0xDC7F), char16_t(0xDD00)})
            QVERIFY2(!HasForeignBytes(QString(QChar(unit))), qPrintable(QString::number(unit, 16)));
    }

    void lowerCaseTouchesAsciiLettersOnly()
    {
        QCOMPARE(LowerCaseAscii(QString::fromUtf8("ÀÉ.JPG-Zz 09ß")), QString::fromUtf8("ÀÉ.jpg-zz 09ß"));
        QCOMPARE(LowerCaseAscii("@AZ[`az{"), QString("@az[`az{"));
    }

    void acceptedTypes_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("accepted");
        for (const char* ext : {".jpg", ".jp2", ".jpeg", ".png", ".tif", ".bmp"})
            QTest::newRow(ext) << ext << true;
        for (const char* ext : {".JPG", ".tiff", ".gif", "", ".", "jpg", ".jpg "})
            QTest::newRow(ext[0] ? ext : "empty") << ext << false;
    }
    void acceptedTypes()
    {
        QFETCH(QString, extension);
        QFETCH(bool, accepted);
        QCOMPARE(FileImgValido(extension), accepted);
        QCOMPARE(FindPictureFormat(extension) != nullptr, accepted);
    }

    // The table's rows, in the dialogs' order, and the filter made of them.
    void formatTable()
    {
        QStringList rows;
        for (const PictureFormat& format : PictureFormats())
            rows << QString("%1 %2 %3").arg(format.extension, format.mimeType, format.lossy ? "lossy" : "lossless");
        QCOMPARE(rows, (QStringList{".jpg image/jpeg lossy", ".jp2 image/jp2 lossless", ".jpeg image/jpeg lossy",
                                    ".png image/png lossless", ".tif image/tiff lossless", ".bmp image/bmp lossless"}));
        QCOMPARE(PictureDialogFilter(), QString("All Images (*.jpg *.jp2 *.jpeg *.png *.tif *.bmp)"));
        QCOMPARE(PictureFormatOf("/p/Harbour.JPG"), FindPictureFormat(u".jpg"));
        QCOMPARE(PictureFormatOf("/p.png/picture"), nullptr);
    }

    // Every format of the table is written and opened again, its pixels kept
    // unless it is lossy. Any other extension is refused by both, and the
    // save writes nothing: no file is made that the program cannot open.
    void whatIsWrittenOpens_data()
    {
        QTest::addColumn<QString>("name");
        for (const PictureFormat& format : PictureFormats())
            QTest::addRow("%s", qPrintable(format.extension.toString())) << "copy" + format.extension.toString();
        QTest::newRow("upper-case .PNG") << "copy.PNG";
        for (const char* name : {"copy.tiff", "copy.gif", "copy.webp", "copy.ppm", "copy"})
            QTest::newRow(name) << name;
    }
    void whatIsWrittenOpens()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QImage picture = SmoothPicture(21, 13);
        const PictureFormat* format = PictureFormatOf(path);
        if (!format) {
            QVERIFY_THROWS_EXCEPTION(ImageCodecError, SaveImageFile(picture, path));
            QVERIFY(FilesIn(dir.path()).isEmpty());
            // A real PNG file: only its name refuses it.
            QVERIFY(picture.save(path, "png"));
            QVERIFY_THROWS_EXCEPTION(ImageCodecError, LoadImageFile(path));
            return;
        }
        SaveImageFile(picture, path);
        const QImage opened = LoadImageFile(path);
        QCOMPARE(opened.size(), picture.size());
        QVERIFY(LargestChannelDifference(opened, picture) <= (format->lossy ? 12 : 0));
    }

    // The folder of a path: absolute, without "." and ".." steps, with the
    // bytes of its names kept.
    void absoluteFolder_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder");  // "{cwd}" stands for the current folder
        // clang-format off
        QTest::newRow("absolute") << QByteArray("/a/b/c.png") << QByteArray("/a/b");
        QTest::newRow("in the root") << QByteArray("/c.png") << QByteArray("/");
        QTest::newRow("dot steps") << QByteArray("/a/./b/../c//d.png") << QByteArray("/a/c");
        QTest::newRow("above the root") << QByteArray("/../c.png") << QByteArray("/");
        QTest::newRow("relative") << QByteArray("c.png") << QByteArray("{cwd}");
        QTest::newRow("relative in a folder") << QByteArray("x/../y/c.png") << QByteArray("{cwd}/y");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("/d/caf\xe9/\xff.png") << QByteArray("/d/caf\xe9");
        // clang-format on
    }
    void absoluteFolder()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        folder.replace("{cwd}", QFile::encodeName(QDir::currentPath()));
        QCOMPARE(FileNameBytes(AbsoluteFolderOf(FileNameFromBytes(path))), folder);
    }
};

QM_PICTURES_TEST_MAIN(TestPicturePaths)
#include "test_picture_paths.moc"
