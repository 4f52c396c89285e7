/*
 * Brings readers of differing signatures into one table of recognition tests, and derives the Open
 * dialog's filter and a plate's read endings from a second table of file kinds. An import goes
 * through the first table until a test holds, then calls the reader listed for that format. The
 * wrapper templates and ReadProject give the readers one common shape, so an entry is just a
 * format, a test and a function pointer. The two tables are not linked: a format added to one does
 * not appear in the other. Both are built on first use and last until the program ends, so
 * references to them stay valid.
 */
#include "commands/NB_FormatRegistry.h"

#include "assembly/NB_ContigEditing.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "formats/NB_IOHandler_ABIF.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/NB_IOHandler_GenBank.h"
#include "formats/NB_IOHandler_NGS.h"
#include "formats/NB_IOHandler_SCF.h"
#include "formats/NB_IOHandler_SFF.h"
#include "formats/NB_ReaderNotes.h"
#include "persistence/NB_ProjectXML.h"

#include <set>

using namespace ampliko;

namespace {
// The reader is a template argument, so each instance is a plain function that fits the table's
// Read pointer. This form hands the reader's notes on for the import to show.
template <TReaderNotes (*Reader)(const std::string&, TSampleArray&)>
TReaderNotes ReadSamples(const std::string& file, TAssemblyProject& p) {
    return Reader(file, p.Sample);
}
// For readers that return nothing: empty notes stand in for their answer.
template <void (*Reader)(const std::string&, TSampleArray&)>
TReaderNotes ReadSamplesQuietly(const std::string& file, TAssemblyProject& p) {
    Reader(file, p.Sample);
    return {};
}
// For readers that also take the project's host, here those of SFF and SCF.
template <void (*Reader)(const std::string&, TSampleArray&, TProjectHost&)>
TReaderNotes ReadBinary(const std::string& file, TAssemblyProject& p) {
    Reader(file, p.Sample, p.Host());
    return {};
}

TReaderNotes ReadProject(const std::string& file, TAssemblyProject& project) {
    // Contigs from this index on came from the file. With 3 before and 5 after, only contigs 3 and
    // 4 are checked, and one without reads is passed over.
    const size_t before = project.Contig.size();
    AddXMLFile(project, file);
    // The reader leaves no consensus where the file's did not fit its reads (and says so).
    for (size_t c = before; c < project.Contig.size(); ++c)
        if (!project.Contig[c].SeqID.empty() && project.Contig[c].Consensus.empty())
            RebuildConsensus(project, static_cast<int>(c));
    return {};
}

// The ending must be given in lower case, as LowerName is; "Run1.SAM.gz" matches ".sam".
constexpr bool NameEnds(const TFileClues& c, std::string_view ending) {
    return c.LowerName.ends_with(ending);
}
constexpr bool LineStarts(const TFileClues& c, std::string_view start) {
    return c.FirstLine.starts_with(start);
}
} // namespace

// Order decides where several tests hold. A SAM file often opens with "@HD" and would pass for
// FASTQ, so its name test stands higher. The bare ".txt" test comes last because "_sequence.txt"
// and "_qseq.txt" end that way too, and because a .txt file starting with ">" is to be read as
// FASTA.
const std::vector<TFormatEntry>& ampliko::FormatTable() {
    static const std::vector<TFormatEntry> table = {
        {TFileFormat::SolidGFF, [](const TFileClues& c) { return c.FirstLine == "##solid-gff-version 0.2"; },
         ReadSamples<ReadSolidGFFFile>},
        {TFileFormat::SAM, [](const TFileClues& c) { return NameEnds(c, ".sam"); }, ReadSamples<ReadSAMFile>},
        {TFileFormat::IlluminaSequence, [](const TFileClues& c) { return NameEnds(c, "_sequence.txt"); },
         ReadSamples<ReadIlluminaSequenceFile>},
        {TFileFormat::CSFasta, [](const TFileClues& c) { return NameEnds(c, ".csfasta"); }, ReadSamples<ReadCSFastaFile>},
        {TFileFormat::Qseq, [](const TFileClues& c) { return NameEnds(c, "_qseq.txt"); }, ReadSamples<ReadQseqFile>},
        {TFileFormat::SFF, [](const TFileClues& c) { return LineStarts(c, ".sff"); }, ReadBinary<ReadSFFFile>},
        {TFileFormat::FASTA, [](const TFileClues& c) { return LineStarts(c, ">"); }, ReadSamplesQuietly<ReadFASTAFile>},
        {TFileFormat::FASTQ, [](const TFileClues& c) { return LineStarts(c, "@"); }, ReadSamples<ReadFASTQFile>},
        {TFileFormat::IlluminaSeq,
         [](const TFileClues& c) { return c.FirstLine.size() >= 4 && c.FirstLine[1] == '\t' && c.FirstLine[3] == '\t'; },
         ReadSamples<ReadIlluminaSeqFile>},
        {TFileFormat::GenBank, [](const TFileClues& c) { return LineStarts(c, "LOCUS"); }, ReadSamples<ReadGenBankFile>},
        {TFileFormat::EMBL, [](const TFileClues& c) { return LineStarts(c, "ID   "); }, ReadSamples<ReadEMBLFile>},
        {TFileFormat::SCF, [](const TFileClues& c) { return LineStarts(c, ".scf"); }, ReadBinary<ReadSCFFile>},
        {TFileFormat::ABIF, [](const TFileClues& c) { return LineStarts(c, "ABIF"); }, ReadSamplesQuietly<ReadABIFFile>},
        // Projects are saved as .ampliko; those written before as .xml open too (that ending
        // compared as written: ".XML" is not one).
        {TFileFormat::ProjectXML,
         [](const TFileClues& c) {
             // Name, unlike LowerName, keeps a compression ending, so "a.ampliko.gz" does not pass
             // this test.
             return LowerCaseASCII(std::string(c.Name)).ends_with(".ampliko") || c.Name.ends_with(".xml");
         },
         ReadProject},
        {TFileFormat::PlainText, [](const TFileClues& c) { return NameEnds(c, ".txt"); },
         ReadSamplesQuietly<ReadPlainSequenceFile>},
    };
    return table;
}

// PlateReadEndings leaves kinds out by these captions, so a caption changed here must change there
// too. With "Ampliko project" renamed, ".ampliko" and ".xml" would count as reads.
const std::vector<TFileKind>& ampliko::OpenDialogKinds() {
    static const std::vector<TFileKind> kinds = {
        {"All supported formats",
         {"*.ampliko", "*.xml", "*.fa",  "*.fas", "*.fast", "*.fasta",   "*.fna", "*.fs", "*.fsa", "*.fsta", "*.txt", "*.scf",
          "*.sff",     "*.abi", "*.ab1", "*.gb",  "*.gen",  "*.genbank", "*.txt", "*.eb", "*.ebi", "*.embl", "*.gff"}},
        {"Ampliko project", {"*.ampliko", "*.xml"}},
        {"FASTA", {"*.fa", "*.fas", "*.fast", "*.fasta", "*.fna", "*.fs", "*.fsa", "*.fsta"}},
        {"Text file", {"*.txt"}},
        {"GenBank", {"*.gb", "*.gen", "*.genbank", "*.txt"}},
        {"EMBL", {"*.eb", "*.ebi", "*.embl"}},
        {"SCF Traces", {"*.scf"}},
        {"ABI Traces", {"*.abi", "*.ab1"}},
        {"SAM Alignment format", {"*.sam"}},
        // Listed, though no reader takes it: such a file ends in the not-recognised message.
        {"BAM Alignment format", {"*.bam"}},
        {"Illumina ", {"*_sequence.txt", "*.fastaq", "*.fastq", "*_qseq.txt", "*_seq.txt"}},
        {"ABI SOLiD", {"*.gff", "*.csfasta"}},
        {"454 Standard flowgram", {"*.sff"}},
    };
    return kinds;
}

std::string ampliko::OpenDialogFilter() {
    std::string filter;
    for (const TFileKind& kind : OpenDialogKinds()) {
        // The separator goes before each kind but the first, so the filter neither starts nor ends
        // with ";;".
        filter += (filter.empty() ? "" : ";;") + std::string(kind.Caption) + " (";
        for (size_t k = 0; k < kind.Patterns.size(); ++k) filter += (k ? " " : "") + std::string(kind.Patterns[k]);
        filter += ")";
    }
    return filter;
}

std::vector<std::string> ampliko::PlateReadEndings() {
    // The kinds that are reads; a bare ".txt" or ".gff" in a plate's folder is more often a
    // note than reads. Common endings the dialog does not list are reads too.
    static const std::set<std::string_view> notReads = {"All supported formats", "Ampliko project", "Text file",
                                                        "BAM Alignment format"};
    // A set, because kinds may share a pattern. Dropping the "*" turns "*_qseq.txt" into
    // "_qseq.txt", which stays in: only the bare "*.txt" and "*.gff" are left out.
    std::set<std::string> endings = {".fq", ".gbk", ".ab"};
    for (const TFileKind& kind : OpenDialogKinds())
        if (!notReads.count(kind.Caption))
            for (std::string_view pattern : kind.Patterns)
                if (pattern != "*.txt" && pattern != "*.gff") endings.insert(std::string(pattern.substr(1)));
    std::vector<std::string> all;
    // Each ending gives three: ".fa", ".fa.gz" and ".fa.bgz".
    for (const std::string& e : endings)
        for (const char* compressed : {"", ".gz", ".bgz"}) all.push_back(e + compressed);
    return all;
}
