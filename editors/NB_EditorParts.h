#pragma once

#include "undo/NB_EditScopes.h"
#include "undo/NB_UndoManager.h"
#include "widgets/NB_PaintArea.h"

#include <functional>
#include <memory>

class QAction;

// An editor's undo menu item as its undo manager sees it.
class TUndoMenuItem : public TUndoAction {
public:
    explicit TUndoMenuItem(QAction* action) : Action(action) {}
    void SetCaption(const std::string& caption) override;
    void SetEnabled(bool enabled) override;

private:
    QAction* Action;
};

namespace ampliko {
// An editor's undo manager. Where no folder for snapshots can be made the editor still opens,
// without undo, and the user is told why, once in a run of the program.
std::unique_ptr<TUndoManager> CreateUndoManager(TAssemblyProject& project, TUndoAction* menu, TUndoAction* redoMenu,
                                                QObject* context);

// Who keeps an editor's undo history when its window goes, so that the same contig or sample
// opened again still undoes.
using THistoryKeeper = std::function<void(std::unique_ptr<TUndoManager>)>;
// A window takes over a kept history: it shows its steps in the window's menu items.
void AdoptHistory(std::unique_ptr<TUndoManager>& mine, std::unique_ptr<TUndoManager> kept, TUndoAction* undoMenu,
                  TUndoAction* redoMenu);
// A window that goes hands its history to its keeper (none: the history goes with it).
void HandBackHistory(std::unique_ptr<TUndoManager>& mine, const THistoryKeeper& keeper);

// Takes the undo step of an edit's scope; when it cannot be written the edit still goes ahead
// and the user is told that this step cannot be undone.
// Returns whether a step was kept.
bool SaveSnapshot(TUndoManager& manager, QWidget* owner, const TEditScope& scope);
} // namespace ampliko
