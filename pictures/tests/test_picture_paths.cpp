// The rules that cut a picture path into folder, name and extension, and
// the accepted picture types.

#include <QtTest>

#include "PicturesTestMain.h"
#include "FileNameBytes.h"
#include "PicturePaths.h"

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

    void lowerCaseTouchesAsciiLettersOnly()
    {
        QCOMPARE(LowerCaseAscii(QString::fromUtf8("ÀÉ.JPG-Zz 09ß")), QString::fromUtf8("ÀÉ.jpg-zz 09ß"));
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
    }
};

QM_PICTURES_TEST_MAIN(TestPicturePaths)
#include "test_picture_paths.moc"
