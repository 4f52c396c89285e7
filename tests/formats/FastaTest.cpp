/*
 * Checks the FASTA, FASTQ and plain-text readers and the FASTA writer on small files written to a
 * temporary directory, then on shared sample files. The readers fill a sample array, whose names,
 * bases, qualities and trims are compared with values worked out by hand. Bases are stored
 * encoded, so they are turned back into letters before comparing. The writer test goes the other
 * way: it builds a project in memory and compares the saved file byte for byte.
 */
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "support/TestSupport.h"

#include <filesystem>

using namespace ampliko;

using testsupport::ReadFile;
using testsupport::SharedFile;
using testsupport::TRecordingHost;
using testsupport::TTempDir;

TEST(FASTA, RecordsSpanLinesAndBlanksBecomeGaps) {
    TTempDir dir;
    TSampleArray s;
    // The line before the first ">" is skipped. For id1, "AC", "G T" and "TT" join to seven
    // positions: the carriage return and the empty line add nothing, while the blank inside "G T"
    // becomes a gap.
    ReadFASTAFile(dir.Write("r.fa", "ignored\n>id1 some description\nAC\r\nG T\n\nTT\n>id2\n>id3\nac\n"), s);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].Name, "id1 some description");
    EXPECT_EQ(CodesToLetters(EditNibbles(s[0].SSSeq)), "ACG-TTT");
    EXPECT_EQ(s[0].LeftTrim, 1u);
    // Trims count from 1 and include both ends, so seven positions give 1 to 7.
    EXPECT_EQ(s[0].RightTrim, 7u);
    EXPECT_EQ(s[0].SrcType, TFASTA);
    // A header without bases still gives a sample, with both trims 0 since there is no first
    // position.
    EXPECT_TRUE(s[1].SSSeq.empty());
    EXPECT_EQ(s[1].LeftTrim, 0u);
    EXPECT_EQ(s[1].RightTrim, 0u);
    EXPECT_EQ(SequenceLetters(s[2].SSSeq), "AC");
    EXPECT_TRUE(s[0].QualityScores.empty());
}

TEST(FASTQ, GroupsOfFourLines) {
    TTempDir dir;
    TSampleArray s;
    // The place within the group of four decides what a line is, not its first character. The
    // second record has "+" as its header and "@#" as its quality, and the third ends after its
    // bases without a line end.
    const std::string path = dir.Write("reads.fq", "@r1 x\nACGT\n+\nIIII\n+\nGG\n+r2\n@#\n@r3\nAC");
    ReadFASTQFile(path, s);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].Name, "r1 x");
    EXPECT_EQ(s[0].QualityScores, "IIII");
    EXPECT_EQ(s[0].SrcType, TFASTAQ);
    EXPECT_EQ(s[1].Name, "reads.fq_2") << "a header of just '+' is named after the file";
    EXPECT_EQ(s[1].QualityScores, "@#");
    EXPECT_EQ(s[2].Name, "r3");
    EXPECT_EQ(SequenceLetters(s[2].SSSeq), "AC");
    EXPECT_TRUE(s[2].QualityScores.empty()) << "missing lines of the last record count as empty";
    EXPECT_EQ(s[2].RightTrim, 2u);
}

// Records are four lines; only a sequence over several lines makes a file wrapped. A quality that
// does not fit its sequence never takes lines of the next record.
TEST(FASTQ, DamagedAndWrappedRecords) {
    // One input text with the reads, qualities and damage count expected from it. A quality of the
    // wrong length is fitted to the bases: five characters for eight bases get three zero bytes,
    // and six for four bases are cut to four. Both count as damaged.
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> reads; // name, letters
        // Empty where a record has no usable quality, because its separator or its quality line is
        // missing.
        std::vector<std::string> quality;
        size_t damaged;
    } cases[] = {
        {"@r1\nACGTACGT\n+\nIIIII\n@r2\nGGCC\n+\nIIII\n",
         {{"r1", "ACGTACGT"}, {"r2", "GGCC"}},
         {std::string("IIIII\0\0\0", 8), "IIII"},
         1},
        {"@r1\nACGT\n+\nIIIIII\n@r2\nGG\n+\n##\n", {{"r1", "ACGT"}, {"r2", "GG"}}, {"IIII", "##"}, 1},
        {"@r1\nACGT\nIIII\n@r2\nGG\n+\n##\n", // no separator line
         {{"r1", "ACGT"}, {"r2", "GG"}},
         {"", "##"},
         1},
        // The second quality line starts with "@", like a header would.
        {"@r1\nACGT\nAC\n+\nIIII\n@I\n@r2\nGG\n+\n##\n", {{"r1", "ACGTAC"}, {"r2", "GG"}}, {"IIII@I", "##"}, 0},
        // Wrapped from the second record on; a short wrapped record still takes one line each.
        {"@a\nAC\n+\nII\n@b\nACG\nTA\n+\nIII\nII\n@c\nGG\n+\n##\n",
         {{"a", "AC"}, {"b", "ACGTA"}, {"c", "GG"}},
         {"II", "IIIII", "##"},
         0},
        {"@r1\nACGT\n+\nIIII\n@r2\nAC", {{"r1", "ACGT"}, {"r2", "AC"}}, {"IIII", ""}, 1}, // cut short
        // No quality line: the record is damaged on its own, the next starts at its header.
        {"@a\nACGT\n+\n@b\nACGT\n+\nIIII\n@c\nGG\n+\n##\n", {{"a", "ACGT"}, {"b", "ACGT"}, {"c", "GG"}}, {"", "IIII", "##"}, 1},
    };
    // In wrapped files the base count tells where the quality ends. ACGT and AC make six bases, so
    // after the four of "IIII" the line "@I" supplies the last two and is not a header.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTempDir dir;
        TSampleArray s;
        const TReaderNotes notes = ReadFASTQFile(dir.Write("t.fq", c.text), s);
        // Must stop here on a mismatch, as the loop indexes the expected lists by sample.
        ASSERT_EQ(s.size(), c.reads.size());
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].Name, c.reads[i].first);
            EXPECT_EQ(SequenceLetters(s[i].SSSeq), c.reads[i].second);
            EXPECT_EQ(s[i].QualityScores, c.quality[i]);
        }
        EXPECT_EQ(notes.DamagedRecords, c.damaged);
    }
}

TEST(PlainText, KeepsUpperCaseIUPACLettersOnly) {
    TTempDir dir;
    TSampleArray s;
    // Lower-case letters, blanks, digits, "-" and "*" are dropped, which leaves NNNN from the
    // first line and ACGT from the second, joined into one sample.
    ReadPlainSequenceFile(dir.Write("reads.TXT", "acgtNNNN 12\nACGT-u*\n"), s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].Name, "reads");
    EXPECT_EQ(SequenceLetters(s[0].SSSeq), "NNNNACGT");
    s.clear();
    ReadPlainSequenceFile(dir.Write("x.txt.txt", "A"), s);
    EXPECT_EQ(s[0].Name, "x") << "every occurrence of the extension goes";
}

TEST(FASTAWriter, AlignmentLayout) {
    TTempDir dir;
    TAssemblyProject p;
    for (auto letters : {"ACGT", "GTAA", "TTT"}) {
        TSample s;
        s.Name = letters;
        s.SSSeq = EncodeSequence(letters);
        p.Sample.push_back(s);
    }
    // Contig numbers count from 1, so this refers to Contig[0]. The third sample keeps 0 and
    // belongs to no contig.
    p.Sample[0].ContigID = 1;
    p.Sample[1].ContigID = 1;
    // Written as five leading dashes in the output.
    p.Sample[1].Offset = 5;
    p.Sample[1].IsReverseComplementary = true;
    // Code 0 is a gap: put in at index 2, it turns GTAA into GT-AA.
    p.Sample[1].SSSeq.insert(2, 1, '\0');
    p.Contig.push_back({});
    // Sample indexes counting from 0, in the order of output: GTAA comes before ACGT although it
    // was added later. The sample outside the contig follows them.
    p.Contig[0].SeqID = {1, 0};
    SaveFASTAFile(p, dir.File("out.fasta"));
    EXPECT_EQ(ReadFile(dir.File("out.fasta")), ">GTAA [Contig #  1] [RevComp] \r\n-----GT-AA\r\n"
                                               ">ACGT [Contig #  1] [Forward] \r\nACGT\r\n"
                                               ">TTT [Contig #  0] [Forward] \r\nTTT\r\n");
}

// The real files, compared with what independent readers report about them.
TEST(FASTA, SharedFilesMatchIndependentReaders) {
    REQUIRE_SHARED_DATA();
    TSampleArray s;
    ReadFASTAFile(SharedFile("fasta/E3MFGYR02_random_10_reads.fasta"), s);
    ASSERT_EQ(s.size(), 10u);
    // Compares just the 14 characters of the identifier, since the name holds the whole header
    // line.
    EXPECT_EQ(s[0].Name.substr(0, 14), "E3MFGYR02JWQ7T");
    EXPECT_EQ(s[0].SSSeq.size(), 260u);
    EXPECT_EQ(SequenceLetters(s[0].SSSeq).substr(0, 30), "GGTCTACATGTTGGTTAACCCGTACTGATT");
    EXPECT_EQ(SequenceLetters(s[1].SSSeq).substr(0, 30), "TTTTTTTTGGAAAGGAAAACGGACGTACTC");
    s.clear();
    ReadFASTAFile(SharedFile("fasta/Achl_ACHLO006-09_contig.fa"), s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].SSSeq.size(), 639u);
    const std::string letters = SequenceLetters(s[0].SSSeq);
    // The end is compared as well as the length, so a last line that is lost or misread shows up.
    EXPECT_EQ(letters.substr(letters.size() - 10), "CCCCATCCTC");
}

TEST(FASTQ, SharedFilesMatchIndependentReaders) {
    REQUIRE_SHARED_DATA();
    struct Case {
        const char* file;
        size_t records;
        const char* firstName;
    };
    for (const Case& c :
         {Case{"fastq/longreads_original_sanger.fastq", 10, "FSRRS4401BE7HA"},
          Case{"fastq/tricky.fastq", 4, "071113_EAS56_0053:1:1:998:236"}, Case{"fastq/zero_length.fastq", 5, "EMWLCP001DET6P"},
          Case{"fastq/bioperl_test3_illumina.fastq", 25, "FC12044_91407_8_200_406_24"},
          Case{"fastq/misc_dna_original_sanger.fastq", 4, "FAKE0007"},
          Case{"fastq/wrapping_original_sanger.fastq", 3, "SRR014849.50939"},
          Case{"fastq/iolib_slx.fastq", 20, "test_run:4:133:593:417"}}) {
        TSampleArray s;
        ReadFASTQFile(SharedFile(c.file), s);
        ASSERT_EQ(s.size(), c.records) << c.file;
        EXPECT_EQ(s[0].Name.substr(0, std::string(c.firstName).size()), c.firstName) << c.file;
        // Holds for the wrapped and zero-length files too, where a record's extent is hardest to
        // get right.
        for (const auto& sample : s) EXPECT_EQ(sample.QualityScores.size(), sample.SSSeq.size()) << c.file << " " << sample.Name;
    }
}
