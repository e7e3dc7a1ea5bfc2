// The rules that cut a picture path into folder, name and extension, and
// the accepted picture types.

#include <QtTest>

#include "PicturesTestMain.h"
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
