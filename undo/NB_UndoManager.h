#pragma once

#include "core/NB_Project.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

enum TSnapshotAffects : int32_t { TAffectsBase, TAffectsSample, TAffectsContig, TAffectsProject };

enum TAffectedDataItem : int32_t {
    TAffectsName,
    TAffectsSampleType,
    TAffectsSequence,
    TAffectsTrimming,
    TAffectsAnnotation,
    TAffectsAssembly,
    TAffectsSelection
};

// Bit n set when the item of ordinal n is in the set (all items: 127).
using TAffectedDataSet = uint32_t;
namespace ampliko {
constexpr TAffectedDataSet AffectedSet(std::initializer_list<TAffectedDataItem> items) {
    TAffectedDataSet set = 0;
    for (auto item : items) set |= 1u << item;
    return set;
}
} // namespace ampliko
constexpr TAffectedDataSet kAllSampleData = 127;

struct UndoItem {
    std::string Caption;
    TSnapshotAffects SnapshotAffects;
    TAffectedDataSet AffectedDataSet;
    uint32_t ModID; // the sample or contig as it is numbered now
    uint32_t PosID;
    // Where the sample and contig numbers written in the snapshot have gone since (changes made
    // elsewhere: a dissolved contig, removed samples); empty while they stayed.
    ampliko::TIndexMap SampleMap, ContigMap;
};

// The editor's undo or redo menu item: the manager sets its caption and whether it is enabled.
class TUndoAction {
public:
    virtual ~TUndoAction() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// Multi-step undo and redo of one editor window: each step is a snapshot file of the part of the
// project an edit is about to change. Undoing a step first snapshots the same part as it is now,
// which becomes the redo step; a new edit drops the redo steps. Every manager keeps its files in a
// folder of its own under the history folder, removed again when the manager is cleared.
class TUndoManager {
public:
    // `historyRoot` empty: the "History" folder beside the per-user data. When no folder can be
    // made there, the manager still exists but keeps no steps (see Available).
    TUndoManager(TAssemblyProject& project, TUndoAction* menu, const std::string& historyRoot = {},
                 TUndoAction* redoMenu = nullptr);
    ~TUndoManager();
    TUndoManager(const TUndoManager&) = delete;
    TUndoManager& operator=(const TUndoManager&) = delete;

    // Removes the snapshot folders left by runs that ended without clearing them (a crash).
    static void RemoveFoldersOfEndedRuns(const std::string& historyRoot);
    // The history folder of a project's data folder.
    static std::string DefaultHistoryRoot(const TAssemblyProject& project) { return project.ApplicationDataPath + "History"; }

    void ClearList();
    void SaveCurrentState(const std::string& ACaption, TSnapshotAffects ASnapshotAffects, TAffectedDataSet AAffectedDataSet,
                          uint32_t AModID, uint32_t APosID);
    // Restores the newest step; false when there was none or it could not be restored (then it
    // stays on the stack and the user is told why).
    bool UnDo();
    // Applies the newest undone step again; false when there was none or it could not be applied.
    bool ReDo();
    // Forgets the newest step without applying it: an edit that ended up changing nothing.
    void DiscardNewest();
    // Follows a change made elsewhere that moved samples or contigs: every step keeps to its
    // sample or contig where it went. A step whose sample or contig is gone, or that would put
    // back the whole project, no longer applies: it is dropped with every older step, and the
    // Undo item says so.
    void FollowIndexMaps(const ampliko::TIndexMap& samples, const ampliko::TIndexMap& contigs);
    // The menu items the manager keeps up to date (none while no window shows it).
    void SetMenus(TUndoAction* undoMenu, TUndoAction* redoMenu);
    bool ShowsIn(const TUndoAction* undoMenu) const { return undoMenu && PUndoMenu == undoMenu; }

    bool Available() const { return Unavailable.empty(); }
    // Why undo is not available, for telling the user once.
    const std::string& WhyUnavailable() const { return Unavailable; }
    const std::string& HistoryPath() const { return History; }
    uint32_t StepCount() const { return static_cast<uint32_t>(UndoList.size()); }
    uint32_t RedoStepCount() const { return static_cast<uint32_t>(RedoList.size()); }
    const std::vector<UndoItem>& Items() const { return UndoList; }

private:
    std::string SnapshotFile(uint32_t step) const;
    std::string RedoFile(uint32_t step) const;
    std::string SnapshotText(const UndoItem& item) const;
    bool ApplySnapshot(const std::string& file, const UndoItem& item);
    // Drops the oldest `count` steps of a list, renumbering the files of the rest.
    void DropOldest(std::vector<UndoItem>& list, bool undoList, size_t count);
    // Moves the newest step of `from` back into the project, recording the state it replaces
    // as the newest step of `to`.
    bool Replay(std::vector<UndoItem>& from, bool fromUndo, std::vector<UndoItem>& to);
    void ClearRedo();
    void RefreshMenu();

    TAssemblyProject& MyAssemblyProject;
    TUndoAction* PUndoMenu;
    TUndoAction* PRedoMenu;
    std::string History;
    std::string Unavailable;
    std::vector<UndoItem> UndoList;
    std::vector<UndoItem> RedoList;
    size_t Dropped = 0; // steps dropped since the last edit because they no longer apply
};
