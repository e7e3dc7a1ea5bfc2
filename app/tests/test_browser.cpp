// The browser call and the link label: a stand-in xdg-open, first on PATH,
// records every argument it receives, so the real launch path is exercised.
// The opener is started detached: what it records is awaited.

#include "AppTestMain.h"
#include "StandInOpener.h"
#include "TestFiles.h"

#include "CallURLBrowser.h"
#include "URLLabel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestBrowser : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QByteArray savedPath_;

    QString CallsFile() const { return dir_.filePath("calls"); }
    QString Marker() const { return dir_.filePath("marker"); }
    // While "hold" exists the stand-in stays running until "release" appears
    // (10 s at most), then leaves "finished".
    QString Hold() const { return dir_.filePath("hold"); }
    QString Release() const { return dir_.filePath("release"); }
    QString Finished() const { return dir_.filePath("finished"); }
    static QString Sentinel() { return QStringLiteral("http://sentinel.example/"); }

    static bool Touch(const QString& path) { return WriteFileBytes(path, QByteArray()); }

    // One entry per call: the arguments as the stand-in received them.
    QList<QStringList> Calls() const
    {
        QList<QStringList> calls;
        for (const QByteArray& record : FileBytes(CallsFile()).split('\x1e')) {
            if (record.isEmpty())
                continue;
            QStringList args;
            for (const QByteArray& arg : record.split('\0'))
                args << QString::fromUtf8(arg);
            args.removeLast();  // after the last terminator
            calls << args;
        }
        return calls;
    }

    // A refused address starts nothing: a web address opened after it is the
    // only call that arrives.
    void ExpectNoCall()
    {
        CallBrowser::Open(Sentinel());
        QTRY_COMPARE(Calls(), (QList<QStringList>{{Sentinel()}}));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        savedPath_ = qgetenv("PATH");
        QVERIFY(InstallStandInOpener(
            dir_.path(), "#!/bin/sh\n"
                         "dir=\"$(dirname \"$0\")\"\n"
                         "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$dir/calls\"; done\n"
                         "printf '\\036' >> \"$dir/calls\"\n"
                         "if [ -e \"$dir/hold\" ]; then\n"
                         "  n=0\n"
                         "  while [ ! -e \"$dir/release\" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
                         "  : > \"$dir/finished\"\n"
                         "fi\n"));
    }
    void cleanupTestCase() { qputenv("PATH", savedPath_); }
    void init()
    {
        for (const QString& file : {CallsFile(), Marker(), Hold(), Release(), Finished()})
            QFile::remove(file);
    }

    void opensWebAddressesAsOneUnchangedArgument_data()
    {
        QTest::addColumn<QString>("address");
        const QString marker = Marker();
        QTest::newRow("plain") << "http://www.quillmarrow.example";
        QTest::newRow("https, upper-case scheme") << "HTTPS://www.quillmarrow.example/News";
        QTest::newRow("blanks") << "http://www.quillmarrow.example/a page with blanks.html";
        QTest::newRow("quotes") << "http://x.example/?q=\"it's\"&r='a\"b'";
        QTest::newRow("semicolon") << "http://x.example/;touch " + marker + ";";
        QTest::newRow("command substitution") << "https://x.example/$(touch " + marker + ")";
        QTest::newRow("backticks and pipe") << "http://x.example/`touch " + marker + "`|touch " + marker;
        QTest::newRow("newline and redirect") << "http://x.example/a\ntouch " + marker + " > /dev/null &";
        QTest::newRow("leading dash in path") << "http://x.example/--help";
        QTest::newRow("trailing blank") << "http://x.example/news ";
        QTest::newRow("non-ASCII") << QStringLiteral("https://x.example/caff\u00e8?\u00e0=\u00f9");
    }
    void opensWebAddressesAsOneUnchangedArgument()
    {
        QFETCH(QString, address);
        CallBrowser::Open(address);
        QTRY_COMPARE(Calls(), (QList<QStringList>{{address}}));
        QVERIFY2(!QFile::exists(Marker()), "a shell interpreted the address");
    }

    // An opener that runs the browser in the foreground must not hold the
    // window up: Open is back while the opener still waits for its release.
    void returnsWhileTheOpenerRuns()
    {
        QVERIFY(Touch(Hold()));
        const QString address = QStringLiteral("http://x.example/slow");
        CallBrowser::Open(address);
        QTRY_COMPARE(Calls(), (QList<QStringList>{{address}}));
        QVERIFY2(!QFile::exists(Finished()), "Open waited for the opener to finish");
        QVERIFY(Touch(Release()));
        QTRY_VERIFY(QFile::exists(Finished()));
    }

    void ignoresEverythingElse_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("path") << "/home/someone/picture.png";
        QTest::newRow("relative path") << "picture.png";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("ftp") << "ftp://x.example/";
        QTest::newRow("no slashes") << "http:x.example";
        QTest::newRow("leading blank") << " http://x.example";
        QTest::newRow("option") << "--help http://x.example";
        QTest::newRow("no host") << "http://";
        QTest::newRow("invalid host") << "http://-x.example/";
    }
    void ignoresEverythingElse()
    {
        QFETCH(QString, address);
        CallBrowser::Open(address);
        ExpectNoCall();
    }

    void linkLabelLooksLikeALink()
    {
        TURLLabel label(nullptr);
        QVERIFY(label.AutoOpen());
        QVERIFY(label.font().underline());
        QCOMPARE(label.palette().color(QPalette::WindowText).rgba(), 0xFF0000FFu);
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }

    void linkLabelClick_data()
    {
        QTest::addColumn<bool>("autoOpen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opened");
        const QString odd = "http://x.example/a b;$(touch " + Marker() + ")";
        QTest::newRow("auto open") << true << odd << true;
        QTest::newRow("auto open off") << false << odd << false;
        QTest::newRow("auto open, not a web address") << true << "mailto:info@x.example" << false;
    }
    void linkLabelClick()
    {
        QFETCH(bool, autoOpen);
        QFETCH(QString, text);
        QFETCH(bool, opened);
        TURLLabel label(nullptr);
        label.setText(text);
        label.SetAutoOpen(autoOpen);
        label.resize(300, 20);
        QList<TURLLabel*> senders;
        label.OnOpenURL = [&](TURLLabel* sender) { senders << sender; };
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(150, 10));
        QCOMPARE(senders, QList<TURLLabel*>{&label});
        if (opened)
            QTRY_COMPARE(Calls(), QList<QStringList>{{text}});
        else
            ExpectNoCall();
        QVERIFY(!QFile::exists(Marker()));
    }

    void rightClickDoesNothing()
    {
        TURLLabel label(nullptr);
        label.setText("http://x.example");
        int calls = 0;
        label.OnOpenURL = [&](TURLLabel*) { ++calls; };
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QTest::mouseClick(&label, Qt::RightButton);
        QCOMPARE(calls, 0);
        ExpectNoCall();
    }
};

QM_APP_TEST_MAIN(TestBrowser)
#include "test_browser.moc"
