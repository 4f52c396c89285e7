#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace ampliko {
// What became of the jobs run on workers: which ran to their end, and the first job that
// failed with what it threw (none: Error is empty).
struct TJobsOutcome {
    std::vector<char> Finished;
    size_t FailedJob = 0;
    std::exception_ptr Error;
};

// Starts up to `wanted` threads that run `body`: as many as the system lets start, perhaps none
// (under a process or memory limit), in which case the caller does the work itself.
std::vector<std::jthread> StartWorkers(size_t wanted, const std::function<void()>& body);

// Runs job(k) for k = 0 ... count - 1 on as many worker threads as there are cores. The calling
// thread calls poll(jobs done) about every 30 ms; when it returns true, jobs not yet begun are
// left out; where no worker can start, the calling thread runs the jobs itself. A job that
// throws stops the others from beginning; its exception is handed back, never lost on its thread.
TJobsOutcome RunJobsOnWorkers(size_t count, const std::function<void(size_t)>& job, const std::function<bool(size_t)>& poll);
} // namespace ampliko
