#include "FindControl.h"
#include "AppTestMain.h"
#include "LocalHttpServer.h"
#include "ModalAnswerer.h"
#include "StandInOpener.h"
#include "TestFiles.h"
#include "CallURLBrowser.h"
#include "Controls.h"
#include "IniFile.h"
#include "PreferenceDomain.h"
#include "ShowHTMLMessages.h"
#include "StartUp.h"
#include "TTimer.h"
#include "UpdateDownload.h"
#include "ZazavAredideForm.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include <condition_variable>
#include <mutex>

namespace {

// The exact text of the box offered for a higher version; box texts are compared with it whole.
const QString Question = QStringLiteral("Updated version available. Do you want to update?");

// Answers the news window: records the page it shows and closes it with its
// Close button. Without a page it closes on its own and is left to do so.
void AnswerNewsWindow(ModalAnswerer& answers, QList<QUrl>& pagesShown)
{
    answers.ThenWindow<TFShowHTMLMessage>([&pagesShown](TFShowHTMLMessage& window) {
        // The window answered must be the program's single news window, FShowHTMLMessage.
        QCOMPARE(&window, FShowHTMLMessage.data());
        if (Control<QWebEngineView>(window, "WebBrowser1")->url().isEmpty())
            return;
        pagesShown.append(Control<QWebEngineView>(window, "WebBrowser1")->url());
        Control<QPushButton>(window, "BT_ShowHTMLMessagesClose")->click();
    });
}

// Collects the text of every box the answerer saw, in order, so a test compares them as one list.
QStringList BoxTexts(const ModalAnswerer& answers)
{
    QStringList texts;
    for (const BoxSeen& box : answers.Boxes())
        texts << box.text;
    return texts;
}

}  // namespace

class UpdateNoticeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::unique_ptr<TZazavAredideForm> mainWindow_;
    // Guards body_ and gateOpen_, which the server's thread reads while the test thread writes
    // them.
    std::mutex bodyMutex_;
    std::string body_;
    // While closed, the server holds every answer: StartWith closes it to
    // count the holders of the download's state while its thread is
    // certainly running.
    std::condition_variable gateOpened_;
    // Starts open, so answers are held only between StartWith's two SetGate calls.
    bool gateOpen_ = true;
    // Serves the list set by StartWith, and a small news page.
    LocalHttpServer server_{[this](const std::string& request) -> std::optional<std::string> {
        {
            // Every request waits here while the gate is closed. The lock is released before the
            // answer is built, because the last branch takes it again.
            std::unique_lock lock(bodyMutex_);
            gateOpened_.wait(lock, [this] { return gateOpen_; });
        }
        // Raw text with no status line, so the reply is not HTTP.
        if (request.find("GET /no-http") == 0)
            return "Quillmarrow|1.0.15\r\n\r\n";
        // This server speaks no TLS: the handshake fails.
        if (request.find("GET /to-https") == 0)
            return LocalHttpServer::Redirect("https://127.0.0.1:" + std::to_string(server_.Port()) + "/list");
        // Any path under /news gets a small HTML page for the news window to show.
        if (request.find("GET /news") == 0)
            return LocalHttpServer::Response(200, "<html><title>News</title></html>", "Content-Type: text/html\r\n");
        std::lock_guard lock(bodyMutex_);
        // An empty body makes the answer a 404, which the "no list (error page)" row relies on.
        return LocalHttpServer::Response(body_.empty() ? 404 : 200, body_);
    }};

    // For example, "first" gives this server's address for /news/first.
    QString NewsPage(const char* name) const
    {
        return QString::fromStdString(server_.Url(std::string("/news/") + name));
    }
    QString OpenedFile() const { return home_.filePath("opened.txt"); }
    QString OpenedText() const { return QString::fromUtf8(FileBytes(OpenedFile())); }

    // The page stored under key INFO in section URL is what a new list's page is compared with.
    static QString StoredInfo() { return CreateIniFile(QString())->ReadString("URL", "INFO", QString()); }
    static void StoreInfo(const QString& value) { CreateIniFile(QString())->WriteString("URL", "INFO", value); }
    // Image9 is the notice and Image10 its faded frame; TimerBlink swaps between them.
    static bool NoteShown() { return !Control<TImage>(*ZazavAredideForm, "Image9")->isHidden(); }
    static bool FadedNoteShown() { return !Control<TImage>(*ZazavAredideForm, "Image10")->isHidden(); }
    static bool Blinking() { return Control<TTimer>(*ZazavAredideForm, "TimerBlink")->Enabled(); }

    // Changes the flag under the lock, then wakes every waiting request so each checks gateOpen_
    // again.
    void SetGate(bool open)
    {
        {
            std::lock_guard lock(bodyMutex_);
            gateOpen_ = open;
        }
        gateOpened_.notify_all();
    }

    // Starts the program's main window against the list server answering
    // `body` at `path`, and waits until the download's thread has returned:
    // it holds the download's state until then, beside the program's own
    // holders, which stay while the window lives.
    void StartWith(const std::string& body, const std::string& path = "/Download/new_software_list.txt")
    {
        {
            std::lock_guard lock(bodyMutex_);
            body_ = body;
        }
        // Counted before the gate closes, so the wait below sees this window's request, not one
        // from an earlier test.
        const std::size_t requestsBefore = server_.Requests().size();
        SetGate(false);
        // Reopens the gate if a QVERIFY below returns early, so the server never holds its answers
        // into the next test.
        const auto reopen = qScopeGuard([this] { SetGate(true); });
        // Set before the window is made, because making it starts the download.
        qputenv("QUILLMARROW_UPDATE_URL", QByteArray::fromStdString(server_.Url(path)));
        mainWindow_ = std::make_unique<TZazavAredideForm>();
        // Once this window's request has arrived, its answer is held, so the thread is certainly
        // running.
        QVERIFY(QTest::qWaitFor([&] { return server_.Requests().size() > requestsBefore; }, 10000));
        const std::shared_ptr<TUpdateDownload> download = CurrentUpdateDownload();
        // Holders while the thread still has its share. The thread lets go when it returns, which
        // the wait below sees as a lower count.
        const long whileRunning = download.use_count();
        SetGate(true);
        QVERIFY(QTest::qWaitFor([&] { return download.use_count() < whileRunning; }, 10000));
    }
    std::string List(const std::string& version, const QString& page) const
    {
        return "Quillmarrow|" + version + "|http://127.0.0.1/setup|" + page.toStdString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        // Preferences live in a config folder under the temporary home, which the error test moves
        // away and back.
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        PreferenceDomain::Standard().Reload();
        // The browser call runs this stand-in, which records its arguments.
        QVERIFY(QDir(home_.path()).mkdir("bin"));
        // The script writes each of its arguments on a line of its own to OpenedFile().
        QVERIFY(InstallStandInOpener(home_.filePath("bin"),
                                     "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + OpenedFile().toUtf8() + "'\n"));
    }

    void cleanup()
    {
        mainWindow_.reset();  // with the news window that it made
        // Removed after each test, so the next test's checks of the file see only its own calls.
        QFile::remove(OpenedFile());
    }

    void firstStartBlinksStoresThePageAndTheClickShowsIt()
    {
        // An empty stored page makes this a first start, so any page counts as new.
        StoreInfo(QString());
        StartWith(List("1.0.14", NewsPage("first")));
        // The notice comes from the window's own timer.
        QVERIFY(
            QTest::qWaitFor([] { return !Control<TTimer>(*ZazavAredideForm, "TimerShowMesage")->Enabled(); }, 10000));
        QVERIFY(NoteShown());
        QVERIFY(Blinking());
        // The list's page is stored for the next start.
        QCOMPARE(StoredInfo(), NewsPage("first"));

        // Each call swaps the notice and its faded frame. After the third call the faded frame is
        // up, so the click below must bring the full notice back.
        ZazavAredideForm->TimerBlinkTimer();
        QVERIFY(!NoteShown());
        QVERIFY(FadedNoteShown());
        ZazavAredideForm->TimerBlinkTimer();
        QVERIFY(NoteShown());
        QVERIFY(!FadedNoteShown());
        ZazavAredideForm->TimerBlinkTimer();

        // Set up before the click that opens the news window.
        ModalAnswerer answers;
        QList<QUrl> pagesShown;
        AnswerNewsWindow(answers, pagesShown);
        // The click shows the stored page once, stops the blinking and leaves the full notice
        // shown.
        ZazavAredideForm->SB_UpdateDispClick();
        QCOMPARE(pagesShown, QList<QUrl>{QUrl(NewsPage("first"))});
        QVERIFY(!Blinking());
        QVERIFY(NoteShown());
        QVERIFY(!FadedNoteShown());
    }

    void blinksOnlyForANewPage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("blinks");
        // Only an exact match with the stored page stops the blink; a page that differs only in
        // case counts as new.
        QTest::newRow("same page as before") << NewsPage("same") << false;
        QTest::newRow("another page") << NewsPage("earlier") << true;
        QTest::newRow("same page, other case") << NewsPage("SAME") << true;
    }
    void blinksOnlyForANewPage()
    {
        QFETCH(QString, stored);
        QFETCH(bool, blinks);
        StoreInfo(stored);
        StartWith(List("1.0.14", NewsPage("same")));
        // Fired by hand; afterwards its own timer is disabled, so the notice comes only once.
        ZazavAredideForm->TimerShowMesageTimer();
        QVERIFY(!Control<TTimer>(*ZazavAredideForm, "TimerShowMesage")->Enabled());
        QVERIFY(NoteShown());
        QCOMPARE(Blinking(), blinks);
        // Whatever was stored before, the list's page replaces it.
        QCOMPARE(StoredInfo(), NewsPage("same"));
    }

    void withoutANewsPageNothingIsTouched_data()
    {
        QTest::addColumn<QString>("body");
        // A list without a page, a 404 answer and a page that is no http address each leave the
        // notice hidden and the stored page as it was.
        QTest::newRow("list without a page") << "Quillmarrow|1.0.14";
        QTest::newRow("no list (error page)") << "";
        QTest::newRow("a page that is no web address") << "Quillmarrow|1.0.14|x|file:///etc/passwd";
    }
    void withoutANewsPageNothingIsTouched()
    {
        QFETCH(QString, body);
        StoreInfo("http://kept.test/");
        StartWith(body.toStdString());
        ZazavAredideForm->TimerShowMesageTimer();
        QVERIFY(!NoteShown());
        QVERIFY(!Blinking());
        QCOMPARE(StoredInfo(), QStringLiteral("http://kept.test/"));

        ModalAnswerer answers;
        QList<QUrl> pagesShown;
        AnswerNewsWindow(answers, pagesShown);
        // After the click the notice is shown even so, but no page is shown in the news window.
        ZazavAredideForm->SB_UpdateDispClick();
        QVERIFY(NoteShown());
        QVERIFY(pagesShown.isEmpty());
    }

    void asksToUpdateForAHigherVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("opened");
        const QString page = NewsPage("update");
        // Only a version above 1.0.14 asks. Parts compare as numbers, so 1.0.9 is lower and 1.1 is
        // higher.
        QTest::newRow("higher, Yes") << "1.0.15" << page << int(QMessageBox::Yes) << true << true;
        // The list's text reaches the opener as it stands, blanks and all.
        QTest::newRow("higher, Yes, blanks in the page")
            << "1.0.15" << NewsPage(" up date ") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("higher, No") << "1.1" << page << int(QMessageBox::No) << true << false;
        QTest::newRow("same") << "1.0.14" << page << int(QMessageBox::Yes) << false << false;
        QTest::newRow("lower") << "1.0.9" << page << int(QMessageBox::Yes) << false << false;
    }
    void asksToUpdateForAHigherVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, page);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, opened);
        StartWith(List(version.toUtf8().constData(), page));
        ModalAnswerer answers;
        // The next box is answered with this row's button.
        answers.ThenBox(static_cast<QMessageBox::StandardButton>(answer));
        ZazavAredideForm->TimerShowMesageTimer();
        QCOMPARE(BoxTexts(answers), asked ? QStringList{Question} : QStringList{});
        // The opener runs detached. Without a call, an address opened now
        // is the only one that arrives.
        const QString sentinel = QStringLiteral("http://sentinel.test/");
        if (!opened)
            CallBrowser::Open(sentinel);
        // The file must hold exactly one line: the page when Yes was answered, otherwise the
        // sentinel, so a stray opening of the page fails the compare.
        const QString expected = (opened ? page : sentinel) + "\n";
        // QTRY_COMPARE, because the detached opener writes the file some time later.
        QTRY_COMPARE(OpenedText(), expected);
    }

    // Errors leave the timer's handler and reach the application's error box.
    void reportsErrorsOfTheNoticeInABox_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("noteShown");  // and blinking: the page is new
        // The page is stored and shown, with blinking, before the conversion of "beta" fails.
        QTest::newRow("version part that is no number")
            << "1.0.beta" << false << "'beta' is not a valid integer value" << true;
        QTest::newRow("version part holding a NUL")
            << QString::fromUtf8("1.0.15\0beta", 11) << false
            << QString::fromUtf8("'15\u2400beta' is not a valid integer value") << true;
        // When the preferences cannot be saved, the note is neither shown nor blinking.
        QTest::newRow("preferences not saved") << "1.0.15" << true << "Error synchronizing user defaults" << false;
    }
    void reportsErrorsOfTheNoticeInABox()
    {
        QFETCH(QString, version);
        QFETCH(bool, saveFails);
        QFETCH(QString, message);
        QFETCH(bool, noteShown);
        StoreInfo(QString());
        if (saveFails) {
            // A file where the preferences folder should be: nothing can be saved.
            QFile blocker(home_.filePath("blocked"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            qputenv("XDG_CONFIG_HOME", home_.filePath("blocked/config").toUtf8());
            PreferenceDomain::Standard().Reload();
        }
        StartWith(List(version.toStdString(), NewsPage("error")));
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Ok);
        // The box comes from the notice's own timer, so the test waits for it instead of calling
        // the handler.
        QVERIFY(QTest::qWaitFor([&] { return !answers.Boxes().empty(); }, 10000));
        if (saveFails) {
            // Put back right after the box and before the checks, so a failing check cannot leave
            // later tests unable to save.
            qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
            PreferenceDomain::Standard().Reload();
        }
        QCOMPARE(BoxTexts(answers), QStringList{message});
        QCOMPARE(NoteShown(), noteShown);
        QCOMPARE(Blinking(), noteShown);
        // No row opened the browser.
        QVERIFY(!QFile::exists(OpenedFile()));
    }

    // Only a failure of the secure connection shows a box; a server that
    // misbehaves otherwise ends the download silently.
    void showsABoxOnlyForAFailedSecureConnection_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("boxTexts");
        QTest::newRow("handshake that fails") << "/to-https" << QStringList{"Error code : 35 Fatal : -1 Remote : 0"};
        QTest::newRow("reply that is no HTTP") << "/no-http" << QStringList{};
    }
    void showsABoxOnlyForAFailedSecureConnection()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, boxTexts);
        // Ready before the window exists, because the box can be raised while StartWith is still
        // waiting.
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Ok);
        // The empty body only matters for other paths; both paths here have answers of their own.
        StartWith("", path.toStdString());
        // The box was queued before the download finished: it has its turn now.
        QCoreApplication::processEvents();
        QCOMPARE(BoxTexts(answers), boxTexts);
        // Neither failure leaves any values in the download.
        QCOMPARE(CurrentUpdateDownload()->Values(), TUpdateValues{});
    }
};

QM_APP_TEST_MAIN(UpdateNoticeTest)

#include "test_update_notice.moc"
