/*
 * Ties an editor window to the undo list of its contig or sample: menu items pass the manager's
 * captions and enabled state to their actions, and snapshots are taken through a helper that
 * reports failure instead of throwing. ShowHistoryIn comes first, when a window is set up;
 * SaveSnapshot then precedes each edit.
 */
#include "editors/NB_EditorParts.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>

using namespace ampliko;

void TUndoMenuItem::SetCaption(const std::string& caption) {
    Action->setText(QString::fromStdString(caption));
}

void TUndoMenuItem::SetEnabled(bool enabled) {
    Action->setEnabled(enabled);
}

void ampliko::ShowHistoryIn(TAssemblyProject& project, TProjectHistory::TItem item, int id, TUndoAction* undoMenu,
                            TUndoAction* redoMenu, QObject* context) {
    TUndoManager& history = HistoryOf(project).Of(item, id);
    history.SetMenus(undoMenu, redoMenu);
    static bool told = false;
    if (!history.Available() && !told) {
        told = true;
        const std::string text = "Edits cannot be undone in this session: " + history.WhyUnavailable();
        // After the window has opened, so the message does not stand in its way.
        QTimer::singleShot(0, context, [&project, text] { project.Host().ShowMessage(text); });
    }
}

bool ampliko::SaveSnapshot(TUndoManager& manager, QWidget* owner, const TEditScope& scope) {
    // No message here, since ShowHistoryIn reports a missing history. Callers need the false
    // result so that they don't discard an older step.
    if (!manager.Available()) return false;
    try {
        manager.SaveCurrentState(scope.Caption, scope.Affects, scope.Data, scope.ModID, scope.PosID);
        return true;
    } catch (const std::exception& e) {
        QMessageBox::warning(owner, "Ampliko", "This step cannot be undone: " + QString::fromStdString(e.what()));
        return false;
    }
}
