#pragma once

#include <QString>

#include <array>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSlider;
class QSplitter;
class QToolButton;
class QWidget;
class TACGTSelectorControl;
class TAssemblyProject;
struct TProgramPreferences;
class TNBTreeView;
class TPaintArea;

// The rows' fixed heights and the width beside the rows (the scroll bar's), shared by the
// widgets and the form's geometry.
namespace ampliko::contigeditor {
inline constexpr int kScaleHeight = 31, kConsensusHeight = 30, kConsensusQualityHeight = 24, kSpacerWidth = 13;
inline constexpr int kHeaderRowsHeight = kScaleHeight + kConsensusHeight + kConsensusQualityHeight;
// The trace and quality rows' height can be zoomed between these.
inline constexpr int kLowestTraceRow = 30, kTallestTraceRow = 480;
} // namespace ampliko::contigeditor

// The contig editor's widgets: menus, tool bar, read list, overview and the rows' areas, built and
// laid out in one place with their captions, icons, hints and sizes. The form gives them their
// behaviour. Each carries its field's name as object name.
struct TContigEditorUi {
    // Builds every widget into `form`, which gets a vertical layout; the settings give the first
    // state of the switches and sizes, `geneticCodes` the names of the translation tables.
    void Build(QWidget* form, const TAssemblyProject& settings, const TProgramPreferences& preferences, int traceRowHeight,
               const std::vector<std::string>& geneticCodes);

    // Edit menu
    QAction *MnuUndo = nullptr, *MnuRedo = nullptr, *MnuBasePosition = nullptr;
    QAction *ResetBaseAction = nullptr, *AcceptBaseAction = nullptr, *SetBaseForColumnAction = nullptr;
    QAction *SetColumnAction = nullptr, *ResetColumnAction = nullptr, *InsertColumnAction = nullptr,
            *DeleteColumnAction = nullptr;
    QAction *AcceptContigAction = nullptr, *ResetContigAction = nullptr, *TurnContigAction = nullptr, *MnuReAssemble = nullptr,
            *MnuRemoveSamples = nullptr;
    QAction *CopyConsensusAction = nullptr, *CopyAlignmentAction = nullptr, *CopyAllAction = nullptr;
    // Configure and View menus
    QAction *MnuAutoLocate = nullptr, *MnuShowAnnotations = nullptr, *MnuShowQualityScores = nullptr;
    QMenu* ConsensusTypeMenu = nullptr;
    QAction *MnuMajorityRule = nullptr, *MnuStrict = nullptr, *MnuQuality = nullptr, *MnuMixedBases = nullptr;
    QAction* StatisticsAction = nullptr;
    QAction* MnuAllFrames = nullptr;
    std::array<QAction*, 3> MnuFrame{};
    std::vector<QAction*> GeneticCodeActions;

    // Tool bar: the base editing panel (shown while a base is edited), size, edit and jump groups
    QWidget* EditorPanel = nullptr;
    QLabel* EditorPosLabel = nullptr;
    QToolButton *EditorResetBaseSpeedButton = nullptr, *EditorResetAllSpeedButton = nullptr, *EditorSetAllSpeedButton = nullptr,
                *EditorAcceptAsInConsensusSpeedButton = nullptr;
    TACGTSelectorControl* ACGTSelector = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QToolButton *TurnButton = nullptr, *AcceptAllButton = nullptr, *ResetAllButton = nullptr, *ReAssembleSpeedButton = nullptr;
    // First, previous, next, last: the search modes 0, 2, 1, 3.
    std::array<QToolButton*, 4> FindButtons{};
    static constexpr std::array<int, 4> kFindModes{0, 2, 1, 3};
    QLineEdit* SearchEdit = nullptr;
    QLabel* PositionLabel = nullptr;

    // Left: overview and consensus row names above the read list
    QSplitter* Splitter = nullptr;
    QWidget* LeftTopPanel = nullptr;
    TPaintArea* Image1 = nullptr;
    TNBTreeView* SequenceNBTreeView = nullptr;
    QToolButton *CollapseButton = nullptr, *ExpandButton = nullptr;
    QSlider* TraceHeightSlider = nullptr;

    // Right: translation, scale, consensus and its quality above the reads' rows
    QWidget* ConsensusPanel = nullptr;
    TPaintArea *ASImage = nullptr, *ScaleImage = nullptr, *ConsensusImage = nullptr, *ConsensusQualityImage = nullptr,
               *SequenceImage = nullptr;
    QFrame* EditorShape = nullptr;
    QScrollBar *VScrollBar = nullptr, *PositionScrollBar = nullptr;

private:
    void BuildMenus(QWidget* form, const TProgramPreferences& preferences, const std::vector<std::string>& geneticCodes);
    QWidget* BuildToolPanel(const TAssemblyProject& settings);
    QWidget* BuildLeftPanel(const QFont& font, int traceRowHeight);
    QWidget* BuildRightPanel();
    void NameObjects();
};
