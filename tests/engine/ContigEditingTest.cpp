/*
 * Runs the contig editing functions on small projects and compares the reads, the consensus and
 * the column flags with values worked out by hand. Most tests start from one three-read fixture in
 * a temporary folder of their own. Contigs, reads and offsets count from 0 and columns from 1,
 * while a read's ContigID is the contig index plus one, with 0 for a loose read. The consensus is
 * derived from the reads, so code that changes reads or offsets directly must call
 * RebuildConsensus before reading it. Later tests save and reopen a project and take each edit
 * back through the undo manager.
 */
#include "assembly/NB_ContigEditing.h"
#include "core/NB_Invariants.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_ProjectXML.h"
#include "support/TestSupport.h"
#include "undo/NB_UndoManager.h"

#include <functional>
#include <random>

using namespace ampliko;

using testsupport::TTempDir;

namespace {
// One contig of three reads (columns 1..10; read 2 starts at column 3, read 3 at column 5):
//   col  1234567890
//   r0   ACGTACGTAC
//   r1     GTACGTAC
//   r2       CCGGAC      (column 5 holds C against A of the others, column 8 G against T)
struct TEditFixture {
    // The order matters: the reads must be in Sample before the contig lists their indexes, and
    // the contig must exist before its consensus is built from them.
    explicit TEditFixture(const std::string& data) : P(nullptr, data) {
        Add("ACGTACGTAC", 0);
        Add("GTACGTAC", 2);
        Add("CCGGAC", 4);
        TContig c;
        c.SeqID = {0, 1, 2};
        P.Contig.push_back(c);
        ampliko::RebuildConsensus(P, 0);
    }
    // Offset is the number of columns before the read, so offset 4 puts its first letter in column
    // 5. ContigID is 1 because the contig, pushed only after the reads, will be Contig[0].
    void Add(const std::string& letters, uint32_t offset) {
        const int id = testsupport::AddRead(P, letters);
        P.Sample[static_cast<size_t>(id)].Offset = offset;
        P.Sample[static_cast<size_t>(id)].ContigID = 1;
    }
    std::string Consensus() const { return CodesToLetters(P.Contig[0].Consensus); }
    // The row is not padded for its offset: Row(2)[0] is the letter in column 5. Gaps inserted
    // into the read do show.
    std::string Row(int sample) const { return SequenceLetters(P.Sample[static_cast<size_t>(sample)].SSSeq); }
    TAssemblyProject P;
};

uint8_t Code(char letter) {
    return LetterToCode(letter);
}
} // namespace

TEST(ContigEditing, BaseAndColumnRules) {
    TTempDir dir;
    TEditFixture f(dir.File("data"));
    EXPECT_EQ(f.Consensus(), "ACGTACGTAC");
    // BaseState is indexed by the column itself, whereas the consensus string starts at index 0,
    // so column 5 is BaseState[5] but Consensus()[4].
    EXPECT_NE(f.P.Contig[0].BaseState[5] & bsConflict, 0) << "C against two A";

    ampliko::SetBase(f.P, 0, 2, 5, Code('A'));
    EXPECT_EQ(f.Row(2), "ACGGAC");
    EXPECT_EQ(f.P.Contig[0].BaseState[5], bsCovered | bsEdited) << "agrees now, but edited";
    // With read 2 already set to A, column 5 now holds G, T and A, one each. No letter has a
    // majority, so the consensus takes D, the IUPAC code for A, G or T.
    ampliko::SetBase(f.P, 0, 0, 5, Code('G'));
    ampliko::SetBase(f.P, 0, 1, 5, Code('T'));
    EXPECT_EQ(f.Consensus()[4], 'D') << "a tie of A, G and T: their ambiguity";
    EXPECT_NE(f.P.Contig[0].BaseState[5] & bsConflict, 0);

    // Resetting brings back the letters first read, not those before the last edit: read 0 returns
    // from G to A and read 2 from A to C.
    ampliko::ResetColumn(f.P, 0, 5);
    EXPECT_EQ(f.Row(0), "ACGTACGTAC");
    EXPECT_EQ(f.Row(2), "CCGGAC");
    ampliko::SetColumn(f.P, 0, 8, Code('G'));
    EXPECT_EQ(f.Consensus()[7], 'G');
    ampliko::ResetContig(f.P, 0);
    EXPECT_EQ(f.Consensus(), "ACGTACGTAC");
    // Read 2 covers columns 5 to 10, where the consensus is ACGTAC. Its C in column 5 becomes A
    // and its G in column 8 becomes T.
    ampliko::AcceptContig(f.P, 0);
    EXPECT_EQ(f.Row(2), "ACGTAC") << "every kept base as in the consensus";
    // SSSeq keeps the letter as read beside the edited one. The reset functions depend on this, so
    // an edit must leave the source part alone.
    EXPECT_EQ(SourceNibbles(f.P.Sample[2].SSSeq), LettersToCodes("CCGGAC")) << "what was read stays";
    EXPECT_TRUE(ProjectInvariantViolations(f.P).empty());
}

TEST(ContigEditing, ColumnsInsertedAndDeleted) {
    TTempDir dir;
    TEditFixture f(dir.File("data"));
    // The gap goes in before the old column 4. Reads 0 and 1 span it and grow by one letter; read
    // 2 starts in column 5 and only moves, from offset 4 to 5. The right trim of read 0 moves with
    // its last base, from 10 to 11.
    ampliko::InsertColumn(f.P, 0, 4);
    EXPECT_EQ(f.Row(0), "ACG-TACGTAC");
    EXPECT_EQ(f.Row(1), "G-TACGTAC");
    EXPECT_EQ(f.P.Sample[2].Offset, 5u) << "starts after the column: moved right";
    EXPECT_EQ(f.P.Sample[0].RightTrim, 11u);
    EXPECT_TRUE(ampliko::DeleteColumn(f.P, 0, 4)) << "an empty column is taken out";
    EXPECT_EQ(f.Row(0), "ACGTACGTAC");
    EXPECT_EQ(f.P.Sample[2].Offset, 4u);
    // The result tells whether the column was removed. Column 6 holds bases, so they turn into
    // gaps and the row keeps its ten letters; a column of gaps alone is taken out and the reads
    // behind it move left.
    EXPECT_FALSE(ampliko::DeleteColumn(f.P, 0, 6)) << "bases become gaps";
    EXPECT_EQ(f.Row(0), "ACGTA-GTAC");
    EXPECT_EQ(SourceNibbles(f.P.Sample[0].SSSeq), LettersToCodes("ACGTACGTAC"));
    // An empty column before every read but the first, which sits at column 0: the others move.
    TEditFixture g(dir.File("data"));
    ampliko::InsertColumn(g.P, 0, 1);
    EXPECT_TRUE(ampliko::DeleteColumn(g.P, 0, 1));
    EXPECT_EQ(g.Row(0), "ACGTACGTAC");
    EXPECT_TRUE(ProjectInvariantViolations(f.P).empty());
    EXPECT_TRUE(ProjectInvariantViolations(g.P).empty());
}

TEST(ContigEditing, SamplesRemovedAndReassembled) {
    TTempDir dir;
    TEditFixture f(dir.File("data"));
    // A refused removal must leave the contig as it was, so its size is checked again after the
    // call.
    EXPECT_FALSE(ampliko::RemoveSamplesFromContig(f.P, 0, {0, 2})) << "fewer than two would remain";
    EXPECT_EQ(f.P.Contig[0].SeqID.size(), 3u);
    EXPECT_TRUE(ampliko::RemoveSamplesFromContig(f.P, 0, {2}));
    // A removed read stays in the project's Sample array as a loose read, so the indexes of the
    // other reads do not shift.
    EXPECT_EQ(f.P.Sample[2].ContigID, 0u);
    EXPECT_EQ(f.P.Contig[0].SeqID, (TNBLongWordArray{0, 1}));

    ampliko::InsertColumn(f.P, 0, 5);
    // The routine joins by the settings it is given and changes none of the project's.
    f.P.MinOverlap = 60;
    // Copies only the settings out of the project. This copy stays unchanged as the reference for
    // the checks at the end, while the second copy is the one adapted for reassembly.
    const TAssemblySettings chosen = f.P;
    TAssemblySettings reassembly = chosen;
    ampliko::SetReassemblySettings(reassembly);
    EXPECT_EQ(ampliko::ReAssembleContig(f.P, 1, reassembly), 0);
    EXPECT_EQ(f.Consensus(), "ACGTACGTAC") << "the inserted gap column is gone";
    // The two reads share only 8 bases, so a minimum overlap of 60 could not have joined them: the
    // settings passed in were used.
    EXPECT_EQ(f.P.Contig[0].SeqID.size(), 2u) << "joined with an overlap of 10, below the project's 60";
    EXPECT_EQ(f.P.MinOverlap, chosen.MinOverlap);
    EXPECT_EQ(f.P.MatrixSize, chosen.MatrixSize);
    EXPECT_TRUE(ProjectInvariantViolations(f.P).empty());
}

// A long read leaves its contig (here with its first 1,000 bases clipped): the reads left move
// to column 0, and the project saved then reopens as it was.
TEST(ContigEditing, ContigWithoutItsLongReadReopens) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    // A fixed seed gives the same genome in each run, so a failure can be repeated.
    std::mt19937 rng(3);
    const std::string genome = testsupport::RandomLetters(rng, 5400);
    const int longRead = testsupport::AddRead(p, genome.substr(0, 5200));
    p.Sample[static_cast<size_t>(longRead)].LeftTrim = 1001;
    // The short reads cover genome letters 5000 to 5299 and 5100 to 5399, counted from 0. The long
    // read ends at 5199, so it overlaps them by 200 and 100 bases.
    for (uint32_t offset : {5000u, 5100u}) {
        const int id = testsupport::AddRead(p, genome.substr(offset, 300));
        p.Sample[static_cast<size_t>(id)].Offset = offset;
    }
    TContig c;
    c.SeqID = {0, 1, 2};
    p.Contig.push_back(c);
    for (TSample& s : p.Sample) s.ContigID = 1;
    ampliko::RebuildConsensus(p, 0);
    ASSERT_TRUE(ampliko::RemoveSamplesFromContig(p, 0, {0}));
    // The smallest remaining offset, 5000, is subtracted from both reads: 5000 becomes 0 and 5100
    // becomes 100. Together they cover 400 columns, the length of the consensus expected below.
    EXPECT_EQ(p.Sample[1].Offset, 0u);
    EXPECT_EQ(p.Sample[2].Offset, 100u);
    EXPECT_EQ(CodesToLetters(p.Contig[0].Consensus), genome.substr(5000, 400));
    EXPECT_TRUE(ProjectInvariantViolations(p).empty());

    SaveXMLFile(p, dir.File("a.ampliko"));
    TAssemblyProject reopened(nullptr, dir.File("data"));
    AddXMLFile(reopened, dir.File("a.ampliko"));
    SaveXMLFile(reopened, dir.File("b.ampliko"));
    // Comparing the bytes of two saves covers everything the format stores, without listing
    // fields. A value lost or altered on loading shows up as a difference in the second file.
    EXPECT_EQ(testsupport::ReadFile(dir.File("a.ampliko")), testsupport::ReadFile(dir.File("b.ampliko")));

    // A layout that was never normalised (written before) opens too: offsets are bounded by the
    // bases of the file, not by what the contig holds.
    p.Sample[1].Offset += 4000;
    // The reads now start at 4000 and 4100 and end at column 4400, though the contig holds only
    // 600 bases. The loose long read is still in the file and brings its total to 5800, so the
    // offsets stay within that bound.
    p.Sample[2].Offset += 4000;
    ampliko::RebuildConsensus(p, 0);
    SaveXMLFile(p, dir.File("c.ampliko"));
    TAssemblyProject old(nullptr, dir.File("data"));
    EXPECT_NO_THROW(AddXMLFile(old, dir.File("c.ampliko")));
}

TEST(ContigEditing, TrimsWithTheMouse) {
    TTempDir dir;
    TEditFixture f(dir.File("data"));
    // The position is the boundary after that many bases. A left cut at 2 keeps bases from 3 on,
    // while a right cut at 8 keeps bases up to 8. Read 0 starts at offset 0, so its columns and
    // base positions agree.
    EXPECT_TRUE(ampliko::SetLeftTrimAt(f.P, 0, 2));
    EXPECT_EQ(f.P.Sample[0].LeftTrim, 3u);
    ASSERT_EQ(f.P.Sample[0].Annotation.size(), 1u);
    EXPECT_EQ(f.P.Sample[0].Annotation[0].Caption, "Left clip (manual trimming)");
    EXPECT_FALSE(ampliko::SetLeftTrimAt(f.P, 0, 10)) << "beyond the right end";
    EXPECT_TRUE(ampliko::SetRightTrimAt(f.P, 0, 8));
    EXPECT_EQ(f.P.Sample[0].RightTrim, 8u);
    // The left trim is 3 by now, so ending the read at base 2 would keep nothing and the call
    // refuses.
    EXPECT_FALSE(ampliko::SetRightTrimAt(f.P, 0, 2)) << "before the left end";
}

TEST(ContigEditing, SearchAndJumps) {
    TTempDir dir;
    TEditFixture f(dir.File("data"));
    // Mode 0 finds the first hit, 1 the next after `from`, 2 the one before it and 3 the last. The
    // search does not wrap round: GTAC after column 7 gives column 0 and row -1, the values for no
    // hit. Where several reads hold the motif in the same columns, the topmost row is reported.
    const struct {
        const char* motif;
        int mode;
        int64_t from;
        int64_t column;
        int row;
    } cases[] = {
        {"CGGA", 0, 1, 6, 2},                                               // only read 3 has it
        {"tacg", 1, 2, 4, 0},                                               // lower case letters
        {"TACG", 0, 1, 2, 0},                                               // its reverse complement CGTA comes first
        {"TACG", 1, 4, 6, 0},  {"TACG", 2, 8, 6, 0},  {"GTAC", 3, 1, 7, 0}, // ending in the contig's last column
        {"GTAC", 1, 7, 0, -1}, {"AAAA", 0, 1, 0, -1},
    };
    for (const auto& c : cases) {
        const ampliko::TEditorHit hit = ampliko::FindMotif(f.P, 0, c.motif, c.mode, true, c.from);
        EXPECT_EQ(hit.Column, c.column) << c.motif << " mode " << c.mode;
        EXPECT_EQ(hit.Row, c.row) << c.motif;
    }
    // The modes are those of FindMotif, applied to the two conflict columns, 5 and 8. The starting
    // column itself does not count, so the next one from 5 is 8. With no flagged column the result
    // is 0, which no column uses.
    EXPECT_EQ(ampliko::NextFlaggedColumn(f.P, 0, 0, bsConflict, 1), 5);
    EXPECT_EQ(ampliko::NextFlaggedColumn(f.P, 0, 1, bsConflict, 5), 8);
    EXPECT_EQ(ampliko::NextFlaggedColumn(f.P, 0, 2, bsConflict, 8), 5);
    EXPECT_EQ(ampliko::NextFlaggedColumn(f.P, 0, 3, bsConflict, 1), 8);
    EXPECT_EQ(ampliko::NextFlaggedColumn(f.P, 0, 1, bsEdited, 1), 0);
    // Read 2 is the one that disagrees in column 5. Column 2 has no conflict, so there is no row
    // to name and the result is -1.
    EXPECT_EQ(ampliko::RowToReview(f.P, 0, 5), 2);
    EXPECT_EQ(ampliko::RowToReview(f.P, 0, 2), -1);
}

// Each rule taken back by the undo step the editor takes for it.
TEST(ContigEditing, EveryRuleIsUndoneByItsStep) {
    TTempDir dir;
    const auto sequence = AffectedSet({TAffectsSequence});
    // Inserting or deleting a column changes letters, trims and offsets, so its step must save all
    // three. With the sequence data alone, undo would leave moved offsets behind.
    const auto columnStep = AffectedSet({TAffectsSequence, TAffectsTrimming, TAffectsAssembly});
    // `scope`, `data`, `mod` and `pos` go to SaveCurrentState as they stand. `mod` is a read index
    // for a base or sample step and a contig index for a contig step. For "base", `pos` is the
    // letter within the read: column 5 less offset 4 gives 1.
    const struct {
        const char* name;
        TSnapshotAffects scope;
        TAffectedDataSet data;
        uint32_t mod, pos;
        std::function<void(TAssemblyProject&)> edit;
    } rules[] = {
        {"base", TAffectsBase, sequence, 2, 1, [](TAssemblyProject& p) { ampliko::SetBase(p, 0, 2, 5, Code('A')); }},
        {"column", TAffectsContig, sequence, 0, 0, [](TAssemblyProject& p) { ampliko::SetColumn(p, 0, 5, Code('T')); }},
        {"reset", TAffectsContig, sequence, 0, 0, [](TAssemblyProject& p) { ampliko::ResetContig(p, 0); }},
        {"accept", TAffectsContig, sequence, 0, 0, [](TAssemblyProject& p) { ampliko::AcceptContig(p, 0); }},
        {"insert", TAffectsContig, columnStep, 0, 0, [](TAssemblyProject& p) { ampliko::InsertColumn(p, 0, 4); }},
        {"delete", TAffectsContig, columnStep, 0, 0, [](TAssemblyProject& p) { ampliko::DeleteColumn(p, 0, 5); }},
        {"remove", TAffectsProject, kAllSampleData, 0, 0,
         [](TAssemblyProject& p) { ampliko::RemoveSamplesFromContig(p, 0, {1}); }},
        {"reassemble", TAffectsProject, kAllSampleData, 0, 0, [](TAssemblyProject& p) { ampliko::ReAssembleContig(p, 0, p); }},
        {"trim", TAffectsSample, AffectedSet({TAffectsTrimming, TAffectsAnnotation}), 0, 0,
         [](TAssemblyProject& p) { ampliko::SetLeftTrimAt(p, 0, 3); }},
    };
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.name);
        TEditFixture f(dir.File("data"));
        // This comes before the copy below, so an undo that merely reset reads to their source
        // letters would fail the comparison.
        ampliko::SetBase(f.P, 0, 0, 2, Code('G')); // an edit of earlier, which the undo keeps
        const TSampleArray before = f.P.Sample;
        const std::string consensus = f.P.Contig[0].Consensus;
        TUndoManager undo(f.P, nullptr, dir.File("history"));
        // The snapshot has to be taken before the edit, since undo can only return to the state
        // saved here.
        undo.SaveCurrentState(rule.name, rule.scope, rule.data, rule.mod, rule.pos);
        rule.edit(f.P);
        ASSERT_TRUE(undo.UnDo());
        // The consensus is computed anew from the restored reads, so the comparison below tests
        // their letters and layout, not a leftover consensus string.
        ampliko::RebuildConsensus(f.P, 0);
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(f.P.Sample[i].SSSeq, before[i].SSSeq) << i;
            EXPECT_EQ(f.P.Sample[i].LeftTrim, before[i].LeftTrim) << i;
            EXPECT_EQ(f.P.Sample[i].RightTrim, before[i].RightTrim) << i;
            EXPECT_EQ(f.P.Sample[i].Offset, before[i].Offset) << i;
            EXPECT_EQ(f.P.Sample[i].ContigID, before[i].ContigID) << i;
            EXPECT_EQ(f.P.Sample[i].Annotation, before[i].Annotation) << i;
        }
        EXPECT_EQ(f.P.Contig[0].Consensus, consensus);
        EXPECT_TRUE(ProjectInvariantViolations(f.P).empty());
    }
}
