// The progress window against its real widgets: the task on its own worker
// thread, the hand-overs to the user-interface thread, errors and completion.

#include <QAbstractAnimation>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QVariantAnimation>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FindControl.h"
#include "AppTestMain.h"
#include "Synchronize.h"
#include "WaitFormUnit.h"

namespace {

// What the callbacks of one run saw, recorded on the user-interface thread.
struct RunLog {
    std::vector<std::string> events;
    bool hiddenAtCompletion = false;
    bool hadErrorsAtCompletion = false;
    bool animationRunningInTask = false;
    std::string errorText;
    int completions = 0;
};

TWaitErrorCallback LogError(RunLog& log)
{
    return [&log](TWaitForm*, std::exception_ptr error) {
        log.events.push_back("error");
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            log.errorText = e.what();
        }
    };
}

TWaitTask LogCompletion(RunLog& log)
{
    return [&log](TWaitForm* window) {
        log.events.push_back("completed");
        log.hiddenAtCompletion = !window->isVisible();
        log.hadErrorsAtCompletion = window->HadErrors();
        ++log.completions;
        // The window may be released once its completion has run.
        window->deleteLater();
    };
}

// The warnings of every thread while a WarningCapture lives. The lines stay
// for the whole program, so a worker still logging never writes to memory
// that is gone.
class WarningCapture {
public:
    WarningCapture()
    {
        Clear();
        previous_ = qInstallMessageHandler(&Record);
    }
    ~WarningCapture() { qInstallMessageHandler(previous_); }

    static QStringList Lines()
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static void Clear()
    {
        const std::lock_guard lock(mutex_);
        lines_.clear();
    }
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtWarningMsg)
            return;
        const std::lock_guard lock(mutex_);
        lines_ << text;
    }

    QtMessageHandler previous_ = nullptr;
    static inline std::mutex mutex_;
    static inline QStringList lines_;
};

}  // namespace

class WaitFormTest : public QObject {
    Q_OBJECT
private slots:
    void taskThatRaisesReportsErrorThenCompletion();
    void taskThatSucceedsRunsOffTheInterfaceThread();
    void callbackThatRaisesLeavesAWarning_data();
    void callbackThatRaisesLeavesAWarning();
    void laidOutAndPaintedBeforeItIsShown();
    void stopButtonOnlyHidesTheWindow();
    void setupProgressVisibility_data();
    void setupProgressVisibility();
    void updateProgressShowsPercentage_data();
    void updateProgressShowsPercentage();
    void progressFromTheWorkerReachesItsOwnWindow();
    void handOverRethrowsOnTheCallingThread();
};

void WaitFormTest::taskThatRaisesReportsErrorThenCompletion()
{
    RunLog log;
    TWaitForm::CreateAndRun(
        "Failing", [](TWaitForm*) { throw std::runtime_error("out of tiles"); }, LogCompletion(log), LogError(log));
    QTRY_COMPARE_WITH_TIMEOUT(log.completions, 1, 10000);
    QCOMPARE(log.events, (std::vector<std::string>{"error", "completed"}));
    QCOMPARE(log.errorText, std::string("out of tiles"));
    QVERIFY(log.hadErrorsAtCompletion);
    QVERIFY(log.hiddenAtCompletion);
    // Without an error callback the completion still runs once and sees the failure.
    RunLog quiet;
    TWaitForm::CreateAndRun(
        "Failing", [](TWaitForm*) { throw 42; }, LogCompletion(quiet), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(quiet.completions, 1, 10000);
    QVERIFY(quiet.hadErrorsAtCompletion);
}

void WaitFormTest::taskThatSucceedsRunsOffTheInterfaceThread()
{
    RunLog log;
    std::atomic<bool> onInterfaceThread{true};
    QString titleSeenByTask;
    QPointer<TWaitForm> window = TWaitForm::CreateAndRun(
        "Image Encoding",
        [&](TWaitForm* self) {
            onInterfaceThread = QThread::currentThread() == self->thread();
            titleSeenByTask = self->GetTitle();
            Synchronize([&] {
                log.animationRunningInTask =
                    Control<QVariantAnimation>(*self, "WaitAnimation")->state() == QAbstractAnimation::Running;
            });
        },
        LogCompletion(log), LogError(log));
    QCOMPARE(window->windowTitle(), QString("Form2"));
    QCOMPARE(Control<QLabel>(*window, "TitleLabel")->text(), QString("Image Encoding"));
    QVERIFY(window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(log.completions, 1, 10000);
    QVERIFY(!onInterfaceThread);
    QCOMPARE(titleSeenByTask, QString("Image Encoding"));
    QVERIFY(log.animationRunningInTask);
    QCOMPARE(log.events, std::vector<std::string>{"completed"});
    QVERIFY(!log.hadErrorsAtCompletion);
    QVERIFY(log.hiddenAtCompletion);
    QTRY_VERIFY(window.isNull());  // released by its completion
}

void WaitFormTest::callbackThatRaisesLeavesAWarning_data()
{
    QTest::addColumn<QString>("raising");  // the callback that raises
    QTest::addColumn<bool>("standardError");
    QTest::addColumn<QString>("warning");
    QTest::newRow("error callback") << "error" << true
                                    << "Progress window \"Failing\": the worker ends on an error after the task: "
                                       "the error callback failed";
    QTest::newRow("completion callback") << "completion" << true
                                         << "Progress window \"Failing\": the worker ends on an error after the "
                                            "task: the completion callback failed";
    QTest::newRow("completion callback, not a standard exception")
        << "completion" << false << "Progress window \"Failing\": the worker ends on an unknown error after the task";
}

// Nobody is left to tell of a callback that raised on the worker's behalf:
// the worker ends, leaving a warning line. An error callback that raised
// skips the completion.
void WaitFormTest::callbackThatRaisesLeavesAWarning()
{
    QFETCH(QString, raising);
    QFETCH(bool, standardError);
    QFETCH(QString, warning);
    const WarningCapture warnings;
    const auto fail = [standardError](const char* what) {
        if (standardError)
            throw std::runtime_error(what);
        throw 42;
    };
    auto completions = std::make_shared<int>(0);
    TWaitTask onComplete = [completions, fail, raising](TWaitForm*) {
        ++*completions;
        if (raising == "completion")
            fail("the completion callback failed");
    };
    TWaitErrorCallback onError = [fail](TWaitForm*, std::exception_ptr) { fail("the error callback failed"); };
    TWaitTask task = [raising](TWaitForm*) {
        if (raising == "error")
            throw std::runtime_error("out of tiles");
    };
    QPointer<TWaitForm> window = TWaitForm::CreateAndRun("Failing", task, onComplete, onError);
    // The platform may warn too (an off-screen window cannot be raised).
    QTRY_VERIFY_WITH_TIMEOUT(WarningCapture::Lines().contains(warning), 10000);
    QCOMPARE(*completions, raising == "completion" ? 1 : 0);
    QVERIFY(window->HadErrors() == (raising == "error"));
    delete window;
}

namespace {

// Watches every progress window: what it looked like when first shown.
class FirstShowProbe : public QObject {
public:
    bool shown = false;
    bool paintedBeforeShown = false;
    QString titleWhenShown;
    QRect gearWhenShown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<TWaitForm*>(watched);
        if (window && event->type() == QEvent::Paint)
            painted_ = true;
        if (window && event->type() == QEvent::Show && !shown) {
            shown = true;
            paintedBeforeShown = painted_;
            titleWhenShown = Control<QLabel>(*window, "TitleLabel")->text();
            gearWhenShown = Control<TRotatingImage>(*window, "WaitImage")->geometry();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

}  // namespace

// A window mapped before its first paint shows an empty frame until the
// interface thread gets round to it, which takes a while when the task keeps
// every core busy.
void WaitFormTest::laidOutAndPaintedBeforeItIsShown()
{
    RunLog log;
    FirstShowProbe probe;
    qApp->installEventFilter(&probe);
    TWaitForm::CreateAndRun(
        "Image Decoding", [](TWaitForm*) {}, LogCompletion(log), nullptr);
    qApp->removeEventFilter(&probe);
    // The run is over before anything can fail: its callbacks use the log.
    QTRY_COMPARE_WITH_TIMEOUT(log.completions, 1, 10000);
    QVERIFY(probe.shown);
    QVERIFY(probe.paintedBeforeShown);
    QCOMPARE(probe.titleWhenShown, QString("Image Decoding"));
    QCOMPARE(probe.gearWhenShown, QRect(8, 9, 320, 209));
}

void WaitFormTest::stopButtonOnlyHidesTheWindow()
{
    RunLog log;
    std::promise<void> stopPressed;
    std::atomic<bool> taskFinished{false};
    std::shared_future<void> released = stopPressed.get_future().share();
    QPointer<TWaitForm> window = TWaitForm::CreateAndRun(
        "Long task",
        [&, released](TWaitForm*) {
            released.wait();
            taskFinished = true;
        },
        LogCompletion(log), LogError(log));
    QVERIFY(window->isVisible());
    QTest::mouseClick(Control<QToolButton>(*window, "StopButton"), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(log.completions, 0);
    // The gear keeps turning while the hidden window waits for its task.
    QCOMPARE(Control<QVariantAnimation>(*window, "WaitAnimation")->state(), QAbstractAnimation::Running);
    stopPressed.set_value();
    QTRY_COMPARE_WITH_TIMEOUT(log.completions, 1, 10000);
    QVERIFY(taskFinished);
    QVERIFY(!log.hadErrorsAtCompletion);
}

void WaitFormTest::setupProgressVisibility_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("labelVisible");
    QTest::addColumn<bool>("barVisible");
    QTest::newRow("message, value 0") << "Phase 3 of 4 " << 0.0f << true << false;
    QTest::newRow("no message, value 0") << "" << 0.0f << false << false;
    QTest::newRow("message, value above 0") << "Working" << 7.0f << true << true;
    QTest::newRow("no message, value above 0") << "" << 3.0f << false << true;
}

void WaitFormTest::setupProgressVisibility()
{
    QFETCH(QString, message);
    QFETCH(float, value);
    QFETCH(bool, labelVisible);
    QFETCH(bool, barVisible);
    TWaitForm window;
    window.show();
    window.SetupProgress(message, value, 2, 40);
    QCOMPARE(Control<QLabel>(window, "Label1")->text(), message);
    QCOMPARE(Control<QLabel>(window, "Label1")->isVisible(), labelVisible);
    QCOMPARE(Control<QProgressBar>(window, "ProgressBar")->isVisible(), barVisible);
    QCOMPARE(Control<QProgressBar>(window, "ProgressBar")->minimum(), 2);
    QCOMPARE(Control<QProgressBar>(window, "ProgressBar")->maximum(), 40);
    QVERIFY(!Control<QLabel>(window, "ProgressLabel")->isVisible());
}

void WaitFormTest::updateProgressShowsPercentage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("message");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("barVisible");
    QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("half") << english << "%" << 50.0f << 100.0f << "50.0%" << true;
    QTest::newRow("one decimal") << english << "%" << 25.0f << 200.0f << "12.5%" << true;
    QTest::newRow("locale separator") << german << "%" << 25.0f << 200.0f << "12,5%" << true;
    QTest::newRow("other message") << english << "50 %" << 50.0f << 100.0f << "50 %" << true;
    QTest::newRow("value 0 hides the bar") << english << "%" << 0.0f << 100.0f << "0.0%" << false;
    QTest::newRow("no range yet") << english << "%" << 0.0f << 0.0f << "0.0%" << false;
}

void WaitFormTest::updateProgressShowsPercentage()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, message);
    QFETCH(float, value);
    QFETCH(float, maximum);
    QFETCH(QString, shown);
    QFETCH(bool, barVisible);
    QLocale::setDefault(locale);
    TWaitForm window;
    window.show();
    window.SetupProgress("Phase", 0, 0, maximum);
    window.UpdateProgress(message, value);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(Control<QLabel>(window, "ProgressLabel")->text(), shown);
    QVERIFY(Control<QLabel>(window, "ProgressLabel")->isVisible());
    QCOMPARE(Control<QProgressBar>(window, "ProgressBar")->isVisible(), barVisible);
    // UpdateProgress leaves the range and the setup message alone.
    QCOMPARE(Control<QProgressBar>(window, "ProgressBar")->maximum(), int(maximum));
    QCOMPARE(Control<QLabel>(window, "Label1")->text(), QString("Phase"));
}

// Two windows at once: both tasks run at the same time on threads of their
// own, and each task's reports land in its own window.
void WaitFormTest::progressFromTheWorkerReachesItsOwnWindow()
{
    RunLog firstLog, secondLog;
    std::atomic<int> started{0};
    std::atomic<bool> overlapped{true};
    std::thread::id firstThread, secondThread;
    auto task = [&](std::thread::id& id, const QString& message) {
        return [&, message](TWaitForm* self) {
            id = std::this_thread::get_id();
            ++started;
            // Neither task may end before the other has started. The second
            // window is made on the user-interface thread meanwhile, which a
            // busy machine may hold up for a while: only a wait far beyond
            // that counts as the tasks running one after the other.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (started < 2) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    overlapped = false;
                    break;
                }
                std::this_thread::yield();
            }
            self->SetupProgress(message, 5, 0, 10);
            self->UpdateProgress("%", 5);
        };
    };
    QPointer<TWaitForm> first =
        TWaitForm::CreateAndRun("First", task(firstThread, "first"), nullptr, LogError(firstLog));
    QPointer<TWaitForm> second =
        TWaitForm::CreateAndRun("Second", task(secondThread, "second"), nullptr, LogError(secondLog));
    QTRY_VERIFY_WITH_TIMEOUT(!first->isVisible() && !second->isVisible(), 10000);
    QVERIFY(overlapped);
    QVERIFY(firstThread != secondThread);
    QCOMPARE(Control<QLabel>(*first, "Label1")->text(), QString("first"));
    QCOMPARE(Control<QLabel>(*second, "Label1")->text(), QString("second"));
    QCOMPARE(Control<QLabel>(*first, "ProgressLabel")->text(), QLocale().toString(50.0, 'f', 1) + "%");
    QVERIFY(firstLog.events.empty() && secondLog.events.empty());
    QVERIFY(!first->HadErrors() && !second->HadErrors());
    delete first;
    delete second;
}

void WaitFormTest::handOverRethrowsOnTheCallingThread()
{
    std::string caught;
    bool ranOnInterfaceThread = false;
    QThread* interfaceThread = QThread::currentThread();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            Synchronize([&] {
                ranOnInterfaceThread = QThread::currentThread() == interfaceThread;
                throw std::runtime_error("raised on the interface thread");
            });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    worker.join();
    QVERIFY(ranOnInterfaceThread);
    QCOMPARE(caught, std::string("raised on the interface thread"));
    // On the interface thread itself the procedure runs at once.
    int calls = 0;
    Synchronize([&] { ++calls; });
    QCOMPARE(calls, 1);
}

QM_APP_TEST_MAIN(WaitFormTest)
#include "test_waitform_thread.moc"
