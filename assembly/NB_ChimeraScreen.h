#pragma once

#include "core/NB_Project.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ampliko {

// Where two reads of an overlap lie against each other: position in the second read's codes
// (its reverse complement when `SecondReversed`) = position in the first read's codes +
// `Diagonal` (0-based).
struct TOverlapGeometry {
    uint32_t First = 0, Second = 0;
    bool SecondReversed = false;
    int32_t Diagonal = 0;
    uint32_t Seed = 0; // a position of the first read inside the matched motif
};

// A read that joins two unrelated pieces of sequence: its clear range becomes the better
// supported piece.
struct TChimeraCut {
    uint32_t Sample = 0;
    uint32_t LeftTrim = 0, RightTrim = 0; // the new clear range
    uint32_t Junction = 0;                // 0-based position of the junction in the read
};

// Finds reads with a chimeric junction: an inner point (kChimeraEndDistance or more bases from
// both ends of the clear range) that no overlap spans with kChimeraSpanMargin bases on either
// side, where a neighbour's match diverges: both reads go on, but none of their words recur
// near the diagonal for kChimeraDivergence bases. Coverage alone is not enough: reads where
// coverage dips are spanned by nothing either, but their neighbours simply end there.
// `codes` and `reverse` hold every read's codes and their reverse complements; reads placed in
// contigs (no reverse complement) are not screened. Also returns, for every overlap, whether it
// still holds after the cuts (an overlap whose part of a cut read lies in the piece cut off no
// longer does). Where other reads match one side only (the overlap search may miss every partner
// of a short piece), kChimeraOneSidedMatches matches must end within a few bases of the point and
// the read's own kChimeraDivergence bases beyond it must average Phred kChimeraWellReadPhred.
// A junction that one partner's divergence alone shows is left when that partner has a junction
// of its own, shown by more partners, where its match with the read ends: the partner is the
// chimera, and the read only lies where coverage dips.
inline constexpr uint32_t kChimeraEndDistance = 40, kChimeraSpanMargin = 20, kChimeraDivergence = 48;
inline constexpr uint32_t kChimeraOneSidedMatches = 3, kChimeraWellReadPhred = 25;
std::vector<TChimeraCut> FindChimericReads(const TAssemblyProject& p, const std::vector<std::string>& codes,
                                           const std::vector<std::string>& reverse, const std::vector<TOverlapGeometry>& overlaps,
                                           std::vector<bool>& overlapHolds);

} // namespace ampliko
