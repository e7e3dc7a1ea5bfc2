// Start-up and shutdown: the units' start values, the six windows in order,
// the command-line picture on the first paint, the application's error
// report, and the end of the event loop when the main window closes.

#include "AppTestMain.h"
#include "ModalAnswerer.h"
#include "OptionValues.h"

#include "About.h"
#include "Controls.h"
#include "GetPassword.h"
#include "GetPasswordDecode.h"
#include "ShowHTMLMessages.h"
#include "StartUp.h"
#include "TTimer.h"
#include "TImageViewer.h"
#include "Unit1.h"
#include "ZazavAredideForm.h"

#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// A widget whose paint handler fails once.
class FailingPaint : public QWidget {
public:
    bool failed = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!failed) {
            failed = true;
            throw std::runtime_error("Cannot draw the picture");
        }
    }
};

void StartProgram(const QStringList& arguments)
{
    DestroyWindows();
    MainUnitInitialization();
    CommandLineArguments = arguments;
    CreateStartupWindows();
}

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void cleanup()
    {
        DestroyWindows();
        CommandLineArguments.clear();
    }

    void unitStartValues()
    {
        // Whatever a previous life left, the unit's start-up restores them.
        TileSize = 9;
        TileSizeMin = 3;
        TileSizeMax = 40;
        FlagRotazione = false;
        EncodeColor = true;
        NoSave = true;
        TimeLimitOn = true;
        TimeLimitSeconds = 7;
        OutputSize = 2;
        PictureIsEncoded = true;
        ImageHeight = 5;
        ImageWidth = 6;
        CurrentFileName = "a.png";
        CurrentFileExt = ".png";
        ReplaceLocked = true;
        RequestedOperation = u'D';
        EnteredPassword = "pw";
        AboutAutoCloseMs = 5;
        FirstPaint = false;
        StartProgram({});

        QCOMPARE(TileSize, 1);
        QCOMPARE(TileSizeMin, 0);
        QCOMPARE(TileSizeMax, 0);
        QCOMPARE(MaxTileDivisor, 2);
        QCOMPARE(DefaultTileDivisor, 4);
        QVERIFY(FlagRotazione);
        for (bool flag : {EncodeColor, NoSave, TimeLimitOn, PictureIsEncoded, ReplaceLocked})
            QVERIFY(!flag);
        QCOMPARE(TimeLimitSeconds, std::uint8_t(0));
        QCOMPARE(OutputSize, 0);
        QCOMPARE(ImageHeight, 0);
        QCOMPARE(ImageWidth, 0);
        QVERIFY(CurrentFileName.isEmpty() && CurrentFileExt.isEmpty() && EnteredPassword.isEmpty());
        QCOMPARE(RequestedOperation, char16_t(0));
        QCOMPARE(AboutAutoCloseMs, 2000);  // set by the main window's creation
        QVERIFY(FirstPaint);
    }

    void sixWindowsInOrder()
    {
        StartProgram({});
        QStringList classes;
        for (QWidget* window : CreatedWindows())
            classes << window->metaObject()->className();
        QCOMPARE(classes, (QStringList{"TZazavAredideForm", "TFGetPassword", "TGetPasswordDecode_Form",
                                       "TFShowHTMLMessage", "TFrAbout", "TForm1"}));
        const QList<QWidget*> references = {ZazavAredideForm, FGetPassword, GetPasswordDecode_Form,
                                            FShowHTMLMessage, FrAbout,      Form1};
        QCOMPARE(CreatedWindows(), references);

        // The creation handler already reached the window through its
        // reference: the commands are those of the empty view.
        QVERIFY(ZazavAredideForm->MenuLoadImage->isEnabled());
        QVERIFY(!ZazavAredideForm->MenuClear->isEnabled());
        QVERIFY(!ZazavAredideForm->MenuEncode->menuAction()->isEnabled());
        QVERIFY(ZazavAredideForm->SB_Paste->isVisible());

        QVERIFY(ZazavAredideForm->isVisible());
        QVERIFY(FrAbout->isVisible());  // the splash
        QVERIFY(QTest::qWaitForWindowActive(FrAbout));
        QVERIFY(FrAbout->Timer1->IsCounting());
        QCOMPARE(FrAbout->Timer1->Interval(), 2000);
        QVERIFY(!Form1->isVisible());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("TEST FORM"));
        for (QWidget* dialog : {static_cast<QWidget*>(FGetPassword), static_cast<QWidget*>(GetPasswordDecode_Form),
                                static_cast<QWidget*>(FShowHTMLMessage)})
            QVERIFY(!dialog->isVisible());
    }

    // A reference never outlives its window: once the windows are gone, each
    // holds nothing, and SetMenu, which acts through the main window's, does
    // nothing.
    void referencesAreClearedWithTheirWindows()
    {
        StartProgram({});
        DestroyWindows();
        const QList<QObject*> references = {ZazavAredideForm, FGetPassword, GetPasswordDecode_Form,
                                            FShowHTMLMessage, FrAbout,      Form1};
        QCOMPARE(references, QList<QObject*>(6, nullptr));
        SetMenu(1, false, false, false);
    }

    void commandLinePicture_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no argument") << 0 << false;
        QTest::newRow("one argument") << 1 << true;
        QTest::newRow("two arguments") << 2 << false;
        QTest::newRow("three arguments") << 3 << false;
    }
    void commandLinePicture()
    {
        QFETCH(int, count);
        QFETCH(bool, opened);
        QVERIFY(dir_.isValid());
        const QString path = dir_.filePath("command line.png");
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(0xFF336699u);
        QVERIFY(picture.save(path));
        QStringList arguments;
        for (int i = 0; i < count; ++i)
            arguments << path;
        StartProgram(arguments);
        QVERIFY(QTest::qWaitForWindowExposed(ZazavAredideForm));
        if (opened) {
            QTRY_VERIFY(!FirstPaint);
            QCOMPARE(CurrentFileName, path);
            QTRY_COMPARE(ZazavAredideForm->Img1->Bitmap().size(), QSize(40, 30));
            // Later paints open nothing again.
            CurrentFileName = "kept";
            ZazavAredideForm->repaint();
            QCoreApplication::processEvents();
            QCOMPARE(CurrentFileName, QStringLiteral("kept"));
        } else {
            ZazavAredideForm->repaint();
            QCoreApplication::processEvents();
            QVERIFY(FirstPaint);
            QVERIFY(CurrentFileName.isEmpty());
            QVERIFY(ZazavAredideForm->Img1->IsEmpty());
        }
        QVERIFY(!QApplication::activeModalWidget());
    }

    // An error escaping an event handler is shown with its message, and the
    // program goes on handling events.
    void errorsReachAnErrorBox_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("timer") << "timer" << "Picture file cannot be read";
        QTest::newRow("queued call") << "queued" << "Unable to save the picture";
        QTest::newRow("paint") << "paint" << "Cannot draw the picture";
        QTest::newRow("not a standard exception") << "other" << "Unexpected error.";
        QTest::newRow("command clicked") << "click" << "Picture file cannot be written";
        QTest::newRow("command clicked, not a standard exception") << "click other" << "Unexpected error.";
        // clang-format on
    }
    void errorsReachAnErrorBox()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Ok);
        QPushButton button("Save");
        FailingPaint canvas;
        const std::string what = message.toStdString();
        const auto fail = [what, other = source.endsWith("other")] {
            if (other)
                throw 42;
            throw std::runtime_error(what);
        };
        if (source == "timer" || source == "other") {
            QTimer::singleShot(0, qApp, fail);
        } else if (source == "queued") {
            QMetaObject::invokeMethod(qApp, fail, Qt::QueuedConnection);
        } else if (source == "paint") {
            canvas.resize(50, 50);
            canvas.show();
        } else {
            QObject::connect(&button, &QPushButton::clicked, ReportingErrors(fail));
            button.show();
            QVERIFY(QTest::qWaitForWindowExposed(&button));
            QTest::mouseClick(&button, Qt::LeftButton);
        }
        QTRY_VERIFY(answers.AllAnswered());
        QCOMPARE(answers.Boxes().size(), std::size_t(1));
        QCOMPARE(answers.Boxes().at(0).icon, QMessageBox::Critical);
        QCOMPARE(answers.Boxes().at(0).text, message);

        // Still running: the next event is handled as usual.
        bool handled = false;
        QTimer::singleShot(0, qApp, [&handled] { handled = true; });
        QTRY_VERIFY(handled);
    }

    void closingTheMainWindowEndsTheProgram()
    {
        StartProgram({});
        QVERIFY(FrAbout->isVisible());
        bool stuck = false;
        QTimer::singleShot(0, ZazavAredideForm, [] { ZazavAredideForm->MenuExitClick(); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&stuck] {
            stuck = true;
            QCoreApplication::quit();
        });
        guard.start(30000);
        QCoreApplication::exec();
        QVERIFY(!stuck);
        QVERIFY(!ZazavAredideForm->isVisible());
    }
};

QM_APP_TEST_MAIN(TestStartUp)
#include "test_startup.moc"
