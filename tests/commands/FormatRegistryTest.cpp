/*
 * Pins down two lists drawn from the format registry: the open dialog's filter and the file name
 * endings that count as a plate's reads. The filter is compared as one string, so order, wording
 * and spacing all matter; the endings are looked up one by one, in any order.
 */
#include "commands/NB_FormatRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ampliko;

TEST(FormatRegistry, TheOpenDialogListsEveryKindInItsOrder) {
    // *.txt stands twice in the first group, once from the text files and once from GenBank;
    // repeats are kept.
    EXPECT_EQ(OpenDialogFilter(),
              "All supported formats (*.ampliko *.xml *.fa *.fas *.fast *.fasta *.fna *.fs *.fsa *.fsta *.txt *.scf *.sff "
              "*.abi *.ab1 *.gb *.gen *.genbank *.txt *.eb *.ebi *.embl *.gff);;"
              "Ampliko project (*.ampliko *.xml);;FASTA (*.fa *.fas *.fast *.fasta *.fna *.fs *.fsa *.fsta);;"
              "Text file (*.txt);;GenBank (*.gb *.gen *.genbank *.txt);;EMBL (*.eb *.ebi *.embl);;SCF Traces (*.scf);;"
              "ABI Traces (*.abi *.ab1);;SAM Alignment format (*.sam);;BAM Alignment format (*.bam);;"
              "Illumina  (*_sequence.txt *.fastaq *.fastq *_qseq.txt *_seq.txt);;ABI SOLiD (*.gff *.csfasta);;"
              "454 Standard flowgram (*.sff)");
}

TEST(FormatRegistry, APlatesReadsAreTracesAndSequencesNotNotesOrProjects) {
    const std::vector<std::string> endings = PlateReadEndings();
    const auto has = [&](const std::string& e) { return std::find(endings.begin(), endings.end(), e) != endings.end(); };
    for (const char* reads : {".ab1", ".abi", ".ab", ".scf", ".sff", ".fasta", ".fa", ".fastq", ".fq", ".fastq.gz", ".fq.bgz",
                              ".gb", ".gbk", ".embl", ".sam", ".csfasta", "_qseq.txt"})
        EXPECT_TRUE(has(reads)) << reads;
    // The lookup compares whole endings, so .gz and .txt can be absent while .fastq.gz and
    // _qseq.txt are present.
    for (const char* other : {".txt", ".xml", ".ampliko", ".bam", ".gff", ".tsv", ".gz"}) EXPECT_FALSE(has(other)) << other;
}
