#pragma once

#include "core/NB_ClearRange.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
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

namespace ampliko {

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

namespace ampliko {
// The consensus positions (1-based) the consensus-ends choice keeps of contig AcID; First > Last
// when no column qualifies.
TSpan ConsensusClearSpan(const TAssemblyProject& p, int AcID, const TConsensusEnds& ends);

// Consensus of columns AUpdateStart ... (1-based) of contig AcID by the given rule.
std::string CreateLocalConsensusSequence(const TAssemblyProject& project, int AcID, uint32_t AUpdateStart, uint32_t AUpdateLen,
                                         int AConsensusType);
// The consensus of contig AcID over all its reads' clear ranges, by its own rule; the
// contig's offset is moved to where they start.
std::string CreateGlobalConsensusSequence(TAssemblyProject& project, int AcID);
// Marks each consensus column by how its reads agree (for the editor's colours).
void SetBaseStatesInConsensusSequence(TAssemblyProject& project, int AcID);
} // namespace ampliko
