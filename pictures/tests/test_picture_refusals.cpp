// The refusals of picture files: each reason's kind and the message the user
// is shown for it, and the message that names the file, read or saved. The
// other tests compare refusals; the words are checked here, once.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include "PictureFiles.h"
#include "PicturesTestMain.h"
#include "RowFiles.h"
#include "TestPicture.h"

Q_DECLARE_METATYPE(PictureRefusal)

char* toString(PictureRefusal kind)
{
    return QTest::toString(int(kind));
}

namespace {

struct Expected {
    const char* name;
    Refusal refusal;
    PictureRefusal kind;
    QString text;
};

// A refusal of the reason, with details where its message has them, its
// kind and its message. A reason without its case here does not build
// (-Wswitch).
Expected ExpectedOf(RefusalReason reason)
{
    using R = RefusalReason;
    using K = PictureRefusal;
    switch (reason) {
    case R::IsFolder:
        return {"folder", reason, K::NotRegularFile, "it is a folder, not a picture file"};
    case R::IsNamedPipe:
        return {"named pipe", reason, K::NotRegularFile, "it is a named pipe, not a picture file"};
    case R::IsDevice:
        return {"device", reason, K::NotRegularFile, "it is a device, not a picture file"};
    case R::IsSocket:
        return {"socket", reason, K::NotRegularFile, "it is a socket, not a picture file"};
    case R::IsOtherThanRegularFile:
        return {"other than a regular file", reason, K::NotRegularFile, "it is not a regular file, not a picture file"};
    case R::FileTooLarge:
        return {"file too large",
                {reason, 2147483649},
                K::FileTooLarge,
                "the file holds 2147483649 bytes, more than the 2147483648 that a picture of at most 100 megapixels "
                "can take"};
    case R::PictureTooLarge:
        return {"picture too large",
                {reason, 10000, 10001},
                K::PictureTooLarge,
                "The picture is too large to open: 10000 x 10001 pixels is more than 100 megapixels."};
    case R::NoMemoryForPicture:
        return {"no memory", reason, K::NotEnoughMemory, "not enough memory for the picture"};
    case R::SystemError:
        return {"system error", SystemRefusal(ENOENT), K::SystemError, "No such file or directory"};
    case R::FileNotOpened:
        return {"not opened", {reason, "Qt's words"}, K::SystemError, "Qt's words"};
    case R::NoReaderForFormat:
        return {"no reader", reason, K::UnknownFormat, "the picture format has no reader"};
    case R::NoWriterForFormat:
        return {"no writer", {reason, "Unsupported image format"}, K::UnknownFormat, "Unsupported image format"};
    case R::WriterFailed:
        return {"writer failed", {reason, "Image is empty"}, K::EncoderFailed, "Image is empty"};
    case R::CutShort:
        return {"cut short", reason, K::CutShort, "the file ends before the end of the picture data"};
    case R::CompressedDataDamaged:
        return {"compressed data damaged", reason, K::Damaged, "the compressed picture data is damaged"};
    case R::NotBmp:
        return {"not a BMP", reason, K::NotOfItsFormat, "the file holds no BMP picture"};
    case R::BmpInfoHeaderSize:
        return {"BMP info header",
                {reason, 20},
                K::NotSupported,
                "the BMP info header has 20 bytes, where headers of 12, 40, 52, 56, 64, 108 and 124 bytes are read"};
    case R::BmpDepth:
        return {"BMP depth",
                {reason, 64},
                K::NotSupported,
                "the BMP picture has 64 bits per pixel, where 1, 2, 4, 8, 16, 24 and 32 are read"};
    case R::BmpCompressionUnknown:
        return {"BMP compression unknown",
                {reason, 9},
                K::NotSupported,
                "the BMP picture names compression method 9, which is unknown"};
    case R::BmpCompressionNotRead:
        return {"BMP compression not read",
                {reason, "Huffman 1D"},
                K::NotSupported,
                "the BMP picture is compressed as Huffman 1D, which is not read"};
    case R::BmpCompressionDepth:
        return {"BMP compression and depth",
                {reason, 1, 4},
                K::Damaged,
                "the BMP picture's compression method 1 does not go with 4 bits per pixel"};
    case R::BmpBitFieldRuns:
        return {"BMP bit field",
                {reason, 3, 0xF00F0000},
                K::Damaged,
                "the BMP bit field of alpha (0xf00f0000) is not one run of bits"};
    case R::BmpSides:
        return {"BMP sides", {reason, -4, 0}, K::Damaged, "the BMP header gives the picture -4 x 0 pixels"};
    case R::BmpPlanes:
        return {
            "BMP planes", {reason, 3}, K::Damaged, "the BMP header gives 3 colour planes, where a BMP picture has 1"};
    case R::BmpPaletteSize:
        return {"BMP palette size",
                {reason, 305402420, 8},
                K::Damaged,
                "the BMP header announces 305402420 palette colours, more than 8 bits per pixel can use and more than "
                "fit before the picture data"};
    case R::BmpStrayIndex:
        return {"BMP stray index",
                {reason, 9, 3},
                K::Damaged,
                "the BMP data uses colour number 9, but its palette ends at number 3"};
    case R::SaveTargetNotRegular:
        return {"save over other than a regular file", reason, K::NotRegularFile, "it is not a regular file"};
    case R::LinkOfAnotherUser:
        return {"link of another user", reason, K::LinkNotFollowed,
                "it is a link that another user made in a folder open to everyone, and such links are not followed"};
    case R::WriteFailed:
        return {"write failed", {reason, "No space left on device"}, K::WriteFailed, "No space left on device"};
    case R::Worded:
        return {
            "worded", {reason, "TIFF: not a readable TIFF file"}, K::Unclassified, "TIFF: not a readable TIFF file"};
    }
    return {};
}

// The last reason: the table runs up to it.
constexpr RefusalReason LastReason = RefusalReason::Worded;

}  // namespace

class TestPictureRefusals : public QObject {
    Q_OBJECT
private slots:
    void everyReason_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<PictureRefusal>("kind");
        QTest::addColumn<QString>("text");
        for (int value = 0; value <= int(LastReason); ++value) {
            const Expected expected = ExpectedOf(RefusalReason(value));
            QTest::newRow(expected.name) << expected.refusal << expected.kind << expected.text;
        }
    }
    void everyReason()
    {
        QFETCH(Refusal, refusal);
        QFETCH(PictureRefusal, kind);
        QFETCH(QString, text);
        QCOMPARE(KindOf(refusal.reason), kind);
        QCOMPARE(RefusalText(refusal), text);
        const ImageCodecError error(refusal);
        QCOMPARE(error.Why(), refusal);
        QCOMPARE(error.Kind(), kind);
        QCOMPARE(QString::fromStdString(error.what()), text);
    }

    // A text given alone is the message as it is, of no kind yet.
    void textAlone()
    {
        const ImageCodecError error(QString("JPEG 2000: not a readable JPEG 2000 file"));
        QCOMPARE(error.Kind(), PictureRefusal::Unclassified);
        QCOMPARE(error.Why(), Refusal(RefusalReason::Worded, "JPEG 2000: not a readable JPEG 2000 file"));
        QCOMPARE(QString::fromStdString(error.what()), QString("JPEG 2000: not a readable JPEG 2000 file"));
    }

    // Naming the file keeps the refusal; the name is taken as it is, signs
    // that look like the message's own places included.
    void fileIsNamed_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("reading")
            << int(PictureAction::Reading)
            << "Cannot read the picture \"/tmp/%1 \"été\" %2.bmp\": the BMP picture has 64 bits per "
               "pixel, where 1, 2, 4, 8, 16, 24 and 32 are read";
        QTest::newRow("saving")
            << int(PictureAction::Saving)
            << "Cannot save the picture \"/tmp/%1 \"été\" %2.bmp\": the BMP picture has 64 bits per "
               "pixel, where 1, 2, 4, 8, 16, 24 and 32 are read";
    }
    void fileIsNamed()
    {
        QFETCH(int, action);
        QFETCH(QString, message);
        const ImageCodecError reason(Refusal(RefusalReason::BmpDepth, 64));
        const ImageCodecError named(PictureAction(action), "/tmp/%1 \"été\" %2.bmp", reason);
        QCOMPARE(named.Why(), reason.Why());
        QCOMPARE(QString::fromStdString(named.what()), message);
    }

    // Loading and saving name the file in the messages that they raise.
    void loadAndSaveNameTheFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder.png"));
        const QString folder = dir.filePath("folder.png");
        try {
            LoadImageFile(folder);
            QFAIL("a folder was read");
        } catch (const ImageCodecError& error) {
            QCOMPARE(error.Why(), Refusal(RefusalReason::IsFolder));
            QCOMPARE(QString::fromStdString(error.what()),
                     QString("Cannot read the picture \"%1\": it is a folder, not a picture file").arg(folder));
        }
        const QString missing = dir.filePath("missing/picture.png");
        try {
            SaveImageFile(TestPicture(4, 4), missing);
            QFAIL("a picture was saved in a missing folder");
        } catch (const ImageCodecError& error) {
            QCOMPARE(error.Why(), SystemRefusal(ENOENT));
            QCOMPARE(QString::fromStdString(error.what()),
                     QString("Cannot save the picture \"%1\": No such file or directory").arg(missing));
        }
    }
};

QM_PICTURES_TEST_MAIN(TestPictureRefusals)
#include "test_picture_refusals.moc"
