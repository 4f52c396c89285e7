#pragma once

// What a contig is stored with besides its reads: their order and the consensus qualities.

#include "core/NB_Project.h"

#include <cstdint>
#include <string>

namespace ampliko {
// References first, then by start column; reads that tie keep their order.
void SortContig(TAssemblyProject& project, int AcID);
void SortAllContigs(TAssemblyProject& project);
// Phred quality of consensus positions AUpdateStart ... (1-based), one byte each: the
// qualities of the bases that agree with the consensus minus those that disagree, 0 to 93.
std::string CreateConsensusQuality(const TAssemblyProject& project, int AcID, uint32_t AUpdateStart, uint32_t AUpdateLen);
std::string CreateConsensusQuality(const TAssemblyProject& project, int AcID);
} // namespace ampliko
