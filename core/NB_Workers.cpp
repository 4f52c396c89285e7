#include "core/NB_Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace ampliko;

TJobsOutcome ampliko::RunJobsOnWorkers(size_t count, const std::function<void(size_t)>& job,
                                       const std::function<bool(size_t)>& poll) {
    TJobsOutcome outcome;
    outcome.Finished.assign(count, 0);
    std::atomic<size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::mutex failure;
    {
        std::vector<std::jthread> threads;
        const size_t workers = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), std::max<size_t>(count, 1));
        for (size_t w = 0; w < workers; ++w)
            threads.emplace_back([&] {
                for (size_t k; !stop && (k = next++) < count;) {
                    try {
                        job(k);
                        outcome.Finished[k] = 1;
                    } catch (...) {
                        const std::lock_guard lock(failure);
                        if (!outcome.Error) outcome.Error = std::current_exception(), outcome.FailedJob = k;
                        stop = true;
                    }
                    ++done;
                }
            });
        while (done < count && !stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (poll(done)) stop = true;
        }
    }
    return outcome;
}
