#include "assembly/NB_Assembler.h"
#include "assembly/internal/NB_AssemblyRun.h"
#include "core/NB_Workers.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

using namespace ampliko;

unsigned ampliko::IndexingWorkerCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void TAssemblyRun::SearchOverlaps(unsigned workers) {
    const size_t count = Reads.size();
    std::vector<std::vector<TFiledOverlap>> found(count);
    size_t searched = 0; // samples searched in order, from the first
    // The plain run lays out in step 2 with the overlap count as comment, and a cancel there
    // keeps what was found and says so; the threaded run indexes in step 3 with its workers'
    // progress, and its cancel says nothing.
    const std::string layingOut = "Step 2/4: Laying out " + std::to_string(count) + " samples";
    auto cancelled = [&](size_t done, size_t overlaps, unsigned running) {
        const double percent = 100.0 * static_cast<double>(done) / static_cast<double>(count);
        if (Threaded)
            return Progress->Update("Step 3/4: Indexing", percent,
                                    std::to_string(done) + " of " + std::to_string(count) + " samples, " +
                                        std::to_string(running) + " workers. Elapsed Time: " + Elapsed());
        if (!Progress->Update(layingOut, percent, "Number of overlaps: " + std::to_string(overlaps))) return false;
        Progress->ResumeAfterCancel();
        P.AddProjectCommentLine(">>>>> Indexing aborted by user! <<<<<");
        return true;
    };
    if (workers <= 1) {
        TSearcher searcher(*this);
        size_t overlaps = 0;
        for (; searched < count; ++searched) {
            if (cancelled(searched, overlaps, 1)) break;
            found[searched] = searcher.SearchSample(searched);
            overlaps += found[searched].size();
        }
    } else {
        // Each worker takes the next sample; a sample's overlaps depend only on the index, so
        // the result is that of one worker.
        std::atomic<size_t> next{0}, done{0}, overlaps{0};
        std::atomic<bool> stop{false};
        std::vector<char> finished(count, 0);
        std::exception_ptr error;
        std::mutex errorMutex;
        {
            const std::vector<std::jthread> threads = StartWorkers(workers, [&] {
                try {
                    TSearcher searcher(*this);
                    for (size_t r; !stop && (r = next++) < count;) {
                        found[r] = searcher.SearchSample(r);
                        overlaps += found[r].size();
                        finished[r] = 1;
                        ++done;
                    }
                } catch (...) {
                    std::lock_guard<std::mutex> guard(errorMutex);
                    if (!error) error = std::current_exception();
                    stop = true;
                }
            });
            // No thread could start (a process or memory limit): this thread searches alone.
            if (threads.empty()) return SearchOverlaps(1);
            workers = static_cast<unsigned>(threads.size());
            // Asked first, so even a search quicker than one pause shows its step once.
            while (!stop) {
                if (cancelled(done, overlaps, workers))
                    stop = true;
                else if (done == count)
                    break;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } // the threads join here
        if (error) std::rethrow_exception(error);
        while (searched < count && finished[searched]) ++searched;
    }
    for (size_t r = 0; r < searched; ++r) Overlaps.insert(Overlaps.end(), found[r].begin(), found[r].end());
    P.AddProjectCommentLine("    - Number of overlaps: \t" + std::to_string(Overlaps.size()));
    P.AddProjectCommentLine("    - Elapsed time: \t" + Elapsed());
}

void ampliko::Bit4kmerAssembleThreaded(TAssemblyProject& project, const TAssemblySettings& settings) {
    TAssemblyRun(project, settings, true, IndexingWorkerCount()).Run();
}
