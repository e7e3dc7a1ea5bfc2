// The update download's worker thread as the main window starts and ends it.
#include "FindControl.h"
#include "AppTestMain.h"
#include "LocalHttpServer.h"
#include "Controls.h"
#include "PreferenceDomain.h"
#include "StartUp.h"
#include "TTimer.h"
#include "UpdateDownload.h"
#include "ZazavAredideForm.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

class UpdateDownloadThreadTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::unique_ptr<TZazavAredideForm> mainWindow_;
    // Requests for /stall get no answer, which keeps that download waiting. Every other request
    // gets a 200 list whose last '|' field is the news page the first test waits for.
    LocalHttpServer server_{[](const std::string& request) -> std::optional<std::string> {
        if (request.find("GET /stall") == 0)
            return std::nullopt;
        return LocalHttpServer::Response(200, "Quillmarrow|1.0.14|http://127.0.0.1/setup|http://127.0.0.1/news");
    }};

    void StartWindow(const std::string& path)
    {
        // Set before the window is made, because making it starts the download that reads this
        // address.
        qputenv("QUILLMARROW_UPDATE_URL", QByteArray::fromStdString(server_.Url(path)));
        mainWindow_ = std::make_unique<TZazavAredideForm>();
    }
    long RequestsFor(const std::string& path) const
    {
        const std::vector<std::string> requests = server_.Requests();
        // The trailing blank in "GET " + path + " " keeps /stall from also counting a request for
        // /stalled.
        return std::count_if(requests.begin(), requests.end(),
                             [&path](const std::string& r) { return r.find("GET " + path + " ") == 0; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        // Preferences are read from the empty temporary folder, not the user's own.
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        PreferenceDomain::Standard().Reload();
    }

    void cleanup() { mainWindow_.reset(); }

    void theNoticeReadsWhatTheThreadPublished()
    {
        StartWindow("/list.txt");
        // Waits for the thread to publish a non-empty InfoURL, then fires the timer by hand rather
        // than waiting for it.
        QVERIFY(QTest::qWaitFor([] { return !PublishedUpdateValues().InfoURL.isEmpty(); }, 20000));
        ZazavAredideForm->TimerShowMesageTimer();
        QVERIFY(!Control<TImage>(*ZazavAredideForm, "Image9")->isHidden());
        QVERIFY(Control<TTimer>(*ZazavAredideForm, "TimerBlink")->Enabled());
    }

    void exitDoesNotWaitForAStalledDownload()
    {
        StartWindow("/stall");
        const std::shared_ptr<TUpdateDownload> download = CurrentUpdateDownload();
        // One request at the server means the thread is surely blocked on it before the window
        // goes.
        QVERIFY(QTest::qWaitFor([this] { return RequestsFor("/stall") == 1; }, 20000));
        mainWindow_.reset();
        QVERIFY(download->Closed());
        // Its 60 s time-out is far away: only the close ends it. With the
        // window gone, the program's current download and this test hold the
        // state, and the thread until it returns.
        QVERIFY(QTest::qWaitFor([&] { return download.use_count() == 2; }, 20000));
        // Nothing was received, so the values stay default.
        QCOMPARE(download->Values(), TUpdateValues{});
    }
};

QM_APP_TEST_MAIN(UpdateDownloadThreadTest)

#include "test_update_download_thread.moc"
