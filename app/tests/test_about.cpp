// The about box: splash that closes itself after its activation, Info shows
// it modally without auto-close, its fixed size and layout, the version.

#include "FindControl.h"
#include "AppTestMain.h"
#include "ModalAnswerer.h"
#include "OptionValues.h"

#include "About.h"
#include "StartUp.h"
#include "TTimer.h"
#include "TimerChecks.h"
#include "URLLabel.h"
#include "ZazavAredideForm.h"

#include <QLabel>

// Each test builds a fresh main window and about box through CreateBoth, and cleanup destroys
// both. The tests reach them through the globals ZazavAredideForm and FrAbout.
class TestAbout : public QObject {
    Q_OBJECT

    std::unique_ptr<TZazavAredideForm> mainWindow_;
    std::unique_ptr<TFrAbout> about_;

    // The main window first, then the about box, as at start.
    void CreateBoth()
    {
        MainUnitInitialization();
        mainWindow_ = std::make_unique<TZazavAredideForm>();
        mainWindow_->show();
        about_ = std::make_unique<TFrAbout>();
    }

private slots:
    // The last created first, as at exit.
    void cleanup()
    {
        about_.reset();
        mainWindow_.reset();
    }

    // The label checks below expect this same string after "Version ".
    void versionString() { QCOMPARE(GetAppVersionStr(), QStringLiteral("1.0.14 DeskTop")); }

    void splashClosesItselfAfterActivation()
    {
        CreateBoth();
        // Before activation the box still holds its own 3000 ms interval. Activation switches it
        // to AboutAutoCloseMs, 2000 ms.
        QCOMPARE(AboutAutoCloseMs, 2000);
        QVERIFY(FrAbout->isVisible());
        QCOMPARE(Control<TTimer>(*FrAbout, "Timer1")->Interval(), 3000);
        FrAbout->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FrAbout));
        // The activation restarts the count with the main window's delay.
        QCOMPARE(Control<TTimer>(*FrAbout, "Timer1")->Interval(), 2000);
        QVERIFY(IsCounting(*Control<TTimer>(*FrAbout, "Timer1")));
        QCOMPARE(Control<QLabel>(*FrAbout, "Lb_Versione")->text(), QStringLiteral("Version 1.0.14 DeskTop"));
        QVERIFY(ZazavAredideForm->isEnabled());  // not modal: the main window stays usable
        // With a 2000 ms count, ten seconds leaves room for a slow run before the box must be
        // hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!FrAbout->isVisible(), 10000);
        // Hidden, not destroyed.
        QVERIFY(FrAbout);
    }

    void infoShowsItModallyWithoutAutoClose()
    {
        CreateBoth();
        FrAbout->close();
        bool modal = false, counting = true;
        QString version;
        ModalAnswerer answers;
        // The state is read while the modal box is shown, and closing it answers the box.
        answers.Then([&](QWidget* shown) {
            modal = shown == FrAbout && FrAbout->isModal();
            counting = IsCounting(*Control<TTimer>(*FrAbout, "Timer1"));
            version = Control<QLabel>(*FrAbout, "Lb_Versione")->text();
            shown->close();
        });
        ZazavAredideForm->InfoClick();
        QVERIFY(modal);
        QVERIFY(!counting);
        QCOMPARE(version, QStringLiteral("Version 1.0.14 DeskTop"));
        // After Info, AboutAutoCloseMs is 0 and the timer was not counting while the box was
        // shown.
        QCOMPARE(AboutAutoCloseMs, 0);
    }

    // Info while the splash is still up: the box must not close by itself
    // under the user's eyes.
    void infoDuringTheSplashStopsTheAutoClose()
    {
        CreateBoth();
        FrAbout->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FrAbout));
        // The count runs before Info is pressed, so the later false reading shows that Info
        // stopped it.
        QVERIFY(IsCounting(*Control<TTimer>(*FrAbout, "Timer1")));
        bool counting = true;
        ModalAnswerer answers;
        answers.Then([&](QWidget* shown) {
            counting = IsCounting(*Control<TTimer>(*FrAbout, "Timer1"));
            shown->close();
        });
        ZazavAredideForm->InfoClick();
        QVERIFY(!counting);
    }

    void timerTickClosesTheBox()
    {
        CreateBoth();
        // An interval other than 2000 comes first, so the last check shows that the tick itself
        // sets it back to 2000.
        Control<TTimer>(*FrAbout, "Timer1")->SetInterval(500);
        // Emits the tick signal directly instead of waiting for the clock.
        emit Control<TTimer>(*FrAbout, "Timer1")->Timer();
        QVERIFY(!FrAbout->isVisible());
        QCOMPARE(Control<TTimer>(*FrAbout, "Timer1")->Interval(), 2000);
    }

    // Wider, lower, mixed and equal sizes. Each asked size must end as 301 by 420.
    void sizeIsFixed_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::newRow("wider") << QSize(600, 420);
        QTest::newRow("lower") << QSize(301, 100);
        QTest::newRow("both") << QSize(50, 900);
        QTest::newRow("same") << QSize(301, 420);
    }
    void sizeIsFixed()
    {
        QFETCH(QSize, asked);
        CreateBoth();
        FrAbout->resize(asked);
        // Waits for the size to settle back to 301 by 420 rather than reading it right after
        // resize.
        QTRY_COMPARE(FrAbout->size(), QSize(301, 420));
    }

    void layoutAndTexts()
    {
        CreateBoth();
        QCOMPARE(FrAbout->windowTitle(), QStringLiteral("About Quill Marrow"));
        QVERIFY(FrAbout->windowFlags() & Qt::WindowStaysOnTopHint);
        // The picture label spans the top 201 pixels across the full 301-pixel width, and its
        // pixmap is 190 by 190.
        QCOMPARE(Control<QLabel>(*FrAbout, "ImageViewer1")->geometry(), QRect(0, 0, 301, 201));
        QCOMPARE(Control<QLabel>(*FrAbout, "ImageViewer1")->pixmap().size(), QSize(190, 190));
        // Expected top edges from 206, just under the picture, down to 368.
        const QList<QPair<QWidget*, int>> tops = {
            {Control<QLabel>(*FrAbout, "Lb_NomeApp"), 206},      {Control<QLabel>(*FrAbout, "Lb_Versione"), 244},
            {Control<QLabel>(*FrAbout, "Lb_ContctInf"), 269},    {Control<TURLLabel>(*FrAbout, "URL_RZ73"), 295},
            {Control<QLabel>(*FrAbout, "Lb_InfoMail"), 316},     {Control<QLabel>(*FrAbout, "Label1"), 342},
            {Control<QLabel>(*FrAbout, "Lb_RightsReseved"), 368}};
        for (const auto& [control, y] : tops)
            QCOMPARE(control->y(), y);
        QCOMPARE(Control<TURLLabel>(*FrAbout, "URL_RZ73")->geometry(), QRect(8, 295, 281, 20));
        QCOMPARE(Control<QLabel>(*FrAbout, "Lb_NomeApp")->text(), QStringLiteral("Quill Marrow"));
        QVERIFY(Control<QLabel>(*FrAbout, "Lb_NomeApp")->font().bold());
        QCOMPARE(Control<QLabel>(*FrAbout, "Lb_ContctInf")->text(), QStringLiteral("Contact information:"));
        // Only the scheme is fixed; the rest of the address is not checked.
        QVERIFY(Control<TURLLabel>(*FrAbout, "URL_RZ73")->text().startsWith(QLatin1String("http://")));
    }

    void centredOnTheMainWindow()
    {
        CreateBoth();
        FrAbout->hide();
        ZazavAredideForm->move(100, 50);
        FrAbout->show();
        // The box is shown again after the main window moved, so it is centred at the moment of
        // showing.
        QCOMPARE(FrAbout->frameGeometry().center(), ZazavAredideForm->frameGeometry().center());
    }

    // A window manager places the main window after the splash has been
    // centred on it: the box follows while it is shown, and only then.
    void followsTheMainWindowWhileShown()
    {
        CreateBoth();
        QVERIFY(FrAbout->isVisible());
        ZazavAredideForm->move(240, 130);
        QTRY_COMPARE(FrAbout->frameGeometry().center(), ZazavAredideForm->frameGeometry().center());
        // A resize moves the main window's centre too, so the box must follow size changes as well
        // as moves.
        ZazavAredideForm->resize(ZazavAredideForm->width() + 100, ZazavAredideForm->height() + 60);
        QTRY_COMPARE(FrAbout->frameGeometry().center(), ZazavAredideForm->frameGeometry().center());

        // Once closed, the box keeps its position whatever the main window does.
        FrAbout->close();
        const QPoint kept = FrAbout->pos();
        ZazavAredideForm->move(20, 10);
        // Waits until the main window has really moved, so the unchanged box position means
        // something.
        QTRY_COMPARE(ZazavAredideForm->pos(), QPoint(20, 10));
        QCOMPARE(FrAbout->pos(), kept);
    }
};

QM_APP_TEST_MAIN(TestAbout)
#include "test_about.moc"
