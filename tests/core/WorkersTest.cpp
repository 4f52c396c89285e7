#include "core/NB_Workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// Where the system lets no thread start (a process limit, as under a memory-starved desktop),
// the jobs still run, on the calling thread, and nothing throws. Tried in a child process that
// runs as an unprivileged user limited to the one process it is.
TEST(Workers, NoThreadCanStartAndTheJobsStillRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user whose process count can be limited";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit one{1, 1};
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &one) != 0) _exit(3);
        const bool threadsFail = StartWorkers(2, [] {}).empty();
        size_t polls = 0;
        const TJobsOutcome outcome = RunJobsOnWorkers(
            8, [](size_t) {}, [&](size_t) { return ++polls > 100; });
        const bool allRan = !outcome.Error && std::count(outcome.Finished.begin(), outcome.Finished.end(), 1) == 8;
        _exit(!threadsFail ? 4 : allRan && polls > 0 ? 0 : 5); // _exit: no leak check, which needs a thread
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not drop rights, 4: threads still started, 5: jobs did not all run";
}
