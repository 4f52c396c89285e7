#pragma once

#include "core/NB_Project.h"
#include "core/NB_Types.h"

#include <cstdint>
#include <string>

namespace ampliko {

// Contig ends are merged when their consensus strings share identical runs of kEndMergeSeed
// bases and, over the whole of their aligned overlap, disagree no more than their consensus
// qualities predict: the sum of both sides' error probabilities (Phred capped at
// kEndMergeHighestPhred) plus kEndMergeSigmas standard deviations and kEndMergeSlack. Noisy
// ends of one sequence merge; related lineages at 83-90 % identity, read well, stay apart.
// The qualities must also say the overlap is not chance: the log-likelihood of the facing bases
// under "one sequence, read with these error rates" over "two unrelated sequences" must reach
// kEndMergeEvidence (natural log; about 15 well-read matching bases). Ends read so poorly that
// anything would fit them do not merge on that alone.
inline constexpr int kEndMergeSeed = 20, kEndMergeHighestPhred = 40;
// Where contig ends are looked for partners: shared words of `Seed` bases, at least `MinWords`
// of them on one diagonal; with `EndsOnly` the words of the partner's ends only (an end meets an
// end), which lets short words serve without chance hits all along long contigs. Ends that a
// read's tail reaches over are noisy and share only short words.
struct TEndSearch {
    int Seed;
    bool EndsOnly;
    size_t MinWords;
};
inline constexpr TEndSearch kEndMergeSearch{kEndMergeSeed, false, 1}, kTailReachSearch{12, true, 2};
inline constexpr double kEndMergeSigmas = 3.0, kEndMergeSlack = 2.0, kEndMergeEvidence = 20.0;

// The alignment of two consensus stretches and what its facing columns tell.
struct TEndAlignment {
    TSequenceDiagonalArray Blocks; // in whole-string positions; empty when nothing aligns
    int64_t Columns = 0, Mismatches = 0;
    double Expected = 0, Variance = 0; // of the number of disagreements, from the qualities
    double Evidence = 0;               // the log-likelihood ratio above
    bool FitsQualities() const;
};

// `qualityS` and `qualityK` hold one Phred value per position of S and K (gap columns included).
TEndAlignment AlignConsensusEnds(const std::string& S, const std::string& qualityS, TSpan spanS, const std::string& K,
                                 const std::string& qualityK, TSpan spanK, bool turnK, int matrixSize, int seed = kEndMergeSeed);

// Merges contigs from AFirstContig on whose consensus ends overlap (by at least MinOverlap
// columns at MinMatchPercent, as every join is checked); returns how many merges were made.
size_t MergeContigsAtTheirEnds(TAssemblyProject& project, const TAssemblySettings& settings, size_t AFirstContig,
                               TEndSearch search = kEndMergeSearch);
} // namespace ampliko
