#pragma once

#include "core/NB_Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Counts of one contig column: gaps, then T, G, C, A.
struct TColumnCounts {
    std::array<uint32_t, 5> n{};
    uint32_t Gaps() const { return n[0]; }
    // Adds (or with -1 removes) one edit nibble: a gap, or one count per base bit.
    void Count(uint8_t editNibble, int sign = 1);
};

// The clear range of a sample as 1-based positions clipped to its sequence (0 trims: whole).
struct TClearRange {
    int64_t First = 1;
    int64_t Last = 0;
};
namespace ampliko {
TClearRange ClearRange(const TSample& s);

// Counts of the columns first ... first + count - 1 over the clear ranges of the samples.
std::vector<TColumnCounts> CountColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids, int64_t firstColumn,
                                        int64_t count);

uint8_t ColumnCode(const TColumnCounts& c, int consensusType);

// Majority, strict or quality consensus of a run of columns, one code per byte. The quality
// rule takes at each column the base with the largest sum of position weights (gaps included)
// and an ambiguity code of the bases whose sums lie within `qualityMargin` of the largest.
std::string ConsensusOfColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids, int64_t firstColumn, int64_t count,
                               int consensusType, int qualityMargin = 0);

// The quality rule's code of one column from its summed weights (gap, T, G, C, A).
uint8_t QualityColumnCode(const std::array<double, 5>& sums, int margin);
} // namespace ampliko

class TAssemblyProject;
struct TSpan;
namespace ampliko {
// The consensus positions (1-based) the consensus-ends choice keeps of contig AcID; First > Last
// when no column qualifies.
TSpan ConsensusClearSpan(const TAssemblyProject& p, int AcID, const TConsensusEnds& ends);
} // namespace ampliko

// Phred qualities count this much for reads that have none.
inline constexpr int kAssumedPhred = 20;

namespace ampliko {
// The weight of sample position p (1-based) in a column: its Phred quality; a gap weighs the
// lower quality of the nearest bases either side; reads without qualities count kAssumedPhred.
int PositionWeight(const TSample& s, int64_t p);
} // namespace ampliko
