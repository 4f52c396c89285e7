#pragma once

#include "core/NB_Project.h"

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The working state of one assembly run: prepared code strings, the 8-mer index and the
// accepted overlaps. Shared by the single-threaded and the threaded run.
class TAssemblyRun {
public:
    TAssemblyRun(TAssemblyProject& project, bool threaded);
    void Run();

    // An accepted overlap with the bucket its score files it in.
    struct TFiledOverlap {
        int64_t Bucket;
        TLayoutOverlap Overlap;
    };
    using TIndex = std::vector<std::vector<TkmerIndex>>;

    // Indexes the 8-mers of query samples and files the overlaps they have with samples
    // indexed before. One per worker; `locks` (65,536 / stripe) guards the shared index when
    // several searchers share it.
    class TSearcher {
    public:
        TSearcher(const TAssemblyRun& run, TIndex& index, std::mutex* locks);
        void ProcessSample(uint32_t a, bool workerFastRule);
        std::vector<TFiledOverlap> Filed;

    private:
        struct TCandidate {
            uint32_t s;
            bool SameStrand;
            bool SameDirection;
        };
        void Add(uint16_t key, uint32_t a, uint32_t b);
        void AddAndSearch(uint16_t key, uint32_t a, uint32_t b);
        void CollectSameStrand(const std::vector<TkmerIndex>& list, size_t own, uint32_t a, uint32_t b);
        void CollectOppositeStrand(const std::vector<TkmerIndex>& list, uint32_t a, uint32_t b);
        void ScoreAndFile(const TCandidate& c, uint32_t a);

        const TAssemblyRun& Run;
        TIndex& Index;
        std::mutex* Locks;
        std::vector<uint32_t> Marks;
        std::vector<TCandidate> Candidates;
        std::vector<TkmerIndex> SameStrandCopy, OppositeStrandCopy;
    };

    static constexpr unsigned kLockStripes = 1024;

private:
    bool Prepare();
    void PrepareSample(uint32_t i);
    void SortByClearRangeLength(long lo, long hi);
    void IndexSingleThreaded();
    void IndexThreaded();
    bool JoinOverlaps();
    void Finish(bool cancelled);
    std::string Elapsed() const;

    TAssemblyProject& P;
    bool Threaded;
    std::unique_ptr<TProgressReporter> Progress;
    std::chrono::steady_clock::time_point Start;
    std::vector<std::string> Codes;   // edit-nibble codes of every prepared sample
    std::vector<std::string> RevComp; // their reverse complements ("" for samples in contigs)
    std::vector<TFiledOverlap> Overlaps;
    size_t FirstNewContig = 0;
};
