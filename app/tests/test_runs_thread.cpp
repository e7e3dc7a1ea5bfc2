// Encoding and decoding through the real main window: the commands, their
// dialogs, the progress window of the run, the completion and what it shows,
// the header options, the refusals and failures, and the run rules.

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "FindControl.h"
#include "GetPassword.h"
#include "GetPasswordDecode.h"
#include "ImageScrambling.h"
#include "PictureHeader.h"
#include "PictureLimits.h"
#include "PasswordControls.h"
#include "AppTestMain.h"
#include "Controls.h"
#include "PictureFiles.h"
#include "MainWindowFixture.h"
#include "ModalAnswerer.h"
#include "OptionValues.h"
#include "TImageViewer.h"
#include "TTimer.h"
#include "TimerChecks.h"
#include "TestFiles.h"
#include "TestPicture.h"

#include <QtTest>
#include "QImagePicture.h"
#include "ScramblingRun.h"
#include "SecureWipe.h"
#include "SparsePictures.h"
#include "StartUp.h"
#include "WaitFormUnit.h"

namespace {

struct EncodingChoice {
    QString password = QStringLiteral("secret");
    int tileSize = 256;
    const char* sizeButton = "RB_FullSize";
    bool noSave = false;
    bool timeLimit = false;
    int seconds = 5;
};

void AnswerEncodingDialog(ModalAnswerer& answerer, const EncodingChoice& choice)
{
    answerer.ThenWindow<TFGetPassword>([choice](TFGetPassword& dialog) {
        QTest::mouseClick(dialog.findChild<QRadioButton*>(choice.sizeButton), Qt::LeftButton);
        Control<TSpinBox>(dialog, "SB_Granularita")->setValue(choice.tileSize);
        Control<QCheckBox>(dialog, "CB_NoSave")->setChecked(choice.noSave);
        Control<QCheckBox>(dialog, "CB_TimeLimit")->setChecked(choice.timeLimit);
        Control<TSpinBox>(dialog, "SB_TimeLimit")->setValue(choice.seconds);
        QTest::keyClicks(Control<QLineEdit>(dialog, "ED_Password"), choice.password);
        QTest::mouseClick(Control<QPushButton>(dialog, "BT_OKPassword"), Qt::LeftButton);
    });
}

// The whole block that holds the text, before and after its characters.
QStringView BlockOf(const QString& text)
{
    const QString::DataPointer& data = text.data_ptr();
    return QStringView(text.constData() - data.freeSpaceAtBegin(), data.constAllocatedCapacity());
}

// The password as the dialog handed it over, sharing its buffer.
struct HandedPassword {
    QString text;
    // Whether characters typed and taken back still lay in its block.
    bool erasedInBlock = false;
};

// Types the password, or cancels for an empty one; `erased`, when given, is
// typed after it, selected and taken back with one Backspace before OK (the
// text is cut short where it lies: all but the first character taken back
// stay beyond its end).
void AnswerDecodingDialog(ModalAnswerer& answerer, const QString& password, HandedPassword* handed = nullptr,
                          const QString& erased = QString())
{
    answerer.ThenWindow<TGetPasswordDecode_Form>([password, handed, erased](TGetPasswordDecode_Form& dialog) {
        if (password.isEmpty()) {
            QTest::mouseClick(Control<QPushButton>(dialog, "GetPasswordDecode_BT_CancelPassword"), Qt::LeftButton);
            return;
        }
        auto* edit = Control<QLineEdit>(dialog, "GetPasswordDecode_ED_Password");
        QTest::keyClicks(edit, password + erased);
        for (qsizetype i = 0; i < erased.size(); ++i)
            QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
        if (!erased.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::mouseClick(Control<QPushButton>(dialog, "GetPasswordDecode_BT_OK"), Qt::LeftButton);
        if (handed != nullptr) {
            handed->text = EnteredPassword;
            handed->erasedInBlock = erased.size() > 1 && BlockOf(handed->text).contains(erased.mid(1));
        }
    });
}

QList<TWaitForm*> ProgressWindows()
{
    QList<TWaitForm*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TWaitForm*>(window))
            windows << progress;
    return windows;
}

// Records the message that the run's progress report puts into its window.
class ProgressMessageWatch : public QObject {
public:
    explicit ProgressMessageWatch(TWaitForm* window) { Control<QLabel>(*window, "Label1")->installEventFilter(this); }
    QString message;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            message = static_cast<QLabel*>(watched)->text();
        return false;
    }
};

// A 300 x 202 picture whose header records these values.
QImage PictureWithHeader(std::int32_t width, std::int32_t height, std::uint8_t release)
{
    QImage picture = TestPicture(300, 202);
    DrawHeader(picture, width, height, 50, release);
    return picture;
}

// A picture of more than 100 megapixels with a genuine header that records
// all of them but the two header rows; it costs a few pages of memory.
QImage SparsePictureBeyondTheLimit()
{
    constexpr int width = 10000;
    constexpr int height = 10003;
    QImage picture = SparsePicture(width, height);
    if (!picture.isNull())
        DrawHeader(picture, width, height - 2, 1, FormatRelease);
    return picture;
}

// A password that lies nowhere else in memory: units drawn from `seed`,
// in one buffer filled where it lies. What the tests keep to look for it are
// its units xor PatternMask, which are no copy of it.
constexpr char16_t PatternMask = 0x5A5A;
constexpr int PasswordUnits = 32;

struct TracedPassword {
    QString text;
    // The masked units of its second half: a freed buffer keeps those,
    // whatever the allocator writes over its start.
    std::vector<char16_t> maskedTail;
};

TracedPassword MakeTracedPassword(unsigned seed)
{
    TracedPassword password{QString(PasswordUnits, Qt::Uninitialized), {}};
    for (int i = 0; i < PasswordUnits; ++i) {
        const auto masked = char16_t((0x4E00 + (seed * 131 + unsigned(i) * 7919) % 0x5000) ^ PatternMask);
        password.text[i] = QChar(char16_t(masked ^ PatternMask));
        if (i >= PasswordUnits / 2)
            password.maskedTail.push_back(masked);
    }
    return password;
}

// Whether the units (given xor PatternMask) lie anywhere in the memory
// mapping that holds `inside`: the allocator's block for texts of that size,
// where the run keeps its copy of the password. Read through /proc/self/mem,
// so that memory that another thread unmaps meanwhile reads as an error
// instead of a crash, and no sanitizer takes the reads for its own.
bool MappingHolds(const void* inside, const std::vector<char16_t>& maskedUnits)
{
    constexpr std::size_t Chunk = 1 << 20;
    const auto address = reinterpret_cast<std::uintptr_t>(inside);
    QFile maps(QStringLiteral("/proc/self/maps"));
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (!maps.open(QIODevice::ReadOnly) || memory < 0)
        qFatal("cannot read this process's memory");
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        if (range.size() == 2 && range[0].toULongLong(nullptr, 16) <= address &&
            address < range[1].toULongLong(nullptr, 16)) {
            begin = range[0].toULongLong(nullptr, 16);
            end = range[1].toULongLong(nullptr, 16);
        }
    }
    const std::size_t patternUnits = maskedUnits.size();
    std::vector<char16_t> buffer(Chunk / sizeof(char16_t) + patternUnits);
    bool found = false;
    for (std::uintptr_t at = begin; at < end && !found; at += Chunk) {
        const std::size_t wanted = std::min<std::uintptr_t>(buffer.size() * sizeof(char16_t), end - at);
        const ssize_t got = ::pread(memory, buffer.data(), wanted, off_t(at));
        const std::size_t units = got > 0 ? std::size_t(got) / sizeof(char16_t) : 0;
        for (std::size_t u = 0; u + patternUnits <= units && !found; ++u) {
            std::size_t matched = 0;
            while (matched < patternUnits && char16_t(buffer[u + matched] ^ PatternMask) == maskedUnits[matched])
                ++matched;
            found = matched == patternUnits;
        }
    }
    std::fill(buffer.begin(), buffer.end(), char16_t(0));
    ::close(memory);
    return found;
}

const QRegularExpression StatusOfResult(QStringLiteral("^Dim Img : (\\d+) x (\\d+) image processed in \\d+ ms(.*)$"));

}  // namespace

class RunsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void encodeThenDecodeRestoresThePicture();
    void reducedOutputSizeShrinksTheWorkingCopy();
    void headerOptionsBindTheDecodedPicture();
    void wrongPasswordGivesAScrambledPicture();
    void enteredPasswordIsWipedWhereItLies();
    void runsPasswordGoesOnceTheEngineHasRun();
    void decodingResults_data();
    void decodingResults();
    void noRunWithoutPicturePasswordOrRoom();
    void decodingRefusesAResultBeyondTheLimit();
    void stopButtonHidesButTheResultArrives();
    void failedRunReportsAndChangesNothing();
    void commandsWaitWhileARunIsUnderWay();

private:
    // Loads the picture through the real command and answers its path.
    QString Load(const QString& name, const QImage& image);
    // Waits until the run under way has completed.
    bool RunCompleted();

    std::unique_ptr<MainWindowFixture> fixture_;
    TZazavAredideForm* form_ = nullptr;
};

void RunsTest::init()
{
    fixture_ = std::make_unique<MainWindowFixture>();
    form_ = fixture_->form.get();
}

void RunsTest::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(!form_->RunUnderWay(), 30000);
    fixture_.reset();
    QTRY_VERIFY(ProgressWindows().isEmpty());  // every run released its window
}

QString RunsTest::Load(const QString& name, const QImage& image)
{
    const QString path = fixture_->WritePicture(name, image);
    form_->LoadImgFromFile(path);
    return path;
}

bool RunsTest::RunCompleted()
{
    return QTest::qWaitFor([this] { return !form_->RunUnderWay(); }, 30000);
}

void RunsTest::encodeThenDecodeRestoresThePicture()
{
    Load("road.png", TestPicture(1024, 768));
    const QImage original = Control<TImageViewer>(*form_, "Img1")->Bitmap();
    ModalAnswerer answerer;
    EncodingChoice choice;
    choice.noSave = true;  // binds only the picture decoded later
    AnswerEncodingDialog(answerer, choice);
    form_->MenuEncodingClick();

    // The run is under way: its progress window shows on top with its title.
    QVERIFY(form_->RunUnderWay());
    QCOMPARE(ProgressWindows().size(), 1);
    TWaitForm* window = ProgressWindows().first();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QString("Form2"));
    QCOMPARE(Control<QLabel>(*window, "TitleLabel")->text(), QString("Image Encoding"));
    ProgressMessageWatch watch(window);
    QVERIFY(RunCompleted());
    QCOMPARE(watch.message, QString("Phase 3 of 4 "));

    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().size(), QSize(1024, 770));
    QRegularExpressionMatch status = StatusOfResult.match(Control<QLabel>(*form_, "Lb_ImgInfo")->text());
    QVERIFY2(status.hasMatch(), qPrintable(Control<QLabel>(*form_, "Lb_ImgInfo")->text()));
    QCOMPARE(status.captured(1), QString("1024"));
    QCOMPARE(status.captured(2), QString("770"));
    QVERIFY(status.captured(3).isEmpty());
    QVERIFY(PictureIsEncoded);
    QVERIFY(!NoSave);
    QVERIFY(Control<QAction>(*form_, "MenuDecoding")->isEnabled());
    QVERIFY(!Control<QAction>(*form_, "MenuEncoding")->isEnabled());
    QVERIFY(Control<QAction>(*form_, "MenuSaveAs")->isEnabled());
    QCOMPARE(TileSize, 256);
    QVERIFY(Control<TImageViewer>(*form_, "Img1")->Bitmap() != original);

    AnswerDecodingDialog(answerer, "secret");
    form_->MenuDecodingClick();
    QCOMPARE(Control<QLabel>(*ProgressWindows().last(), "TitleLabel")->text(), QString("Image Decoding"));
    // Save As stays allowed during the run: the encoded picture is still the one shown.
    answerer.ThenFile(QString());
    form_->MenuSaveAsClick();
    QCOMPARE(answerer.Dialogs().size(), std::size_t(1));
    QVERIFY(RunCompleted());
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().convertToFormat(QImage::Format_ARGB32), original);
    QVERIFY(!PictureIsEncoded);
    QVERIFY(NoSave);  // the header's option now binds the decoded picture
    QVERIFY(Control<QLabel>(*form_, "Lb_ImgInfo")->text().endsWith(" ms  No Save Allowed "));
    QVERIFY(!Control<QAction>(*form_, "MenuSaveAs")->isEnabled());
    QVERIFY(answerer.AllAnswered());
    QVERIFY(answerer.Boxes().empty());
}

void RunsTest::reducedOutputSizeShrinksTheWorkingCopy()
{
    QGuiApplication::clipboard()->setImage(TestPicture(4000, 3000));
    form_->MenuPasteClick();
    ModalAnswerer answerer;
    EncodingChoice choice;
    choice.tileSize = 100;
    choice.sizeButton = "RB_FacebookSize";
    AnswerEncodingDialog(answerer, choice);
    form_->MenuEncodingClick();
    QVERIFY(RunCompleted());
    QCOMPARE(ImageWidth, 899);
    QCOMPARE(ImageHeight, 674);
    QCOMPARE(OutputSize, TOutputSize::FacebookSize);
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().size(), QSize(900, 702));
    QVERIFY(Control<QLabel>(*form_, "Lb_ImgInfo")->text().startsWith("Dim Img : 900 x 702 image processed in "));
    QGuiApplication::clipboard()->clear();
}

// The no-save and time-limit options written at encoding bind the decoded
// picture: no saving, and a Clear once the viewing time is up.
void RunsTest::headerOptionsBindTheDecodedPicture()
{
    const QString path = Load("limited.png", TestPicture(400, 300));
    ModalAnswerer answerer;
    EncodingChoice choice;
    choice.tileSize = 75;
    choice.timeLimit = true;  // ticks "Disable Save File" too
    choice.seconds = 1;
    AnswerEncodingDialog(answerer, choice);
    form_->MenuEncodingClick();
    QVERIFY(RunCompleted());
    QVERIFY(!NoSave);
    QCOMPARE(Control<TTimer>(*form_, "TimerVisualizzazione")->Interval(), 0);

    AnswerDecodingDialog(answerer, "secret");
    form_->MenuDecodingClick();
    QVERIFY(RunCompleted());
    QVERIFY(NoSave && TimeLimitOn);
    QVERIFY(Control<QLabel>(*form_, "Lb_ImgInfo")->text().endsWith(" ms  No Save Allowed "));
    QVERIFY(!Control<QAction>(*form_, "MenuSaveAs")->isEnabled());
    QVERIFY(!Control<QAction>(*form_, "MenuReplace")->isEnabled());
    QCOMPARE(Control<TTimer>(*form_, "TimerVisualizzazione")->Interval(), 1000);
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().size(), QSize(400, 300));
    // Cleared when the time is up, and only once.
    QTRY_VERIFY_WITH_TIMEOUT(Control<TImageViewer>(*form_, "Img1")->IsEmpty(), 10000);
    QCOMPARE(Control<TTimer>(*form_, "TimerVisualizzazione")->Interval(), 0);
    QVERIFY(!IsCounting(*Control<TTimer>(*form_, "TimerVisualizzazione")));
    QVERIFY(CurrentFileName.isEmpty());
    Q_UNUSED(path);
}

// The password is never verified: a wrong one decodes to a picture that is
// still scrambled, at the size recorded in the header.
void RunsTest::wrongPasswordGivesAScrambledPicture()
{
    Load("wrong.png", TestPicture(320, 240));
    const QImage original = Control<TImageViewer>(*form_, "Img1")->Bitmap();
    ModalAnswerer answerer;
    EncodingChoice choice;
    choice.tileSize = 40;
    AnswerEncodingDialog(answerer, choice);
    form_->MenuEncodingClick();
    QVERIFY(RunCompleted());
    AnswerDecodingDialog(answerer, "Secret");
    form_->MenuDecodingClick();
    QVERIFY(RunCompleted());
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().size(), QSize(320, 240));
    QVERIFY(Control<TImageViewer>(*form_, "Img1")->Bitmap().convertToFormat(QImage::Format_ARGB32) != original);
    QVERIFY(StatusOfResult.match(Control<QLabel>(*form_, "Lb_ImgInfo")->text()).hasMatch());
    QVERIFY(!PictureIsEncoded);
    QVERIFY(answerer.Boxes().empty());
}

// Once a run has taken the password over, the text the dialog handed over
// is wiped in the buffer it shares with the dialog's line edit, not in a
// copy, and in the whole of it: a password shortened by editing leaves the
// characters taken back beyond its end. The run itself worked with the
// password.
void RunsTest::enteredPasswordIsWipedWhereItLies()
{
    const QImage original = TestPicture(320, 240);
    TScramblingOptions options;
    options.DimBox = 40;
    TScramblingResult encoded = RunScrambling(QImagePicture(original), u"secret", OpEncode, options);
    Load("wipe.png", ResultPicture(encoded));
    ModalAnswerer answerer;
    HandedPassword handed;
    AnswerDecodingDialog(answerer, "secret", &handed, "Tail");
    form_->MenuDecodingClick();
    QVERIFY2(handed.erasedInBlock, "the editing left nothing beyond the password's end: the wipe goes untested there");
    QCOMPARE(handed.text, QString(6, QChar(0)));
    const QStringView block = BlockOf(handed.text);
    QVERIFY2(std::all_of(block.begin(), block.end(), [](QChar unit) { return unit.isNull(); }),
             "characters taken back by editing were left in the password's block");
    QVERIFY(EnteredPassword.isEmpty());
    QVERIFY(RunCompleted());
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().convertToFormat(QImage::Format_ARGB32), original);
}

// The run's copy of the password is wiped as soon as the engine has run,
// not when the run's record goes (after its result has been shown), and a
// run that never starts takes nothing along. The memory searched is where
// the allocator puts a text the size of the run's copy, found through a
// copy that the test makes, sees found, and wipes.
void RunsTest::runsPasswordGoesOnceTheEngineHasRun()
{
    Load("plain.png", TestPicture(320, 240));  // no header: the result is shown in a message box
    const TracedPassword decoding = MakeTracedPassword(1);
    const TracedPassword refused = MakeTracedPassword(2);
    std::u16string probe(reinterpret_cast<const char16_t*>(decoding.text.constData()), std::size_t(PasswordUnits));
    const char16_t* runsMemory = probe.data();
    QVERIFY2(MappingHolds(runsMemory, decoding.maskedTail), "the search does not find the password where it lies");
    SecureWipe(probe);

    ModalAnswerer answerer;
    bool heldWhileShown = false;
    answerer.ThenWindow<QMessageBox>([&](QMessageBox& box) {
        heldWhileShown = MappingHolds(runsMemory, decoding.maskedTail);
        box.button(QMessageBox::Ok)->click();
    });
    // Handed over as the dialogs do; the text is wiped where it lies once
    // the run has taken it over.
    EnteredPassword = decoding.text;
    form_->CodificaNewWait(OpDecode, EnteredPassword);
    QVERIFY(form_->RunUnderWay());

    // A second run while one is under way never starts.
    EnteredPassword = refused.text;
    form_->CodificaNewWait(OpDecode, EnteredPassword);
    const bool refusedLeft = MappingHolds(runsMemory, refused.maskedTail);

    QVERIFY(RunCompleted());
    QTRY_VERIFY(answerer.AllAnswered());
    QVERIFY2(!heldWhileShown, "the run's password was still in memory when its result was shown");
    QVERIFY2(!refusedLeft, "a run that never started left its password behind");
}

void RunsTest::decodingResults_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("message");
    QTest::newRow("no header") << TestPicture(320, 240)
                               << "The uploaded photo is not encoded with Quill Marrow or has been modified.";
    QTest::newRow("version 1.0.4")
        << PictureWithHeader(300, 200, 4)
        << "The uploaded photo is encoded with the library version 1.0.4  which is not supported by this version.";
    // A header that records no picture cannot come from an encoding.
    for (const auto& [name, width, height] : {std::tuple{"width 0", 0, 200}, std::tuple{"height 0", 300, 0}})
        QTest::newRow(name) << PictureWithHeader(width, height, FormatRelease)
                            << "The uploaded photo is not encoded with Quill Marrow or has been modified.";
}

// Pictures that cannot be decoded: the message, and nothing else changes.
void RunsTest::decodingResults()
{
    QFETCH(QImage, picture);
    QFETCH(QString, message);
    Load("undecodable.png", picture);
    const QString status = Control<QLabel>(*form_, "Lb_ImgInfo")->text();
    const QImage shown = Control<TImageViewer>(*form_, "Img1")->Bitmap();
    ModalAnswerer answerer;
    AnswerDecodingDialog(answerer, "secret");
    answerer.ThenBox(QMessageBox::Ok);
    form_->MenuDecodingClick();
    QVERIFY(RunCompleted());
    QTRY_VERIFY(answerer.AllAnswered());
    QCOMPARE(answerer.Boxes().size(), std::size_t(1));
    QCOMPARE(answerer.Boxes().front().text, message);
    QCOMPARE(answerer.Boxes().front().icon, QMessageBox::Information);
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap(), shown);
    QCOMPARE(Control<QLabel>(*form_, "Lb_ImgInfo")->text(), status);
    QVERIFY(!PictureIsEncoded);
}

void RunsTest::decodingRefusesAResultBeyondTheLimit()
{
    const QImage picture = SparsePictureBeyondTheLimit();
    QVERIFY(!picture.isNull());
    QCOMPARE(DecodedSize(QImagePicture(picture)), QSize(10000, 10001));
    // Opening and pasting refuse such a picture; put straight into the view,
    // it shows that decoding refuses it too. The view is hidden so that
    // painting does not touch the whole block.
    Control<TImageViewer>(*form_, "Img1")->setVisible(false);
    Control<TImageViewer>(*form_, "Img1")->SetBitmap(picture);
    CurrentFileName = QStringLiteral("\\ImgPaste.jpg");
    ModalAnswerer answerer;
    answerer.ThenBox(QMessageBox::Ok);
    form_->CodificaNewWait(OpDecode, QStringLiteral("secret"));
    QTRY_VERIFY(answerer.AllAnswered());
    QCOMPARE(answerer.Boxes().front().text, PictureTooLargeMessage(10000, 10001));
    QCOMPARE(answerer.Boxes().front().icon, QMessageBox::Critical);
    QVERIFY(!form_->RunUnderWay());
    QVERIFY(ProgressWindows().isEmpty());
    QVERIFY(Control<TImageViewer>(*form_, "Img1")->Bitmap().constBits() == picture.constBits());
    Control<TImageViewer>(*form_, "Img1")->SetBitmap(QImage());
}

void RunsTest::noRunWithoutPicturePasswordOrRoom()
{
    ModalAnswerer answerer;
    // No picture: a message, no dialog.
    answerer.ThenBox(QMessageBox::Ok);
    form_->MenuEncodingClick();
    QTRY_VERIFY(answerer.AllAnswered());
    QCOMPARE(answerer.Boxes().back().text, QString("No image loaded."));

    // The dialog cancelled, or closed with its close control after an earlier OK.
    Load("small.png", TestPicture(200, 150));
    const QString status = Control<QLabel>(*form_, "Lb_ImgInfo")->text();
    answerer.ThenWindow<TFGetPassword>([](TFGetPassword& dialog) {
        QTest::mouseClick(Control<QPushButton>(dialog, "BT_CancelPassword"), Qt::LeftButton);
    });
    form_->MenuEncodingClick();
    EnteredPassword = "earlier";
    answerer.Then([](QWidget* modal) { modal->close(); });
    form_->MenuDecodingClick();
    QVERIFY(!form_->RunUnderWay());
    QVERIFY(ProgressWindows().isEmpty());

    // Too narrow to carry a header once padded: refused before any progress window.
    EncodingChoice choice;
    choice.tileSize = 50;
    AnswerEncodingDialog(answerer, choice);
    answerer.ThenBox(QMessageBox::Ok);
    form_->MenuEncodingClick();
    QTRY_VERIFY(answerer.AllAnswered());
    QVERIFY(!form_->RunUnderWay());
    QVERIFY(ProgressWindows().isEmpty());
    QCOMPARE(answerer.Boxes().back().text, QString::fromStdString(ResultMessage(ResultTooNarrow)));
    QCOMPARE(answerer.Boxes().back().icon, QMessageBox::Critical);
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().size(), QSize(200, 150));
    QCOMPARE(Control<QLabel>(*form_, "Lb_ImgInfo")->text(), status);
    QVERIFY(!PictureIsEncoded);

    // A picture without a name counts as none loaded: an error box, no run.
    CurrentFileName.clear();
    answerer.ThenBox(QMessageBox::Ok);
    form_->CodificaNewWait(OpDecode, QStringLiteral("secret"));
    QTRY_VERIFY(answerer.AllAnswered());
    QCOMPARE(answerer.Boxes().back().text, QString("No image loaded."));
    QCOMPARE(answerer.Boxes().back().icon, QMessageBox::Critical);
    QVERIFY(!form_->RunUnderWay());
    QVERIFY(ProgressWindows().isEmpty());
}

void RunsTest::stopButtonHidesButTheResultArrives()
{
    Load("stop.png", TestPicture(640, 480));
    ModalAnswerer answerer;
    EncodingChoice choice;
    choice.tileSize = 40;
    AnswerEncodingDialog(answerer, choice);
    form_->MenuEncodingClick();
    TWaitForm* window = ProgressWindows().first();
    QTest::mouseClick(Control<QToolButton>(*window, "StopButton"), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(form_->RunUnderWay());
    QVERIFY(RunCompleted());
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().size(), QSize(640, 482));
    QVERIFY(PictureIsEncoded);
}

// A run that raises: an error box with the reason once the window has gone;
// the picture, the status line and the state stay.
void RunsTest::failedRunReportsAndChangesNothing()
{
    Load("fail.png", TestPicture(320, 240));
    const QImage shown = Control<TImageViewer>(*form_, "Img1")->Bitmap();
    const QString status = Control<QLabel>(*form_, "Lb_ImgInfo")->text();
    ModalAnswerer answerer;
    bool windowHidden = false;
    answerer.ThenWindow<QMessageBox>([&](QMessageBox& box) {
        windowHidden = !ProgressWindows().isEmpty() && !ProgressWindows().first()->isVisible();
        box.button(QMessageBox::Ok)->click();
    });
    // An operation the engine does not know makes the run itself raise.
    form_->CodificaNewWait(u'X', "secret");
    QVERIFY(RunCompleted());
    QTRY_VERIFY(answerer.AllAnswered());
    QVERIFY(windowHidden);
    QCOMPARE(answerer.Boxes().size(), std::size_t(0));
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap(), shown);
    QCOMPARE(Control<QLabel>(*form_, "Lb_ImgInfo")->text(), status);
    QVERIFY(!PictureIsEncoded);

    answerer.ThenBox(QMessageBox::Ok);
    form_->CodificaNewWait(u'X', "secret");
    QVERIFY(RunCompleted());
    QTRY_VERIFY(answerer.AllAnswered());
    QCOMPARE(answerer.Boxes().back().icon, QMessageBox::Critical);
    QCOMPARE(answerer.Boxes().back().text, QString("The picture could not be decoded.\nunknown operation code"));
}

// While a run is under way: no second run, no header test, and a Clear is
// carried out once the run's result has been applied.
void RunsTest::commandsWaitWhileARunIsUnderWay()
{
    const QString path = Load("busy.png", TestPicture(480, 360));
    const QString other = fixture_->WritePicture("other.png", TestPicture(300, 300));
    ModalAnswerer answerer;
    EncodingChoice choice;
    choice.tileSize = 60;
    AnswerEncodingDialog(answerer, choice);
    form_->MenuEncodingClick();
    QVERIFY(form_->RunUnderWay());
    form_->MenuEncodingClick();
    form_->MenuDecodingClick();
    form_->LoadImgFromFile(other);
    QCOMPARE(CurrentFileName, path);
    QCOMPARE(ProgressWindows().size(), 1);
    form_->MenuClearClick();
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().size(), QSize(480, 360));  // not yet
    QVERIFY(RunCompleted());
    QVERIFY(Control<TImageViewer>(*form_, "Img1")->IsEmpty());
    QVERIFY(CurrentFileName.isEmpty());
    QVERIFY(!PictureIsEncoded);
    // The Clear was carried out once: a later run is not cleared.
    Load("again.png", TestPicture(480, 360));
    ModalAnswerer again;  // the same dialog shows again: a fresh answerer sees it
    AnswerEncodingDialog(again, choice);
    form_->MenuEncodingClick();
    QVERIFY(RunCompleted());
    QCOMPARE(Control<TImageViewer>(*form_, "Img1")->Bitmap().size(), QSize(480, 362));
}

QM_APP_TEST_MAIN(RunsTest)
#include "test_runs_thread.moc"
