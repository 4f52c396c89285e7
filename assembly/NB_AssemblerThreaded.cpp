#include "assembly/NB_Assembler.h"
#include "assembly/NB_AssemblyRun.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <thread>

namespace {
// What the waiting thread and the workers share besides the index.
struct TWorkerState {
    std::atomic<float> Percent{0};
    std::atomic<bool> Finished{false};
    std::exception_ptr Error;
};
} // namespace

void TAssemblyRun::IndexThreaded() {
    TIndex index(65536);
    std::vector<std::mutex> locks(kLockStripes);
    const size_t count = P.SeqsToAssemble.size();
    const auto ranges = IndexingWorkerRanges(count, IndexingWorkerCount(count));
    std::vector<TSearcher> searchers;
    searchers.reserve(ranges.size());
    for (size_t w = 0; w < ranges.size(); ++w) searchers.emplace_back(*this, index, locks.data());
    std::vector<TWorkerState> state(ranges.size());

    std::mutex doneMutex;
    std::condition_variable done;
    std::atomic<bool> stop{false};
    {
        std::vector<std::jthread> workers;
        for (size_t w = 0; w < ranges.size(); ++w) {
            workers.emplace_back([&, w] {
                const TWorkerRange r = ranges[w];
                try {
                    for (size_t i = r.First; i <= r.Last && !stop; ++i) {
                        // A one-sample range is complete as soon as it starts.
                        state[w].Percent = r.Last == r.First
                                               ? 100.0f
                                               : static_cast<float>(i - r.First) * 100.0f /
                                                     static_cast<float>(r.Last - r.First);
                        searchers[w].ProcessSample(P.SeqsToAssemble[i], true);
                    }
                } catch (...) {
                    state[w].Error = std::current_exception();
                }
                {
                    std::lock_guard<std::mutex> g(doneMutex);
                    state[w].Finished = true;
                }
                done.notify_one();
            });
        }
        // Wait for the workers, showing each one's progress; a cancel stops them before the
        // overlaps are joined.
        auto allFinished = [&] {
            for (const auto& s : state)
                if (!s.Finished) return false;
            return true;
        };
        std::unique_lock<std::mutex> lock(doneMutex);
        while (!done.wait_for(lock, std::chrono::milliseconds(100), allFinished)) {
            std::string percents;
            float sum = 0;
            for (const auto& s : state) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%3.1f%% ", static_cast<double>(s.Percent.load()));
                percents += buf;
                sum += s.Percent;
            }
            lock.unlock();
            const bool cancel = Progress->Update("Step 3/4: Indexing",
                                                 static_cast<int>(sum / static_cast<float>(state.size())),
                                                 percents + " Elapsed Time: " + Elapsed());
            lock.lock();
            if (cancel) {
                stop = true;
                break;
            }
        }
    } // the jthreads join here
    for (const auto& s : state)
        if (s.Error) std::rethrow_exception(s.Error);
    // Worker order, then filing order inside each worker.
    for (auto& searcher : searchers)
        Overlaps.insert(Overlaps.end(), searcher.Filed.begin(), searcher.Filed.end());
    P.AddProjectCommentLine("    - Number of overlaps: \t" + std::to_string(Overlaps.size()));
    P.AddProjectCommentLine("    - Elapsed time: \t" + Elapsed());
}

void TAssemblyProject::Bit4kmerAssembleThreaded() { TAssemblyRun(*this, true).Run(); }
