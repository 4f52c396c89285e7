#pragma once

#include "undo/NB_EditScopes.h"
#include "undo/NB_ProjectHistory.h"
#include "undo/NB_UndoManager.h"
#include "widgets/NB_PaintArea.h"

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
// Shows the undo list of a contig or read in a window's menu items. Where no folder for
// snapshots can be made the editor still opens, without undo, and the user is told why, once in a
// run of the program.
void ShowHistoryIn(TAssemblyProject& project, TProjectHistory::TItem item, int id, TUndoAction* undoMenu, TUndoAction* redoMenu,
                   QObject* context);

// Takes the undo step of an edit's scope; when it cannot be written the edit still goes ahead
// and the user is told that this step cannot be undone.
// Returns whether a step was kept.
bool SaveSnapshot(TUndoManager& manager, QWidget* owner, const TEditScope& scope);
} // namespace ampliko
