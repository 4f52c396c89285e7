#include "core/NB_Workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

using namespace ampliko;

// A job's failure comes back to the caller with its job's index; it never ends the process
// (an exception escaping a thread calls std::terminate).
TEST(Workers, FailuresComeBackToTheCaller) {
    std::atomic<int> ran{0};
    TJobsOutcome outcome = RunJobsOnWorkers(
        50,
        [&](size_t k) {
            if (k == 3) throw std::bad_alloc();
            ++ran;
        },
        [](size_t) { return false; });
    ASSERT_TRUE(outcome.Error);
    EXPECT_EQ(outcome.FailedJob, 3u);
    EXPECT_FALSE(outcome.Finished[3]);
    EXPECT_THROW(std::rethrow_exception(outcome.Error), std::bad_alloc);

    outcome = RunJobsOnWorkers(
        20, [](size_t) {}, [](size_t) { return false; });
    EXPECT_FALSE(outcome.Error);
    EXPECT_EQ(std::count(outcome.Finished.begin(), outcome.Finished.end(), 1), 20);

    // Stopped at once: jobs not begun are left out, and said to be.
    outcome = RunJobsOnWorkers(
        1000, [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, [](size_t) { return true; });
    EXPECT_LT(std::count(outcome.Finished.begin(), outcome.Finished.end(), 1), 1000);
}
