#pragma once

#include "core/NB_Project.h"
#include "core/NB_Types.h"
#include "formats/NB_ReaderNotes.h"

#include <string>
#include <string_view>
#include <vector>

namespace ampliko {
// Readers append samples to the array; they never touch samples already there.
void ReadFASTAFile(const std::string& AInFile, TSampleArray& samples);
// Counts the records whose quality does not match their bases (kept, quality padded with 0).
TReaderNotes ReadFASTQFile(const std::string& AInFile, TSampleArray& samples);
void ReadPlainSequenceFile(const std::string& AInFile, TSampleArray& samples);

// All samples in alignment layout: contigs' samples in SeqID order, then unassembled ones.
std::string FASTAAlignmentText(const TSampleArray& samples, const TContigArray& contigs);
void WriteFASTAFile(const std::string& AOutFile, const TSampleArray& samples, const TContigArray& contigs);

// Export records: each listed contig's consensus, then each listed sample's read. With
// `removeTrimEnds` only the clear range; with `degap` every "-" removed. `consensusSpans`, when
// given, holds the consensus positions to write of each listed contig. Lines end in CR LF.
std::string FASTAExportText(const TSampleArray& samples, const TContigArray& contigs, const std::vector<uint32_t>& contigIndices,
                            const std::vector<uint32_t>& sampleIndices, bool removeTrimEnds, bool degap,
                            const std::vector<TSpan>& consensusSpans = {});

// The positions of a span that lie in a string of `length` (1-based, as offset and count).
std::string_view SpanOf(std::string_view text, const TSpan& span);

// A new sample with the values every reader starts from.
TSample NewReadSample(const std::string& srcFile, TSrcType srcType);

// All samples in alignment layout as FASTA.
void SaveFASTAFile(const TAssemblyProject& project, const std::string& AOutFile);
} // namespace ampliko
