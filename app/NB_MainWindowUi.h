#pragma once

#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QToolButton;
class QWidget;
class TNBTreeView;

// The main window's widgets: tool bar, menus (the Export menu from the export table) and the
// navigator panel, built and laid out in one place with their captions, icons, hints and keys.
// The window gives them their behaviour.
struct TMainWindowUi {
    void Build(QMainWindow& window);

    // Tool bar
    QAction *NewAction = nullptr, *OpenAction = nullptr, *SaveAction = nullptr, *TrimAction = nullptr, *AssembleAction = nullptr,
            *SearchAction = nullptr, *HelpAction = nullptr;
    // Project menu: New and Save follow the tool bar's rule (nothing to save or clear: off).
    QAction *NewMenuAction = nullptr, *OpenMenuAction = nullptr, *SaveMenuAction = nullptr;
    QMenu* RecentMenu = nullptr;
    QAction *ConfigurationAction = nullptr, *ExitAction = nullptr;
    // Edit menu
    QMenu* EditMenu = nullptr;
    QAction* PasteAction = nullptr;
    // Selection menu; Trim and Assemble are the tool bar's actions.
    QMenu* SelectionMenu = nullptr;
    QAction *DefineReferenceAction = nullptr, *UndefineReferenceAction = nullptr, *LoadReferenceAction = nullptr,
            *VariantsAction = nullptr, *SpecimensAction = nullptr, *GenomeEditingAction = nullptr;
    QMenu* ExportMenu = nullptr;
    // One per entry of the export table, in its order.
    std::vector<QAction*> ExportActions;
    // Consensus ends: one checkable item per kind, each with the kind as its data.
    QMenu* ConsensusEndsMenu = nullptr;
    QActionGroup* ConsensusEndsGroup = nullptr;
    QAction* ConsensusQualityAction = nullptr;
    // Help menu
    QAction *ManualAction = nullptr, *MnuShowHelpHints = nullptr;

    // Navigator panel: the find row, the header with its buttons, the tree.
    QLineEdit* SearchEdit = nullptr;
    QToolButton *FindFirstButton = nullptr, *FindPrevButton = nullptr, *FindNextButton = nullptr, *FindLastButton = nullptr;
    QLabel* NavigatorHeader = nullptr;
    QToolButton *CollapseButton = nullptr, *ExpandButton = nullptr;
    QAction *DissolveAction = nullptr, *DeleteAction = nullptr;
    TNBTreeView* NavigatorNBTreeView = nullptr;

private:
    void BuildToolBar(QMainWindow& window);
    void BuildMenus(QMainWindow& window);
    void BuildConsensusEndsMenu();
    QWidget* BuildNavigatorPanel(QWidget* parent);
};
