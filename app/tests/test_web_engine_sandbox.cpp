// The web engine's sandbox at start: the decision for root and other users,
// and a real start by root without the test environment's engine flags that
// shows a news page and keeps running.

#include "FindControl.h"
#include "AppTestMain.h"
#include "LocalHttpServer.h"

#include "Controls.h"
#include "ShowHTMLMessages.h"
#include "StartUp.h"
#include "TTimer.h"
#include "WebEngineSandbox.h"
#include "ZazavAredideForm.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char* const ChromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
// The argument that makes this test program start as the program does.
const char* const AsProgram = "--as-program-showing-news";
const QString NewsTitle = QStringLiteral("Quill Marrow news");

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray* value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (wasSet_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool wasSet_;
    QByteArray saved_;
};

// The child: the program's own start, then a click on the news button once
// the notice has run. Exits 0 once the news window has shown the page.
int RunAsProgramShowingNews(int argc, char** argv)
{
    PrepareProgramStart();
    TQuillmarrowApplication application(argc, argv);
    application.CreateWindows();
    QTimer::singleShot(60000, &application, [] {
        std::fputs("the news page was not shown within 60 s\n", stderr);
        QCoreApplication::exit(3);
    });
    QTimer poll;
    bool clicked = false;
    QObject::connect(&poll, &QTimer::timeout, &application, [&poll, &clicked] {
        if (Control<TTimer>(*ZazavAredideForm, "TimerShowMesage")->Enabled())
            return;  // the notice is still to come
        if (!clicked) {
            clicked = true;
            // Queued: the click shows the news window modally, and this timer
            // must go on ticking meanwhile.
            QTimer::singleShot(0, ZazavAredideForm, [] { ZazavAredideForm->SB_UpdateDispClick(); });
            return;
        }
        if (QApplication::activeModalWidget() == FShowHTMLMessage &&
            Control<QWebEngineView>(*FShowHTMLMessage, "WebBrowser1")->title() == NewsTitle) {
            poll.stop();
            FShowHTMLMessage->BT_ShowHTMLMessagesCloseClick();
            QCoreApplication::exit(0);
        }
    });
    poll.start(50);
    return application.exec();
}

}  // namespace

class TestWebEngineSandbox : public QObject {
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<bool>("noSandbox");
        QTest::newRow("root, no flags") << true << QByteArray() << true;
        QTest::newRow("root, blank flags") << true << QByteArray("  ") << true;
        QTest::newRow("root, own flags") << true << QByteArray("--disable-gpu") << false;
        QTest::newRow("root, own no-sandbox") << true << QByteArray("--no-sandbox") << false;
        QTest::newRow("user, no flags") << false << QByteArray() << false;
        QTest::newRow("user, own flags") << false << QByteArray("--disable-gpu") << false;
    }
    void decision()
    {
        QFETCH(bool, root);
        QFETCH(QByteArray, flags);
        QFETCH(bool, noSandbox);
        QCOMPARE(WebEngineNeedsNoSandbox(root, flags), noSandbox);
    }

    // The decision reaches this process's environment, and flags the user
    // set stay exactly as they are.
    void preparationSetsTheFlagsOnlyWhenNeeded()
    {
        {
            ScopedEnvironment unset(ChromiumFlags, nullptr);
            PrepareWebEngineSandbox();
            if (geteuid() == 0)
                QCOMPARE(qgetenv(ChromiumFlags), QByteArray("--no-sandbox"));
            else
                QVERIFY(!qEnvironmentVariableIsSet(ChromiumFlags));
        }
        const QByteArray own("--disable-gpu");
        ScopedEnvironment set(ChromiumFlags, &own);
        PrepareWebEngineSandbox();
        QCOMPARE(qgetenv(ChromiumFlags), own);
    }

    void rootStartShowsANewsPageAndKeepsRunning()
    {
        if (geteuid() != 0)
            QSKIP("Chromium refuses its sandbox only to root");
        const std::string page =
            "<html><head><title>" + NewsTitle.toStdString() + "</title></head><body>news</body></html>";
        std::atomic<int> port{0};
        LocalHttpServer server([&page, &port](const std::string& request) -> std::optional<std::string> {
            if (request.find("GET /news.html ") == 0)
                return LocalHttpServer::Response(200, page, "Content-Type: text/html\r\n");
            const std::string site = "http://127.0.0.1:" + std::to_string(port.load());
            return LocalHttpServer::Response(200, "Quillmarrow|1.0.14|" + site + "/setup|" + site + "/news.html");
        });
        port = server.Port();
        QTemporaryDir home;
        QVERIFY(home.isValid());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // As a user starts it: no engine flags.
        environment.remove(ChromiumFlags);
        environment.insert("QUILLMARROW_UPDATE_URL", QString::fromStdString(server.Url("/list.txt")));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {AsProgram});
        QVERIFY2(child.waitForFinished(90000), "the child did not end within 90 s");
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], AsProgram) == 0)
        return RunAsProgramShowingNews(argc, argv);
    return RunAppTests<TestWebEngineSandbox>(argc, argv);
}

#include "test_web_engine_sandbox.moc"
