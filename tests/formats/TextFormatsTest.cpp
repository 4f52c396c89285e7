/*
 * Checks the line reader, the string helpers and the GenBank, EMBL and short-read readers. The
 * helpers that split fields and convert qualities are tested first, then each reader on small
 * texts written for one rule at a time, and last on shared sample files with known counts, names
 * and bases. Readers fill a sample array, and the short-read ones also return notes that count
 * skipped lines. Sequences are stored encoded and go through Letters before they are compared.
 */
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_GenBank.h"
#include "formats/NB_IOHandler_NGS.h"
#include "formats/NB_LineReader.h"
#include "formats/NB_StringHandler.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <fstream>

using namespace ampliko;

using testsupport::SharedFile;
using testsupport::TRecordingHost;
using testsupport::TTempDir;

namespace {
std::string Letters(const TSample& s) {
    return SequenceLetters(s.SSSeq);
}
// Turns characters into numbers, so that qualities can be compared with plain numeric lists.
std::vector<int> Bytes(const std::string& s) {
    return std::vector<int>(s.begin(), s.end());
}
} // namespace

TEST(StringHandler, SplitExtractAndQualityNumbers) {
    // Empty fields are kept, also after a final separator, so "a::b:" gives four. Column positions
    // would shift otherwise.
    EXPECT_EQ(SplitString(':', "a::b:"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(ExtractBetween("b=", ";", "id=1;b=ACGT;g=T0"), "ACGT");
    EXPECT_EQ(ExtractBetween("q=", ";", "b=AC;q=10,20"), "10,20") << "the end marker is appended";
    EXPECT_EQ(ExtractBetween("x=", ";", "b=AC"), "");
    // Each number becomes the character with that value: 40 is \x28 and 30 is \x1e.
    EXPECT_EQ(QualityNumbersToChars("40 40 30"), std::string("\x28\x28\x1e"));
    // Text that is not a list of numbers comes back unchanged, so both ways of writing qualities
    // can go through one call.
    EXPECT_EQ(QualityNumbersToChars("IIII"), "IIII");
    // Values outside a byte keep their low eight bits: 300 - 256 = 44, which is \x2c, and -1
    // becomes \xff.
    EXPECT_EQ(QualityNumbersToChars("300 -1"), std::string("\x2c\xff"));
    EXPECT_THROW(QualityNumbersToChars("40 4x"), EConvertError);
}

TEST(GenBank, EntriesNamesAndSequenceLetters) {
    TTempDir dir;
    // The first entry ends at "//", the second at the end of the file. COMMENT and FEATURES both
    // follow an ACCESSION line, to show which of them ends that field.
    const std::string file = dir.Write(
        "two.gb",
        "LOCUS       A1   10 bp\nDEFINITION  First entry,\n            two lines.\nACCESSION   A1\nCOMMENT     "
        "more\nORIGIN\n        1 acgtacgtnu\n//\nLOCUS       B2\nDEFINITION  Second.\nACCESSION   B2\nFEATURES  x\nORIGIN      \n"
        "        1 ggcc\n");
    TSampleArray s;
    ReadGenBankFile(file, s);
    ASSERT_EQ(s.size(), 2u);
    // The name is the accession, a blank and the definition. Continued lines are joined with CR LF
    // and keep their indent.
    EXPECT_EQ(s[0].Name, "A1\r\nCOMMENT     more First entry,\r\n            two lines.")
        << "a line without keyword continues the field before it";
    EXPECT_EQ(Letters(s[0]), "ACGTACGTN-") << "U passes the letter filter and becomes a gap";
    // FEATURES ends the accession field, so unlike COMMENT above it leaves no trace in the name.
    EXPECT_EQ(s[1].Name, "B2 Second.");
    EXPECT_EQ(Letters(s[1]), "GGCC") << "a file ending inside the sequence still gives its sample";
    EXPECT_EQ(s[1].SrcType, TGENBANK);
}

// A file without line ends must not grow the line buffer without bound.
TEST(LineReader, AnOverlongLineEndsTheReadNamingTheFile) {
    TTempDir dir;
    const std::string file = dir.Write("noline.fasta", ">r\n" + std::string(3000, 'A') + "\n");
    TLineReader in(file, 1024);
    std::string_view line;
    ASSERT_TRUE(in.Next(line));
    try {
        in.Next(line);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("noline.fasta: line 2 is longer than"), std::string::npos) << e.what();
    }
}

TEST(EMBL, AccessionLosesOneSemicolon) {
    TTempDir dir;
    // Of "X1;Y2;" just the last semicolon goes, as the inner one separates two accessions. The
    // count 8 closing the sequence line is not taken as a base.
    const std::string file = dir.Write("x.embl", "ID   X1; SV 1\nXX\nAC   X1;Y2;\nDE   Short description\nSQ   Sequence 8 BP;\n"
                                                 "     acgtacgt 8\n//\n");
    TSampleArray s;
    ReadEMBLFile(file, s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].Name, "X1;Y2 Short description");
    EXPECT_EQ(Letters(s[0]), "ACGTACGT");
}

TEST(GenBankAndEMBL, SharedFilesMatchIndependentReaders) {
    REQUIRE_SHARED_DATA();
    struct Case {
        const char* file;
        size_t entries;
        // Null where the name is not compared.
        const char* firstName;
        size_t firstLength;
        const char* first30;
    };
    // The same plasmid appears in both formats and must give the same length and first bases. Its
    // names differ in the continued line: GenBank keeps the twelve-blank indent, while EMBL loses
    // its line prefix.
    const Case cases[] = {
        {"genbank/NC_005816.gb", 1,
         "NC_005816 Yersinia pestis biovar Microtus str. 91001 plasmid pPCP1, complete\r\n"
         "            sequence.",
         9609, "TGTAACGAACGGTGCAATAGTGATCCACAC"},
        {"genbank/cor6_6.gb", 6, "X55053 A.thaliana cor6.6 mRNA.", 513, "AACAAAACACACATCAAAAACGATTTTACA"},
        {"embl/TRBG361.embl", 1, "X56734; S46826 Trifolium repens mRNA for non-cyanogenic beta-glucosidase", 1859,
         "AAACAAACCAAATATGGATTTTATTGTAGC"},
        {"embl/AE017046.embl", 1,
         "AE017046 Yersinia pestis biovar Microtus str. 91001 plasmid pPCP1, complete\r\n"
         "sequence.",
         9609, "TGTAACGAACGGTGCAATAGTGATCCACAC"},
        {"embl/emboss_rod.embl", 6, nullptr, 366, "GAGNNCCAGCTGCAGCAGTCTGGACCTGAG"},
        {"genbank/emboss_gbrod1.gb", 3, nullptr, 366, "GAGNNCCAGCTGCAGCAGTCTGGACCTGAG"},
    };
    for (const Case& c : cases) {
        TAssemblyProject p;
        // Loads through the project rather than calling a reader by name, unlike the small tests
        // above.
        testsupport::LoadFile(p, SharedFile(c.file));
        ASSERT_EQ(p.Sample.size(), c.entries) << c.file;
        if (c.firstName) {
            EXPECT_EQ(p.Sample[0].Name, c.firstName) << c.file;
        }
        EXPECT_EQ(p.Sample[0].SSSeq.size(), c.firstLength) << c.file;
        EXPECT_EQ(Letters(p.Sample[0]).substr(0, 30), c.first30) << c.file;
    }
}

TEST(ShortReads, SolidGFF) {
    TTempDir dir;
    const std::string file =
        dir.Write("r.gff", "##solid-gff-version 0.2\n# comment\nr1\tsolid\tread\t1\t4\t1\t+\t.\tb=ACGT;g=T0123;q=10,20,30,40\n"
                           "r2\tsolid\tread\t1\t4\t1\t+\t.\tg=T0123;q=1,2,3,4,5\nshort\tline\n");
    TSampleArray s;
    // Of the lines after the comments, r1 has its bases in b=, r2 has colours alone, and the last
    // has too few columns. Comment lines are not counted as skipped.
    const TReaderNotes skipped = ReadSolidGFFFile(file, s);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Name, "r1");
    EXPECT_EQ(Letters(s[0]), "ACGT");
    // The numbers are stored with 64 added: 10 becomes 74 and 40 becomes 104.
    EXPECT_EQ(Bytes(s[0].QualityScores), (std::vector<int>{74, 84, 94, 104}));
    // Each colour gives the step from the base before it: from T, 0 stays T, 1 leads to G, 2 to A
    // and 3 to T. With the leading T that makes five bases, matching the five qualities.
    EXPECT_EQ(Letters(s[1]), "TTGAT") << "the decoded colour read keeps its first base";
    EXPECT_EQ(skipped.SkippedLines, 1u);
}

TEST(ShortReads, CsfastaQseqIlluminaAndSam) {
    TTempDir dir;
    TSampleArray s;
    // Here the leading base serves just to decode the first colour and is dropped, so T0123 gives
    // TGAT, one base fewer than the same text in a GFF line. Decoding needs the previous base, so
    // the "." in G0.12 makes the rest unknown.
    ReadCSFastaFile(dir.Write("r.csfasta", "# title\n# more\n>1_2_F3\nT0123\n>3_4_F3\nG0.12\n"), s);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Name, "1_2_F3");
    EXPECT_EQ(Letters(s[0]), "TGAT");
    EXPECT_EQ(Letters(s[1]), "GNNN") << "after a missing call the bases are unknown";
    EXPECT_EQ(s[0].SrcType, TFASTAQ);

    s.clear();
    ReadQseqFile(
        dir.Write("s_1_qseq.txt", "M\t1\t1\t1\t1\t1\t0\t1\tACGTACGTAC\tabcdefghij\t1\nM\t1\t1\t1\t1\t1\t0\t1\tAACGT\tab\t0\n"),
        s);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Name, "M #1");
    // The first base of the line is dropped, so ten become nine.
    EXPECT_EQ(Letters(s[0]), "CGTACGTAC");
    EXPECT_EQ(s[0].QualityScores, "abcdefghij");
    // AACGT leaves four bases, so the two quality characters are filled up with two zero bytes.
    EXPECT_EQ(s[1].QualityScores, std::string("ab\0\0", 4)) << "padded to the sequence length";

    s.clear();
    ReadIlluminaSequenceFile(dir.Write("s_1_sequence.txt", "HWI:1:2:3:4:ACGT:40 40 30 20\nHWI:1:2:3:4:GG:IIII\n"), s);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Name, "Sample_1");
    // A list of numbers is stored by value, without the 64 added for GFF.
    EXPECT_EQ(Bytes(s[0].QualityScores), (std::vector<int>{40, 40, 30, 20}));
    EXPECT_EQ(s[1].QualityScores, "IIII");
    TSampleArray kept;
    try {
        ReadIlluminaSequenceFile(dir.Write("bad_sequence.txt", "H:1:2:3:4:ACGT:40 40\nH:1:2:3:4:ACGT:40 4o\n"), kept);
        ADD_FAILURE();
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2: \"4o\" is not a quality number"), std::string::npos) << e.what();
    }
    // The reader leaves the reads before the bad line in the caller's array.
    EXPECT_EQ(kept.size(), 1u);

    s.clear();
    const TReaderNotes skipped =
        ReadSAMFile(dir.Write("r.sam", "@HD\tVN:1.4\n@SQ\tSN:ref\tLN:45\n@PG\tID:x\nr1\t0\tref\t1\t30\t4M\t*\t0\t0\tACGT\tIIII\n"
                                       "r2\t0\tref\t1\t30\t4M\t*\t0\t0\t*\t*\n\nr3\t0\n"),
                    s);
    ASSERT_EQ(s.size(), 2u);
    // Reads are numbered in file order; the r2 of the first column is not used as the name.
    EXPECT_EQ(s[1].Name, "Sample_2");
    EXPECT_EQ(Letters(s[1]), "-") << "a SEQ of * becomes one gap";
    // The blank line and the short r3 line count as skipped, the three "@" header lines do not.
    EXPECT_EQ(skipped.SkippedLines, 2u);
}

// A blank first line must not make a reader reserve room for one read per byte of the file.
TEST(ShortReads, ReservedRoomIsBoundedByTheFile) {
    TTempDir dir;
    const std::string bases(300, 'A');
    // The readers share one signature, so a plain function pointer lets a single loop run them.
    struct Case {
        const char* name;
        std::string line;
        TReaderNotes (*read)(const std::string&, TSampleArray&);
    } cases[] = {
        {"r.sam", "r\t0\tref\t1\t30\t4M\t*\t0\t0\t" + bases + "\t*", ReadSAMFile},
        {"s_1_qseq.txt", "M\t1\t1\t1\t1\t1\t0\t1\t" + bases + "\t" + bases + "\t1", ReadQseqFile},
        {"s_1_sequence.txt", "H:1:2:3:4:" + bases + ":" + bases, ReadIlluminaSequenceFile},
        {"r.txt", "1\t2\t3\t4\t" + bases, ReadIlluminaSeqFile},
        {"r.gff", "r\ts\tt\t1\t2\t.\t+\t.\tb=" + bases + ";", ReadSolidGFFFile},
    };
    for (const Case& c : cases) {
        // The blank line comes first because room guessed from its length of one byte would come
        // to over 300,000 samples for these files.
        std::string text = "\n";
        for (int i = 0; i < 1000; ++i) text += c.line + "\n";
        TSampleArray s;
        c.read(dir.Write(c.name, text), s);
        EXPECT_EQ(s.size(), 1000u) << c.name;
        // The array may take no more memory than the file, plus 16 samples of slack. With 1000
        // reads this also limits TSample itself: the shortest file, r.txt, has 309,001 bytes, so
        // 984 samples must fit in that, at most 314 bytes each. A larger TSample needs longer
        // lines here.
        EXPECT_LE(s.capacity() * sizeof(TSample), text.size() + 16 * sizeof(TSample)) << c.name;
    }
}

TEST(ShortReads, SharedFilesMatchIndependentReaders) {
    REQUIRE_SHARED_DATA();
    struct Case {
        const char* file;
        TReaderNotes (*read)(const std::string&, TSampleArray&);
        size_t reads;
        const char* firstName;
        const char* firstBases;
    };
    const Case cases[] = {
        {"sam/samspec1.4example.sam", ReadSAMFile, 6, "Sample_1", "TTAGATAAAGGATACTG"},
        {"sam/biopython_sam1.sam", ReadSAMFile, 200, "Sample_1", "GATGGGAAACCCATGGCCGAGTGGGAAGAA"},
        {"illumina/s_1_0001_seq.txt", ReadIlluminaSeqFile, 256, "Sample_1", "TTGTTTTCATGTGATTTTAAAAATGTATTTGTTTGT"},
        {"illumina/s_1_1_0001_qseq.txt", ReadQseqFile, 256, "HWI-EAS88 #1", "TCCTGCCTCAGCCTCCCAAGTAGCT"},
        {"illumina/s_1_sequence.txt", ReadIlluminaSequenceFile, 256, "HWI-EAS88_1_1_1_1001_499",
         "GGACTTTGTAGGATACCCTCGCTTTCCTTC"},
        {"solid/F3-unique-3.v2.gff", ReadSolidGFFFile, 112, "3_336_815_F3", "ATCGCGTCGAGATCAGAGTG"},
        {"solid/solid.csfasta", ReadCSFastaFile, 30, "1_13_85_F3", nullptr},
    };
    for (const Case& c : cases) {
        TAssemblyProject p;
        // Calls the reader directly, so the file's name and format detection play no part.
        c.read(SharedFile(c.file), p.Sample);
        ASSERT_EQ(p.Sample.size(), c.reads) << c.file;
        EXPECT_EQ(p.Sample[0].Name, c.firstName) << c.file;
        // The csfasta case has no bases here; one of its reads is compared below instead.
        if (c.firstBases) {
            EXPECT_EQ(Letters(p.Sample[0]).substr(0, std::string(c.firstBases).size()), c.firstBases) << c.file;
        }
    }
    TAssemblyProject solid;
    ReadCSFastaFile(SharedFile("solid/solid.csfasta"), solid.Sample);
    const auto it =
        std::find_if(solid.Sample.begin(), solid.Sample.end(), [](const TSample& s) { return s.Name == "1_14_177_F3"; });
    // Must stop the test when the read is not found, as the iterator is dereferenced next.
    ASSERT_NE(it, solid.Sample.end());
    // The expected text starts with the base that precedes the first colour, and substr(1) removes
    // it because the reader drops it too.
    EXPECT_EQ(Letters(*it), std::string("TACGCCTCTTCCTATAGTGACGATAAGGTATTATGT").substr(1));
}
