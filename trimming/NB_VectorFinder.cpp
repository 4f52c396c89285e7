/*
 * Finds putative vector or primer motifs by sampling. Random pairs of different reads are
 * compared, and a run they share although their overlap as a whole matches poorly is tallied under
 * its exact code string. After the draws, near copies among the tallied motifs are folded
 * together, and those counted at least kReportedCount times are appended to the caller's array
 * with their share of the draws in percent. The project's reads are not changed.
 */
#include "trimming/NB_VectorFinder.h"
#include "core/NB_Matching.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"

#include <chrono>
#include <cmath>
#include <random>

namespace {
constexpr int kDraws = 10000;
constexpr int kMinimumRun = 8;
constexpr uint32_t kReportedCount = 4; // 0.04 % of the draws
constexpr float kNearCopyIdentity = 75.0f;

// Two parallel lists: Count[i] belongs to Motif[i], so entries are added, moved and removed in
// both at once.
struct TMotifTally {
    std::vector<std::string> Motif;
    std::vector<uint32_t> Count;
};

// Folds motifs that are near copies of each other into one, keeping the longer string.
void MergeNearCopies(TMotifTally& t) {
    long i = 0;
    // Compared as signed numbers: for an empty tally the bound is -1, where an unsigned size would
    // wrap round.
    while (i < static_cast<long>(t.Motif.size()) - 1) {
        long b = i + 1;
        while (b < static_cast<long>(t.Motif.size())) {
            if (ampliko::OverlapIdentity(t.Motif[i], t.Motif[b], kMinimumRun).Identity > kNearCopyIdentity) {
                t.Count[i] += t.Count[b];
                if (t.Motif[b].size() > t.Motif[i].size()) t.Motif[i] = t.Motif[b];
                // The last entry fills the freed slot, so nothing has to shift; the order of the
                // tally is not kept.
                t.Motif[b] = t.Motif.back();
                t.Count[b] = t.Count.back();
                t.Motif.pop_back();
                t.Count.pop_back();
                // The merged motif and the one moved into slot b meet again.
                if (i > 0) --i;
                if (b > 0) --b;
            }
            ++b;
        }
        ++i;
    }
}
} // namespace

void ampliko::Bit4FindPutativeVectors(TAssemblyProject& project, TVectormerItemArray& AVectomer, std::optional<uint64_t> seed) {
    // Two different samples are needed for every draw.
    if (project.Sample.size() < 2) return;
    auto progress = project.Host().CreateProgress("Vector search");
    std::mt19937_64 rng(seed ? *seed : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double last = static_cast<double>(project.Sample.size() - 1);
    // Rounds a value between 0 and the last index, so the result is a valid sample index at both
    // ends.
    auto drawSample = [&] { return static_cast<size_t>(std::nearbyint(uniform(rng) * last)); };

    TMotifTally tally;
    uint32_t hits = 0;
    for (int t = 0; t < kDraws; ++t) {
        if (progress->Update("Searching vector/primer candidates", 100.0 * (t + 1) / kDraws,
                             "Number of hits: " + std::to_string(hits)))
            break;
        const size_t c = drawSample();
        size_t a = drawSample();
        while (a == c) a = drawSample();
        const std::string codesC = EditNibbles(project.Sample[c].SSSeq);
        const TOverlapIdentity o = OverlapIdentity(codesC, EditNibbles(project.Sample[a].SSSeq), kMinimumRun);
        // A shared motif in an otherwise poor overlap: unrelated inserts with a common vector.
        if (!(o.Identity > 0.0f && o.Identity < 50.0f)) continue;
        // StartA is 1-based: a start of 5 and a length of 12 take the codes at positions 5 to 16.
        const std::string motif = codesC.substr(static_cast<size_t>(o.StartA - 1), static_cast<size_t>(o.MotifLength));
        auto it = std::find(tally.Motif.begin(), tally.Motif.end(), motif);
        if (it == tally.Motif.end()) {
            tally.Motif.push_back(motif);
            tally.Count.push_back(1);
        } else if (++tally.Count[static_cast<size_t>(it - tally.Motif.begin())] >= kReportedCount) {
            ++hits;
        }
    }
    const bool several = tally.Motif.size() > 1;
    if (several) MergeNearCopies(tally);
    // The share is a percentage of the draws: a count of 25 gives 0.25.
    if (several)
        for (size_t i = 0; i < tally.Motif.size(); ++i)
            if (tally.Count[i] >= kReportedCount)
                AVectomer.push_back({tally.Motif[i], static_cast<float>(tally.Count[i]) * 100.0f / kDraws});
}
