/*
 * Checks how input gets into a project: recognising a format from file name and first line,
 * splitting text into lines, importing through AddAnyReadableFile, and pasting from the clipboard.
 * RecognizeFileFormat and FirstNonEmptyLine are tested on their own, then the dispatcher is tested
 * through its outcome, the samples it adds and the messages a TRecordingHost collects. Paste tests
 * need no files, since they work on strings.
 */
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_LineReader.h"
#include "formats/NB_Paste.h"
#include "support/TestSupport.h"

using namespace ampliko;

using testsupport::TRecordingHost;
using testsupport::TTempDir;

TEST(Import, RecognitionTable) {
    struct Case {
        const char* name;
        const char* firstLine;
        TFileFormat want;
    };
    // Either part can decide. "reads.SAM" stays SAM although its line looks like FASTA, while ">x"
    // makes a .txt file FASTA. Plain text is what remains for .txt, even when empty; the same
    // bases in a .seq file are unknown. Case matters for project.xml but not for .AMPLIKO, and
    // EMBL needs three blanks after ID. The strings are C strings, so those with \x00 end before
    // it.
    const Case cases[] = {
        {"x.gff", "##solid-gff-version 0.2", TFileFormat::SolidGFF},
        {"reads.SAM", ">looks like fasta", TFileFormat::SAM},
        {"s_1_sequence.txt", "@read", TFileFormat::IlluminaSequence},
        {"a.csfasta", ">1_2_3", TFileFormat::CSFasta},
        {"s_1_1_qseq.txt", "M1\t1", TFileFormat::Qseq},
        {"a.dat", ".sff\x00\x00", TFileFormat::SFF},
        {"a.txt", ">x", TFileFormat::FASTA},
        {"reads.FASTQ", "@r1", TFileFormat::FASTQ},
        {"s_1_seq.txt", "1\t2\t3\t4", TFileFormat::IlluminaSeq},
        {"a.gb", "LOCUS       X", TFileFormat::GenBank},
        {"a.embl", "ID   X", TFileFormat::EMBL},
        {"a.embl", "ID  X", TFileFormat::Unknown},
        {"a.scf", ".scf", TFileFormat::SCF},
        {"a.ab1", "ABIF\x00", TFileFormat::ABIF},
        {"project.xml", "<?xml version", TFileFormat::ProjectXML},
        {"Plate 3.AMPLIKO", "<?xml version", TFileFormat::ProjectXML},
        {"project.XML", "<?xml version", TFileFormat::Unknown},
        {"bases.txt", "ACGT", TFileFormat::PlainText},
        {"bases.seq", "ACGT", TFileFormat::Unknown},
        {"empty.txt", "", TFileFormat::PlainText},
        {"reads.bam", "BAM\x01", TFileFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(RecognizeFileFormat(c.name, c.firstLine), c.want) << c.name;
}

TEST(Import, FirstNonEmptyLineSkipsBlankLines) {
    TTempDir dir;
    EXPECT_EQ(FirstNonEmptyLine(dir.Write("a", "\r\n\n\r\n>x y\r\nACGT")), ">x y");
    // A file of blank lines gives the same empty result as an empty file.
    EXPECT_EQ(FirstNonEmptyLine(dir.Write("b", "\n\n")), "");
    EXPECT_EQ(FirstNonEmptyLine(dir.Write("c", "")), "");
}

TEST(Import, LineReaderSplitsAtEveryLineEnd) {
    TTempDir dir;
    // Long lines force the buffer to grow and a CR LF to straddle a refill.
    const std::string longLine(3 << 20, 'A');
    // Expected are six lines: CR LF counts as one end, a lone CR or LF also ends a line, the
    // doubled LF gives one empty line, and the last line needs no end.
    const std::string path = dir.Write("lines", "a\r\nb\rc\n\n" + longLine + "\r\nlast");
    TLineReader in(path);
    std::vector<std::string> lines;
    // Only a view: the loop copies each line into a std::string before asking for the next one.
    std::string_view line;
    while (in.Next(line)) lines.emplace_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], "c");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], longLine);
    EXPECT_EQ(lines[5], "last");
    EXPECT_THROW(TLineReader(dir.File("missing")), EFileError);
}

TEST(Import, DispatcherReportsUnknownFormatsAndSkipsMissingFiles) {
    TTempDir dir;
    TRecordingHost host;
    TAssemblyProject p(&host);
    EXPECT_EQ(AddAnyReadableFile(p, dir.File("nothing.fasta")), TImportOutcome::Missing);
    EXPECT_THROW(AddAnyReadableFile(p, dir.Path.string()), EFileError) << "a folder is named as such";
    // Neither the missing file nor the folder may reach the host: the first is told by the
    // outcome, the second by the exception.
    EXPECT_TRUE(host.Messages.empty());
    const std::string seqFile = dir.Write("bases.seq", "ACGT\n");
    EXPECT_EQ(AddAnyReadableFile(p, seqFile), TImportOutcome::Unrecognized);
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0], seqFile + ": This file format is not recoqnized!");
    EXPECT_TRUE(p.Sample.empty());
}

TEST(Import, ImportClampsTrimsOfAllSamples) {
    TTempDir dir;
    TAssemblyProject p;
    TSample old;
    old.SSSeq = EncodeSequence("ACG");
    // Deliberately past the three bases. The sample is in the project before the import, which
    // must still bring its trim down to 3.
    old.RightTrim = 10;
    p.Sample.push_back(old);
    EXPECT_EQ(AddAnyReadableFile(p, dir.Write("r.fa", ">r\nACGT\n")), TImportOutcome::Read);
    EXPECT_EQ(p.Sample[0].RightTrim, 3u);
    ASSERT_EQ(p.Sample.size(), 2u);
    EXPECT_EQ(p.Sample[1].SrcFile, dir.File("r.fa"));
    EXPECT_TRUE(p.Sample[1].IsSelected);
}

TEST(Paste, FASTAModeAndLineMode) {
    TAssemblyProject p;
    // A leading ">" selects FASTA mode, where lines up to the next header are joined: ACG and TT
    // give a right trim of 5.
    PasteAsNewSequences(p, ">first read\r\nACG\r\nTT\r\n>second\r\n");
    ASSERT_EQ(p.Sample.size(), 2u);
    EXPECT_EQ(p.Sample[0].Name, "first read");
    EXPECT_EQ(SequenceLetters(p.Sample[0].SSSeq), "ACGTT");
    EXPECT_EQ(p.Sample[0].RightTrim, 5u);
    EXPECT_EQ(p.Sample[0].SrcFile, "Clipboard");
    EXPECT_EQ(p.Sample[1].RightTrim, 0u) << "a header without sequence";

    TAssemblyProject q;
    // Without ">" each line is a sample, and a tab separates name from letters. Unnamed lines are
    // numbered by their place, so GGCC is #2.
    PasteAsNewSequences(q, "s1\tACGT\nGGCC\n\n");
    ASSERT_EQ(q.Sample.size(), 3u) << "blank lines give samples too";
    EXPECT_EQ(q.Sample[0].Name, "s1");
    EXPECT_EQ(SequenceLetters(q.Sample[0].SSSeq), "ACGT");
    EXPECT_EQ(q.Sample[1].Name, "Clipboard #2");
    EXPECT_EQ(q.Sample[2].Name, "Clipboard #3");
    EXPECT_EQ(q.Sample[2].RightTrim, 0u);
    EXPECT_EQ(q.Sample[1].SrcType, TFASTA);

    // Nine letters are too few and ten are enough. Surrounding blanks do not count, or this text
    // would pass as well.
    EXPECT_FALSE(CanPasteAsNewSequences("  ACGTACGTA \n"));
    EXPECT_TRUE(CanPasteAsNewSequences("  ACGTACGTAC \n"));
}
