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
    if (workers <= 1) {
        TSearcher searcher(*this);
        const std::string step = "Step 2/4: Laying out " + std::to_string(count) + " samples";
        size_t overlaps = 0;
        for (; searched < count; ++searched) {
            if (Progress->Update(step, 100.0 * static_cast<double>(searched) / static_cast<double>(count),
                                 "Number of overlaps: " + std::to_string(overlaps))) {
                Progress->ResumeAfterCancel();
                P.AddProjectCommentLine(">>>>> Indexing aborted by user! <<<<<");
                break;
            }
            found[searched] = searcher.SearchSample(searched);
            overlaps += found[searched].size();
        }
    } else {
        // Each worker takes the next sample; a sample's overlaps depend only on the index, so
        // the result is that of one worker.
        std::atomic<size_t> next{0}, done{0};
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
            while (done < count && !stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const size_t d = done;
                if (Progress->Update("Step 3/4: Indexing", 100.0 * static_cast<double>(d) / static_cast<double>(count),
                                     std::to_string(d) + " of " + std::to_string(count) + " samples, " + std::to_string(workers) +
                                         " workers. Elapsed Time: " + Elapsed()))
                    stop = true;
            }
        } // the threads join here
        if (error) std::rethrow_exception(error);
        while (searched < count && finished[searched]) ++searched;
    }
    for (size_t r = 0; r < searched; ++r) Overlaps.insert(Overlaps.end(), found[r].begin(), found[r].end());
    P.AddProjectCommentLine("    - Number of overlaps: \t" + std::to_string(Overlaps.size()));
    P.AddProjectCommentLine("    - Elapsed time: \t" + Elapsed());
}

void ampliko::Bit4kmerAssembleThreaded(TAssemblyProject& project) {
    TAssemblyRun(project, true).Run();
}
