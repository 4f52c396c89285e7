#include "core/NB_Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>

using namespace ampliko;

std::vector<std::jthread> ampliko::StartWorkers(size_t wanted, const std::function<void()>& body) {
    std::vector<std::jthread> threads;
    for (size_t w = 0; w < wanted; ++w) try {
            threads.emplace_back(body);
        } catch (const std::system_error&) {
            break; // the system lets no more start (a memory or process limit): fewer do the work
        }
    return threads;
}

TJobsOutcome ampliko::RunJobsOnWorkers(size_t count, const std::function<void(size_t)>& job,
                                       const std::function<bool(size_t)>& poll) {
    TJobsOutcome outcome;
    outcome.Finished.assign(count, 0);
    std::atomic<size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::mutex failure;
    auto runOne = [&](size_t k) {
        try {
            job(k);
            outcome.Finished[k] = 1;
        } catch (...) {
            const std::lock_guard lock(failure);
            if (!outcome.Error) outcome.Error = std::current_exception(), outcome.FailedJob = k;
            stop = true;
        }
        ++done;
    };
    {
        const size_t wanted = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), std::max<size_t>(count, 1));
        const std::vector<std::jthread> threads = StartWorkers(wanted, [&] {
            for (size_t k; !stop && (k = next++) < count;) runOne(k);
        });
        if (threads.empty()) // no thread could start: this one does the jobs, asking between them
            for (size_t k; !stop && (k = next++) < count;) {
                runOne(k);
                if (poll(done)) stop = true;
            }
        while (done < count && !stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (poll(done)) stop = true;
        }
    }
    return outcome;
}
