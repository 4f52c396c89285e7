#pragma once

#include "core/NB_Types.h"

#include <cstdint>
#include <string>
#include <vector>

class TAssemblyProject;

namespace ampliko {
// The consensus positions each listed contig's export writes, as the project's consensus-ends
// choice keeps them.
std::vector<TSpan> ConsensusClearSpans(const TAssemblyProject& p, const std::vector<uint32_t>& contigIndices);

// FASTQ records of the listed contigs' consensus (the kept part, gap columns left out) with
// their Phred qualities + 33.
std::string FASTQConsensusText(const TAssemblyProject& p, const std::vector<uint32_t>& contigIndices);
} // namespace ampliko
