#include "LocalHttpServer.h"
#include "Application.h"
#include "CallURLBrowser.h"
#include "Controls.h"
#include "IniFile.h"
#include "PreferenceDomain.h"
#include "ShowHTMLMessages.h"
#include "StartUp.h"
#include "TTimer.h"
#include "UpdateDownload.h"
#include "ZazavAredideForm.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include <cstdlib>

namespace {

const QString Question = QStringLiteral("Updated version available. Do you want to update?");

// Answers every modal window that shows up while it lives: a message box
// with `button`, the news window with its Close button. Records what it saw.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(QMessageBox::StandardButton button) : button_(button)
    {
        connect(&poll_, &QTimer::timeout, this, [this] { Answer(); });
        poll_.start(10);
    }
    QStringList boxTexts;
    QList<QUrl> newsPagesShown;

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxTexts.append(box->text());
            QAbstractButton* chosen = box->button(button_);
            (chosen ? chosen : box->buttons().first())->click();
        } else if (modal && modal == FShowHTMLMessage && !FShowHTMLMessage->WebBrowser1->url().isEmpty()) {
            newsPagesShown.append(FShowHTMLMessage->WebBrowser1->url());
            FShowHTMLMessage->BT_ShowHTMLMessagesClose->click();
        }
    }
    QMessageBox::StandardButton button_;
    QTimer poll_;
};

}  // namespace

class UpdateNoticeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::mutex bodyMutex_;
    std::string body_;
    // Serves the list set by StartWith, and a small news page.
    LocalHttpServer server_{[this](const std::string& request) -> std::optional<std::string> {
        if (request.find("GET /no-http") == 0)
            return "Quillmarrow|1.0.15\r\n\r\n";
        // This server speaks no TLS: the handshake fails.
        if (request.find("GET /to-https") == 0)
            return LocalHttpServer::Redirect("https://127.0.0.1:" + std::to_string(server_.Port()) + "/list");
        if (request.find("GET /news") == 0)
            return LocalHttpServer::Response(200, "<html><title>News</title></html>",
                                             "Content-Type: text/html\r\n");
        std::lock_guard lock(bodyMutex_);
        return LocalHttpServer::Response(body_.empty() ? 404 : 200, body_);
    }};

    QString NewsPage(const char* name) const { return QString::fromStdString(server_.Url(std::string("/news/") + name)); }
    QString OpenedFile() const { return home_.filePath("opened.txt"); }
    QString OpenedText() const
    {
        QFile record(OpenedFile());
        return record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
    }

    static QString StoredInfo()
    {
        return CreateIniFile(QString())->ReadString("URL", "INFO", QString());
    }
    static void StoreInfo(const QString& value)
    {
        CreateIniFile(QString())->WriteString("URL", "INFO", value);
    }
    static bool NoteShown() { return !ZazavAredideForm->Image9->isHidden(); }
    static bool FadedNoteShown() { return !ZazavAredideForm->Image10->isHidden(); }
    static bool Blinking() { return ZazavAredideForm->TimerBlink->Enabled(); }

    // Starts the program's main window against the list server answering
    // `body` at `path`, and waits until the download has ended.
    void StartWith(const std::string& body, const std::string& path = "/Download/new_software_list.txt")
    {
        {
            std::lock_guard lock(bodyMutex_);
            body_ = body;
        }
        qputenv("QUILLMARROW_UPDATE_URL", QByteArray::fromStdString(server_.Url(path)));
        AdoptWindow(new TZazavAredideForm());
        QVERIFY(QTest::qWaitFor([] { return CurrentUpdateDownload()->Finished(); }, 10000));
    }
    std::string List(const std::string& version, const QString& page) const
    {
        return "Quillmarrow|" + version + "|http://127.0.0.1/setup|" + page.toStdString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        PreferenceDomain::standard().reload();
        // The browser call runs this stand-in, which records its arguments.
        QVERIFY(QDir(home_.path()).mkdir("bin"));
        QFile opener(home_.filePath("bin/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + OpenedFile().toUtf8() + "'\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", home_.filePath("bin").toUtf8() + ":" + qgetenv("PATH"));
    }

    void cleanup()
    {
        DestroyWindows();
        QFile::remove(OpenedFile());
    }

    void firstStartBlinksStoresThePageAndTheClickShowsIt()
    {
        StoreInfo(QString());
        StartWith(List("1.0.14", NewsPage("first")));
        // The notice comes from the window's own timer.
        QVERIFY(QTest::qWaitFor([] { return !ZazavAredideForm->TimerShowMesage->Enabled(); }, 10000));
        QVERIFY(NoteShown());
        QVERIFY(Blinking());
        QCOMPARE(StoredInfo(), NewsPage("first"));

        ZazavAredideForm->TimerBlinkTimer();
        QVERIFY(!NoteShown());
        QVERIFY(FadedNoteShown());
        ZazavAredideForm->TimerBlinkTimer();
        QVERIFY(NoteShown());
        QVERIFY(!FadedNoteShown());
        ZazavAredideForm->TimerBlinkTimer();

        ModalAnswerer answerer(QMessageBox::Ok);
        ZazavAredideForm->SB_UpdateDispClick();
        QCOMPARE(answerer.newsPagesShown, QList<QUrl>{QUrl(NewsPage("first"))});
        QVERIFY(!Blinking());
        QVERIFY(NoteShown());
        QVERIFY(!FadedNoteShown());
    }

    void blinksOnlyForANewPage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("blinks");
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
        ZazavAredideForm->TimerShowMesageTimer();
        QVERIFY(!ZazavAredideForm->TimerShowMesage->Enabled());
        QVERIFY(NoteShown());
        QCOMPARE(Blinking(), blinks);
        QCOMPARE(StoredInfo(), NewsPage("same"));
    }

    void withoutANewsPageNothingIsTouched_data()
    {
        QTest::addColumn<QString>("body");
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

        ModalAnswerer answerer(QMessageBox::Ok);
        ZazavAredideForm->SB_UpdateDispClick();
        QVERIFY(NoteShown());
        QVERIFY(answerer.newsPagesShown.isEmpty());
    }

    void asksToUpdateForAHigherVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("opened");
        const QString page = NewsPage("update");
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
        ModalAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
        ZazavAredideForm->TimerShowMesageTimer();
        QCOMPARE(answerer.boxTexts, asked ? QStringList{Question} : QStringList{});
        // The opener runs detached. Without a call, an address opened now
        // is the only one that arrives.
        const QString sentinel = QStringLiteral("http://sentinel.test/");
        if (!opened)
            CallBrowser::Open(sentinel);
        const QString expected = (opened ? page : sentinel) + "\n";
        QTRY_COMPARE(OpenedText(), expected);
    }

    // Errors leave the timer's handler and reach the application's error box.
    void reportsErrorsOfTheNoticeInABox_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("noteShown");  // and blinking: the page is new
        QTest::newRow("version part that is no number")
            << "1.0.beta" << false << "'beta' is not a valid integer value" << true;
        QTest::newRow("version part holding a NUL")
            << QString::fromUtf8("1.0.15\0beta", 11) << false
            << QString::fromUtf8("'15\u2400beta' is not a valid integer value") << true;
        QTest::newRow("preferences not saved")
            << "1.0.15" << true << "Error synchronizing user defaults" << false;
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
            PreferenceDomain::standard().reload();
        }
        StartWith(List(version.toStdString(), NewsPage("error")));
        ModalAnswerer answerer(QMessageBox::Yes);
        QVERIFY(QTest::qWaitFor([&] { return !answerer.boxTexts.isEmpty(); }, 10000));
        if (saveFails) {
            qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
            PreferenceDomain::standard().reload();
        }
        QCOMPARE(answerer.boxTexts, QStringList{message});
        QCOMPARE(NoteShown(), noteShown);
        QCOMPARE(Blinking(), noteShown);
        QVERIFY(!QFile::exists(OpenedFile()));
    }

    // Only a failure of the secure connection shows a box; a server that
    // misbehaves otherwise ends the download silently.
    void showsABoxOnlyForAFailedSecureConnection_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("boxTexts");
        QTest::newRow("handshake that fails")
            << "/to-https" << QStringList{"Error code : 35 Fatal : -1 Remote : 0"};
        QTest::newRow("reply that is no HTTP") << "/no-http" << QStringList{};
    }
    void showsABoxOnlyForAFailedSecureConnection()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, boxTexts);
        ModalAnswerer answerer(QMessageBox::Ok);
        StartWith("", path.toStdString());
        // The box was queued before the download finished: it has its turn now.
        QCoreApplication::processEvents();
        QCOMPARE(answerer.boxTexts, boxTexts);
        QCOMPARE(CurrentUpdateDownload()->Values(), TUpdateValues{});
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TQuillmarrowApplication application(argc, argv);
    UpdateNoticeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_update_notice.moc"
