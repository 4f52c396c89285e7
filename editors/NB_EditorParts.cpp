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

std::unique_ptr<TUndoManager> ampliko::CreateUndoManager(TAssemblyProject& project, TUndoAction* menu, TUndoAction* redoMenu,
                                                         QObject* context) {
    auto manager = std::make_unique<TUndoManager>(project, menu, std::string(), redoMenu);
    static bool told = false;
    if (!manager->Available() && !told) {
        told = true;
        const std::string text = "Edits cannot be undone in this session: " + manager->WhyUnavailable();
        // After the window has opened, so the message does not stand in its way.
        QTimer::singleShot(0, context, [&project, text] { project.Host().ShowMessage(text); });
    }
    return manager;
}

void ampliko::AdoptHistory(std::unique_ptr<TUndoManager>& mine, std::unique_ptr<TUndoManager> kept, TUndoAction* undoMenu,
                           TUndoAction* redoMenu) {
    if (!kept) return;
    // The window's own empty history lets go of the menu items before it goes.
    if (mine) mine->SetMenus(nullptr, nullptr);
    mine = std::move(kept);
    mine->SetMenus(undoMenu, redoMenu);
}

void ampliko::HandBackHistory(std::unique_ptr<TUndoManager>& mine, const THistoryKeeper& keeper) {
    if (!keeper || !mine) return;
    mine->SetMenus(nullptr, nullptr);
    keeper(std::move(mine));
}

bool ampliko::SaveSnapshot(TUndoManager& manager, QWidget* owner, const TEditScope& scope) {
    if (!manager.Available()) return false;
    try {
        manager.SaveCurrentState(scope.Caption, scope.Affects, scope.Data, scope.ModID, scope.PosID);
        return true;
    } catch (const std::exception& e) {
        QMessageBox::warning(owner, "Ampliko", "This step cannot be undone: " + QString::fromStdString(e.what()));
        return false;
    }
}
