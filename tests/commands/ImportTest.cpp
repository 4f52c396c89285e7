/*
 * Follows sequence files from recognition to the samples they leave in a project.
 * AddAnyReadableFile is the way in for most tests: it settles the format from the name and the
 * first lines, runs the matching reader and returns an outcome, throws EFileError or posts a
 * message to the project's host. TRecordingHost collects those messages so that their number and
 * wording can be checked. The tests also cover the line reader, pasted text, files that are
 * damaged or cut short, and project files saved and loaded again.
 */
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_LineReader.h"
#include "formats/NB_Paste.h"
#include "support/TestSupport.h"

#include "assembly/NB_ConsensusExport.h"
#include "persistence/NB_ProjectXML.h"

#include <filesystem>
#include <fstream>

using namespace ampliko;

using testsupport::ReadFile;
using testsupport::SharedFile;
using testsupport::TRecordingHost;
using testsupport::TTempDir;

TEST(Import, RecognitionTable) {
    struct Case {
        const char* name;
        // A C string, so the text ends at its first zero byte: ".sff\x00\x00" arrives as ".sff".
        const char* firstLine;
        TFileFormat want;
    };
    // Some names win over the content: reads.SAM is SAM although its line looks like FASTA. Others
    // need the right content, as a.embl does, where "ID" must be followed by three spaces and not
    // two. The case of an ending is ignored for .SAM, .FASTQ and .AMPLIKO, but .XML in capitals is
    // not taken for .xml. Plain bases are accepted under .txt and not under .seq.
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
    // Blank lines of either kind are passed over, and the line comes back without its CR LF.
    EXPECT_EQ(FirstNonEmptyLine(dir.Write("a", "\r\n\n\r\n>x y\r\nACGT")), ">x y");
    EXPECT_EQ(FirstNonEmptyLine(dir.Write("b", "\n\n")), "");
    EXPECT_EQ(FirstNonEmptyLine(dir.Write("c", "")), "");
}

TEST(Import, LineReaderSplitsAtEveryLineEnd) {
    TTempDir dir;
    // Long lines force the buffer to grow and a CR LF to straddle a refill.
    const std::string longLine(3 << 20, 'A');
    // Covers the three line ends in one file: CR LF counts once, a lone CR ends "b", and the two
    // LFs after "c" leave an empty line between them. "last" has no line end and must still be
    // returned, which makes six lines.
    const std::string path = dir.Write("lines", "a\r\nb\rc\n\n" + longLine + "\r\nlast");
    TLineReader in(path);
    std::vector<std::string> lines;
    std::string_view line;
    while (in.Next(line)) lines.emplace_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], "c");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], longLine);
    EXPECT_EQ(lines[5], "last");
    // The reader itself throws for a missing file, whereas the dispatcher in the next test reports
    // it as an outcome.
    EXPECT_THROW(TLineReader(dir.File("missing")), EFileError);
}

// Three failures, three answers: a missing file returns Missing without a message, a folder
// throws, and an unknown format returns Unrecognized and posts one message.
TEST(Import, DispatcherReportsUnknownFormatsAndSkipsMissingFiles) {
    TTempDir dir;
    TRecordingHost host;
    TAssemblyProject p(&host);
    EXPECT_EQ(AddAnyReadableFile(p, dir.File("nothing.fasta")), TImportOutcome::Missing);
    EXPECT_THROW(AddAnyReadableFile(p, dir.Path.string()), EFileError) << "a folder is named as such";
    EXPECT_TRUE(host.Messages.empty());
    const std::string seqFile = dir.Write("bases.seq", "ACGT\n");
    EXPECT_EQ(AddAnyReadableFile(p, seqFile), TImportOutcome::Unrecognized);
    ASSERT_EQ(host.Messages.size(), 1u);
    // The text is compared whole, so any change of wording has to be made here too.
    EXPECT_EQ(host.Messages[0], seqFile + ": This file format is not recoqnized!");
    EXPECT_TRUE(p.Sample.empty());
}

TEST(Import, ImportClampsTrimsOfAllSamples) {
    TTempDir dir;
    TAssemblyProject p;
    TSample old;
    old.SSSeq = EncodeSequence("ACG");
    // Beyond the 3 bases, and put in without the import. Reading another file must bring it down
    // to 3, so the import's clean-up covers the samples already in the project as well as the new
    // ones.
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
    // A leading ">" selects FASTA mode. The lines under a header are joined, ACG and TT giving
    // ACGTT with a right trim of 5, and a header with nothing under it still makes a sample.
    PasteAsNewSequences(p, ">first read\r\nACG\r\nTT\r\n>second\r\n");
    ASSERT_EQ(p.Sample.size(), 2u);
    EXPECT_EQ(p.Sample[0].Name, "first read");
    EXPECT_EQ(SequenceLetters(p.Sample[0].SSSeq), "ACGTT");
    EXPECT_EQ(p.Sample[0].RightTrim, 5u);
    EXPECT_EQ(p.Sample[0].SrcFile, "Clipboard");
    EXPECT_EQ(p.Sample[1].RightTrim, 0u) << "a header without sequence";

    TAssemblyProject q;
    // Without ">" each line is a sample. A tab parts the name from the bases; a line without one
    // is named by its number, so GGCC becomes "Clipboard #2". The blank third line becomes #3, and
    // the last line end adds no fourth.
    PasteAsNewSequences(q, "s1\tACGT\nGGCC\n\n");
    ASSERT_EQ(q.Sample.size(), 3u) << "blank lines give samples too";
    EXPECT_EQ(q.Sample[0].Name, "s1");
    EXPECT_EQ(SequenceLetters(q.Sample[0].SSSeq), "ACGT");
    EXPECT_EQ(q.Sample[1].Name, "Clipboard #2");
    EXPECT_EQ(q.Sample[2].Name, "Clipboard #3");
    EXPECT_EQ(q.Sample[2].RightTrim, 0u);
    EXPECT_EQ(q.Sample[1].SrcType, TFASTA);

    // Nine bases are refused and ten accepted. The surrounding blanks do not count, or the first
    // text, 13 characters long, would pass.
    EXPECT_FALSE(CanPasteAsNewSequences("  ACGTACGTA \n"));
    EXPECT_TRUE(CanPasteAsNewSequences("  ACGTACGTAC \n"));
}

// A flowgram file cut short in its reads keeps the reads before the cut, with valid trims, and
// says how many; the message names the file.
TEST(SFF, ACutShortFileKeepsTheReadsBeforeTheCut) {
    REQUIRE_SHARED_DATA();
    const std::string data = ReadWholeFile(SharedFile("sff/E3MFGYR02_random_10_reads.sff"));
    testsupport::TTempDir dir;
    // The intact file is read first to supply the names and bases that the cut one is compared
    // with.
    TAssemblyProject whole(nullptr, dir.File("data"));
    ASSERT_EQ(AddAnyReadableFile(whole, SharedFile("sff/E3MFGYR02_random_10_reads.sff")), TImportOutcome::Read);
    ASSERT_EQ(whole.Sample.size(), 10u);
    // Cut in the sixth read: at the start of its bases, as the reads lie in the file.
    const size_t cut = data.find(CodesToLetters(EditNibbles(whole.Sample[5].SSSeq)).substr(0, 12));
    // Without this check a failed search would go unnoticed: substr(0, npos) is the whole file,
    // and nothing would be cut.
    ASSERT_NE(cut, std::string::npos);
    const std::string file = dir.Write("cut.sff", data.substr(0, cut));
    TAssemblyProject p(nullptr, dir.File("data"));
    try {
        AddAnyReadableFile(p, file);
        ADD_FAILURE() << "a cut-short file was read as whole";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("cut.sff: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("the 5 reads before it were kept"), std::string::npos) << e.what();
    }
    // Sample[5] is the sixth read, counted from 0, so five complete reads lie before the cut. They
    // stay in the project although the import threw.
    ASSERT_EQ(p.Sample.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(p.Sample[k].Name, whole.Sample[k].Name);
        EXPECT_LE(p.Sample[k].RightTrim, p.Sample[k].SSSeq.size());
    }
}

TEST(FASTQ, DamagedRecordsAreReportedOnceNamingTheFile) {
    TTempDir dir;
    TRecordingHost host;
    TAssemblyProject p(&host, dir.File("data"));
    // Record a has 4 bases and 2 qualities, b has 4 and 1, and c fits with 2 and 2. That makes two
    // damaged records, reported in one message, while all three are kept as samples.
    const std::string file = dir.Write("run.fastq", "@a\nACGT\n+\nII\n@b\nACGT\n+\nI\n@c\nAC\n+\nII\n");
    EXPECT_EQ(AddAnyReadableFile(p, file), TImportOutcome::Read);
    ASSERT_EQ(p.Sample.size(), 3u);
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0].rfind(file + ": 2 records are damaged", 0), 0u) << host.Messages[0];
}

// Release files of the databanks begin with a header of their own before the first entry.
TEST(GenBankAndEMBL, ReleaseFilesWithAHeaderAreRecognised) {
    TTempDir dir;
    // Neither file name gives the format away: bare bases under .seq are unknown, and .txt would
    // pass for plain text. Recognition has to look past the header to the LOCUS or ID line.
    const std::string gb =
        dir.Write("gbbct1.seq", "GBBCT1.SEQ          Genetic Sequence Data Bank\n                 December 15 1992\n\n"
                                "     Bacterial Sequences (Part 1)\n\n    2 loci,  12 bases\n\n"
                                "LOCUS       A1   8 bp\nDEFINITION  First.\nACCESSION   A1\nORIGIN\n        1 acgtacgt\n//\n"
                                "LOCUS       B2   4 bp\nDEFINITION  Second.\nACCESSION   B2\nORIGIN\n        1 ggcc\n//\n");
    const std::string embl = dir.Write("release.txt", "Release 140 of the data library\n\nID   X1; SV 1\nAC   X1;\n"
                                                      "DE   One\nSQ   Sequence 4 BP;\n     acgt 4\n//\n");
    TAssemblyProject p(nullptr, dir.File("data"));
    EXPECT_EQ(AddAnyReadableFile(p, gb), TImportOutcome::Read);
    EXPECT_EQ(AddAnyReadableFile(p, embl), TImportOutcome::Read);
    ASSERT_EQ(p.Sample.size(), 3u);
    // The name joins the entry's identifier and its description with a space.
    EXPECT_EQ(p.Sample[0].Name, "A1 First.");
    EXPECT_EQ(SequenceLetters(p.Sample[1].SSSeq), "GGCC");
    EXPECT_EQ(p.Sample[2].Name, "X1 One");
    // EMBL entries carry the same source type as GenBank ones.
    EXPECT_EQ(p.Sample[2].SrcType, TGENBANK);
}

TEST(ShortReads, SkippedLinesAreReportedOnce) {
    TTempDir dir;
    TRecordingHost host;
    TAssemblyProject p(&host);
    // The first line has 2 fields and the second is blank; both count as skipped, hence the 2 in
    // the message. The third has exactly 11 and becomes the one sample.
    AddAnyReadableFile(p, dir.Write("x.sam", "r1\t0\n\nr2\t0\tref\t1\t30\t4M\t*\t0\t0\tACGT\tIIII\n"));
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0], dir.File("x.sam") + ": 2 lines were skipped: a SAM line needs 11 fields.");
    EXPECT_EQ(p.Sample.size(), 1u);
}

// Every prefix of a real file of each text format loads or fails cleanly.
TEST(TextFormats, EveryPrefixLoadsOrFailsCleanly) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    for (const char* file : {"genbank/noref.gb", "embl/TRBG361.embl", "sam/samspec1.4example.sam", "solid/F3-unique-3.v2.gff",
                             "solid/solid.csfasta", "illumina/s_1_1_0001_qseq.txt"}) {
        const std::string data = ReadWholeFile(SharedFile(file));
        // The file's own name is kept because recognition depends on it in part.
        const std::string name = dir.File(ExtractFileName(file));
        // The step grows with the length: single bytes up to 8, then from 8 to 10, and from 800 to
        // 901. The start of the file, where the format is recognised, is cut most finely, and long
        // files stay quick.
        for (size_t n = 0; n < data.size(); n += 1 + n / 8) {
            // The stream is a temporary, closed at the end of this statement, so the bytes are on
            // file before the import opens it.
            std::ofstream(name, std::ios::binary | std::ios::trunc) << data.substr(0, n);
            TAssemblyProject p;
            try {
                AddAnyReadableFile(p, name);
            } catch (const EFileError&) {
            }
            // EFileError is the one exception accepted above; another kind fails the test.
            // Whatever was loaded before the error must still keep its right trim within the
            // sequence.
            for (const auto& s : p.Sample) ASSERT_LE(s.RightTrim, s.SSSeq.size()) << file << " " << n;
        }
    }
}

// Opened as a user opens it, a consensus that does not fit its reads is made anew from them, and
// contigs a contigid made without reads give no empty record in an export.
TEST(ProjectFile, OpeningMakesAnUnfitConsensusAnewAndExportsNoEmptyRecord) {
    TTempDir dir;
    testsupport::TRecordingHost host;
    TAssemblyProject p(&host, dir.File("data"));
    // The one contig declares 1000 bases, but its only read, a, has ten. Read b asks for contig 3,
    // which the file does not have, so contigs 2 and 3 are made and 2 stays without reads.
    const std::string file =
        dir.Write("hand.ampliko", "<project><contigs><contig name=\"c\" consensus=\"" + std::string(1000, 'A') +
                                      "\"/></contigs><samples><sample name=\"a\" src_sequence=\"ACGTACGTAC\" "
                                      "edit_sequence=\"ACGTACGTAC\" contigid=\"1\" lefttrim=\"1\" righttrim=\"10\"/><sample "
                                      "name=\"b\" src_sequence=\"GGGG\" edit_sequence=\"GGGG\" contigid=\"3\" lefttrim=\"1\" "
                                      "righttrim=\"4\"/></samples></project>");
    ASSERT_EQ(AddAnyReadableFile(p, file), TImportOutcome::Read);
    ASSERT_EQ(p.Contig.size(), 3u);
    EXPECT_EQ(p.Contig[0].Consensus, LettersToCodes("ACGTACGTAC"));
    EXPECT_EQ(p.Contig[2].Consensus, LettersToCodes("GGGG"));
    EXPECT_TRUE(p.Contig[1].Consensus.empty());
    ExportFASTAFile(p, dir.File("consensus.fasta"), true, true, true, false);
    const std::string fasta = ReadFile(dir.File("consensus.fasta"));
    // Three contigs give two records, since the empty contig 2 is left out.
    EXPECT_EQ(std::count(fasta.begin(), fasta.end(), '>'), 2) << fasta;
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages[0].find("contigid 3 names no contig of the file; contigs 2 to 3 were made for it"), std::string::npos)
        << host.Messages[0];
}

// Every real sample file, read through the import, survives saving and loading unchanged.
TEST(ProjectFile, RealFilesRoundTrip) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    size_t files = 0;
    for (const char* folder : {"abif", "abif/overlap", "scf", "sff", "fasta", "fastq"})
        for (const auto& entry : std::filesystem::directory_iterator(testsupport::SharedFile(folder)))
            if (entry.is_regular_file()) {
                // A file the readers refuse is skipped, and since the count goes up after the
                // call, it is not counted.
                try {
                    AddAnyReadableFile(p, entry.path().string());
                    ++files;
                } catch (const EFileError&) {
                }
            }
    // Guards against an empty pass: with few files read, the comparison below would prove little.
    ASSERT_GT(files, 40u);
    ASSERT_GT(p.Sample.size(), 100u);
    SaveXMLFile(p, dir.File("all.xml"));
    TAssemblyProject q(nullptr, dir.File("data"));
    AddXMLFile(q, dir.File("all.xml"));
    ASSERT_EQ(q.Sample.size(), p.Sample.size());
    SaveXMLFile(q, dir.File("again.xml"));
    // Comparing the second save with the first covers whatever the project file holds, without
    // naming fields. EXPECT_TRUE on the comparison keeps a failure from printing both files in
    // full.
    EXPECT_TRUE(ReadFile(dir.File("all.xml")) == ReadFile(dir.File("again.xml"))) << "saved again, the same bytes";
}
