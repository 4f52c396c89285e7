/*
 * Defines the exports in one table, each row tying an option and its dialog texts to the function
 * that writes the file. A caller picks a row, by flag through ExportOf or from the whole table,
 * and hands its writer a list of indices, for instance from EverythingFor. The row's source says
 * what these indices count: contigs, samples, or nothing when the whole project is written. All
 * writers share one signature so that they fit the same column.
 */
#include "commands/NB_ExportTable.h"

#include "assembly/NB_BamExport.h"
#include "assembly/NB_ConsensusExport.h"
#include "core/NB_FileIO.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/NB_TextOutput.h"
#include "variants/NB_VariantExport.h"

namespace ampliko {
namespace {
void WriteConsensusFASTA(const TAssemblyProject& p, const std::vector<uint32_t>& contigs, const std::string& file) {
    // The clear spans are computed from the same contig list that is passed on, so the two belong
    // together.
    WriteExportFile(file, FASTAExportText(p.Sample, p.Contig, contigs, {}, true, true, ConsensusClearSpans(p, contigs)));
}

void WriteConsensusFASTQ(const TAssemblyProject& p, const std::vector<uint32_t>& contigs, const std::string& file) {
    WriteExportFile(file, FASTQConsensusText(p, contigs));
}

// The consensus qualities as a .qual file beside the FASTA: the record's name, then its Phred
// values as numbers, 25 a line, for submission and finishing tools that take them that way.
void WriteConsensusQual(const TAssemblyProject& p, const std::vector<uint32_t>& contigs, const std::string& file) {
    std::string out;
    for (uint32_t c : contigs) {
        // The name and the qualities are taken with the same contig index, so a record cannot mix
        // two contigs.
        const TKeptConsensus kept = KeptConsensus(p, c);
        out.append(">").append(NameForText(p.Contig[c].Name));
        // The separator goes before each number: a line break at k = 0, 25, 50 and so on, else a
        // space. The break at 0 also ends the name line, so 30 values give one line of 25 and one
        // of 5.
        for (size_t k = 0; k < kept.Phred.size(); ++k) out.append(k % 25 ? " " : "\r\n").append(std::to_string(kept.Phred[k]));
        out.append("\r\n");
    }
    WriteExportFile(file, out);
}

// The index list stays unnamed because this export covers the whole project; the parameter is
// there only to match the other writers.
void WriteBAM(const TAssemblyProject& p, const std::vector<uint32_t>&, const std::string& file) {
    ExportBAM(p, file);
}

void WriteReadsFASTA(const TAssemblyProject& p, const std::vector<uint32_t>& reads, const std::string& file) {
    // Uses the same text builder as the consensus export, but with an empty contig list and the
    // reads in the argument after it.
    WriteExportFile(file, FASTAExportText(p.Sample, p.Contig, {}, reads, true, true, {}));
}

void WriteSecondBases(const TAssemblyProject& p, const std::vector<uint32_t>& reads, const std::string& file) {
    WriteSecondBasesTSV(p, reads, file);
}

// Fills the last column for exports that have no companion files to mention, so that the column
// can be called for every row without a test.
std::string Nothing(const std::string&) {
    return {};
}

// Gives the user the names of what is written along with the BAM; the text starts with a space so
// that it can follow another phrase directly.
std::string BesideBAM(const std::string& file) {
    return " (with its index and " + ConsensusFileBesideBAM(file) + ")";
}
} // namespace

const std::vector<TExport>& ExportTable() {
    // Built on the first call and kept until the program ends, so references to it and the
    // pointers from ExportOf stay valid. The values are matched to the fields of TExport by
    // position, so a change in the order of those fields must be followed in every row.
    static const std::vector<TExport> table{
        {"--export-consensus", "write the consensus of every contig as FASTA", "Consensus sequence(s)",
         "Consensus sequences [no contig selected!]", "Consensus sequences from %1 contig(s)", "Save FASTA",
         "FASTA Files (*.fas)", "fas", TExportSource::Contigs, WriteConsensusFASTA, Nothing},
        {"--export-consensus-fastq", "write the consensus of every contig with its Phred qualities as FASTQ", "Consensus (FASTQ)",
         "", "", "Save FASTQ", "FASTQ Files (*.fastq *.fq)", "fastq", TExportSource::Contigs, WriteConsensusFASTQ, Nothing},
        {"--export-consensus-qual",
         "write the Phred qualities of every contig's consensus as a .qual file (numbers, 25 a line), the companion of "
         "--export-consensus",
         "Consensus qualities (.qual)", "", "", "Save qualities", "Quality Files (*.qual)", "qual", TExportSource::Contigs,
         WriteConsensusQual, Nothing},
        {"--bam",
         "write the reads aligned to their contigs' consensus as a sorted, indexed BAM file, the consensus FASTA beside it",
         "Contigs as BAM (reads aligned to the consensus)", "", "", "Save BAM", "BAM Files (*.bam)", "bam",
         TExportSource::Project, WriteBAM, BesideBAM},
        {"--export-reads", "write every read's clear range as FASTA", "Sequences", "Sequences [no sample selected!]",
         "Sequences from %1 sample(s), trimmed, without gaps", "Save FASTA", "FASTA Files (*.fas)", "fas", TExportSource::Reads,
         WriteReadsFASTA, Nothing},
        {"--second-bases",
         "write every read's second bases (double peaks) as TSV: read, contig, place in the read, base, second base, IUPAC code",
         "Second bases of the reads (table)", "Second bases [no sample selected!]",
         "Second bases (double peaks) of %1 sample(s), as a table", "Save second bases", "Tab-separated (*.tsv)", "tsv",
         TExportSource::Reads, WriteSecondBases, Nothing},
    };
    return table;
}

// The flag must match in full, dashes included; null tells the caller that it is not an export
// option.
const TExport* ExportOf(std::string_view flag) {
    for (const TExport& e : ExportTable())
        if (e.Flag == flag) return &e;
    return nullptr;
}

std::vector<uint32_t> EverythingFor(const TAssemblyProject& p, TExportSource source) {
    std::vector<uint32_t> all;
    if (source == TExportSource::Contigs) {
        // The list holds indices into p.Contig, not a running count: if the second of three
        // contigs has no consensus, the result is 0 and 2.
        for (uint32_t c = 0; c < p.Contig.size(); ++c)
            if (!p.Contig[c].Consensus.empty()) all.push_back(c); // no empty records
    } else if (source == TExportSource::Reads) {
        for (uint32_t s = 0; s < p.Sample.size(); ++s) all.push_back(s);
    }
    // Still empty for a project-wide source, whose writer does not look at the list.
    return all;
}
} // namespace ampliko
