// Jobs on the cores that fail one after the other: the error that comes out
// of the call is the first one, whichever errors follow it.

#include <QtTest>

#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>

#include "ParallelJobs.h"
#include "PicturesTestMain.h"

namespace {

// Counts a latch down when the thread that set it ends: by then that
// thread has handed on its job's error and left the queue.
struct ThreadEnd {
    std::latch* ended = nullptr;
    ~ThreadEnd()
    {
        if (ended)
            ended->count_down();
    }
};

thread_local ThreadEnd threadEnd;

// Waits for `latch` for a while; false when it stays closed (the jobs do
// not run side by side).
bool Await(std::latch& latch)
{
    for (int tries = 0; tries < 1000; ++tries) {
        if (latch.try_wait())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

class TestParallelJobs : public QObject {
    Q_OBJECT
private slots:
    // Job 0 fails once job 1 runs on another thread; job 1 fails once the
    // thread of job 0 has ended, so strictly later.
    void theFirstOfSeveralErrorsComesOut()
    {
        if (std::thread::hardware_concurrency() < 2)
            QSKIP("two jobs run side by side only on two cores");
        std::latch secondStarted(1);
        std::latch firstThreadEnded(1);
        bool waited = true;
        QString error;
        try {
            RunJobsOnCores(
                2,
                [&](int index) {
                    if (index == 0) {
                        waited = Await(secondStarted);
                        threadEnd.ended = &firstThreadEnded;
                        throw std::runtime_error("job 0 failed");
                    }
                    secondStarted.count_down();
                    if (!Await(firstThreadEnded))
                        throw std::runtime_error("the thread of job 0 did not end");
                    throw std::runtime_error("job 1 failed");
                },
                [](int) {});
        } catch (const std::runtime_error& raised) {
            error = raised.what();
        }
        QVERIFY2(waited, "job 1 did not start while job 0 ran");
        QCOMPARE(error, QString("job 0 failed"));
    }
};

QM_PICTURES_TEST_MAIN(TestParallelJobs)
#include "test_parallel_jobs_thread.moc"
