// Start-up and shutdown: the units' start values, the six windows in order,
// the command-line picture on the first paint, the application's error
// report, the end of the event loop when the main window closes, and, in
// processes of their own, the command line kept from Qt and the start
// without a display.

#include "FindControl.h"
#include "AppTestMain.h"
#include "ModalAnswerer.h"
#include "OptionValues.h"

#include "About.h"
#include "Controls.h"
#include "ErrorReport.h"
#include "GetPassword.h"
#include "GetPasswordDecode.h"
#include "ShowHTMLMessages.h"
#include "StartUp.h"
#include "TTimer.h"
#include "TimerChecks.h"
#include "TImageViewer.h"
#include "Unit1.h"
#include "ZazavAredideForm.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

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
    TestApplication().DestroyWindows();
    MainUnitInitialization();
    CommandLineArguments = arguments;
    TestApplication().CreateWindows();
}

// The environment of a session without any display, as over ssh or on a
// console: nothing that names a display or a platform.
QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

QProcessEnvironment With(QProcessEnvironment environment, const QString& name, const QString& value)
{
    environment.insert(name, value);
    return environment;
}

struct Ending {
    bool normal = false;  // ended by itself, not by a signal or a time-out
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Ending Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Ending ending;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return ending;
    }
    ending.normal = process.exitStatus() == QProcess::NormalExit;
    ending.code = process.exitCode();
    ending.out = process.readAllStandardOutput();
    ending.err = process.readAllStandardError();
    return ending;
}

// Runs `program` with arguments that are bytes as they stand (QProcess
// would pass each through Qt's lossy conversion) and answers its output, or
// nothing when it did not end by itself with code 0 within a minute.
QByteArray RunWithByteArguments(const QString& program, const QList<QByteArray>& arguments,
                                const QProcessEnvironment& environment)
{
    QByteArray path = QFile::encodeName(program);
    std::vector<char*> argv{path.data()};
    QList<QByteArray> given = arguments;
    for (QByteArray& argument : given)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    QList<QByteArray> variables;
    for (const QString& variable : environment.toStringList())
        variables << variable.toLocal8Bit();
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return QByteArray();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    QByteArray out;
    char chunk[4096];
    ssize_t got = 0;
    while (spawned == 0 && (got = ::read(output[0], chunk, sizeof chunk)) > 0)
        out.append(chunk, got);
    ::close(output[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QByteArray();
    return out;
}

// What the start-up probe reports, or an empty object when it did not end well.
QJsonObject ProbeReport(const QStringList& arguments, const QProcessEnvironment& environment)
{
    const Ending ending = Run(QStringLiteral(STARTUP_PROBE), arguments, environment);
    if (!ending.normal || ending.code != 0) {
        qWarning("start-up probe: normal end %d, code %d, stderr: %s", ending.normal, ending.code,
                 ending.err.constData());
        return {};
    }
    return QJsonDocument::fromJson(ending.out).object();
}

// A private X server for one test. It takes a free display and writes its
// number once it is ready (-displayfd), and ends as soon as its last client
// has left (-terminate), as an X server with no window manager resets then.
class XServer {
public:
    XServer()
    {
        process_.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-terminate"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        while (process_.waitForReadyRead(10000) && !process_.canReadLine()) {
        }
        if (process_.canReadLine())
            display_ = QStringLiteral(":") + QString::fromLatin1(process_.readLine().trimmed());
    }
    ~XServer()
    {
        process_.terminate();
        process_.waitForFinished();
    }

    // Empty when the server did not start.
    const QString& Display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void cleanup()
    {
        TestApplication().DestroyWindows();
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
        OutputSize = TOutputSize::WhatsAppSize;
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
        QCOMPARE(OutputSize, TOutputSize::FullSize);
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
        const QList<QWidget*> references = {ZazavAredideForm, FGetPassword, GetPasswordDecode_Form,
                                            FShowHTMLMessage, FrAbout,      Form1};
        QStringList classes;
        for (QWidget* window : references)
            classes << (window ? window->metaObject()->className() : "none");
        QCOMPARE(classes, (QStringList{"TZazavAredideForm", "TFGetPassword", "TGetPasswordDecode_Form",
                                       "TFShowHTMLMessage", "TFrAbout", "TForm1"}));

        // The creation handler already reached the window through its
        // reference: the commands are those of the empty view.
        QVERIFY(Control<QAction>(*ZazavAredideForm, "MenuLoadImage")->isEnabled());
        QVERIFY(!Control<QAction>(*ZazavAredideForm, "MenuClear")->isEnabled());
        QVERIFY(!Control<QMenu>(*ZazavAredideForm, "MenuEncode")->menuAction()->isEnabled());
        QVERIFY(Control<TSpeedButton>(*ZazavAredideForm, "SB_Paste")->isVisible());

        QVERIFY(ZazavAredideForm->isVisible());
        QVERIFY(FrAbout->isVisible());  // the splash
        QVERIFY(QTest::qWaitForWindowActive(FrAbout));
        QVERIFY(IsCounting(*Control<TTimer>(*FrAbout, "Timer1")));
        QCOMPARE(Control<TTimer>(*FrAbout, "Timer1")->Interval(), 2000);
        QVERIFY(!Form1->isVisible());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("TEST FORM"));
        for (QWidget* dialog : {static_cast<QWidget*>(FGetPassword), static_cast<QWidget*>(GetPasswordDecode_Form),
                                static_cast<QWidget*>(FShowHTMLMessage)})
            QVERIFY(!dialog->isVisible());

        // Owned until the end, then destroyed in the reverse of the order
        // in which they were created.
        QList<int> destroyed;
        for (int i = 0; i < references.size(); ++i)
            connect(references[i], &QObject::destroyed, this, [&destroyed, i] { destroyed << i; });
        TestApplication().DestroyWindows();
        QCOMPARE(destroyed, (QList<int>{5, 4, 3, 2, 1, 0}));
    }

    // A reference never outlives its window: once the windows are gone, each
    // holds nothing, and SetMenu, which acts through the main window's, does
    // nothing.
    void referencesAreClearedWithTheirWindows()
    {
        StartProgram({});
        TestApplication().DestroyWindows();
        const QList<QObject*> references = {ZazavAredideForm, FGetPassword, GetPasswordDecode_Form,
                                            FShowHTMLMessage, FrAbout,      Form1};
        QCOMPARE(references, QList<QObject*>(6, nullptr));
        SetMenu(TMenuMode::PictureShown, false, false, false);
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
            QTRY_COMPARE(Control<TImageViewer>(*ZazavAredideForm, "Img1")->Bitmap().size(), QSize(40, 30));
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
            QVERIFY(Control<TImageViewer>(*ZazavAredideForm, "Img1")->IsEmpty());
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

    // Qt is given no argument of the user's: the program keeps every one of
    // them, even one that looks like an option of Qt's (which Qt would
    // otherwise take and remove, so that no picture opened and nothing was
    // said).
    void userArgumentsStayWithTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a style option") << QStringList{"-style=x.png"};
        QTest::newRow("right to left") << QStringList{"-reverse"};
        QTest::newRow("a platform that does not exist") << QStringList{"-platform", "none"};
        QTest::newRow("a picture") << QStringList{"holiday photo.png"};
        QTest::newRow("two pictures") << QStringList{"a.png", "-b.png"};
        QTest::newRow("none") << QStringList{};
    }
    void userArgumentsStayWithTheProgram()
    {
        QFETCH(QStringList, arguments);
        const QJsonObject report = ProbeReport(arguments, With(WithoutDisplay(), "QT_QPA_PLATFORM", "offscreen"));
        QVERIFY2(!report.isEmpty(), "the program did not start");
        QCOMPARE(report["programArguments"].toVariant().toStringList(), arguments);
        QCOMPARE(report["qtArguments"].toArray().size(), 1);
        QVERIFY(!report["rightToLeft"].toBool());
        QCOMPARE(report["platform"].toString(), QStringLiteral("offscreen"));
    }

    // An argument is the name of a file as the system has it: bytes that are
    // not UTF-8 are kept, so that "\xff.png" and its lossy twin (U+FFFD in
    // UTF-8) stay two names.
    void argumentsKeepTheirBytes()
    {
        const QList<QByteArray> arguments{"\xff.png", "\xef\xbf\xbd.png", "caf\xe9 \xc3\xa9.png"};
        const QByteArray out =
            RunWithByteArguments(STARTUP_PROBE, arguments, With(WithoutDisplay(), "QT_QPA_PLATFORM", "offscreen"));
        QVERIFY2(!out.isEmpty(), "the program did not start");
        QStringList kept;
        for (const QJsonValue bytes : QJsonDocument::fromJson(out).object()["programArgumentBytes"].toArray())
            kept << bytes.toString();
        QStringList given;
        for (const QByteArray& argument : arguments)
            given << QString::fromLatin1(argument.toHex());
        QCOMPARE(kept, given);
    }

    // Without a display the program says so in one line and ends with a
    // failure, where Qt would abort it.
    void withoutADisplayTheProgramSaysSo_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("message");
        const QString notSet = "quillmarrow needs a display, and DISPLAY is not set: start it in a desktop session";
        const QString unreachable = R"(quillmarrow needs a display, and the display ":4077" cannot be reached)";
        const QString program = QUILLMARROW_PROGRAM;
        const QString probe = STARTUP_PROBE;
        QTest::newRow("program, no display set") << program << QString() << notSet;
        QTest::newRow("program, display not there") << program << QString(":4077") << unreachable;
        QTest::newRow("start-up, no display set") << probe << QString() << notSet;
        QTest::newRow("start-up, display not there") << probe << QString(":4077") << unreachable;
    }
    void withoutADisplayTheProgramSaysSo()
    {
        QFETCH(QString, program);
        QFETCH(QString, display);
        QFETCH(QString, message);
        QProcessEnvironment environment = WithoutDisplay();
        if (!display.isEmpty())
            environment.insert("DISPLAY", display);
        const Ending ending = Run(program, {"picture.png"}, environment);
        QVERIFY2(ending.normal, "the program did not end by itself");
        QCOMPARE(ending.code, 1);
        QCOMPARE(QString::fromLocal8Bit(ending.err), message + "\n");
        QVERIFY(ending.out.isEmpty());
    }

    // A platform that the user names is Qt's to use, display or not.
    void platformNamedByTheUserIsUsed_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << QString("offscreen");
        QTest::newRow("minimal") << QString("minimal");
    }
    void platformNamedByTheUserIsUsed()
    {
        QFETCH(QString, platform);
        const QJsonObject report = ProbeReport({}, With(WithoutDisplay(), "QT_QPA_PLATFORM", platform));
        QCOMPARE(report["platform"].toString(), platform);
    }

    // A display that can be reached is used, with nothing set for the tests;
    // the check's own connection does not leave the server without a client
    // before Qt has connected.
    void reachableDisplayIsUsed()
    {
        const XServer server;
        QVERIFY2(!server.Display().isEmpty(), "Xvfb did not start");
        const QJsonObject report = ProbeReport({"photo.png"}, With(WithoutDisplay(), "DISPLAY", server.Display()));
        QCOMPARE(report["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(report["programArguments"].toVariant().toStringList(), QStringList{"photo.png"});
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
