// Saving and clearing the shown picture: Save As with its proposed name and
// folder, extension rules, overwrite question and refusals; what the window
// shows during a save; Replace; Clear; and a failed save that leaves the
// existing file as it was.

#include <QClipboard>
#include <QDir>

#include "FindControl.h"
#include "AppTestMain.h"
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
#include <QRegularExpression>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

namespace {

// What the window painted while a command ran: the widget, the status
// line's text, whether the busy cursor stood, and whether the file being
// saved already existed.
struct PaintSeen {
    QObject* widget = nullptr;
    QString status;
    bool busyCursor = false;
    bool saved = false;
};

// The largest file that the process may write, while it lives: a write
// beyond it fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*oldHandler_)(int) = nullptr;
};

class PaintRecorder : public QObject {
public:
    PaintRecorder(const QLabel& statusLine, QString target) : statusLine_(statusLine), target_(std::move(target)) {}

    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    const std::vector<PaintSeen>& Seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            seen_.push_back(
                {watched, statusLine_.text(), cursor && cursor->shape() == Qt::WaitCursor, QFileInfo::exists(target_)});
        }
        return false;
    }

private:
    const QLabel& statusLine_;
    const QString target_;
    std::vector<PaintSeen> seen_;
};

}  // namespace

class TestSaving : public QObject {
    Q_OBJECT
private slots:
    // Save As opens in the folder of the shown picture's file, wherever the
    // program was started. A pasted picture has no file: its dialog opens in
    // the last folder that a picture was opened from or saved to, or in the
    // home folder before any.
    void saveDialogFolder_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("folder");  // below the test's folder; "~": the home folder
        QTest::newRow("loaded") << "load"
                                << "photos";
        QTest::newRow("dropped") << "drop"
                                 << "photos";
        QTest::newRow("pasted after a load") << "load, paste"
                                             << "photos";
        QTest::newRow("pasted after a save elsewhere") << "save elsewhere, paste"
                                                       << "saved";
        QTest::newRow("pasted before any folder was used") << "paste"
                                                           << "~";
    }
    void saveDialogFolder()
    {
        QFETCH(QString, way);
        QFETCH(QString, folder);
        MainWindowFixture f;
        QVERIFY(QDir(f.dir.path()).mkpath("photos") && QDir(f.dir.path()).mkpath("saved"));
        const QString picture = f.WritePicture("photos/harbour.png", TestPicture(12, 8));
        if (way == "drop")
            f.form->Img1DragDrop(picture);
        if (way.startsWith("load") || way.startsWith("save"))
            f.form->LoadImgFromFile(picture);
        if (way.startsWith("save")) {
            ModalAnswerer answers;
            answers.ThenFile(f.Path("saved/copy.png"));
            f.form->MenuSaveAsClick();
            QVERIFY(answers.AllAnswered());
        }
        if (way.endsWith("paste")) {
            f.form->MenuClearClick();
            QGuiApplication::clipboard()->setImage(TestPicture(9, 7));
            f.form->MenuPasteClick();
        }
        ModalAnswerer answers;
        answers.ThenFile(QString());  // cancel
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        const QString expected = folder == "~" ? QDir::homePath() : f.Path(folder);
        QCOMPARE(answers.Dialogs().at(0).folder, QFileInfo(expected).absoluteFilePath());
        QVERIFY(answers.Dialogs().at(0).folder != QDir::currentPath());
    }

    // A save paints the window before it starts (the closed dialog does not
    // stay on it), shows the busy cursor and its progress in the status line
    // while it runs, and puts both back when it ends.
    void saveShowsItself()
    {
        MainWindowFixture f;
        const QImage picture = NoisyPicture(1200, 1000);
        f.form->LoadImgFromFile(f.WritePicture("source.png", picture));
        const QString target = f.Path("saved.png");
        PaintRecorder paints(*Control<QLabel>(*f.form, "Lb_ImgInfo"), target);
        paints.Watch(Control<TImageViewer>(*f.form, "Img1"));
        paints.Watch(Control<QLabel>(*f.form, "Lb_ImgInfo"));
        ModalAnswerer answers;
        answers.ThenFile(target);
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        QCOMPARE(LoadImageFile(target), picture);

        // Painted during the save, before the file was there.
        const auto painted = [&](QObject* widget, const QRegularExpression& status) {
            return std::any_of(paints.Seen().begin(), paints.Seen().end(), [&](const PaintSeen& seen) {
                return seen.widget == widget && status.match(seen.status).hasMatch() && seen.busyCursor && !seen.saved;
            });
        };
        QVERIFY2(painted(Control<TImageViewer>(*f.form, "Img1"), QRegularExpression("^Saving saved\\.png …$")),
                 "the view was not painted before the save");
        QVERIFY2(painted(Control<QLabel>(*f.form, "Lb_ImgInfo"), QRegularExpression("^Saving saved\\.png …$")),
                 "the status line did not show the save");
        QVERIFY2(painted(Control<QLabel>(*f.form, "Lb_ImgInfo"), QRegularExpression("^Saving saved\\.png … [0-9]+ %$")),
                 "the status line did not show the save's progress");
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(Control<QLabel>(*f.form, "Lb_ImgInfo")->text(), QString("Img Dim: 1200 x 1000"));
    }

    void proposedName_data()
    {
        QTest::addColumn<QString>("loaded");  // empty: pasted
        QTest::addColumn<QString>("proposed");
        // clang-format off
        QTest::newRow("Harbour.JPG") << "Harbour.JPG" << "Harbour-Transformed.JPG";
        QTest::newRow("two dots") << "my.photo.png" << "my.photo-Transformed.png";
        QTest::newRow("pasted") << "" << "\\ImgPaste-Transformed.jpg";
        // clang-format on
    }
    void proposedName()
    {
        QFETCH(QString, loaded);
        QFETCH(QString, proposed);
        MainWindowFixture f;
        if (loaded.isEmpty()) {
            QGuiApplication::clipboard()->setImage(TestPicture(12, 8));
            f.form->MenuPasteClick();
        } else {
            f.form->LoadImgFromFile(f.WritePicture(loaded, TestPicture(12, 8)));
        }
        const QStringList before = FilesIn(f.dir.path());
        ModalAnswerer answers;
        answers.ThenFile(QString());  // cancel
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        const auto& dialog = answers.Dialogs().at(0);
        QCOMPARE(dialog.title, QString("Quill Marrow Save ..."));
        QCOMPARE(dialog.filters, QStringList{"All Images (*.jpg *.jp2 *.jpeg *.png *.tif *.bmp)"});
        QCOMPARE(dialog.accept, QFileDialog::AcceptSave);
        QCOMPARE(QFileInfo(dialog.proposed).fileName(), proposed);
        QCOMPARE(FilesIn(f.dir.path()), before);
    }

    // A chosen name without extension takes CurrentFileExt; a pasted picture
    // has none, so the name is refused.
    void nameWithoutExtension_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("loaded png") << false;
        QTest::newRow("pasted") << true;
    }
    void nameWithoutExtension()
    {
        QFETCH(bool, pasted);
        MainWindowFixture f;
        const QImage picture = TestPicture(14, 9);
        if (pasted) {
            QGuiApplication::clipboard()->setImage(picture);
            f.form->MenuPasteClick();
        } else {
            f.form->LoadImgFromFile(f.WritePicture("source.png", picture));
        }
        ModalAnswerer answers;
        answers.ThenFile(f.Path("holiday"));
        if (pasted)
            answers.ThenBox(QMessageBox::Ok);
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        if (pasted) {
            QCOMPARE(answers.Boxes().at(0).icon, QMessageBox::Critical);
            QCOMPARE(answers.Boxes().at(0).text, QString("Unsupported file format."));
            QVERIFY(FilesIn(f.dir.path()).isEmpty());
        } else {
            QCOMPARE(FilesIn(f.dir.path()), (QStringList{"holiday.png", "source.png"}));
            QCOMPARE(LoadImageFile(f.Path("holiday.png")), picture);
        }
    }

    // new.gif is refused, and its extension stays for the next name without one.
    void refusedNewNameKeepsItsExtension()
    {
        MainWindowFixture f;
        f.form->LoadImgFromFile(f.WritePicture("source.bmp", TestPicture(10, 10)));
        ModalAnswerer answers;
        answers.ThenFile(f.Path("new.gif"));
        answers.ThenBox(QMessageBox::Ok);
        f.form->MenuSaveAsClick();
        QCOMPARE(CurrentFileExt, QString(".gif"));
        answers.ThenFile(f.Path("again"));
        answers.ThenBox(QMessageBox::Ok);
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        QCOMPARE(answers.Boxes().size(), 2u);
        for (const BoxSeen& box : answers.Boxes())
            QCOMPARE(box.text, QString("Unsupported file format."));
        QCOMPARE(CurrentFileExt, QString(".gif"));
        QCOMPARE(FilesIn(f.dir.path()), QStringList{"source.bmp"});
        QCOMPARE(CurrentFileName, f.Path("source.bmp"));
    }

    // An existing name of a picture format asks first; Yes writes it. A name
    // that the program would refuse to open is refused before the question,
    // new or old: the old file is never replaced by such a file. A save that
    // fails keeps the old file as it was and reaches the user as an error
    // box with the reason.
    void overwriteQuestion_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("full");  // the system refuses the save's writes
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("error");  // empty: none; otherwise a text of the error box
        // clang-format off
        QTest::newRow("png, No") << "old.png" << false << "No" << false << "";
        QTest::newRow("png, Yes") << "old.png" << false << "Yes" << true << "";
        QTest::newRow("upper-case TIF, Yes") << "old.TIF" << false << "Yes" << true << "";
        QTest::newRow("gif: refused, not asked") << "old.gif" << false << "" << false << "Unsupported file format.";
        QTest::newRow("tiff: refused, not asked") << "old.tiff" << false << "" << false << "Unsupported file format.";
        QTest::newRow("webp: refused, not asked") << "old.webp" << false << "" << false << "Unsupported file format.";
        QTest::newRow("ppm: refused, not asked") << "old.ppm" << false << "" << false << "Unsupported file format.";
        QTest::newRow("png, Yes, the writes refused") << "old.png" << true << "Yes" << false << "Cannot save";
        // clang-format on
    }
    void overwriteQuestion()
    {
        QFETCH(QString, existing);
        QFETCH(bool, full);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        QFETCH(QString, error);
        MainWindowFixture f;
        const QImage picture = TestPicture(18, 11);
        const QString source = f.WritePicture("source.png", picture);
        f.form->LoadImgFromFile(source);
        const QString target = f.Path(existing);
        const QByteArray old = "an older file that must survive a failed save";
        QVERIFY(WriteFileBytes(target, old));
        ModalAnswerer answers;
        answers.ThenFile(target);
        if (!answer.isEmpty())
            answers.ThenBox(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No);
        if (!error.isEmpty())
            answers.ThenBox(QMessageBox::Ok);
        // Through the tool button, as the user does, so that an error reaches
        // the application's error report.
        {
            const FileSizeLimit limit(full ? 16 : RLIM_INFINITY);
            QTest::mouseClick(Control<TImage>(*f.form, "Image8"), Qt::LeftButton);
        }
        QVERIFY(answers.AllAnswered());
        if (!answer.isEmpty()) {
            const BoxSeen& question = answers.Boxes().at(0);
            QCOMPARE(question.icon, QMessageBox::Information);
            QCOMPARE(question.text, QString("File already exists. Overwrite?"));
            QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        }
        if (replaced)
            QCOMPARE(LoadImageFile(target), picture);
        else
            QCOMPARE(FileBytes(target), old);
        if (!error.isEmpty()) {
            const BoxSeen& report = answers.Boxes().back();
            QCOMPARE(report.icon, QMessageBox::Critical);
            QVERIFY2(report.text.contains(error), qPrintable(report.text));
            if (!answer.isEmpty())
                QVERIFY2(report.text.contains(target), qPrintable(report.text));
            // A failed save has put back the cursor and the status line.
            QVERIFY(!report.busyCursor);
        }
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(Control<QLabel>(*f.form, "Lb_ImgInfo")->text(), QString("Img Dim: 18 x 11"));
        QCOMPARE(FilesIn(f.dir.path()), (QStringList{existing, "source.png"}));
        // Save As leaves the shown picture's own state alone; an existing
        // name leaves the extension for names without one as it was.
        QCOMPARE(CurrentFileName, source);
        QCOMPARE(CurrentFileExt, QString(".png"));
        QVERIFY(Control<QAction>(*f.form, "MenuReplace")->isEnabled());
    }

    // A symbolic link that points nowhere is a taken name: the save would
    // write where it points, so Save As asks first, and No writes nothing.
    void danglingSymbolicLinkIsAskedAbout()
    {
        MainWindowFixture f;
        f.form->LoadImgFromFile(f.WritePicture("source.png", TestPicture(12, 8)));
        const QString link = f.Path("link.png");
        const QString nowhere = f.Path("nowhere.png");
        QVERIFY(QFile::link(nowhere, link));
        ModalAnswerer answers;
        answers.ThenFile(link);
        answers.ThenBox(QMessageBox::No);
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        QCOMPARE(answers.Boxes().size(), 1u);
        QCOMPARE(answers.Boxes().at(0).text, QString("File already exists. Overwrite?"));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(FilesIn(f.dir.path()), (QStringList{"link.png", "source.png"}));
    }

    void clearWhileTheDialogIsOpenStillSavesTheChosenPicture()
    {
        MainWindowFixture f;
        const QImage picture = TestPicture(12, 9);
        f.form->LoadImgFromFile(f.WritePicture("source.png", picture));
        const QString target = f.Path("chosen.png");
        ModalAnswerer answers;
        // The viewing time runs out while the user is still choosing a name.
        answers.ThenFile(target, [&] { f.form->MenuClearClick(); });
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        QVERIFY(Control<TImageViewer>(*f.form, "Img1")->IsEmpty());
        QCOMPARE(LoadImageFile(target), picture);
    }

    void noSaveRefusesWithoutDialog()
    {
        MainWindowFixture f;
        f.form->LoadImgFromFile(f.WritePicture("source.png", TestPicture(8, 8)));
        NoSave = true;
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Ok);
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        QVERIFY(answers.Dialogs().empty());
        QCOMPARE(answers.Boxes().size(), 1u);
        QCOMPARE(answers.Boxes()[0].icon, QMessageBox::Critical);
        QCOMPARE(answers.Boxes()[0].text, QString("Image protected. Saving is not allowed."));
        QCOMPARE(FilesIn(f.dir.path()), QStringList{"source.png"});
    }

    void replace_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No leaves the file untouched") << false;
        QTest::newRow("Yes writes the shown picture") << true;
    }
    void replace()
    {
        QFETCH(bool, yes);
        MainWindowFixture f;
        const QString path = f.WritePicture("photo.png", TestPicture(20, 20));
        f.form->LoadImgFromFile(path);
        const QByteArray before = FileBytes(path);
        // What a run would leave in the view.
        const QImage result = TestPicture(24, 26).mirrored();
        Control<TImageViewer>(*f.form, "Img1")->SetBitmap(result);
        ModalAnswerer answers;
        answers.ThenBox(yes ? QMessageBox::Yes : QMessageBox::No);
        QTest::mouseClick(Control<TImage>(*f.form, "Image7"), Qt::LeftButton);
        QVERIFY(answers.AllAnswered());
        QCOMPARE(answers.Boxes().at(0).icon, QMessageBox::Information);
        QCOMPARE(answers.Boxes().at(0).text, QString("Do you want to overwrite the picture?"));
        QCOMPARE(answers.Boxes().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
        if (yes)
            QCOMPARE(LoadImageFile(path), result);
        else
            QCOMPARE(FileBytes(path), before);
        QCOMPARE(FilesIn(f.dir.path()), QStringList{"photo.png"});
    }

    // Every reset of Clear, whichever way it is invoked; the values it does
    // not own keep theirs.
    void clear_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("menu") << "menu";
        QTest::newRow("tool button") << "button";
        QTest::newRow("viewing time limit") << "timer";
    }
    void clear()
    {
        QFETCH(QString, way);
        MainWindowFixture f;
        f.form->LoadImgFromFile(f.WritePicture("photo.jpg", TestPicture(40, 30)));
        PictureIsEncoded = true;
        NoSave = true;
        ReplaceLocked = true;
        EncodeColor = true;
        TimeLimitOn = true;
        TimeLimitSeconds = 9;
        OutputSize = TOutputSize::WhatsAppSize;
        TileSize = 7;
        FlagRotazione = false;
        SetMenu(TMenuMode::PictureShown, PictureIsEncoded, NoSave, ReplaceLocked);
        Control<TTimer>(*f.form, "TimerVisualizzazione")->SetInterval(way == "timer" ? 1 : 5000);

        if (way == "menu")
            Control<QAction>(*f.form, "MenuClear")->trigger();
        else if (way == "button")
            QTest::mouseClick(Control<TImage>(*f.form, "Image2"), Qt::LeftButton);
        else
            QTRY_VERIFY(Control<TImageViewer>(*f.form, "Img1")->IsEmpty());

        QCOMPARE(Control<TTimer>(*f.form, "TimerVisualizzazione")->Interval(), 0);
        QVERIFY(CurrentFileName.isEmpty());
        QVERIFY(CurrentFileExt.isEmpty());
        QCOMPARE(ImageHeight, 0);
        QCOMPARE(ImageWidth, 0);
        QVERIFY(Control<TImageViewer>(*f.form, "Img1")->IsEmpty());
        QVERIFY(Control<QLabel>(*f.form, "Lb_ImgInfo")->text().isEmpty());
        QVERIFY(!PictureIsEncoded);
        QVERIFY(!NoSave);
        QVERIFY(!ReplaceLocked);
        QCOMPARE(TileSize, 1);
        QVERIFY(FlagRotazione);
        QVERIFY(Control<QAction>(*f.form, "MenuLoadImage")->isEnabled());
        QVERIFY(Control<QAction>(*f.form, "MenuPaste")->isEnabled());
        QVERIFY(!Control<QAction>(*f.form, "MenuClear")->isEnabled());
        QVERIFY(!Control<TSpeedButton>(*f.form, "SB_LoadImage")->isHidden());
        // Left as they were.
        QVERIFY(EncodeColor);
        QVERIFY(TimeLimitOn);
        QCOMPARE(int(TimeLimitSeconds), 9);
        QCOMPARE(OutputSize, TOutputSize::WhatsAppSize);
        QCOMPARE(TileSizeMin, 1);
        QCOMPARE(TileSizeMax, 15);
    }

    // Save As under each accepted extension, then Clear and load it again.
    void roundTripThroughEachExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("jpg") << "copy.jpg" << 12;
        QTest::newRow("jp2") << "copy.jp2" << 0;
        QTest::newRow("jpeg") << "copy.jpeg" << 12;
        QTest::newRow("png") << "copy.png" << 0;
        QTest::newRow("tif") << "copy.tif" << 0;
        QTest::newRow("bmp") << "copy.bmp" << 0;
    }
    void roundTripThroughEachExtension()
    {
        QFETCH(QString, name);
        QFETCH(int, tolerance);
        MainWindowFixture f;
        const QImage picture = SmoothPicture(41, 29);
        f.form->LoadImgFromFile(f.WritePicture("source.png", picture));
        ModalAnswerer answers;
        answers.ThenFile(f.Path(name));
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        f.form->MenuClearClick();
        f.form->LoadImgFromFile(f.Path(name));
        QCOMPARE(Control<QLabel>(*f.form, "Lb_ImgInfo")->text(), QString("Img Dim: 41 x 29"));
        QCOMPARE(Control<TImageViewer>(*f.form, "Img1")->Bitmap().format(), QImage::Format_ARGB32);
        QVERIFY(LargestChannelDifference(Control<TImageViewer>(*f.form, "Img1")->Bitmap(), picture) <= tolerance);
    }
};

QM_APP_TEST_MAIN(TestSaving)
#include "test_saving.moc"
