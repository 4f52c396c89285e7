#pragma once

#include "core/NB_Types.h"

#include <cstdint>
#include <functional>
#include <string_view>

// Comparisons of code strings (one Bit4 code per byte). Two codes match when their AND is not
// 0, so N matches every base and a gap matches nothing. Positions are 1-based.

struct TMotifMatch {
    int Start1 = -1;
    int Start2 = -1;
    int Length = 0;
};

namespace ampliko {
// Longest stretch of matching codes shared by S1 and S2, found by exact seeding and extension.
TMotifMatch FindLongestCommonMotif(std::string_view S1, std::string_view S2, int minLength, bool forward, bool keepN);
} // namespace ampliko

struct TApproximateMatch {
    bool Found = false;
    int Start = 0; // in text
};

namespace ampliko {
// First offset of the text where at least minEqual positions equal the pattern's bytes.
TApproximateMatch FindApproximateMatch(std::string_view pattern, std::string_view text, int minEqual);

// Longest common subsequence, counting equal bytes / matching codes.
int LCSLength(std::string_view a, std::string_view b);
int LCSLengthBit4(std::string_view a, std::string_view b);
} // namespace ampliko

struct TOverlapIdentity {
    int MotifLength = 0;
    int StartA = -1;
    int StartB = -1;
    uint32_t OverlapLength = 0;
    float Identity = 0;
};

namespace ampliko {
// Agreement of A and B over their overlap, anchored on their longest common motif.
TOverlapIdentity OverlapIdentity(std::string_view A, std::string_view B, int minMotifLength);

// Appends the gap-free blocks that align two flanks inside a sliding n x n window.
void ShiftingMatrixAlign(std::string_view S1, std::string_view S2, int start1, int length1, int start2, int length2, bool forward,
                         int n, TSequenceDiagonalArray& result);
} // namespace ampliko

struct TDiagonalAlignment {
    TSequenceDiagonalArray Diagonals; // empty when the sequences do not align
    float Identity = 0;
};

namespace ampliko {
TDiagonalAlignment AlignByDiagonals(std::string_view S1, std::string_view S2, int minMotifLength, float minIdentityPercent,
                                    int matrixSize);
} // namespace ampliko

// What two sequences share where a chain of blocks aligns them: the columns of the overlap (the
// bases that face each other before the first block and after the last, the blocks, and between
// two blocks the longer of the two stretches, so gaps count) and how many of them hold bases that
// agree (compatible codes, N agreeing with nothing).
struct TAlignedOverlap {
    int64_t Columns = 0;
    int64_t Matches = 0;
    float Identity() const { return Columns > 0 ? static_cast<float>(Matches) * 100.0f / static_cast<float>(Columns) : 0.0f; }
};
namespace ampliko {
// `facing`, when given, is told every pair of positions (1-based) that face each other.
TAlignedOverlap AlignedOverlap(std::string_view S1, std::string_view S2, const TSequenceDiagonalArray& blocks,
                               const std::function<void(int64_t, int64_t)>& facing = {});
} // namespace ampliko
