/*
 * Exports small projects as FASTA into a temporary folder and checks the result as exact text or
 * by reading it back. One test fixes which reads and bases reach the file, the other follows names
 * and sequences through writer and reader.
 */
#include "assembly/NB_ConsensusExport.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <filesystem>

using namespace ampliko;

using testsupport::ReadFile;
using testsupport::SharedFile;
using testsupport::TTempDir;

TEST(FASTAWriter, ExportRecordsUseClearRangeWithoutGaps) {
    TTempDir dir;
    TAssemblyProject p;
    TSample s;
    s.Name = "read";
    s.SSSeq = EncodeSequence("AACG-TACC");
    // Trims are 1-based and inclusive: positions 3 to 7 of AACG-TACC are CG-TA, so without the gap
    // the file must hold CGTA.
    s.LeftTrim = 3;
    s.RightTrim = 7;
    s.IsSelected = true;
    p.Sample.push_back(s);
    // The array holds copies, so the first read stays selected; this second one would add another
    // record if the selection were ignored.
    s.IsSelected = false;
    p.Sample.push_back(s);
    p.Contig.push_back({});
    p.Contig[0].Name = "Contig 1";
    p.Contig[0].Consensus = LettersToCodes("AC-GT");
    ExportFASTAFile(p, dir.File("reads.fa"), false, true, true, true);
    EXPECT_EQ(ReadFile(dir.File("reads.fa")), ">read\r\nCGTA\r\n");
    ExportFASTAFile(p, dir.File("cons.fa"), true, true, true, false);
    EXPECT_EQ(ReadFile(dir.File("cons.fa")), ">Contig 1\r\nACGT\r\n");
    EXPECT_THROW(ExportFASTAFile(p, dir.File("no/such/folder/x.fa"), true, true, true, false), EFileError);
}

// GenBank and EMBL names keep the line breaks of multi-line descriptions; written as FASTA they
// must not split the header, so every record reads back with its bases.
TEST(FASTAExport, NamesWithLineBreaksKeepRecordsWhole) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    for (const char* folder : {"genbank", "embl"})
        for (const auto& entry : std::filesystem::directory_iterator(SharedFile(folder)))
            testsupport::LoadFile(p, entry.path().string());
    p.Sample.push_back(testsupport::ReadSample("ACGT"));
    // The space after \x01 also ends the hex escape, which would otherwise take in the b of bell.
    // Each control character becomes one space, so CR and LF give two.
    p.Sample.back().Name = "tab\there\x01 bell\r\nnext";
    ASSERT_GT(p.Sample.size(), 10u);
    bool sawBreak = false;
    for (const auto& s : p.Sample) sawBreak |= s.Name.find('\n') != std::string::npos;
    ASSERT_TRUE(sawBreak) << "the files no longer have multi-line names";
    const std::string names = p.Sample.back().Name;

    ExportFASTAFile(p, dir.File("out.fasta"), false, false, false, false);
    TSampleArray back;
    ReadFASTAFile(dir.File("out.fasta"), back);
    ASSERT_EQ(back.size(), p.Sample.size());
    for (size_t i = 0; i < back.size(); ++i) {
        // The expected bases go through letters first, because letters are all that FASTA text
        // carries of a stored sequence.
        EXPECT_EQ(back[i].SSSeq, EncodeSequence(SequenceLetters(p.Sample[i].SSSeq))) << p.Sample[i].Name;
        EXPECT_EQ(back[i].Name, NameForText(p.Sample[i].Name));
    }
    EXPECT_EQ(back.back().Name, "tab here  bell  next");
    EXPECT_EQ(p.Sample.back().Name, names) << "the stored name stays as read";

    SaveFASTAFile(p, dir.File("layout.fasta"));
    back.clear();
    ReadFASTAFile(dir.File("layout.fasta"), back);
    EXPECT_EQ(back.size(), p.Sample.size());
}
