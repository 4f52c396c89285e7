#pragma once

#include "core/NB_Project.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ampliko {
// "%dh : %dm : %ds : %dms" of a number of milliseconds.
std::string FormatElapsedTime(uint64_t milliseconds);

// Key of the 8-mer of sequence bytes starting at 0-based index `start`: one 2-bit digit per
// base (T 0, G 1, C 2, A 3; gaps and ambiguities count as T), first base most significant.
uint16_t KmerKey(std::string_view seqBytes, size_t start);

// For every key, the key of its reverse complement.
const std::array<uint16_t, 65536>& ReverseComplementKeys();

// How many workers the threaded run searches with: one per processor core.
unsigned IndexingWorkerCount();
} // namespace ampliko

// Which 8-mers of a sample fast search looks up (all are indexed): asked once per 8-mer after
// the first, which is always looked up; every (limit div 10)-th is.
class TFastSearchSchedule {
public:
    explicit TFastSearchSchedule(uint32_t limit);
    bool SearchNext() {
        if (++Counter != Every) return false;
        Counter = 0;
        return true;
    }

private:
    int64_t Counter = 0;
    int64_t Every = 0;
};

namespace ampliko {
// Assembles the selected unassembled reads into new contigs: index, overlap search, joins
// best first, end merges. The plain form shows its four steps and, when cancelled while it
// lays out, an "Indexing aborted" line; it searches on `searchWorkers` threads. The threaded
// form shows the threaded steps and searches on IndexingWorkerCount() workers. The contigs are
// the same whatever the number of workers.
void Bit4kmerAssemble(TAssemblyProject& project, const TAssemblySettings& settings, unsigned searchWorkers = 1);
void Bit4kmerAssembleThreaded(TAssemblyProject& project, const TAssemblySettings& settings);
} // namespace ampliko
