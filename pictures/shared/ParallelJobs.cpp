/*
 * Worker threads take indexes from an atomic counter, run the job and push the index onto a shared
 * list under the mutex, waking the calling thread. The calling thread drains that list, marks the
 * indexes and calls `finished` for the run of ended jobs from the lowest not yet handed on. A
 * failure sets a flag, so later jobs are only counted as ended. The first error is raised again
 * after the threads have joined.
 */
#include "ParallelJobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the threads of one call share.
class JobQueue {
public:
    JobQueue(int count, const std::function<void(int)>& job) : count_(count), job_(job) {}

    // A worker thread: takes jobs until none is left. Once one has failed,
    // the rest only count as ended.
    void Work()
    {
        // next_++ is an atomic fetch-add, so each index reaches exactly one worker.
        for (int index = next_++; index < count_; index = next_++) {
            if (!failed_) {
                try {
                    job_(index);
                } catch (...) {
                    Fail(std::current_exception());
                }
            }
            // Skipped jobs are pushed too, so Wait still sees all count_ indexes and does not wait
            // forever.
            std::lock_guard lock(mutex_);
            ended_.push_back(index);
            jobEnded_.notify_one();
        }
    }

    // The calling thread: hands the jobs to `finished` in order as they end,
    // until all have ended.
    void Wait(const std::function<void(int)>& finished)
    {
        std::vector<bool> hasEnded(static_cast<std::size_t>(count_), false);
        std::vector<int> ended;
        int handed = 0;
        // `seen` counts indexes received, in batches of any size: with count 5, batches of 2 and 3
        // end the loop.
        for (int seen = 0; seen < count_; seen += static_cast<int>(ended.size())) {
            {
                std::unique_lock lock(mutex_);
                jobEnded_.wait(lock, [&] { return !ended_.empty(); });
                ended.swap(ended_);
                ended_.clear();
            }
            for (int index : ended)
                hasEnded[static_cast<std::size_t>(index)] = true;
            // If jobs 0 and 2 have ended, only 0 is handed on until 1 ends.
            for (; handed < count_ && hasEnded[static_cast<std::size_t>(handed)] && !failed_; ++handed) {
                try {
                    finished(handed);
                } catch (...) {
                    Fail(std::current_exception());
                }
            }
        }
    }

    void Fail(std::exception_ptr error)
    {
        std::lock_guard lock(mutex_);
        if (!error_)
            error_ = std::move(error);
        failed_ = true;
    }

    // The first error; read once every thread has stopped.
    std::exception_ptr Error() const { return error_; }

private:
    const int count_;
    const std::function<void(int)>& job_;
    std::atomic<int> next_{0};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable jobEnded_;
    std::vector<int> ended_;
    std::exception_ptr error_;
};

}  // namespace

void RunJobsOnCores(int count, const std::function<void(int index)>& job,
                    const std::function<void(int index)>& finished)
{
    if (count <= 0)
        return;
    JobQueue queue(count, job);
    // hardware_concurrency may answer 0, hence the floor of 1. With 3 jobs on 8 cores, 3 threads
    // are started.
    const int threads = std::min(count, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    {
        std::vector<std::jthread> workers;
        workers.reserve(static_cast<std::size_t>(threads));
        for (int n = 0; n < threads; ++n)
            workers.emplace_back([&queue] { queue.Work(); });
        queue.Wait(finished);
    }
    // The jthreads joined at the end of the block above, so no worker writes error_ any more.
    if (queue.Error())
        std::rethrow_exception(queue.Error());
}
