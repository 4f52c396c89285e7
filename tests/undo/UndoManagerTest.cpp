/*
 * Undo and redo are tested on a small project held in memory. Helpers build it, SaveCurrentState
 * stores the state as it stands at that call, the test then edits the project's fields directly,
 * and UnDo and ReDo must switch between the stored and the edited state. Saving therefore has to
 * come before the edit. Later tests also move contigs and samples and hand on the resulting index
 * maps, either straight to the manager or through the project's change notice, so that stored
 * steps still find their item.
 */
#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigOperations.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "support/TestSupport.h"
#include "undo/NB_ProjectHistory.h"
#include "undo/NB_UndoManager.h"

#include <filesystem>
#include <functional>

using namespace ampliko;

using testsupport::TRecordingHost;
using testsupport::TTempDir;

namespace {
// Remembers what the manager last reported. It starts enabled, so finding Enabled false proves
// that the manager switched the item off.
struct TMenu : TUndoAction {
    std::string Caption;
    bool Enabled = true;
    void SetCaption(const std::string& c) override { Caption = c; }
    void SetEnabled(bool e) override { Enabled = e; }
};

// Appends three samples and a contig, but always writes the membership to samples 0 and 1. It is
// complete by itself only on an empty project; AddFourContigs repeats the call and then sets the
// memberships again.
void AddContigOfTwo(TAssemblyProject& p) {
    for (auto letters : {"ACGTACGT", "GTACGTAA", "TTTT"}) {
        TSample s;
        s.Name = std::string("s") + letters;
        s.SSSeq = EncodeSequence(letters);
        s.QualityScores = std::string(s.SSSeq.size(), '\x14');
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
        s.Annotation.push_back({1, 2, 3, "cap\r\nline", "com"});
        p.Sample.push_back(s);
    }
    // ContigID counts from 1 and SeqID from 0: contig index 0 is written as 1, and a loose sample
    // has 0.
    p.Sample[0].ContigID = p.Sample[1].ContigID = 1;
    // Offset 2 lines up the shared bases: GTACGT at the start of the second read matches ACGTACGT
    // from index 2 to 7.
    p.Sample[1].Offset = 2;
    TContig c;
    c.Name = "Contig 1";
    c.SeqID = {0, 1};
    p.Contig.push_back(c);
    p.Contig[0].Consensus = CreateGlobalConsensusSequence(p, 0);
}
// What an edit of the editors can change, as one comparable text.
std::string Fingerprint(const TAssemblyProject& p) {
    // Sample names, annotations and the project name are left out, so edits to those would compare
    // as equal. Zero bytes inserted as gaps do count, because std::string does not end at them.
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
    // Position 2 counts from 1 and means SSSeq[1]. The line-end byte is set before the save
    // because it belongs to the state that must return.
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
    undo.SaveCurrentState("Insert gap", TAffectsContig, kAllSampleData, 0, 0);
    // Bases and quality get the gap at the same index, so both grow from 8 to 9, and RightTrim
    // follows.
    p.Sample[0].SSSeq.insert(3, 1, '\0');
    p.Sample[0].QualityScores.insert(3, 1, '\0');
    p.Sample[0].RightTrim += 1;
    p.Sample[1].Offset = 9;
    p.Contig[0].Consensus += '\x0f';
    // With the order reversed, undo must still give each read its own data back, and SeqID must
    // return to {0, 1}.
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

// The widest scope also covers the length of the contig list: undo has to shrink it from five to
// one. Host and menu are null here, which the manager must accept.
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
        // The inner block destroys both managers before the history root is checked, since their
        // folders go when they do.
        TUndoManager undo(p, &menu, dir.File("history"));
        TUndoManager other(p, nullptr, dir.File("history"));
        EXPECT_NE(undo.HistoryPath(), other.HistoryPath()) << "two editors never share files";
        for (int i = 0; i < 3; ++i) undo.SaveCurrentState("step " + std::to_string(i), TAffectsSample, kAllSampleData, 1, 0);
        other.SaveCurrentState("other", TAffectsSample, kAllSampleData, 1, 0);
        EXPECT_EQ(menu.Caption, "Undo [step 2]");
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(undo.UnDo());
        // The fourth undo finds an empty list. It must stay silent too, because the host has just
        // one message at the end, from the missing sample.
        EXPECT_FALSE(undo.UnDo());
        EXPECT_EQ(undo.StepCount(), 0u);
        EXPECT_EQ(menu.Caption, "Undo [none]");
        EXPECT_FALSE(menu.Enabled);
        EXPECT_EQ(undo.RedoStepCount(), 3u);
        // Three steps are waiting for redo here. Saving a new one clears them, which is why the
        // folder then holds a single file.
        undo.SaveCurrentState("new edit", TAffectsSample, kAllSampleData, 1, 0);
        EXPECT_EQ(undo.RedoStepCount(), 0u) << "a new edit drops what was undone";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(undo.HistoryPath()), {}), 1)
            << "only the new step's file is left";
        undo.DiscardNewest();
        EXPECT_TRUE(std::filesystem::is_empty(undo.HistoryPath()));

        // The step names sample 2, and pop_back leaves only 0 and 1, so its index is past the end
        // when the undo is tried.
        undo.SaveCurrentState("gone", TAffectsSample, kAllSampleData, 2, 0);
        p.Sample.pop_back();
        EXPECT_FALSE(undo.UnDo()) << "the sample no longer exists";
        EXPECT_EQ(undo.StepCount(), 1u) << "the step stays";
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
    // A regular file in the parent's place blocks the folder for every user, while missing write
    // permission would not stop a run as root.
    dir.Write("blocked", "a file, not a folder");
    TMenu menu;
    TUndoManager undo(p, &menu, dir.File("blocked/History"));
    EXPECT_FALSE(undo.Available());
    EXPECT_NE(undo.WhyUnavailable().find("blocked/History"), std::string::npos) << undo.WhyUnavailable();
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
    TUndoManager::RemoveFoldersOfEndedRuns(root);
    EXPECT_FALSE(std::filesystem::exists(dir.File("history/undo-99999999-abcdef")));
    EXPECT_TRUE(std::filesystem::exists(live.HistoryPath()));
    EXPECT_TRUE(std::filesystem::exists(dir.File("history/notes.txt")));
    // Undoing after the sweep shows that the step's stored data survived as well as the folder.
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

    // ModID is the index of the sample or contig. PosID matters for the base case and counts from
    // 1, so 3 means SSSeq[2]. The lambdas hold p by reference and change the live project when
    // called.
    struct TCase {
        const char* Caption;
        TSnapshotAffects Affects;
        uint32_t ModID, PosID;
        std::function<void()> Edit;
    };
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
    // The cases build on one another: each starts from the state the one before it left and ends
    // redone, so four steps remain for the long walk after the loop.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        const std::string before = Fingerprint(p);
        undo.SaveCurrentState(c.Caption, c.Affects, kAllSampleData, c.ModID, c.PosID);
        c.Edit();
        const std::string after = Fingerprint(p);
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
    EXPECT_EQ(undo.StepCount(), 4u);
}

// Changes made elsewhere move contigs and samples: each step follows its contig or sample, and a
// step whose item is gone is dropped with every older one, as the Undo item says.
namespace {
// Contigs A-D of two samples each, and a loose sample after each contig's two.
void AddFourContigs(TAssemblyProject& p) {
    // Each call lists samples 0 and 1 as members, so the second loop assigns the real ones. For C,
    // k is 2: samples 6 and 7 get ContigID 3, and sample 8 stays loose.
    for (int k = 0; k < 4; ++k) AddContigOfTwo(p);
    for (int k = 0; k < 4; ++k) {
        TContig& c = p.Contig[static_cast<size_t>(k)];
        c.SeqID = {static_cast<uint32_t>(3 * k), static_cast<uint32_t>(3 * k + 1)};
        for (uint32_t id : c.SeqID) p.Sample[id].ContigID = static_cast<uint32_t>(k + 1);
        c.Name = std::string(1, static_cast<char>('A' + k));
    }
}
} // namespace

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
    // The first map is for samples and the second for contigs; an empty one means nothing moved.
    // Dissolving contig 0 shifts C from 2 to 1 and D from 3 to 2, so a step still pointing at 2
    // would write into D.
    undo.FollowIndexMaps({}, DissolveContig(p, 0));
    ASSERT_EQ(p.Contig[1].Name, "C");
    p.Sample[6].SSSeq[0] = 0x11; // C edited after the dissolve
    p.Sample[9].SSSeq[0] = 0x22; // and D
    ASSERT_TRUE(undo.UnDo());
    EXPECT_EQ(p.Sample[6].SSSeq, before) << "C is restored";
    EXPECT_EQ(static_cast<uint8_t>(p.Sample[9].SSSeq[0]), 0x22) << "D is untouched";
    EXPECT_EQ(p.Contig[2].Name, "D");
    // The value 0x11 was set after the step was saved, so the state for redo cannot come from the
    // save; it has to be captured later, when the step is undone.
    ASSERT_TRUE(undo.ReDo());
    EXPECT_EQ(static_cast<uint8_t>(p.Sample[6].SSSeq[0]), 0x11);

    // A loose sample's trims; removing an earlier loose sample moves the last one into its slot.
    const uint32_t last = static_cast<uint32_t>(p.Sample.size()) - 1;
    undo.SaveCurrentState("Left trimming", TAffectsSample, AffectedSet({TAffectsTrimming}), last, 0);
    p.Sample[last].LeftTrim = 3;
    // RemoveSelectedSequences goes by IsSelected, so the flags are cleared first to remove sample
    // 2 alone. Sample 11 then takes index 2.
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

    // The dissolve runs while the argument is built, so the project has already changed when the
    // notice goes out. C's list moves from 2 to 1; B, now at 0, and D, now at 2, never had one.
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
    // The caption is emptied by hand so that a later call would show: a list still tied to this
    // menu would write the new step's name into it.
    menu.Caption.clear();
    history.Of(Contig, 1).SaveCurrentState("Set all", TAffectsContig, AffectedSet({TAffectsSequence}), 1, 0);
    EXPECT_EQ(menu.Caption, "");

    // Clear has to end the lists and remove their folders although the project object lives on;
    // the history root itself stays, empty.
    p.Clear();
    EXPECT_FALSE(history.Has(Contig, 1));
    EXPECT_FALSE(history.Has(Sample, 2));
    EXPECT_TRUE(std::filesystem::is_empty(TUndoManager::DefaultHistoryRoot(p))) << "no snapshot folder is left";
}
