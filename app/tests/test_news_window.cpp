/*
 * Checks the news window (TFShowHTMLMessage), which shows the page named by the current update
 * download. Each test first publishes a download through SetCurrentUpdateDownload; a local HTTP
 * server answers for /one.html and /two.html. The window is checked for its global reference while
 * it lives, loading, navigation and reloading on each show, closing at once when no page is named,
 * modality, and its layout as it is resized. Pages are judged loaded by the title the web view
 * reports, so every check of a page waits.
 */
#include "FindControl.h"
#include "AppTestMain.h"
#include "LocalHttpServer.h"
#include "ShowHTMLMessages.h"
#include "UpdateDownload.h"

#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Serves the two test pages, each titled "Page " plus its name (so /two.html has the title "Page
// two"). A match needs the request to begin with the method, path and the space before the
// protocol, so "/one.html?x" or "/one.htmlx" gets the 404.
std::optional<std::string> Pages(const std::string& request)
{
    for (const char* name : {"one", "two"}) {
        if (request.find("GET /" + std::string(name) + ".html ") == 0)
            return LocalHttpServer::Response(
                200, "<html><head><title>Page " + std::string(name) + "</title></head><body>news</body></html>",
                "Content-Type: text/html\r\n");
    }
    return LocalHttpServer::Response(404, "missing");
}

// Makes a download with no parent, publishes a record whose third field is the news page's
// address, and makes it current so that a window created afterwards reads it. An empty address
// stands for having no news page.
void PublishNewsPage(const QString& infoURL)
{
    auto download = std::make_shared<TUpdateDownload>(nullptr);
    download->Publish({"1.0.15", "", infoURL});
    SetCurrentUpdateDownload(download);
}

}  // namespace

class NewsWindowTest : public QObject {
    Q_OBJECT

private:
    // One server serves every test of this object, since QtTest runs all the slots on a single
    // instance.
    LocalHttpServer server_{Pages};
    QString PageUrl(const char* name) const
    {
        return QString::fromStdString(server_.Url("/" + std::string(name) + ".html"));
    }
    // Waits until the view has loaded the page whose title it names.
    static bool ShowsPage(TFShowHTMLMessage& window, const QString& title)
    {
        // Polls the web view's title for up to 20 seconds and gives false on timeout. A title is
        // only a sign that the page has loaded, so the two pages must carry different titles.
        return QTest::qWaitFor([&] { return Control<QWebEngineView>(window, "WebBrowser1")->title() == title; }, 20000);
    }

private slots:
    // Clears the published download after each test, so a window in the next test only sees the
    // download that test publishes.
    void cleanup() { SetCurrentUpdateDownload(nullptr); }

    // The window sits in an inner block so that it is destroyed before the last check, which then
    // sees the global reference come back null.
    void isReachableThroughItsReferenceWhileItLives()
    {
        PublishNewsPage("");
        {
            TFShowHTMLMessage window;
            QCOMPARE(FShowHTMLMessage.data(), &window);
        }
        QVERIFY(FShowHTMLMessage.isNull());
    }

    void showsTheNewsPageAndGoesBackAndForward()
    {
        PublishNewsPage(PageUrl("one"));
        TFShowHTMLMessage window;
        QCOMPARE(FShowHTMLMessage.data(), &window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmarrow"));
        window.show();
        QVERIFY(Control<QWebEngineView>(window, "WebBrowser1")->isVisible());
        QVERIFY(ShowsPage(window, "Page one"));

        // Loading "two" directly puts it after "one" in the history, which gives Back and Forward
        // somewhere to go.
        Control<QWebEngineView>(window, "WebBrowser1")->setUrl(QUrl(PageUrl("two")));
        QVERIFY(ShowsPage(window, "Page two"));
        Control<QPushButton>(window, "BT_ShowHTMLMessagesBack")->click();
        QVERIFY(ShowsPage(window, "Page one"));
        Control<QPushButton>(window, "BT_ShowHTMLMessagesForward")->click();
        QVERIFY(ShowsPage(window, "Page two"));

        Control<QPushButton>(window, "BT_ShowHTMLMessagesClose")->click();
        QVERIFY(!window.isVisible());
        // Every show loads the news page again.
        window.show();
        QVERIFY(ShowsPage(window, "Page one"));
        window.close();
    }

    void closesAtOnceWithoutANewsPage()
    {
        PublishNewsPage("");
        TFShowHTMLMessage window;
        // This timer is only a fallback that keeps exec from blocking forever; the test passes
        // only when the window rejects itself and exec returns Rejected.
        QTimer::singleShot(5000, &window, &QDialog::reject);  // only if it stays open
        QCOMPARE(window.exec(), int(QDialog::Rejected));
        QVERIFY(Control<QWebEngineView>(window, "WebBrowser1")->url().isEmpty());
        QVERIFY(Control<QWebEngineView>(window, "WebBrowser1")->isHidden());
    }

    void isModalAndClosedByItsCloseButton()
    {
        PublishNewsPage(PageUrl("one"));
        TFShowHTMLMessage window;
        bool wasModal = false;
        // A zero-delay single shot runs inside exec's event loop, the only place where the window
        // can be the active modal widget.
        QTimer::singleShot(0, &window, [&] {
            QVERIFY(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &window; }));
            wasModal = true;
            Control<QPushButton>(window, "BT_ShowHTMLMessagesClose")->click();
        });
        window.exec();
        QVERIFY(wasModal);
        QVERIFY(!window.isVisible());
    }

    void keepsItsButtonsInPlaceWhenResized()
    {
        PublishNewsPage(PageUrl("one"));
        TFShowHTMLMessage window;
        window.show();
        for (const QSize size : {QSize(640, 480), QSize(900, 300)}) {
            window.resize(size);
            QTRY_COMPARE(window.size(), size);
            // The status bar is 26 high and runs along the bottom; the view takes the rest. At 640
            // x 480 the bar's rectangle is (0, 454, 640, 26) and Back sits at x 530, that is 30
            // from the right edge for an 80-wide button, while Forward stays at x 30.
            QCOMPARE(Control<QStatusBar>(window, "StatusBar1")->geometry(),
                     QRect(0, size.height() - 26, size.width(), 26));
            QCOMPARE(Control<QWebEngineView>(window, "WebBrowser1")->geometry(),
                     QRect(0, 0, size.width(), size.height() - 26));
            QCOMPARE(Control<QPushButton>(window, "BT_ShowHTMLMessagesForward")->geometry(), QRect(30, 2, 80, 22));
            QCOMPARE(Control<QPushButton>(window, "BT_ShowHTMLMessagesBack")->geometry(),
                     QRect(size.width() - 110, 2, 80, 22));
            QCOMPARE(Control<QPushButton>(window, "BT_ShowHTMLMessagesClose")->geometry().center().x(),
                     Control<QStatusBar>(window, "StatusBar1")->rect().center().x());
        }
        window.close();
    }
};

QM_APP_TEST_MAIN(NewsWindowTest)

#include "test_news_window.moc"
