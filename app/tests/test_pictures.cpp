// Getting pictures into the main window: Load Image, the command-line load,
// Paste and a drop, and the state that a picture's arrival leaves.

#include <QBuffer>
#include <QClipboard>
#include <QAbstractItemView>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QUrl>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FindControl.h"
#include "AppTestMain.h"
#include "JpegPngFiles.h"
#include "Controls.h"
#include "PictureFiles.h"
#include "MainWindowFixture.h"
#include "ModalAnswerer.h"
#include "OptionValues.h"
#include "TImageViewer.h"
#include "TTimer.h"
#include "TestFiles.h"
#include "TestPicture.h"

#include <QLabel>
#include <QtTest>
#include "PictureLimits.h"
#include "RowFiles.h"
#include "ScramblingRun.h"
#include "SparsePictures.h"
#include "SpecialFiles.h"

namespace {

// Delivers a drop on the view the way the platform does, through the
// application (so its error report sees what the drop raises).
void DropOnView(TImageViewer* view, QMimeData* data)
{
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent drop(centre, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
}

void DropTextOnView(TImageViewer* view, const QString& text)
{
    QMimeData data;
    data.setText(text);
    DropOnView(view, &data);
}

// An encoded picture, as an encoding run would leave it, with the given options.
QImage EncodedPicture(int tileSize, bool rotation, bool noSave, bool timeLimitOn, std::uint8_t seconds)
{
    const QImagePicture source(TestPicture(320, 240));
    TScramblingResult run =
        RunScrambling(source, u"secret", OpEncode, {tileSize, rotation, false, noSave, timeLimitOn, seconds});
    if (run.EsitoCodifica != ResultSuccess)
        return QImage();
    return ResultPicture(run);
}

// Should a load wait for a writer on a named pipe, this opens the pipe for
// writing after a few seconds and closes it again, which ends the wait, so
// that the test fails with a message instead of hanging.
class PipeWaitBreaker {
public:
    explicit PipeWaitBreaker(const QString& path) : path_(QFile::encodeName(path)), thread_([this] { Watch(); }) {}
    PipeWaitBreaker(const PipeWaitBreaker&) = delete;
    PipeWaitBreaker& operator=(const PipeWaitBreaker&) = delete;
    ~PipeWaitBreaker()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    bool HadToBreak() const { return broke_; }

private:
    void Watch()
    {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; }))
            return;
        // Succeeds only while a reader waits on the pipe.
        const int descriptor = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0) {
            broke_ = true;
            ::close(descriptor);
        }
    }

    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::atomic<bool> broke_ = false;
    std::thread thread_;
};

// Puts a picture on the clipboard as another program offers it: its data
// encoded in each of the formats named by their types.
void OfferOnClipboard(const QStringList& types, const QByteArrayList& contents)
{
    auto* data = new QMimeData;
    for (qsizetype i = 0; i < types.size(); ++i)
        data->setData(types[i], contents[i]);
    QGuiApplication::clipboard()->setMimeData(data);
}

// The lowest `count` bytes of `value`, lowest first unless `bigEndian`.
QByteArray IntegerBytes(quint32 value, int count, bool bigEndian = false)
{
    QByteArray encoded;
    for (int i = 0; i < count; ++i)
        encoded += char(value >> (8 * (bigEndian ? count - 1 - i : i)));
    return encoded;
}

// A PNG file that is its header alone: the sides, RGB at 8 bits, and an
// empty data chunk. Any attempt to decode it fails; only its size can be read.
QByteArray PngHeaderOnly(quint32 width, quint32 height)
{
    return PngOf({PngChunk("IHDR", IntegerBytes(width, 4, true) + IntegerBytes(height, 4, true) +
                                       QByteArray("\x08\x02\x00\x00\x00", 5)),
                  PngChunk("IDAT", QByteArray()), PngChunk("IEND", QByteArray())});
}

// A BMP file that is its headers alone: 24 bits a pixel, no rows.
QByteArray BmpHeaderOnly(quint32 width, quint32 height)
{
    return "BM" + IntegerBytes(54, 4) + IntegerBytes(0, 4) + IntegerBytes(54, 4) + IntegerBytes(40, 4) +
           IntegerBytes(width, 4) + IntegerBytes(height, 4) + IntegerBytes(1, 2) + IntegerBytes(24, 2) +
           IntegerBytes(0, 4) + IntegerBytes(0, 4) + IntegerBytes(2835, 4) + IntegerBytes(2835, 4) +
           IntegerBytes(0, 4) + IntegerBytes(0, 4);
}

QByteArray EncodedAs(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

bool InEmptyViewState(const TZazavAredideForm& form)
{
    return Control<TImageViewer>(form, "Img1")->IsEmpty() && Control<QAction>(form, "MenuLoadImage")->isEnabled() &&
           Control<QAction>(form, "MenuPaste")->isEnabled() && !Control<QAction>(form, "MenuSaveAs")->isEnabled() &&
           !Control<QAction>(form, "MenuClear")->isEnabled() && Control<QLabel>(form, "Lb_ImgInfo")->text().isEmpty();
}

}  // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QGuiApplication::clipboard()->clear(); }

    // The file-type rule, through a load and through a drop on the empty view.
    void acceptedAndRefusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byDrop");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("extension");
        for (bool byDrop : {false, true}) {
            const char* way = byDrop ? "drop" : "load";
            QTest::addRow("%s Harbour.JPG", way) << "Harbour.JPG" << byDrop << true << ".jpg";
            QTest::addRow("%s shot.Jp2", way) << "shot.Jp2" << byDrop << true << ".jp2";
            QTest::addRow("%s scan.tiff", way) << "scan.tiff" << byDrop << false << ".tiff";
            QTest::addRow("%s anim.gif", way) << "anim.gif" << byDrop << false << ".gif";
            QTest::addRow("%s no extension", way) << "picture" << byDrop << false << "";
            QTest::addRow("%s dot before the last slash", way) << "pics.png/picture" << byDrop << false << "";
        }
    }
    void acceptedAndRefusedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, byDrop);
        QFETCH(bool, accepted);
        QFETCH(QString, extension);
        MainWindowFixture f;
        QVERIFY(QDir(f.dir.path()).mkpath("pics.png"));
        const QImage picture = TestPicture(40, 30);
        // A refused name holds a real PNG, so only the name can refuse it.
        if (accepted)
            f.WritePicture(name, picture);
        else
            QVERIFY(picture.save(f.Path(name), "png"));
        ModalAnswerer answers;
        if (!accepted)
            answers.ThenBox(QMessageBox::Ok);
        if (byDrop)
            DropTextOnView(Control<TImageViewer>(*f.form, "Img1"), f.Path(name));
        else
            f.form->LoadImgFromFile(f.Path(name));

        QVERIFY(answers.AllAnswered());
        QCOMPARE(CurrentFileName, f.Path(name));
        QCOMPARE(CurrentFileExt, extension);
        if (accepted) {
            QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap(), LoadImageFile(f.Path(name)));
            QCOMPARE(Control<QLabel>(*f.form, "Lb_ImgInfo")->text(), QString("Img Dim: 40 x 30"));
            QCOMPARE(ReplaceLocked, byDrop);
            QCOMPARE(Control<QAction>(*f.form, "MenuReplace")->isEnabled(), !byDrop);
        } else {
            QCOMPARE(answers.Boxes().size(), 1u);
            QCOMPARE(answers.Boxes()[0].icon, QMessageBox::Critical);
            QCOMPARE(answers.Boxes()[0].text, QString("Unsupported file format."));
            QCOMPARE(answers.Boxes()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(InEmptyViewState(*f.form));
            QCOMPARE(ImageWidth, 0);
            QCOMPARE(ImageHeight, 0);
            QCOMPARE(ReplaceLocked, false);
            QCOMPARE(TileSizeMax, 0);
        }
    }

    void arrivalSetsStatusLineRangeAndCommands()
    {
        MainWindowFixture f;
        ModalAnswerer answers;
        answers.ThenFile(f.WritePicture("big.png", TestPicture(1024, 768)));
        f.form->MenuLoadImageClick();
        QVERIFY(answers.AllAnswered());
        const auto& dialog = answers.Dialogs().at(0);
        QCOMPARE(dialog.title, QString("Select immage to work"));
        QCOMPARE(dialog.filters, QStringList{"All Images (*.jpg *.jp2 *.jpeg *.png *.tif *.bmp)"});
        QCOMPARE(dialog.mode, QFileDialog::ExistingFile);

        QCOMPARE(Control<QLabel>(*f.form, "Lb_ImgInfo")->text(), QString("Img Dim: 1024 x 768"));
        QCOMPARE(ImageWidth, 1024);
        QCOMPARE(ImageHeight, 768);
        QCOMPARE(TileSizeMax, 384);
        QCOMPARE(TileSize, 192);
        QCOMPARE(TileSizeMin, 1);
        QVERIFY(!PictureIsEncoded);
        QCOMPARE(CurrentFileExt, QString(".png"));
        QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap().format(), QImage::Format_ARGB32);
        QVERIFY(!Control<QAction>(*f.form, "MenuLoadImage")->isEnabled());
        QVERIFY(!Control<QAction>(*f.form, "MenuPaste")->isEnabled());
        QVERIFY(Control<QAction>(*f.form, "MenuEncoding")->isEnabled());
        QVERIFY(!Control<QAction>(*f.form, "MenuDecoding")->isEnabled());
        QVERIFY(Control<QAction>(*f.form, "MenuReplace")->isEnabled());
        QVERIFY(Control<TImage>(*f.form, "Image4")->isVisible());
        // Fitted: scaled down to show the whole picture in the visible area.
        const QSize visible = Control<QScrollArea>(*f.form, "ScrollBox1")->viewport()->size();
        const double scale = Control<TImageViewer>(*f.form, "Img1")->Scale();
        QVERIFY(scale < 1.0);
        QVERIFY(1024 * scale <= visible.width() + 0.5 && 768 * scale <= visible.height() + 0.5);
        QVERIFY(1024 * scale >= visible.width() - 1 || 768 * scale >= visible.height() - 1);
    }

    void smallPictureIsNotEnlargedAndWheelZooms()
    {
        MainWindowFixture f;
        f.form->LoadImgFromFile(f.WritePicture("small.bmp", TestPicture(20, 10)));
        QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Scale(), 1.0);
        const QPointF at(5, 5);
        QWheelEvent wheel(at, Control<TImageViewer>(*f.form, "Img1")->mapToGlobal(at), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Control<TImageViewer>(*f.form, "Img1"), &wheel);
        QVERIFY(Control<TImageViewer>(*f.form, "Img1")->Scale() > 1.0);
        QVERIFY(Control<TImageViewer>(*f.form, "Img1")->minimumWidth() > 20);
    }

    void cancelledOpenDialogChangesNothing()
    {
        MainWindowFixture f;
        CurrentFileExt = ".bmp";
        ModalAnswerer answers;
        answers.ThenFile(QString());
        f.form->MenuLoadImageClick();
        QVERIFY(answers.AllAnswered());
        QVERIFY(InEmptyViewState(*f.form));
        QVERIFY(CurrentFileName.isEmpty());
        QCOMPARE(CurrentFileExt, QString(".bmp"));
    }

    // A path typed into the Load Image dialog's name field brings up its
    // completion list. Confirmed with Enter, the dialog closes whole: the
    // list goes with it, and no popup is left over the picture to take the
    // keystrokes meant for the main window.
    void loadDialogClosesWhole()
    {
        MainWindowFixture f;
        QVERIFY(QDir(f.dir.path()).mkpath("pics"));
        const QString apple = f.WritePicture("pics/apple.png", TestPicture(20, 10));
        f.WritePicture("pics/apricot.png", TestPicture(10, 20));
        ModalAnswerer answers;
        bool folderRead = false;
        bool listShown = false;
        answers.ThenWindow<QFileDialog>([&](QFileDialog& dialog) {
            auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The folder is read on a thread of Qt's own; its list of
            // completions comes up once it has been read.
            dialog.setDirectory(f.Path("pics"));
            const auto* listing = dialog.findChild<QListView*>(QStringLiteral("listView"));
            folderRead = QTest::qWaitFor([&] { return listing->model()->rowCount(listing->rootIndex()) == 2; }, 2000);
            nameField->setFocus();
            // The list holds the keyboard while it is shown, as for the user.
            const auto keyboard = [&] {
                QWidget* list = QApplication::activePopupWidget();
                return list ? list : static_cast<QWidget*>(nameField);
            };
            const auto listUp = [] {
                return QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 1000);
            };
            QTest::keyClicks(nameField, f.Path("pics/ap"));
            listUp();
            QTest::keyClicks(keyboard(), "ple.png");
            listShown = listUp();
            // Enter confirms the typed path, not an entry of the list (which
            // the mouse pointer may have marked where the list came up).
            if (auto* list = qobject_cast<QAbstractItemView*>(keyboard()))
                list->setCurrentIndex(QModelIndex());
            QTest::keyClick(keyboard(), Qt::Key_Return);
        });
        f.form->MenuLoadImageClick();
        QVERIFY(answers.AllAnswered());
        QVERIFY2(folderRead, "the dialog did not list the folder");
        QVERIFY2(listShown, "the completion list did not come up");
        QCOMPARE(CurrentFileName, apple);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        for (const QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || window->windowType() != Qt::Popup,
                     qPrintable(QString("a %1 is still shown").arg(window->metaObject()->className())));
    }

    // A header's tile size and flags replace the range's values; Decoding is offered.
    void pictureWithValidHeader_data()
    {
        QTest::addColumn<int>("tileSize");
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<bool>("noSave");
        QTest::addColumn<bool>("timeLimitOn");
        QTest::addColumn<int>("seconds");
        QTest::newRow("plain header") << 16 << true << false << false << 0;
        QTest::newRow("no save, time limit, no turns") << 24 << false << true << true << 7;
    }
    void pictureWithValidHeader()
    {
        QFETCH(int, tileSize);
        QFETCH(bool, rotation);
        QFETCH(bool, noSave);
        QFETCH(bool, timeLimitOn);
        QFETCH(int, seconds);
        MainWindowFixture f;
        const QImage encoded = EncodedPicture(tileSize, rotation, noSave, timeLimitOn, std::uint8_t(seconds));
        QVERIFY(!encoded.isNull());
        f.form->LoadImgFromFile(f.WritePicture("encoded.png", encoded));
        QVERIFY(PictureIsEncoded);
        QCOMPARE(TileSize, tileSize);
        QCOMPARE(FlagRotazione, rotation);
        QCOMPARE(NoSave, noSave);
        QCOMPARE(TimeLimitOn, timeLimitOn);
        QCOMPARE(int(TimeLimitSeconds), seconds);
        QVERIFY(Control<QAction>(*f.form, "MenuDecoding")->isEnabled());
        QVERIFY(!Control<QAction>(*f.form, "MenuEncoding")->isEnabled());
        QVERIFY(Control<TImage>(*f.form, "Image3")->isVisible());
        QCOMPARE(Control<QAction>(*f.form, "MenuSaveAs")->isEnabled(), !noSave);
    }

    void pasteWithoutPicture_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << "just some words";
        QTest::newRow("empty clipboard") << "";
    }
    void pasteWithoutPicture()
    {
        QFETCH(QString, text);
        MainWindowFixture f;
        CurrentFileExt = ".png";
        if (text.isEmpty())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(text);
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Ok);
        f.form->MenuPasteClick();
        QVERIFY(answers.AllAnswered());
        QCOMPARE(answers.Boxes().at(0).icon, QMessageBox::Information);
        QCOMPARE(answers.Boxes().at(0).text, QString("No image to paste."));
        QVERIFY(InEmptyViewState(*f.form));
        QVERIFY(!ReplaceLocked);
        QVERIFY(CurrentFileName.isEmpty());
        QCOMPARE(CurrentFileExt, QString(".png"));
    }

    // A clipboard picture in another pixel format arrives converted, not misread.
    void pastePicture_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("argb32") << int(QImage::Format_ARGB32);
        QTest::newRow("rgb888") << int(QImage::Format_RGB888);
        QTest::newRow("rgb16") << int(QImage::Format_RGB16);
        QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    }
    void pastePicture()
    {
        QFETCH(int, format);
        MainWindowFixture f;
        CurrentFileExt = ".tif";
        const QImage source = TestPicture(33, 21).convertToFormat(static_cast<QImage::Format>(format));
        QGuiApplication::clipboard()->setImage(source);
        f.form->MenuPasteClick();
        QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap().format(), QImage::Format_ARGB32);
        QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap(), source.convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(CurrentFileName, QString("\\ImgPaste.jpg"));
        QCOMPARE(CurrentFileExt, QString(".tif"));
        QVERIFY(ReplaceLocked);
        QCOMPARE(Control<QLabel>(*f.form, "Lb_ImgInfo")->text(), QString("Img Dim: 33 x 21"));
        QCOMPARE(ImageWidth, 33);
        QVERIFY(!Control<QAction>(*f.form, "MenuReplace")->isEnabled());
        QVERIFY(Control<QAction>(*f.form, "MenuSaveAs")->isEnabled());
        QVERIFY(Control<TSpeedButton>(*f.form, "SB_Replace")->isHidden());
        QCOMPARE(Control<TSpeedButton>(*f.form, "SB_Clear")->x(),
                 Control<TSpeedButton>(*f.form, "SB_SaveAs")->x() +
                     Control<TSpeedButton>(*f.form, "SB_SaveAs")->width() + 2);
    }

    // A pasted picture is held to the bound of an opened one: 100
    // megapixels, or a larger encoded picture whose header records at most
    // that. A refused paste shows why and changes nothing.
    void pasteAtTheSizeBound_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("encoded");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain, 100 megapixels") << QSize(10000, 10000) << false << true;
        QTest::newRow("plain, one row more") << QSize(10000, 10001) << false << false;
        QTest::newRow("encoded 12000 x 8300") << QSize(12450, 8302) << true << true;
        QTest::newRow("larger than any encoded picture") << QSize(15000, 15000) << true << false;
    }
    void pasteAtTheSizeBound()
    {
        QFETCH(QSize, size);
        QFETCH(bool, encoded);
        QFETCH(bool, taken);
        MainWindowFixture f;
        CurrentFileExt = ".png";
        QImage picture = SparsePicture(size.width(), size.height());
        QVERIFY(!picture.isNull());
        if (encoded)
            DrawHeader(picture, 12000, 8300, 2075, FormatRelease);
        QGuiApplication::clipboard()->setImage(picture);
        ModalAnswerer answers;
        if (!taken)
            answers.ThenBox(QMessageBox::Ok);
        f.form->MenuPasteClick();
        QVERIFY(answers.AllAnswered());
        if (taken) {
            QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap().size(), size);
            QCOMPARE(PictureIsEncoded, encoded);
            QCOMPARE(CurrentFileName, QString("\\ImgPaste.jpg"));
        } else {
            QCOMPARE(answers.Boxes().at(0).icon, QMessageBox::Critical);
            QCOMPARE(answers.Boxes().at(0).text, PictureTooLargeMessage(size.width(), size.height()));
            QVERIFY(InEmptyViewState(*f.form));
            QVERIFY(!ReplaceLocked);
            QVERIFY(CurrentFileName.isEmpty());
        }
        QCOMPARE(CurrentFileExt, QString(".png"));
        QGuiApplication::clipboard()->clear();
        Control<TImageViewer>(*f.form, "Img1")->SetBitmap(QImage());
    }

    // What another program offers: the picture's data, encoded. Its size is
    // read from the data's header: a picture above the bound is refused with
    // the bound's message before anything is decoded (the data here are
    // headers without pictures, which no decoding could take for one). A
    // lossless offer is taken before a lossy one; a format that is not the
    // program's own but that Qt reads is taken too.
    void pasteEncodedData_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QByteArrayList>("contents");
        QTest::addColumn<QSize>("shown");      // invalid: refused
        QTest::addColumn<QString>("message");  // the refusal's text, or how it starts ("…" at the end)
        const QImage small = TestPicture(20, 10);
        const QImage other = TestPicture(16, 12);
        const QString tooLarge = PictureTooLargeMessage(15000, 15000);
        const QByteArray png = EncodedAs(small, "png");
        const QByteArray ppmHeader = "P6 15000 15000 255\n";
        // clang-format off
        QTest::newRow("PNG") << QStringList{"image/png"} << QByteArrayList{png} << small.size() << "";
        QTest::newRow("BMP") << QStringList{"image/bmp"} << QByteArrayList{EncodedAs(small, "bmp")} << small.size() << "";
        QTest::newRow("JPEG and PNG: the PNG")
            << QStringList{"image/jpeg", "image/png"} << QByteArrayList{EncodedAs(other, "jpg"), png} << small.size() << "";
        QTest::newRow("PNG offered but empty, then BMP")
            << QStringList{"image/png", "image/bmp"} << QByteArrayList{QByteArray(), EncodedAs(small, "bmp")}
            << small.size() << "";
        QTest::newRow("PPM, read by Qt") << QStringList{"image/x-portable-pixmap"} << QByteArrayList{EncodedAs(small, "ppm")}
                                         << small.size() << "";
        QTest::newRow("PNG of 15000 x 15000") << QStringList{"image/png"} << QByteArrayList{PngHeaderOnly(15000, 15000)}
                                              << QSize() << tooLarge;
        QTest::newRow("PNG of 30000 x 30000") << QStringList{"image/png"} << QByteArrayList{PngHeaderOnly(30000, 30000)}
                                              << QSize() << PictureTooLargeMessage(30000, 30000);
        QTest::newRow("BMP of 15000 x 15000") << QStringList{"image/bmp"} << QByteArrayList{BmpHeaderOnly(15000, 15000)}
                                              << QSize() << tooLarge;
        QTest::newRow("JPEG of 15000 x 15000")
            << QStringList{"image/jpeg"} << QByteArrayList{WithJpegSides(MakeJpeg(other, {}), 15000, 15000)}
            << QSize() << tooLarge;
        QTest::newRow("PPM of 15000 x 15000") << QStringList{"image/x-portable-pixmap"} << QByteArrayList{ppmHeader}
                                              << QSize() << tooLarge;
        QTest::newRow("damaged PNG") << QStringList{"image/png"} << QByteArrayList{PngHeaderOnly(20, 10)}
                                     << QSize() << "Cannot read the pasted picture: …";
        // clang-format on
    }
    void pasteEncodedData()
    {
        QFETCH(QStringList, types);
        QFETCH(QByteArrayList, contents);
        QFETCH(QSize, shown);
        QFETCH(QString, message);
        MainWindowFixture f;
        OfferOnClipboard(types, contents);
        ModalAnswerer answers;
        if (!shown.isValid())
            answers.ThenBox(QMessageBox::Ok);
        f.form->MenuPasteClick();
        QVERIFY(answers.AllAnswered());
        if (shown.isValid()) {
            QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap().size(), shown);
            QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap().format(), QImage::Format_ARGB32);
            QCOMPARE(CurrentFileName, QString("\\ImgPaste.jpg"));
            QVERIFY(ReplaceLocked);
            return;
        }
        const BoxSeen& refusal = answers.Boxes().at(0);
        QCOMPARE(refusal.icon, QMessageBox::Critical);
        if (message.endsWith(u'…'))
            QVERIFY2(refusal.text.startsWith(message.chopped(1)), qPrintable(refusal.text));
        else
            QCOMPARE(refusal.text, message);
        QVERIFY(InEmptyViewState(*f.form));
        QVERIFY(!ReplaceLocked);
        QVERIFY(CurrentFileName.isEmpty());
    }

    // An encoded picture pasted as PNG data keeps every pixel: its header is
    // found and Decoding is offered.
    void pasteEncodedPictureData()
    {
        MainWindowFixture f;
        const QImage encoded = EncodedPicture(16, true, false, false, 0);
        QVERIFY(!encoded.isNull());
        OfferOnClipboard({"image/jpeg", "image/png"}, {EncodedAs(encoded, "jpg"), EncodedAs(encoded, "png")});
        f.form->MenuPasteClick();
        QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap(), encoded.convertToFormat(QImage::Format_ARGB32));
        QVERIFY(PictureIsEncoded);
        QVERIFY(Control<QAction>(*f.form, "MenuDecoding")->isEnabled());
    }

    void dropOnShownPictureChangesNothing()
    {
        MainWindowFixture f;
        const QString first = f.WritePicture("first.png", TestPicture(30, 20));
        const QString second = f.WritePicture("second.png", TestPicture(50, 60));
        f.form->LoadImgFromFile(first);
        const qint64 shown = Control<TImageViewer>(*f.form, "Img1")->Bitmap().cacheKey();
        ModalAnswerer answers;  // no answer: a box or dialog fails the test
        DropTextOnView(Control<TImageViewer>(*f.form, "Img1"), second);
        QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap().cacheKey(), shown);
        QCOMPARE(CurrentFileName, first);
        QCOMPARE(Control<QLabel>(*f.form, "Lb_ImgInfo")->text(), QString("Img Dim: 30 x 20"));
        QVERIFY(!ReplaceLocked);
        QVERIFY(Control<QAction>(*f.form, "MenuReplace")->isEnabled());
    }

    void dragOverIsAcceptedAsLink()
    {
        MainWindowFixture f;
        QMimeData anything;
        anything.setData("application/x-whatever", "42");
        QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction | Qt::LinkAction, &anything, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Control<TImageViewer>(*f.form, "Img1"), &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::LinkAction);
        QDragMoveEvent move(QPoint(4, 4), Qt::CopyAction | Qt::LinkAction, &anything, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Control<TImageViewer>(*f.form, "Img1"), &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::LinkAction);
    }

    // The view only announces a drop, with its path or, when the drop names
    // no file, an empty one; it needs no main window.
    void viewAnnouncesTheDrop()
    {
        TImageViewer view;
        view.resize(40, 30);
        QSignalSpy dropped(&view, &TImageViewer::FileDropped);
        DropTextOnView(&view, "/pictures/dropped.png");
        QMimeData webAddress;
        webAddress.setUrls({QUrl("https://example.invalid/x.png")});
        DropOnView(&view, &webAddress);
        QCOMPARE(dropped.count(), 2);
        QCOMPARE(dropped.at(0).at(0).toString(), QString("/pictures/dropped.png"));
        QCOMPARE(dropped.at(1).at(0).toString(), QString());
    }

    // The drop's plain text is the path; without text, the first local file URL.
    void droppedPathSources_data()
    {
        QTest::addColumn<bool>("withText");
        QTest::addColumn<bool>("withUrls");
        QTest::addColumn<bool>("shown");
        QTest::newRow("text") << true << false << true;
        QTest::newRow("urls only") << false << true << true;
        QTest::newRow("nothing usable") << false << false << false;
    }
    void droppedPathSources()
    {
        QFETCH(bool, withText);
        QFETCH(bool, withUrls);
        QFETCH(bool, shown);
        MainWindowFixture f;
        const QString path = f.WritePicture("dropped.jpg", TestPicture(16, 12));
        QMimeData data;
        if (withText)
            data.setText(path);
        if (withUrls)
            data.setUrls({QUrl("https://example.invalid/x.png"), QUrl::fromLocalFile(path)});
        ModalAnswerer answers;  // no answer: a box or dialog fails the test
        DropOnView(Control<TImageViewer>(*f.form, "Img1"), &data);
        QCOMPARE(!Control<TImageViewer>(*f.form, "Img1")->IsEmpty(), shown);
        QCOMPARE(CurrentFileName, shown ? path : QString());
        QCOMPARE(ReplaceLocked, shown);
    }

    // An unreadable file of an accepted type: the error report shows the
    // reason; the view stays empty and the file is already named.
    void unreadableFile_data()
    {
        QTest::addColumn<bool>("byDrop");
        QTest::newRow("load") << false;
        QTest::newRow("drop") << true;
    }
    void unreadableFile()
    {
        QFETCH(bool, byDrop);
        MainWindowFixture f;
        const QString path = f.Path("broken.png");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\n but nothing more");
        }
        ModalAnswerer answers;
        if (byDrop) {
            answers.ThenBox(QMessageBox::Ok);
            DropTextOnView(Control<TImageViewer>(*f.form, "Img1"), path);
            QVERIFY(answers.AllAnswered());
            QCOMPARE(answers.Boxes().at(0).icon, QMessageBox::Critical);
            QVERIFY2(answers.Boxes().at(0).text.startsWith(QString("Cannot read the picture \"%1\": ").arg(path)),
                     qPrintable(answers.Boxes().at(0).text));
        } else {
            QVERIFY_THROWS_EXCEPTION(ImageCodecError, f.form->LoadImgFromFile(path));
        }
        QVERIFY(InEmptyViewState(*f.form));
        QCOMPARE(ImageWidth, 0);
        QCOMPARE(CurrentFileName, path);
        QCOMPARE(CurrentFileExt, QString(".png"));
        QCOMPARE(ReplaceLocked, byDrop);
    }

    // What is not a regular file, or is larger than any picture, is refused at
    // once with the reason; a named pipe without a writer does not block.
    void notAPictureFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byDrop");
        for (bool byDrop : {false, true}) {
            const char* way = byDrop ? "drop" : "load";
            QTest::addRow("%s named pipe", way) << "pipe" << byDrop;
            QTest::addRow("%s socket", way) << "socket" << byDrop;
            QTest::addRow("%s folder", way) << "folder" << byDrop;
            QTest::addRow("%s larger than any picture", way) << "large" << byDrop;
        }
    }
    void notAPictureFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byDrop);
        MainWindowFixture f;
        const QString path = f.Path("picture.jpg");
        const SpecialFile special(kind, path);
        QVERIFY(special.Made());
        const QString message = QString("Cannot read the picture \"%1\": %2").arg(path, SpecialFileReason(kind));
        ModalAnswerer answers;
        {
            const PipeWaitBreaker breaker(path);
            if (byDrop) {
                answers.ThenBox(QMessageBox::Ok);
                DropTextOnView(Control<TImageViewer>(*f.form, "Img1"), path);
            } else {
                try {
                    f.form->LoadImgFromFile(path);
                    QFAIL("the load should have failed");
                } catch (const ImageCodecError& error) {
                    QCOMPARE(error.Why(), SpecialFileRefusal(kind));
                }
            }
            QVERIFY2(!breaker.HadToBreak(), "the load waited for a writer on the pipe");
        }
        if (byDrop) {
            QVERIFY(answers.AllAnswered());
            QCOMPARE(answers.Boxes().at(0).icon, QMessageBox::Critical);
            QCOMPARE(answers.Boxes().at(0).text, message);
        }
        QVERIFY(InEmptyViewState(*f.form));
        QCOMPARE(CurrentFileName, path);
    }
};

QM_APP_TEST_MAIN(TestPictures)
#include "test_pictures.moc"
