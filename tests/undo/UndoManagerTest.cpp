/*
 * Drives the undo manager on small in-memory projects: a test saves a step first, then changes the
 * project directly, and compares what undo or redo brings back. The scope and index given with the
 * save decide how much is restored, from one base up to the whole project. Steps are kept in files
 * below a history folder, so the temporary directory is declared first and outlives the project
 * and the managers. The menu and host objects only record captions, enabled flags and messages,
 * which lets the tests read what a user would have been shown.
 */
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "support/TestSupport.h"
#include "undo/NB_ProjectHistory.h"
#include "undo/NB_UndoManager.h"
#include "undo/UndoFixtures.h"

#include <filesystem>
#include <functional>

using namespace ampliko;

using testsupport::TRecordingHost;
using testsupport::TTempDir;
using undotest::AddContigOfTwo;
using undotest::TMenu;

namespace {
// What an edit of the editors can change, as one comparable text.
std::string Fingerprint(const TAssemblyProject& p) {
    // Sample names, annotations and the project name are left out, so a test that changes those
    // has to compare them itself. For the second sample of the fixture the numbers read
    // "1-8@1+2;": trims 1 to 8, contig 1, offset 2.
    std::string f;
    for (const TSample& s : p.Sample)
        f += s.SSSeq + "|" + s.QualityScores + "|" + std::to_string(s.LeftTrim) + "-" + std::to_string(s.RightTrim) + "@" +
             std::to_string(s.ContigID) + "+" + std::to_string(s.Offset) + ";";
    for (const TContig& c : p.Contig) {
        f += c.Name + "|" + c.Consensus + "|";
        for (uint32_t id : c.SeqID) f += std::to_string(id) + ",";
    }
    return f;
}
} // namespace

// The parts share one project and one manager, and each undo empties the step list again before
// the next part starts. A change an undo leaves in place, such as the 'y' in the first sample, is
// therefore part of the next part's starting state.
TEST(UndoManager, EveryScopeRestoresWhatItStored) {
    TTempDir dir;
    TRecordingHost host;
    TAssemblyProject p(&host, dir.File("data"));
    AddContigOfTwo(p);
    TMenu menu;
    TUndoManager undo(p, &menu, dir.File("history"));
    EXPECT_EQ(menu.Caption, "Undo [none]");
    EXPECT_FALSE(menu.Enabled);

    // Base: a byte equal to a line end survives; neighbours are not touched.
    p.Sample[0].SSSeq[1] = '\n';
    // The base position is 1-based while the sample index is 0-based: position 2 of sample 0 is
    // SSSeq[1]. SSSeq[2] is changed as well, to show that the step puts back that one byte and not
    // the whole sequence.
    undo.SaveCurrentState("Change base", TAffectsBase, 0, 0, 2);
    EXPECT_EQ(menu.Caption, "Undo [Change base]");
    EXPECT_TRUE(menu.Enabled);
    p.Sample[0].SSSeq[1] = 'x';
    p.Sample[0].SSSeq[2] = 'y';
    ASSERT_TRUE(undo.UnDo());
    EXPECT_EQ(p.Sample[0].SSSeq[1], '\n');
    EXPECT_EQ(p.Sample[0].SSSeq[2], 'y');

    // Sample, trimming and annotation (24): the sequence stays as it is.
    const TSample before = p.Sample[2];
    undo.SaveCurrentState("Trim", TAffectsSample, AffectedSet({TAffectsTrimming, TAffectsAnnotation}), 2, 0);
    EXPECT_EQ(undo.Items().back().AffectedDataSet, 24u);
    p.Sample[2].LeftTrim = 3;
    p.Sample[2].Annotation.clear();
    p.Sample[2].SSSeq = "changed";
    ASSERT_TRUE(undo.UnDo());
    EXPECT_EQ(p.Sample[2].LeftTrim, before.LeftTrim);
    EXPECT_EQ(p.Sample[2].Annotation, before.Annotation);
    EXPECT_EQ(p.Sample[2].SSSeq, "changed");

    // Contig: the contig with its samples' sequences, quality strings and places.
    const TContig contig = p.Contig[0];
    const TSample first = p.Sample[0];
    // In this scope the index is the place in p.Contig, here 0, and not the ContigID of its
    // samples, which is 1.
    undo.SaveCurrentState("Insert gap", TAffectsContig, kAllSampleData, 0, 0);
    // A gap goes into the sequence and the quality string at the same index, so both grow from 8
    // to 9 and stay parallel; the right trim moves from 8 to 9 with them.
    p.Sample[0].SSSeq.insert(3, 1, '\0');
    p.Sample[0].QualityScores.insert(3, 1, '\0');
    p.Sample[0].RightTrim += 1;
    p.Sample[1].Offset = 9;
    p.Contig[0].Consensus += '\x0f';
    p.Contig[0].SeqID = {1, 0}; // re-sorted: the same reads
    ASSERT_TRUE(undo.UnDo());
    EXPECT_EQ(p.Contig[0].Consensus, contig.Consensus);
    EXPECT_EQ(p.Contig[0].SeqID, contig.SeqID);
    EXPECT_EQ(p.Sample[0].SSSeq, first.SSSeq);
    EXPECT_EQ(p.Sample[0].QualityScores, first.QualityScores);
    EXPECT_EQ(p.Sample[0].RightTrim, first.RightTrim);
    EXPECT_EQ(p.Sample[1].Offset, 2u);
    EXPECT_FALSE(host.Messages.size());
}

// The edit adds four empty contigs, so undo has to shrink the array from 5 to 1 and not just
// overwrite the entry it stored. No menu is attached here, which the manager accepts.
TEST(UndoManager, ProjectScopeRestoresTheContigCount) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    AddContigOfTwo(p);
    p.ProjectName = "before";
    TUndoManager undo(p, nullptr, dir.File("history"));
    undo.SaveCurrentState("Re-assemble", TAffectsProject, kAllSampleData, 0, 0);
    p.ProjectName = "after";
    p.Contig.resize(5);
    p.Sample[2].ContigID = 3;
    p.Sample[2].Name = "renamed";
    ASSERT_TRUE(undo.UnDo());
    EXPECT_EQ(p.ProjectName, "before");
    ASSERT_EQ(p.Contig.size(), 1u);
    EXPECT_EQ(p.Contig[0].SeqID, (TNBLongWordArray{0, 1}));
    EXPECT_EQ(p.Sample[2].ContigID, 0u);
    EXPECT_EQ(p.Sample[2].Name, "sTTTT");
}

TEST(UndoManager, StepsLeaveNoFilesAndBadStepsStay) {
    TTempDir dir;
    TRecordingHost host;
    TAssemblyProject p(&host, dir.File("data"));
    AddContigOfTwo(p);
    TMenu menu;
    {
        // Both managers live in this inner block so that their destructors have run when the
        // history folder is checked after it.
        TUndoManager undo(p, &menu, dir.File("history"));
        TUndoManager other(p, nullptr, dir.File("history"));
        EXPECT_NE(undo.HistoryPath(), other.HistoryPath()) << "two editors never share files";
        for (int i = 0; i < 3; ++i) undo.SaveCurrentState("step " + std::to_string(i), TAffectsSample, kAllSampleData, 1, 0);
        other.SaveCurrentState("other", TAffectsSample, kAllSampleData, 1, 0);
        EXPECT_EQ(menu.Caption, "Undo [step 2]");
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(undo.UnDo());
        EXPECT_FALSE(undo.UnDo());
        EXPECT_EQ(undo.StepCount(), 0u);
        EXPECT_EQ(menu.Caption, "Undo [none]");
        EXPECT_FALSE(menu.Enabled);
        EXPECT_EQ(undo.RedoStepCount(), 3u);
        undo.SaveCurrentState("new edit", TAffectsSample, kAllSampleData, 1, 0);
        EXPECT_EQ(undo.RedoStepCount(), 0u) << "a new edit drops what was undone";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(undo.HistoryPath()), {}), 1)
            << "only the new step's file is left";
        // Drops the step together with its file, without applying it to the project.
        undo.DiscardNewest();
        EXPECT_TRUE(std::filesystem::is_empty(undo.HistoryPath()));

        undo.SaveCurrentState("gone", TAffectsSample, kAllSampleData, 2, 0);
        // This removes the sample with index 2, the one the step was saved for. It belongs to no
        // contig, so the contig's SeqID {0, 1} still points at existing samples.
        p.Sample.pop_back();
        EXPECT_FALSE(undo.UnDo()) << "the sample no longer exists";
        EXPECT_EQ(undo.StepCount(), 1u) << "the step stays";
        // The count covers the whole block: the earlier undo on an empty list is expected to be
        // silent, and only the step that could not be applied is reported.
        EXPECT_EQ(host.Messages.size(), 1u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("history"))) << "every manager removes its folder";
}

// A data folder that cannot be written (here: its place is taken by a file) leaves the manager
// usable without steps, and says why.
TEST(UndoManager, WithoutAWritableFolderEditsGoOnWithoutUndo) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    AddContigOfTwo(p);
    dir.Write("blocked", "a file, not a folder");
    TMenu menu;
    TUndoManager undo(p, &menu, dir.File("blocked/History"));
    EXPECT_FALSE(undo.Available());
    EXPECT_NE(undo.WhyUnavailable().find("blocked/History"), std::string::npos) << undo.WhyUnavailable();
    // An editor need not ask Available() before saving: the call is accepted and stores nothing.
    undo.SaveCurrentState("edit", TAffectsSample, kAllSampleData, 1, 0);
    EXPECT_EQ(undo.StepCount(), 0u);
    EXPECT_FALSE(undo.UnDo());
    EXPECT_FALSE(menu.Enabled);
}

TEST(UndoManager, FoldersOfEndedRunsAreRemoved) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    AddContigOfTwo(p);
    const std::string root = dir.File("history");
    TUndoManager live(p, nullptr, root);
    live.SaveCurrentState("edit", TAffectsSample, kAllSampleData, 1, 0);
    dir.Write("history/undo-99999999-abcdef/1.tmp", "left by a crashed run");
    dir.Write("history/notes.txt", "not ours");
    // The live manager's folder lies under the same root, so the clean-up has to tell it from the
    // leftover folder and from a plain file. The undo at the end shows that its step can still be
    // read.
    TUndoManager::RemoveFoldersOfEndedRuns(root);
    EXPECT_FALSE(std::filesystem::exists(dir.File("history/undo-99999999-abcdef")));
    EXPECT_TRUE(std::filesystem::exists(live.HistoryPath()));
    EXPECT_TRUE(std::filesystem::exists(dir.File("history/notes.txt")));
    EXPECT_TRUE(live.UnDo());
}

// Every scope: undo brings back the state before the edit, redo the state after it, as often as
// the user goes back and forth; the menus name the step each would take.
TEST(UndoManager, RedoAppliesTheUndoneStepAgain) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    AddContigOfTwo(p);
    TMenu undoMenu, redoMenu;
    TUndoManager undo(p, &undoMenu, dir.File("history"), &redoMenu);
    EXPECT_EQ(redoMenu.Caption, "Redo [none]");
    EXPECT_FALSE(redoMenu.Enabled);

    struct TCase {
        const char* Caption;
        TSnapshotAffects Affects;
        // ModID is a sample index for the base and sample scopes and a contig index for the contig
        // scope. PosID matters to the base case, where the 1-based 3 stands for SSSeq[2].
        uint32_t ModID, PosID;
        std::function<void()> Edit;
    };
    // The cases run in this order on one project and each leaves its edit applied. "Dissolve" has
    // to stay last, since "Column" writes to p.Contig[0], which no longer exists once the contigs
    // are cleared.
    const TCase cases[] = {
        {"Base", TAffectsBase, 0, 3, [&] { p.Sample[0].SSSeq[2] = '\x0f'; }},
        {"Trim", TAffectsSample, 1, 0, [&] { p.Sample[1].LeftTrim = 4; }},
        {"Column", TAffectsContig, 0, 0,
         [&] {
             p.Sample[0].SSSeq.insert(2, 1, '\0');
             p.Sample[0].QualityScores.insert(2, 1, '\0');
             p.Contig[0].Consensus += '\x0f';
         }},
        {"Dissolve", TAffectsProject, 0, 0,
         [&] {
             p.Contig.clear();
             p.Sample[0].ContigID = p.Sample[1].ContigID = 0;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        const std::string before = Fingerprint(p);
        undo.SaveCurrentState(c.Caption, c.Affects, kAllSampleData, c.ModID, c.PosID);
        c.Edit();
        const std::string after = Fingerprint(p);
        // The second round shows that a redo makes the step undoable again. Each round ends with a
        // redo, so the edit is in place and its step is back on the undo list when the next case
        // saves.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(undo.UnDo());
            EXPECT_EQ(Fingerprint(p), before);
            EXPECT_EQ(redoMenu.Caption, std::string("Redo [") + c.Caption + "]");
            EXPECT_TRUE(redoMenu.Enabled);
            ASSERT_TRUE(undo.ReDo());
            EXPECT_EQ(Fingerprint(p), after);
            EXPECT_EQ(undoMenu.Caption, std::string("Undo [") + c.Caption + "]");
        }
        EXPECT_FALSE(undo.ReDo());
    }
    // Back through all four, then forward through all four.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(undo.UnDo());
    EXPECT_EQ(p.Contig.size(), 1u);
    EXPECT_EQ(p.Sample[0].SSSeq, EncodeSequence("ACGTACGT"));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(undo.ReDo());
    EXPECT_TRUE(p.Contig.empty());
    // Each redone step has returned to the undo list, so the count is 4 again.
    EXPECT_EQ(undo.StepCount(), 4u);
}
