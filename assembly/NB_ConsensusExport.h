#pragma once

#include "core/NB_Project.h"
#include "core/NB_Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ampliko {
// The consensus positions each listed contig's export writes, as the project's consensus-ends
// choice keeps them.
std::vector<TSpan> ConsensusClearSpans(const TAssemblyProject& p, const std::vector<uint32_t>& contigIndices);

// The part of a contig's consensus the exports write: its bases (gap columns left out) and
// their Phred qualities.
struct TKeptConsensus {
    std::string Letters;
    std::vector<uint8_t> Phred;
};
TKeptConsensus KeptConsensus(const TAssemblyProject& p, uint32_t contig);

// FASTQ records of the listed contigs' consensus (the kept part, gap columns left out) with
// their Phred qualities + 33.
std::string FASTQConsensusText(const TAssemblyProject& p, const std::vector<uint32_t>& contigIndices);

// Consensus sequences and/or reads as FASTA: all, or the selected ones; optionally only the
// clear ranges, optionally without gaps.
void ExportFASTAFile(const TAssemblyProject& project, const std::string& AOutFile, bool ExportConsensusSequences,
                     bool RemoveTrimEnds, bool Degag, bool SelectedOnly);
// Every contig's consensus without gap columns, with its Phred qualities, as FASTQ.
void ExportConsensusFASTQFile(const TAssemblyProject& project, const std::string& AOutFile);
} // namespace ampliko
