// The browser call and the link label: a stand-in xdg-open, first on PATH,
// records every argument it receives, so the real launch path is exercised.
// The opener is started detached: what it records is awaited. A fault fails
// at once rather than after a wait: the web-address rule is asked before a
// call is awaited, a refused address is followed by a sentinel whose arrival
// ends the wait, and a browser call that opens nothing at all stops the
// program in its first step.

#include "AppTestMain.h"
#include "StandInOpener.h"
#include "TestFiles.h"

#include "CallURLBrowser.h"
#include "URLLabel.h"
#include "WebAddress.h"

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
    // (4 s at most), then leaves "finished".
    QString Hold() const { return dir_.filePath("hold"); }
    QString Release() const { return dir_.filePath("release"); }
    QString Finished() const { return dir_.filePath("finished"); }
    static QString Sentinel() { return QStringLiteral("http://sentinel.example/"); }

    static bool Touch(const QString& path) { return WriteFileBytes(path, QByteArray()); }

    // One entry per call: the arguments as the stand-in received them. A call
    // still being recorded (no end mark yet) is not counted.
    QList<QStringList> Calls() const
    {
        QList<QByteArray> records = FileBytes(CallsFile()).split('\x1e');
        records.removeLast();  // after the last end mark
        QList<QStringList> calls;
        for (const QByteArray& record : records) {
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

    // Waits up to 5 s for a call to arrive (QTRY's wait would triple on
    // failure, to hint at a longer time-out).
    bool CallArrives(const QStringList& call = {}) const
    {
        return QTest::qWaitFor([&] { return call.isEmpty() ? !Calls().isEmpty() : Calls().contains(call); }, 5000);
    }

    // Waits for the first call to arrive, then compares every call that
    // arrived: a wrong call fails at once instead of after the whole wait.
    void ExpectCalls(const QList<QStringList>& expected)
    {
        QVERIFY2(CallArrives(), "no call arrived within 5 s");
        QCOMPARE(Calls(), expected);
    }

    // A refused address starts nothing: a web address opened after it is the
    // only call that arrives. The wait ends when the sentinel has arrived; an
    // opener started before it would have recorded its call by then.
    void ExpectNoCall()
    {
        CallBrowser::Open(Sentinel());
        QVERIFY2(CallArrives({Sentinel()}), "the web address after it did not arrive within 5 s");
        QCOMPARE(Calls(), (QList<QStringList>{{Sentinel()}}));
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
                         "  while [ ! -e \"$dir/release\" ] && [ $n -lt 80 ]; do sleep 0.05; n=$((n+1)); done\n"
                         "  : > \"$dir/finished\"\n"
                         "fi\n"));
        // Every test below waits for calls: should the browser call open no
        // web address at all, the program stops here instead of waiting in each.
        CallBrowser::Open(Sentinel());
        ExpectCalls({{Sentinel()}});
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
        QVERIFY2(IsWebAddress(address), "the web-address rule refuses it");
        CallBrowser::Open(address);
        ExpectCalls({{address}});
        QVERIFY2(!QFile::exists(Marker()), "a shell interpreted the address");
    }

    // An opener that runs the browser in the foreground must not hold the
    // window up: Open is back while the opener still waits for its release.
    void returnsWhileTheOpenerRuns()
    {
        QVERIFY(Touch(Hold()));
        const QString address = QStringLiteral("http://x.example/slow");
        QVERIFY2(IsWebAddress(address), "the web-address rule refuses it");
        CallBrowser::Open(address);
        ExpectCalls({{address}});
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
        QVERIFY2(!IsWebAddress(address), "the web-address rule takes it");
        CallBrowser::Open(address);
        ExpectNoCall();
    }

    void linkLabelLooksLikeALink()
    {
        TURLLabel label(nullptr);
        QVERIFY(label.font().underline());
        QCOMPARE(label.palette().color(QPalette::WindowText).rgba(), 0xFF0000FFu);
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }

    void linkLabelClick_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opened");
        const QString odd = "http://x.example/a b;$(touch " + Marker() + ")";
        QTest::newRow("web address") << odd << true;
        QTest::newRow("not a web address") << "mailto:info@x.example" << false;
    }
    void linkLabelClick()
    {
        QFETCH(QString, text);
        QFETCH(bool, opened);
        TURLLabel label(nullptr);
        label.setText(text);
        label.resize(300, 20);
        QList<TURLLabel*> senders;
        label.OnOpenURL = [&](TURLLabel* sender) { senders << sender; };
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(150, 10));
        QCOMPARE(senders, QList<TURLLabel*>{&label});
        QVERIFY2(IsWebAddress(text) == opened, "the web-address rule judges the text otherwise");
        if (opened)
            ExpectCalls({{text}});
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
