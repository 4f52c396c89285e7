/*
 * Keeps one undo manager per edited contig or read, made on first request, and holds them in maps
 * keyed by the item's present index. The history subscribes to the project's changes, and when
 * items are renumbered or removed it re-keys the managers and passes the index maps on to their
 * steps.
 */
#include "undo/NB_ProjectHistory.h"

#include <utility>

using namespace ampliko;

TProjectHistory::TProjectHistory(TAssemblyProject& project, std::string historyRoot)
    : Project(project), Root(std::move(historyRoot)) {
    Subscription = Project.Observers.Subscribe([this](const TProjectChange& change) { Follow(change); });
}

TProjectHistory::~TProjectHistory() {
    Project.Observers.Unsubscribe(Subscription);
}

TUndoManager& TProjectHistory::Of(TItem item, int id) {
    auto& list = ListsOf(item)[id];
    if (!list) list = std::make_unique<TUndoManager>(Project, nullptr, Root);
    return *list;
}

bool TProjectHistory::Has(TItem item, int id) const {
    const TLists& lists = item == TItem::Contig ? Contigs : Samples;
    return lists.contains(id);
}

void TProjectHistory::StopShowingIn(const TUndoAction* undoMenu) {
    // The lists are only detached from the menus; their steps stay and can be shown again.
    for (TLists* lists : {&Contigs, &Samples})
        for (auto& [id, list] : *lists)
            if (list->ShowsIn(undoMenu)) list->SetMenus(nullptr, nullptr);
}

void TProjectHistory::Forget() {
    Contigs.clear();
    Samples.clear();
}

void TProjectHistory::Follow(const TProjectChange& change) {
    if (change.SampleMap.empty() && change.ContigMap.empty()) return;
    auto follow = [&change](TLists& lists, const TIndexMap& map) {
        // Built as a new map because indices can shift onto each other, as when 3 becomes 2 while
        // 2 becomes 1. A manager not carried over is destroyed, and its snapshot files go with it.
        TLists moved;
        for (auto& [id, list] : lists)
            if (const int now = MappedIndex(map, id); now >= 0) {
                list->FollowIndexMaps(change.SampleMap, change.ContigMap);
                moved[now] = std::move(list);
            }
        lists = std::move(moved);
    };
    follow(Contigs, change.ContigMap);
    follow(Samples, change.SampleMap);
}

TProjectHistory& ampliko::HistoryOf(TAssemblyProject& project) {
    if (auto* history = dynamic_cast<TProjectHistory*>(project.History.get())) return *history;
    auto history = std::make_unique<TProjectHistory>(project);
    // Taken before the pointer is moved into the project.
    TProjectHistory& made = *history;
    project.History = std::move(history);
    return made;
}
