#pragma once

#include "undo/NB_UndoManager.h"

#include <map>
#include <memory>
#include <string>

// The undo history of a document: one list of steps for each contig and each read edited in a
// window, kept for the life of the project whether or not a window shows it. Every list follows
// the project's changes (its contig or read moved by an edit elsewhere, and the steps with it);
// a list whose contig or read is gone goes with it.
class TProjectHistory : public TDocumentHistory {
public:
    enum class TItem { Contig, Sample };

    // `historyRoot` empty: the history folder of the project's data folder.
    explicit TProjectHistory(TAssemblyProject& project, std::string historyRoot = {});
    ~TProjectHistory() override;
    TProjectHistory(const TProjectHistory&) = delete;
    TProjectHistory& operator=(const TProjectHistory&) = delete;

    // The steps of a contig or read, an empty list the first time it is asked for.
    TUndoManager& Of(TItem item, int id);
    // A window that goes: no list shows its steps in these menu items any more.
    void StopShowingIn(const TUndoAction* undoMenu);
    void Forget() override;
    // Whether a contig or read has a list (for the tests).
    bool Has(TItem item, int id) const;

private:
    using TLists = std::map<int, std::unique_ptr<TUndoManager>>;
    void Follow(const ampliko::TProjectChange& change);
    TLists& ListsOf(TItem item) { return item == TItem::Contig ? Contigs : Samples; }

    TAssemblyProject& Project;
    std::string Root;
    int Subscription;
    TLists Contigs, Samples;
};

namespace ampliko {
// The document's undo history, made on first use.
TProjectHistory& HistoryOf(TAssemblyProject& project);
} // namespace ampliko
