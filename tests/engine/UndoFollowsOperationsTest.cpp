// The undo history as the main window's operations move contigs and reads under it.
#include "assembly/NB_ContigOperations.h"
#include "support/TestSupport.h"
#include "undo/NB_ProjectHistory.h"
#include "undo/NB_UndoManager.h"
#include "undo/UndoFixtures.h"

using namespace ampliko;

using testsupport::TRecordingHost;
using testsupport::TTempDir;
using undotest::AddFourContigs;
using undotest::TMenu;

TEST(UndoManager, StepsFollowContigsAndSamplesMovedElsewhere) {
    TTempDir dir;
    TRecordingHost host;
    TAssemblyProject p(&host, dir.File("data"));
    AddFourContigs(p);
    TMenu menu;
    TUndoManager undo(p, &menu, dir.File("history"));
    // C's editor: "Reset all" keeps contig 2; then A is dissolved in the main window.
    undo.SaveCurrentState("Reset all", TAffectsContig, AffectedSet({TAffectsSequence}), 2, 0);
    const std::string before = p.Sample[6].SSSeq;
    undo.FollowIndexMaps({}, DissolveContig(p, 0));
    ASSERT_EQ(p.Contig[1].Name, "C");
    p.Sample[6].SSSeq[0] = 0x11; // C edited after the dissolve
    p.Sample[9].SSSeq[0] = 0x22; // and D
    ASSERT_TRUE(undo.UnDo());
    EXPECT_EQ(p.Sample[6].SSSeq, before) << "C is restored";
    EXPECT_EQ(static_cast<uint8_t>(p.Sample[9].SSSeq[0]), 0x22) << "D is untouched";
    EXPECT_EQ(p.Contig[2].Name, "D");
    ASSERT_TRUE(undo.ReDo());
    EXPECT_EQ(static_cast<uint8_t>(p.Sample[6].SSSeq[0]), 0x11);

    // A loose sample's trims; removing an earlier loose sample moves the last one into its slot.
    const uint32_t last = static_cast<uint32_t>(p.Sample.size()) - 1;
    undo.SaveCurrentState("Left trimming", TAffectsSample, AffectedSet({TAffectsTrimming}), last, 0);
    p.Sample[last].LeftTrim = 3;
    for (TSample& s : p.Sample) s.IsSelected = false;
    p.Sample[2].IsSelected = true;
    undo.FollowIndexMaps(RemoveSelectedSequences(p), {});
    ASSERT_TRUE(undo.UnDo());
    EXPECT_EQ(p.Sample[2].LeftTrim, 1u) << "the moved sample got its trim back";
    EXPECT_EQ(p.Sample[2].Name, "sTTTT");

    // A step of a contig that is dissolved no longer applies.
    undo.SaveCurrentState("Set all", TAffectsContig, AffectedSet({TAffectsSequence}), 1, 0);
    undo.FollowIndexMaps({}, DissolveContig(p, 1));
    EXPECT_EQ(undo.StepCount(), 0u);
    EXPECT_EQ(menu.Caption, "Undo [none: 2 steps dropped, the project changed elsewhere]");
    EXPECT_FALSE(menu.Enabled);
}

// The document keeps a list of steps per contig and read, whether or not a window shows it: the
// lists follow the changes the project announces, go with their item, and go when it is cleared.
TEST(ProjectHistory, ListsFollowTheDocumentAndGoWithIt) {
    TTempDir dir;
    TRecordingHost host;
    TAssemblyProject p(&host, dir.File("data"));
    AddFourContigs(p);
    using enum TProjectHistory::TItem;
    TProjectHistory& history = HistoryOf(p);
    EXPECT_EQ(&history, &HistoryOf(p));
    history.Of(Contig, 0).SaveCurrentState("Set all", TAffectsContig, AffectedSet({TAffectsSequence}), 0, 0);
    history.Of(Contig, 2).SaveCurrentState("Reset all", TAffectsContig, AffectedSet({TAffectsSequence}), 2, 0);
    history.Of(Sample, 11).SaveCurrentState("Left trimming", TAffectsSample, AffectedSet({TAffectsTrimming}), 11, 0);
    TMenu menu;
    history.Of(Contig, 2).SetMenus(&menu, nullptr);
    const std::string before = p.Sample[6].SSSeq;

    p.SetProjectHasBeenChanged({chContigs, {}, DissolveContig(p, 0)});
    EXPECT_FALSE(history.Has(Contig, 0)) << "C's list moved to 1, A's went with A";
    EXPECT_FALSE(history.Has(Contig, 2));
    ASSERT_TRUE(history.Has(Contig, 1));
    p.Sample[6].SSSeq[0] = 0x11;
    ASSERT_TRUE(history.Of(Contig, 1).UnDo());
    EXPECT_EQ(p.Sample[6].SSSeq, before);

    for (TSample& s : p.Sample) s.IsSelected = false;
    p.Sample[2].IsSelected = true;
    p.SetProjectHasBeenChanged({chSamples, RemoveSelectedSequences(p), {}});
    EXPECT_TRUE(history.Has(Sample, 2)) << "the last read moved into the removed one's slot";
    EXPECT_FALSE(history.Has(Sample, 11));

    // A window that goes stops being told.
    history.StopShowingIn(&menu);
    menu.Caption.clear();
    history.Of(Contig, 1).SaveCurrentState("Set all", TAffectsContig, AffectedSet({TAffectsSequence}), 1, 0);
    EXPECT_EQ(menu.Caption, "");

    p.Clear();
    EXPECT_FALSE(history.Has(Contig, 1));
    EXPECT_FALSE(history.Has(Sample, 2));
    EXPECT_TRUE(std::filesystem::is_empty(TUndoManager::DefaultHistoryRoot(p))) << "no snapshot folder is left";
}
