#pragma once
// Independent jobs spread over the machine's cores, with the calling thread
// free to pass their results on as they come.

#include <functional>

// Runs job(0) … job(count - 1), each once, on up to one thread per core, and
// returns when all have run. Threads take the jobs in the order of their
// index as they come free. The calling thread runs none of them: it calls
// finished(index) for each job in the order of their index, as soon as that
// job and all before it have ended, so that it can write their results in
// order and show how far the work has come while the other jobs run.
// The first error that a job or `finished` raises stops the jobs not yet
// started and is raised here once every thread has stopped; `finished` is
// not called after it.
void RunJobsOnCores(int count, const std::function<void(int index)>& job,
                    const std::function<void(int index)>& finished);
