#pragma once

#include "core/NB_Types.h"

#include <string>
#include <vector>

// One hit of a motif search: a contig column for an assembled sample, a sample position for an
// unassembled one.
struct TFoundPosition {
    uint32_t pos = 0;
    uint32_t len = 0; // motif length − 1
    uint32_t sID = 0;
    bool IsForward = true;
};
using TFoundPositionsArray = std::vector<TFoundPosition>;

namespace ampliko {
// Appends the hits of the motif and of its reverse complement in the sample's current bases,
// at positions + offset not listed yet. Codes are compared for equality (an ambiguity letter
// finds only itself); gaps after the first base are stepped over, a gap at the start ends the try.
void FindMotifInSequence(const std::string& motifCodes, const std::string& sequence, uint32_t offset, TFoundPositionsArray& hits,
                         uint32_t sample);
void SortFoundPositions(TFoundPositionsArray& hits);
} // namespace ampliko
