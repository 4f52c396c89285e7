// Consensus exports: the part of each consensus the consensus-ends choice keeps.
#include "assembly/NB_ConsensusExport.h"

#include "assembly/NB_Consensus.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/NB_TextOutput.h"

#include <algorithm>

using namespace ampliko;

// Span i belongs to contigIndices[i], so a caller can pass both lists on side by side, as
// ExportFASTAFile does. Indices are handed on without a range check; the caller must name contigs
// that exist.
std::vector<TSpan> ampliko::ConsensusClearSpans(const TAssemblyProject& p, const std::vector<uint32_t>& contigIndices) {
    std::vector<TSpan> spans;
    spans.reserve(contigIndices.size());
    for (uint32_t c : contigIndices) spans.push_back(ConsensusClearSpan(p, static_cast<int>(c), p.ConsensusEnds));
    return spans;
}

// An index past the last contig gives an empty result. Letters and Phred grow in the same step, so
// entry i of one belongs to entry i of the other even after gap columns were skipped.
TKeptConsensus ampliko::KeptConsensus(const TAssemblyProject& p, uint32_t contig) {
    TKeptConsensus kept;
    if (contig >= p.Contig.size()) return kept;
    const std::string& codes = p.Contig[contig].Consensus;
    const std::string quality = CreateConsensusQuality(p, static_cast<int>(contig));
    const TSpan span = ConsensusClearSpan(p, static_cast<int>(contig), p.ConsensusEnds);
    // The span is 1-based with Last included, while k is 0-based: a span of 3 to 5 visits k = 2,
    // 3, 4. Capping the end by both lengths keeps codes[k] and quality[k] inside their strings.
    const auto last = std::min<int64_t>({span.Last, static_cast<int64_t>(codes.size()), static_cast<int64_t>(quality.size())});
    for (int64_t k = std::max<int64_t>(span.First, 1) - 1; k < last; ++k) {
        if (codes[k] == 0) continue; // gap columns are not part of the consensus sequence
        kept.Letters += CodeToLetter(static_cast<uint8_t>(codes[k]));
        kept.Phred.push_back(static_cast<uint8_t>(quality[k]));
    }
    return kept;
}

std::string ampliko::FASTQConsensusText(const TAssemblyProject& p, const std::vector<uint32_t>& contigIndices) {
    std::string out;
    for (uint32_t c : contigIndices) {
        if (c >= p.Contig.size()) continue;
        const TKeptConsensus kept = KeptConsensus(p, c);
        std::string characters;
        // One character per quality keeps this line as long as the line of bases, which FASTQ
        // requires. With the offset of 33, a quality of 40 becomes 73, the letter I.
        for (uint8_t q : kept.Phred) characters += static_cast<char>(kSangerQualityOffset + q);
        out.append("@").append(NameForText(p.Contig[c].Name)).append("\r\n").append(kept.Letters);
        out.append("\r\n+\r\n").append(characters).append("\r\n");
    }
    return out;
}

void ampliko::ExportConsensusFASTQFile(const TAssemblyProject& project, const std::string& AOutFile) {
    std::vector<uint32_t> all;
    for (uint32_t c = 0; c < project.Contig.size(); ++c)
        if (!project.Contig[c].Consensus.empty()) all.push_back(c); // no empty records
    WriteExportFile(AOutFile, FASTQConsensusText(project, all));
}

void ampliko::ExportFASTAFile(const TAssemblyProject& project, const std::string& AOutFile, bool ExportConsensusSequences,
                              bool RemoveTrimEnds, bool Degag, bool SelectedOnly) {
    // One list is filled and the other stays empty, so a call writes either consensus sequences or
    // reads. SelectedOnly filters reads and has no effect on a consensus export.
    std::vector<uint32_t> contigs, samples;
    if (ExportConsensusSequences) {
        for (uint32_t c = 0; c < project.Contig.size(); ++c)
            if (!project.Contig[c].Consensus.empty()) contigs.push_back(c); // no empty records
    } else {
        for (uint32_t s = 0; s < project.Sample.size(); ++s)
            if (!SelectedOnly || project.Sample[s].IsSelected) samples.push_back(s);
    }
    WriteExportFile(AOutFile, FASTAExportText(project.Sample, project.Contig, contigs, samples, RemoveTrimEnds, Degag,
                                              ConsensusClearSpans(project, contigs)));
}
