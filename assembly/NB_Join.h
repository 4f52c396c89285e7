#pragma once

// Joining reads and contigs along the alignment of a read with a contig's consensus.

#include "core/NB_Project.h"
#include "core/NB_Types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Why a join did not take place: no chain of blocks aligns the two, or the aligned overlap is
// too short or agrees too little.
enum class TJoinRefusal { None, NoAlignment, LowIdentity };

namespace ampliko {
// All of two strings that faces each other on the diagonals of an alignment: from the first
// block back to the start of either string, to the last block on to the end of either.
std::pair<TSpan, TSpan> FacingSpans(const TSequenceDiagonalArray& blocks, size_t lengthS, size_t lengthK);

// Each join below returns false when it does not take place and then, with `why`, says why.
// The minimum overlap, identity and matrix size come from `settings`; none of the project's changes.

// Joins two reads (or their contigs) that overlap.
bool Bit4AssembleBySeqIDs(TAssemblyProject& project, const TAssemblySettings& settings, int AsID1, int AsID2,
                          bool SameOrientation, bool AllowReversing, TJoinRefusal* why = nullptr);
// Joins the reads P (S their consensus, oN its offset) to contig t; g > 0 is the 1-based
// contig the reads come from, removed after the join.
bool JoinToContig(TAssemblyProject& project, const TAssemblySettings& settings, const std::vector<uint32_t>& P,
                  const std::string& S, int64_t oN, int t, int g, TJoinRefusal* why = nullptr);
// The alignment a join follows: S against the consensus K, both within their spans and
// without gap columns, checked for the identity of the aligned overlap; blocks in positions
// of the whole strings. Empty when they do not join.
// With `turnK`, K is taken as its reverse complement (the spans and blocks in its terms).
TSequenceDiagonalArray AlignForJoin(const TAssemblySettings& settings, const std::string& S, TSpan spanS, const std::string& K,
                                    TSpan spanK, bool turnK = false, TJoinRefusal* why = nullptr);
// Merges the contig of sample AsID1 into that of AsID2 where their consensus strings join
// near the two samples; with `turnTarget` the target contig is turned round first, but only
// when the merge takes place.
bool MergeContigsOfSamples(TAssemblyProject& project, const TAssemblySettings& settings, int AsID1, int AsID2, bool turnTarget,
                           TJoinRefusal* why = nullptr);
// Consensus positions of contig c near sample AsID: its clear range with `reach` more (and
// room for gaps) on either side.
TSpan NearSample(const TAssemblyProject& project, const TContig& c, int AsID, int64_t reach);
int64_t ClearRangeLength(const TAssemblyProject& project, int AsID);
// JoinToContig with the alignment of S to the target's consensus already made (blocks with
// `p1` in S and `p2` in the consensus).
bool JoinAlongBlocks(TAssemblyProject& project, const std::vector<uint32_t>& P, const std::string& S, int64_t oN, int t, int g,
                     const TSequenceDiagonalArray& blocks);
} // namespace ampliko
