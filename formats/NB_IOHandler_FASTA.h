#pragma once

#include "core/NB_Types.h"
#include "formats/NB_ReaderNotes.h"

#include <string>
#include <vector>

// Readers append samples to the array; they never touch samples already there.
void ReadFASTAFile(const std::string& AInFile, TSampleArray& samples);
// Counts the records whose quality does not match their bases (kept, quality padded with 0).
TReaderNotes ReadFASTQFile(const std::string& AInFile, TSampleArray& samples);
void ReadPlainSequenceFile(const std::string& AInFile, TSampleArray& samples);

namespace ampliko {
// All samples in alignment layout: contigs' samples in SeqID order, then unassembled ones.
std::string FASTAAlignmentText(const TSampleArray& samples, const TContigArray& contigs);
} // namespace ampliko
void WriteFASTAFile(const std::string& AOutFile, const TSampleArray& samples, const TContigArray& contigs);

namespace ampliko {
// Export records: each listed contig's consensus, then each listed sample's read. With
// `removeTrimEnds` only the clear range; with `degap` every "-" removed. Lines end in CR LF.
std::string FASTAExportText(const TSampleArray& samples, const TContigArray& contigs, const std::vector<uint32_t>& contigIndices,
                            const std::vector<uint32_t>& sampleIndices, bool removeTrimEnds, bool degap);
} // namespace ampliko

// FASTQ records of the listed contigs' consensus (gap columns left out) with their Phred
// qualities + 33.
class TAssemblyProject;
namespace ampliko {
std::string FASTQConsensusText(const TAssemblyProject& p, const std::vector<uint32_t>& contigIndices);

// A new sample with the values every reader starts from.
TSample NewReadSample(const std::string& srcFile, TSrcType srcType);
} // namespace ampliko
