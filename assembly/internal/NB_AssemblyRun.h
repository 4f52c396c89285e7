#pragma once

#include "assembly/NB_ChimeraScreen.h"
#include "assembly/NB_ClipBridging.h"
#include "core/NB_Project.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// The working state of one assembly run: prepared code strings, the 8-mer index and the
// accepted overlaps. Shared by the single-threaded and the threaded run, which differ only in
// how many workers search: the index is built first, in the order the samples are taken, and
// each sample is then searched against the samples before it, so the overlaps found, and their
// order, do not depend on the workers.
class TAssemblyRun {
public:
    TAssemblyRun(TAssemblyProject& project, const TAssemblySettings& settings, bool threaded, unsigned searchWorkers);
    void Run();

    // An accepted overlap with the bucket its score files it in.
    struct TFiledOverlap {
        int64_t Bucket;
        TLayoutOverlap Overlap;
        ampliko::TOverlapGeometry Geometry;
    };
    // An occurrence of an 8-mer with the key of the eight codes after it (kNoFollower where
    // fewer follow): most candidates a search meets share no 16 codes with the query, and this
    // tells so without reading their sequence.
    struct TIndexEntry : TkmerIndex {
        uint32_t Follower;
    };
    static constexpr uint32_t kNoFollower = 0xFFFFFFFF;
    using TIndex = std::vector<std::vector<TIndexEntry>>;

    // Searches one query sample at a time against the samples indexed before it.
    class TSearcher {
    public:
        explicit TSearcher(const TAssemblyRun& run);
        // The overlaps of the sample at position `rank` of the sorted sample list.
        std::vector<TFiledOverlap> SearchSample(size_t rank);

    private:
        struct TCandidate {
            uint32_t s;
            bool SameStrand;
            bool SameDirection;
        };
        void Search(uint16_t key, uint32_t a, uint32_t b, size_t rank);
        // The entries of a key's list before `limit`, in list order; where the list has a sorted
        // view only those that can share 16 codes with a query of that follower.
        template <class Visit> void ForEachEntryBefore(uint16_t key, size_t limit, uint32_t follower, Visit visit) const;
        void CollectSameStrand(uint16_t key, size_t own, uint32_t a, uint32_t b);
        void CollectOppositeStrand(uint16_t key, size_t before, uint32_t a, uint32_t b);
        void ScoreAndFile(const TCandidate& c, uint32_t a);

        const TAssemblyRun& Run;
        std::vector<uint32_t> Marks;
        std::vector<TCandidate> Candidates;
        std::vector<TFiledOverlap> Filed;
    };

    // What the run refused or skipped, for its report.
    struct TJoinCounts {
        size_t Refused = 0;       // joins whose aligned overlap agreed too little
        size_t SkippedMerges = 0; // contig pairs whose merge had failed before in the same state
        size_t EndMerges = 0;     // contigs merged at their ends after the joining
        size_t ProbableChimeras = 0;
        size_t ChimerasCut = 0; // reads cut at a chimeric junction before the joining
    };
    const TJoinCounts& Counts() const { return Joins; }

private:
    bool Prepare();
    void PrepareSample(uint32_t i);
    void SortByClearRangeLength(long lo, long hi);
    void BuildIndex();
    // Searches the samples with `workers` threads (1: on this thread); false when cancelled,
    // keeping the overlaps of the samples searched before.
    void SearchOverlaps(unsigned workers);
    // Cuts chimeric reads to their better supported piece and drops the overlaps of the pieces
    // cut off, so that no join is decided by a read that exists nowhere in the genome.
    void ScreenChimeras();
    void CutAtJunction(const ampliko::TChimeraCut& cut);
    bool JoinOverlaps();
    // Merges contigs whose ends overlap: first where their consensus shares long identical runs,
    // then where reads' clipped tails reach from one end over the other.
    void MergeEnds();
    bool JoinOverlap(const TLayoutOverlap& o);
    void Finish(bool cancelled);
    void ReportJoins();
    std::string Elapsed() const;

    // A contig as it stands: the samples it holds, its length and the bases at its two ends.
    // Within a run a contig's consensus changes exactly when its samples change or it is turned
    // round, so this tells the state of both consensus strings of a merge.
    using TContigState = std::tuple<uint64_t, size_t, uint64_t>;
    TContigState StateOf(size_t contig) const;
    using TMergeState = std::tuple<TContigState, TContigState, bool>;

    TAssemblyProject& P;
    // The settings the run was given, as it started: what it does and what it records.
    const TAssemblySettings S;
    bool Threaded;          // the threaded run's steps and texts
    unsigned SearchWorkers; // threads that search the overlaps
    TLongWordArray Reads;   // the samples this run assembles, longest clear range first
    std::unique_ptr<TProgressReporter> Progress;
    std::chrono::steady_clock::time_point Start;
    std::vector<std::string> Codes;   // edit-nibble codes of every prepared sample
    std::vector<std::string> RevComp; // their reverse complements ("" for samples in contigs)
    std::vector<uint32_t> CodeLength; // their lengths, kept apart: a search reads them for every entry
    std::vector<uint32_t> Rank;       // position of each sample in the sorted sample list
    TIndex Index;
    // For lists of at least kSortedViewFrom entries: their entry numbers sorted by follower.
    static constexpr size_t kSortedViewFrom = 64;
    std::vector<std::vector<uint32_t>> ByFollower;
    std::vector<TFiledOverlap> Overlaps;
    std::set<TMergeState> FailedMerges;
    std::vector<bool> Refused;                      // samples that took part in a refused join
    std::vector<ampliko::TBridgeExtension> Bridges; // what each read's clear range was extended by
    TJoinCounts Joins;
    size_t FirstNewContig = 0;
};
