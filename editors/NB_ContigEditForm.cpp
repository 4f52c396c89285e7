#include "editors/NB_ContigEditForm.h"

#include "core/NB_BaseFacts.h"
#include "core/NB_ContigLayout.h"

#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigEditing.h"

#include "core/NB_GeneticCodes.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ACGTSelector.h"
#include "editors/NB_ContigText.h"
#include "undo/NB_UndoManager.h"
#include "widgets/NB_Graphics.h"
#include "widgets/NB_Icons.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_TreeView.h"
#include "widgets/NB_WindowSize.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

using namespace ampliko;

namespace colours = ampliko::colours;

namespace {

constexpr int kScaleHeight = 31, kConsensusHeight = 30, kConsensusQualityHeight = 24, kSpacerWidth = 13;
constexpr int kHeaderRowsHeight = kScaleHeight + kConsensusHeight + kConsensusQualityHeight;
// The trace and quality rows' height can be zoomed between these.
constexpr int kLowestTraceRow = 30, kTallestTraceRow = 480;

// A row's name on the header's gradient, right-aligned against the row it names.
TPaintArea* RowLabel(const QString& text, int height, const QString& hint) {
    auto* label = new TPaintArea;
    label->setFixedHeight(height);
    label->setToolTip(hint);
    label->setAccessibleName(text);
    label->OnPaint = [label, text](QPainter& p) {
        DrawHeaderGradient(p, label->rect());
        p.setPen(colours::DimText);
        const QRect room = label->rect().adjusted(4, 0, -6, 0);
        p.drawText(room, Qt::AlignRight | Qt::AlignVCenter, p.fontMetrics().elidedText(text, Qt::ElideMiddle, room.width()));
    };
    return label;
}

QToolButton* ToolButton(const QIcon& icon, const QString& text, const QString& hint) {
    auto* b = new QToolButton;
    if (!icon.isNull()) b->setIcon(icon);
    b->setText(text);
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The hover hint of a read's base: what it is, where it is, how sure the call was.
QString BaseHint(const TSample& s, int pos) {
    const TBaseFacts f = BaseFactsAt(s, pos);
    QString hint = QString("<b>%1</b> at contig column %2").arg(QChar(f.Letter)).arg(pos + static_cast<int64_t>(s.Offset));
    if (f.ReadPosition == 0) return hint + "<br>A gap in the read";
    hint += QString("<br>Base %1 of %2 of the read").arg(f.ReadPosition).arg(f.ReadLength);
    if (f.Letter != f.Original) hint += QString(" (%1 before editing)").arg(QChar(f.Original));
    if (f.Phred) hint += QString("<br>Phred %1").arg(*f.Phred);
    if (f.Peaks)
        hint += QString("<br>Peaks: A %1, C %2, G %3, T %4")
                    .arg((*f.Peaks)[0])
                    .arg((*f.Peaks)[1])
                    .arg((*f.Peaks)[2])
                    .arg((*f.Peaks)[3]);
    return hint;
}

QLabel* GroupCaption(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: " + colours::Css(colours::DarkGreen) + "; font-weight: bold;");
    return l;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creation and layout

TContigEditForm::TContigEditForm(TAssemblyProject& AMyAssemblyProject, int AcID, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), MyAssemblyProject(AMyAssemblyProject), contigID(AcID) {
    setAttribute(Qt::WA_DeleteOnClose);
    EditorFont = QFont("MS San Serif");
    EditorFont.setPointSize(11);
    setFont(EditorFont);
    resize(FittedWindowSize(MyAssemblyProject.ContigEditorSize, QSize(1076, 491), screen()));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    BuildMenus(this);
    root->addWidget(BuildToolPanel());
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setHandleWidth(4);
    splitter->setStyleSheet("QSplitter::handle { background: " + colours::Css(colours::Amber) + "; }");
    splitter->addWidget(BuildLeftPanel());
    splitter->addWidget(BuildRightPanel());
    splitter->setStretchFactor(1, 1);
    // The read list keeps the width the user last gave it, across editors and runs.
    splitter->setSizes({MyAssemblyProject.ContigEditorListWidth, 895});
    connect(splitter, &QSplitter::splitterMoved, this, [this](int at) { MyAssemblyProject.ContigEditorListWidth = at; });
    root->addWidget(splitter, 1);

    ComputeContigExtent();
    ActualBasePos = MouseBasePos = Contig().Offset + 1;
    ComputeGeometry();
    UndoMenu = std::make_unique<TUndoMenuItem>(MnuUndo);
    RedoMenu = std::make_unique<TUndoMenuItem>(MnuRedo);
    ShowHistoryIn(MyAssemblyProject, TProjectHistory::TItem::Contig, contigID, UndoMenu.get(), RedoMenu.get(), this);
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TContigEditForm::EditorPanelExit);
    if (Contig().BaseState.empty()) SetBaseStatesInConsensusSequence(MyAssemblyProject, contigID);
}

TContigEditForm::~TContigEditForm() {
    // Focus moves while the child widgets go; this window no longer listens by then.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    HistoryOf(MyAssemblyProject).StopShowingIn(UndoMenu.get());
}

TUndoManager& TContigEditForm::History() {
    return HistoryOf(MyAssemblyProject).Of(TProjectHistory::TItem::Contig, contigID);
}

void TContigEditForm::BuildMenus(QWidget* host) {
    auto* bar = new QMenuBar(host);
    static_cast<QVBoxLayout*>(host->layout())->setMenuBar(bar);
    QMenu* edit = bar->addMenu("&Edit");
    MnuUndo = edit->addAction("Undo (CTRL + Z)", this, &TContigEditForm::Undo);
    MnuUndo->setEnabled(false);
    MnuRedo = edit->addAction("Redo (CTRL + Y)", this, &TContigEditForm::Redo);
    MnuRedo->setEnabled(false);
    QMenu* base = edit->addMenu("Base position");
    MnuBasePosition = base->menuAction();
    MnuBasePosition->setEnabled(false);
    base->addAction("Reset to original base", this, &TContigEditForm::ResetBase);
    base->addAction("Set as in consensus", this, &TContigEditForm::AcceptAsInConsensus);
    base->addAction("Set for whole column", this, &TContigEditForm::SetToAll);
    QMenu* column = edit->addMenu("Column");
    column->addAction("Set as in consensus", this, &TContigEditForm::SetToAll);
    column->addAction("Reset to original bases", this, &TContigEditForm::ResetAllColumn);
    InsertColumnAction = column->addAction("Insert", this, &TContigEditForm::InsertColumn);
    DeleteColumnAction = column->addAction("Delete", this, &TContigEditForm::DeleteColumn);
    QMenu* contig = edit->addMenu("Contig");
    contig->addAction("Set all as in consensus", this, &TContigEditForm::AcceptAllContig);
    contig->addAction("Reset to original bases", this, &TContigEditForm::ResetAllContig);
    contig->addAction("Translate reverse complementary", this, &TContigEditForm::ReverseComplement);
    MnuReAssemble = contig->addAction("Re-assemble", this, &TContigEditForm::ReAssemble);
    MnuReAssemble->setEnabled(false);
    MnuRemoveSamples = edit->addAction("Remove selected sample(s) from contig", this, &TContigEditForm::RemoveSelectedSamples);
    MnuRemoveSamples->setEnabled(false);

    QMenu* copy = edit->addMenu("Copy");
    auto toClipboard = [](const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); };
    copy->addAction("Copy consensus sequence", this, [this, toClipboard] { toClipboard(ConsensusText(Contig())); });
    copy->addAction("Copy aligned sequences (no trimm ends)", this,
                    [this, toClipboard] { toClipboard(AlignmentText(MyAssemblyProject, contigID)); });
    copy->addAction("Copy all", this, [this, toClipboard] { toClipboard(AllText(MyAssemblyProject, contigID)); });

    QMenu* configure = bar->addMenu("&Configure");
    MnuAutoLocate = configure->addAction("Auto locate next ambiguity (CTRL + L)");
    MnuAutoLocate->setCheckable(true);
    MnuAutoLocate->setChecked(true);

    QMenu* view = bar->addMenu("&View");
    // The same switch, so its state is in sight where the other view options are.
    view->addAction(MnuAutoLocate);
    view->addSeparator();
    MnuShowAnnotations = view->addAction("Show annotations");
    MnuShowAnnotations->setCheckable(true);
    MnuShowAnnotations->setChecked(true);
    connect(MnuShowAnnotations, &QAction::toggled, this, [this] { DrawAllSequences(); });
    MnuShowQualityScores = view->addAction("Show quality scores");
    MnuShowQualityScores->setCheckable(true);
    MnuShowQualityScores->setChecked(MyAssemblyProject.ContigEditorShowsQuality);
    connect(MnuShowQualityScores, &QAction::toggled, this, &TContigEditForm::ShowQualityScores);
    QMenu* consensusType = view->addMenu("Consensus Type");
    MnuMajorityRule = consensusType->addAction("Majority Rule Consensus");
    MnuStrict = consensusType->addAction("Strict Consensus");
    MnuQuality = consensusType->addAction("Quality Consensus");
    MnuQuality->setToolTip("The base with the largest sum of Phred qualities in each column.");
    MnuMixedBases = consensusType->addAction("Mixed Bases Consensus");
    MnuMixedBases->setToolTip("The quality consensus, with a two-base code where the traces show a heterozygous base.");
    // Four rules: each item sets its own.
    for (auto [action, type] : {std::pair{MnuMajorityRule, ctMajorityRule}, std::pair{MnuStrict, ctStrict},
                                std::pair{MnuQuality, ctQuality}, std::pair{MnuMixedBases, ctMixedBases}}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, type] {
            SetConsensusType(type);
            ConsensusImage->update();
            ConsensusQualityImage->update();
        });
    }
    bar->addAction("Statistics", this, [this] {
        QMessageBox::information(this, "Ampliko", QString::fromStdString(ContigStatisticsText(MyAssemblyProject, contigID)));
    });
    view->addSeparator();
    QMenu* aminoAcids = view->addMenu("Amino acids");
    MnuAllFrames = aminoAcids->addAction("&Show all frames");
    connect(MnuAllFrames, &QAction::triggered, this, [this] {
        const bool show = MnuAllFrames->text() == "&Show all frames";
        for (QAction* f : MnuFrame) f->setChecked(show);
        MnuAllFrames->setText(show ? "&Hide all frames" : "&Show all frames");
        ComputeGeometry();
        SetViewPostionInContig();
    });
    for (int f = 0; f < 3; ++f) {
        MnuFrame[f] = aminoAcids->addAction(QString("Show frame &%1").arg(f + 1));
        MnuFrame[f]->setCheckable(true);
        connect(MnuFrame[f], &QAction::triggered, this, [this] {
            ComputeGeometry();
            SetViewPostionInContig();
        });
    }
    QMenu* codes = aminoAcids->addMenu("Genetic Code");
    GeneticCode = GeneticCodes();
    for (size_t i = 0; i < GeneticCode.size(); ++i)
        codes->addAction(QString::fromStdString(GeneticCode[i].Name), this,
                         [this, i] { ChooseGeneticCode(static_cast<int>(i)); });
    ActualGeneticCode = GeneticCode.front();
    AminoAcid = AminoAcidTable(ActualGeneticCode);
    connect(consensusType, &QMenu::aboutToShow, this, &TContigEditForm::CheckConsensusType);
}

void TContigEditForm::CheckConsensusType() {
    const int32_t type = Contig().ConsensusType;
    MnuMajorityRule->setChecked(type == ctMajorityRule);
    MnuQuality->setChecked(type == ctQuality);
    MnuMixedBases->setChecked(type == ctMixedBases);
    MnuStrict->setChecked(type == ctStrict);
}

QWidget* TContigEditForm::BuildToolPanel() {
    auto* panel = new QWidget;
    panel->setFixedHeight(40);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    // Opening the editor panel widens the bar; it must not widen the window (which would move
    // the view and close the panel again).
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    EditorPanel = new QWidget;
    auto* editor = new QHBoxLayout(EditorPanel);
    editor->setContentsMargins(0, 0, 8, 0);
    editor->setSpacing(2);
    EditorPosLabel = new QLabel;
    QFont small = EditorPosLabel->font();
    small.setPixelSize(11);
    EditorPosLabel->setFont(small);
    // On a narrow bar the text breaks after its comma instead of running under the buttons.
    EditorPosLabel->setWordWrap(true);
    EditorPosLabel->setMinimumWidth(QFontMetrics(small).horizontalAdvance("TrimPos: 00000"));
    EditorPosLabel->setMaximumWidth(QFontMetrics(small).horizontalAdvance("Pos: 00000, TrimPos: 00000"));
    editor->addWidget(EditorPosLabel);
    EditorResetBaseSpeedButton =
        ToolButton(Glyph(TGlyph::ResetBase, 20), "Reset",
                   "<b>Reset original base</b><br>Sets the original base at the actual position of the sequence.");
    EditorResetAllSpeedButton = ToolButton(Glyph(TGlyph::ResetColumn, 20), "Reset all",
                                           "<b>Reset all</b><br>Reset original base in alignment column (for each sample).");
    EditorSetAllSpeedButton = ToolButton(Glyph(TGlyph::SetColumn, 20), "Set all",
                                         "<b>Set to all</b><br>Set this base in alignment column (for each sample).");
    EditorAcceptAsInConsensusSpeedButton = ToolButton(Glyph(TGlyph::AcceptBase, 20), "Accept",
                                                      "<b>Accept as in consensus</b><br>Accepts the base shown in the consensus "
                                                      "sequence at the actual position of the sequence.");
    for (QToolButton* b :
         {EditorResetBaseSpeedButton, EditorResetAllSpeedButton, EditorSetAllSpeedButton, EditorAcceptAsInConsensusSpeedButton})
        editor->addWidget(b);
    connect(EditorResetBaseSpeedButton, &QToolButton::clicked, this, &TContigEditForm::ResetBase);
    connect(EditorResetAllSpeedButton, &QToolButton::clicked, this, &TContigEditForm::ResetAllColumn);
    connect(EditorSetAllSpeedButton, &QToolButton::clicked, this, &TContigEditForm::SetToAll);
    connect(EditorAcceptAsInConsensusSpeedButton, &QToolButton::clicked, this, &TContigEditForm::AcceptAsInConsensus);
    ACGTSelector = new TACGTSelectorControl(MyAssemblyProject.BaseColors);
    // Five cells of 14 pixels: the letters are sized by the height.
    ACGTSelector->setFixedSize(72, 18);
    ACGTSelector->setAutoFillBackground(true);
    QPalette white = ACGTSelector->palette();
    white.setColor(QPalette::Window, Qt::white);
    ACGTSelector->setPalette(white);
    ACGTSelector->setToolTip(
        "<b>ACGT Selector</b><br>Edit the actual base.<br><b>+ CTRL</b> wobble editing: add/remove base from possible states.");
    ACGTSelector->OnClick = [this](TACGTSelectorControl& s) {
        if (EditSeqID < 0) return;
        const uint32_t p = EditedPosition();
        if (p == 0) return;
        SetBaseAs("Edit base", EditSeqID, ActualBasePos, p, s.ActualState());
        if (s.ActualState() == ConsensusCodeAt(ActualBasePos) && MnuAutoLocate->isChecked()) JumpToBaseState(1, bsConflict);
    };
    editor->addWidget(ACGTSelector);
    EditorPanel->hide();
    row->addWidget(EditorPanel);

    row->addWidget(GroupCaption("  Size"));
    ComboBox1 = new QComboBox;
    for (int size = 1; size <= 16; ++size) ComboBox1->addItem(QString::number(size));
    ComboBox1->addItems({"18", "20"});
    ComboBox1->setCurrentText("11");
    ComboBox1->setFocusPolicy(Qt::ClickFocus);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& t) { SetFontSize(t.toInt()); });
    row->addWidget(ComboBox1);

    row->addWidget(GroupCaption("  Edit"));
    auto* reverse = ToolButton(Glyph(TGlyph::ReverseComplement, 24), "Rev-Comp",
                               "<b>Reverse-Complement</b><br>Translates the entire contig into reverse-complementary.");
    auto* acceptAll =
        ToolButton(Glyph(TGlyph::AcceptAll, 24), "As consensus",
                   "<b>As in consensus</b><br>Sets all base positions of all samples as shown in the consensus sequence.");
    auto* resetAll = ToolButton(Glyph(TGlyph::ResetAll, 24), "Reset all",
                                "<b>Reset all</b><br>Resets all edited base positions to their original base.");
    auto* insert =
        ToolButton(Glyph(TGlyph::InsertColumn, 24), "Insert col.", "<b>Insert column</b> at actual alignment position");
    auto* remove =
        ToolButton(Glyph(TGlyph::DeleteColumn, 24), "Delete col.", "<b>Delete column</b> at actual alignment position");
    InsertColumnAction->setIcon(insert->icon());
    DeleteColumnAction->setIcon(remove->icon());
    // The hints first: a button takes its action's hint (so far only the action's one word).
    InsertColumnAction->setToolTip(insert->toolTip());
    DeleteColumnAction->setToolTip(remove->toolTip());
    insert->setDefaultAction(InsertColumnAction);
    remove->setDefaultAction(DeleteColumnAction);
    InsertColumnAction->setEnabled(false);
    DeleteColumnAction->setEnabled(false);
    connect(reverse, &QToolButton::clicked, this, &TContigEditForm::ReverseComplement);
    connect(acceptAll, &QToolButton::clicked, this, &TContigEditForm::AcceptAllContig);
    connect(resetAll, &QToolButton::clicked, this, &TContigEditForm::ResetAllContig);
    ReAssembleSpeedButton = ToolButton(
        Glyph(TGlyph::Assemble, 24), "Re-assemble",
        "<b>Reassemble</b><br>Assemles the entire contig again.<br>Useful if the sequences were edited or manually re-trimmed.");
    ReAssembleSpeedButton->setEnabled(false);
    connect(ReAssembleSpeedButton, &QToolButton::clicked, this, &TContigEditForm::ReAssemble);
    for (QToolButton* b : {reverse, acceptAll, resetAll, ReAssembleSpeedButton, insert, remove}) row->addWidget(b);

    row->addWidget(GroupCaption("  Jump"));
    const QString hint = "<b>Find %1</b><br>Finds sequence motif<br>+ SHIFT: find motif also in trim ends<br>+ ALT: find "
                         "edited/ambiguous site<br>+ CTRL: find ambiguities";
    auto findButton = [&](TGlyph glyph, const QString& which, int mode) {
        auto* b = ToolButton(Glyph(glyph, 16), QString(), hint.arg(which));
        connect(b, &QToolButton::clicked, this, [this, mode] { FindButton(mode, QApplication::keyboardModifiers()); });
        return b;
    };
    row->addWidget(findButton(TGlyph::FindFirst, "first", 0));
    row->addWidget(findButton(TGlyph::FindPrev, "previous", 2));
    SearchEdit = new QLineEdit;
    SearchEdit->setFixedWidth(100);
    SearchEdit->setToolTip("<b>Search motif</b><br>Enter sequence and press ENTER or use the search buttons. ");
    // Enter marks the motif and jumps to its next place, as the "next" button does.
    connect(SearchEdit, &QLineEdit::returnPressed, this, [this] {
        DrawAllSequences();
        FindButton(1, QApplication::keyboardModifiers());
    });
    row->addWidget(SearchEdit);
    row->addWidget(findButton(TGlyph::FindNext, "next", 1));
    row->addWidget(findButton(TGlyph::FindLast, "last", 3));
    PositionLabel = new QLabel;
    PositionLabel->hide();
    row->addWidget(PositionLabel);
    row->addStretch(1);
    return panel;
}

QWidget* TContigEditForm::BuildLeftPanel() {
    auto* left = new QWidget;
    left->setMinimumWidth(120);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    LeftTopPanel = new QWidget;
    auto* top = new QVBoxLayout(LeftTopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    Image1 = new TPaintArea;
    Image1->setCursor(Qt::CrossCursor);
    Image1->setToolTip("<b>Overview</b><br>Gives an overview of all sequences within this contig.<br>Select the region to show "
                       "with a mouse click.");
    Image1->OnPaint = [this](QPainter& p) { DrawOverview(p); };
    Image1->OnMouseMove = [this](QMouseEvent* e) { OverviewMouseMove(e); };
    Image1->OnMouseUp = [this](QMouseEvent*) { OverviewMouseUp(); };
    top->addWidget(Image1, 1);
    // The consensus rows are named beside them, as the reads are in the navigator below.
    top->addWidget(RowLabel("Consensus", kConsensusHeight, "<b>Consensus sequence</b><br>The row to the right."));
    top->addWidget(RowLabel("Consensus quality", kConsensusQualityHeight,
                            "<b>Consensus quality</b><br>The Phred value of each consensus base, in the row to the right."));
    column->addWidget(LeftTopPanel);

    SequenceNBTreeView = new TNBTreeView;
    SequenceNBTreeView->setToolTip("<b>Sample navigator</b><br>Show or hide the traces.");
    SequenceNBTreeView->Options = (63 & ~TShowCheckBoxes) | TElideCaptionsInTheMiddle;
    SequenceNBTreeView->ImageList = EditorImages();
    SequenceNBTreeView->VScrollbarWidth = 0;
    SequenceNBTreeView->VerticalScrollBar()->hide();
    SequenceNBTreeView->UseSystemPalette();
    SequenceNBTreeView->setFont(EditorFont);
    SequenceNBTreeView->setFocusPolicy(Qt::NoFocus);
    connect(SequenceNBTreeView, &TNBTreeView::VisibleNodesChanged, this, &TContigEditForm::SetViewPostionInContig);
    connect(SequenceNBTreeView, &TNBTreeView::MousePressed, this, [this] {
        const auto& nodes = SequenceNBTreeView->Nodes();
        MnuRemoveSamples->setEnabled(std::any_of(nodes.begin(), nodes.end(), [](const TNBTreeNode& n) { return n.IsSelected; }));
    });
    connect(SequenceNBTreeView, &TNBTreeView::Repainted, this, [this] {
        const QScrollBar* own = SequenceNBTreeView->VerticalScrollBar();
        const QSignalBlocker block(VScrollBar);
        VScrollBar->setRange(0, own->maximum());
        VScrollBar->setSingleStep(own->singleStep());
        VScrollBar->setPageStep(own->pageStep());
        SequenceImage->update();
    });
    column->addWidget(SequenceNBTreeView, 1);

    auto* tools = new QWidget;
    tools->setFixedHeight(22);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(2, 0, 2, 0);
    auto* collapse =
        ToolButton(Glyph(TGlyph::Collapse, 16), QString(), "<b>Collapse all</b><br>Collapse all sample nodes (hide all traces).");
    auto* expand =
        ToolButton(Glyph(TGlyph::Expand, 16), QString(), "<b>Expand all</b><br>Expand all sample nodes (show all traces).");
    connect(collapse, &QToolButton::clicked, this, [this] { SequenceNBTreeView->FullCollapse(); });
    connect(expand, &QToolButton::clicked, this, [this] { SequenceNBTreeView->FullExpand(); });
    toolRow->addWidget(collapse);
    toolRow->addWidget(expand);
    TraceHeightSlider = new QSlider(Qt::Horizontal);
    TraceHeightSlider->setRange(kLowestTraceRow, kTallestTraceRow);
    TraceHeightSlider->setValue(TraceRowHeight);
    TraceHeightSlider->setAccessibleName("Trace height");
    TraceHeightSlider->setToolTip("<b>Trace height</b><br>How tall the trace and quality rows are (also Ctrl + mouse wheel).");
    connect(TraceHeightSlider, &QSlider::valueChanged, this, &TContigEditForm::SetTraceRowHeight);
    toolRow->addWidget(TraceHeightSlider, 1);
    column->addWidget(tools);
    return left;
}

QWidget* TContigEditForm::BuildRightPanel() {
    auto* right = new QWidget;
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ConsensusPanel = new QWidget;
    auto* header = new QHBoxLayout(ConsensusPanel);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    auto* images = new QVBoxLayout;
    images->setSpacing(0);
    ASImage = new TPaintArea;
    ASImage->setFixedHeight(0);
    ASImage->setToolTip("<b>Aminoacid Translation</b><br>Change the reading frames to show using the 'View' menu.");
    ASImage->OnPaint = [this](QPainter& p) { DrawTranslation(p, ASImage->rect(), Contig(), RowView(), FramesToShow, AminoAcid); };
    images->addWidget(ASImage);
    ScaleImage = new TPaintArea;
    ScaleImage->setFixedHeight(kScaleHeight);
    ScaleImage->setToolTip("<b>Scale bar</b><br>Shows base position relative to the consensus sequence.");
    ScaleImage->OnPaint = [this](QPainter& p) { DrawScale(p, ScaleImage->rect(), Contig(), RowView()); };
    ScaleImage->OnMouseDown = [this](QMouseEvent* e) { AnyImageMouseDown(e, TImage::Scale); };
    ConsensusImage = new TPaintArea;
    ConsensusImage->setFixedHeight(kConsensusHeight);
    ConsensusImage->setToolTip("<b>Consensus sequence</b><br>Shows the consensus sequence.");
    ConsensusImage->OnPaint = [this](QPainter& p) {
        DrawConsensus(p, ConsensusImage->rect(), Contig(), RowView(),
                      ConsensusClearSpan(MyAssemblyProject, contigID, MyAssemblyProject.ConsensusEnds));
    };
    ConsensusImage->OnMouseDown = [this](QMouseEvent* e) { AnyImageMouseDown(e, TImage::Consensus); };
    ConsensusQualityImage = new TPaintArea;
    ConsensusQualityImage->setFixedHeight(kConsensusQualityHeight);
    ConsensusQualityImage->setToolTip("<b>Consensus quality</b><br>Phred quality of each consensus base: the qualities of "
                                      "the reads that agree with it minus those that disagree (at most 93).");
    ConsensusQualityImage->OnPaint = [this](QPainter& p) {
        const TConsensusSpan span = ConsensusSpanInView(Contig(), RowView());
        const std::string quality = span.Last < span.First
                                        ? std::string()
                                        : CreateConsensusQuality(MyAssemblyProject, contigID, static_cast<uint32_t>(span.First),
                                                                 static_cast<uint32_t>(span.Last - span.First + 1));
        DrawConsensusQualityRow(p, ConsensusQualityImage->rect(), Contig(), quality, span.First, RowView());
    };
    ConsensusQualityImage->OnMouseDown = [this](QMouseEvent* e) { AnyImageMouseDown(e, TImage::Consensus); };
    images->addWidget(ScaleImage);
    images->addWidget(ConsensusImage);
    images->addWidget(ConsensusQualityImage);
    header->addLayout(images, 1);
    header->addSpacing(kSpacerWidth);
    column->addWidget(ConsensusPanel);

    auto* sequences = new QHBoxLayout;
    sequences->setSpacing(0);
    SequenceImage = new TPaintArea;
    SequenceImage->OnPaint = [this](QPainter& p) { DrawSequenceRows(p); };
    // The columns in view follow the width of the sequence area (window, splitter, font).
    SequenceImage->OnResize = [this] {
        ComputeGeometry();
        // A contig opens with its first column at the left edge (a short one in the middle)
        // rather than half the view before its start, unless the opener chose a column.
        if (!PlacedAtStart && SequenceImage->width() > Xtick) {
            PlacedAtStart = true;
            if (ActualBasePos == Contig().Offset + 1)
                ActualBasePos += std::min(static_cast<int>(BasesInView / 2), static_cast<int>(Contig().Consensus.size() / 2));
        }
        SetViewPostionInContig();
    };
    SequenceImage->OnMouseMove = [this](QMouseEvent* e) { SequenceMouseMove(e); };
    SequenceImage->OnMouseDown = [this](QMouseEvent* e) { AnyImageMouseDown(e, TImage::Sequence); };
    SequenceImage->OnMouseUp = [this](QMouseEvent*) { SequenceMouseUp(); };
    EditorShape = new QFrame(SequenceImage);
    EditorShape->setStyleSheet("QFrame { border: 2px solid red; background: transparent; }");
    EditorShape->setAttribute(Qt::WA_TransparentForMouseEvents);
    EditorShape->hide();
    VScrollBar = new QScrollBar(Qt::Vertical);
    VScrollBar->setFixedWidth(kSpacerWidth);
    VScrollBar->setFocusPolicy(Qt::NoFocus);
    connect(VScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!AllowRedrawing) return;
        SequenceNBTreeView->VerticalScrollBar()->setValue(v);
        ActualSample = RowOfLookup(v);
        SetViewPostionInContig();
    });
    sequences->addWidget(SequenceImage, 1);
    sequences->addWidget(VScrollBar);
    column->addLayout(sequences, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    PositionScrollBar = new QScrollBar(Qt::Horizontal);
    PositionScrollBar->setFixedHeight(22);
    PositionScrollBar->setMinimum(1);
    PositionScrollBar->setFocusPolicy(Qt::NoFocus);
    connect(PositionScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!AllowRedrawing) return;
        ActualBasePos = v;
        SetViewPostionInContig();
    });
    auto* corner = new QWidget;
    corner->setFixedSize(kSpacerWidth, 22);
    corner->setAutoFillBackground(true);
    QPalette green = corner->palette();
    green.setColor(QPalette::Window, colours::DarkGreen);
    corner->setPalette(green);
    bottom->addWidget(PositionScrollBar, 1);
    bottom->addWidget(corner);
    column->addLayout(bottom);
    return right;
}

void TContigEditForm::showEvent(QShowEvent* event) {
    BuildSampleTree();
    IsCurrentlyReassembling = false;
    QWidget::showEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Geometry and view

void TContigEditForm::ComputeContigExtent() {
    ContigCompleteLenght = 0;
    for (uint32_t id : Contig().SeqID) {
        const TSample& s = MyAssemblyProject.Sample[id];
        ContigCompleteLenght = std::max<unsigned>(ContigCompleteLenght, s.Offset + static_cast<unsigned>(s.SSSeq.size()));
    }
    ContigSequenesCount = static_cast<unsigned>(Contig().SeqID.size());
    if (PositionScrollBar) {
        const QSignalBlocker block(PositionScrollBar);
        PositionScrollBar->setMaximum(static_cast<int>(std::max(1u, ContigCompleteLenght)));
    }
}

void TContigEditForm::ComputeGeometry() {
    const QFontMetrics metrics(EditorFont);
    Xtick = std::max(1, static_cast<int>(Rnd(1.3 * metrics.horizontalAdvance('A'))));
    BasesInView =
        static_cast<unsigned>(std::max<long long>(1, Rnd((SequenceImage->width() - Xtick) / static_cast<double>(Xtick) + 1)));
    const QSignalBlocker block(PositionScrollBar);
    PositionScrollBar->setMaximum(static_cast<int>(std::max(1u, ContigCompleteLenght)));
    PositionScrollBar->setSingleStep(1);
    PositionScrollBar->setPageStep(static_cast<int>(BasesInView));
}

TRowView TContigEditForm::RowView() const {
    TRowView v(ActualBasePos, BasesInView, Xtick, EditorFont, MyAssemblyProject.BaseColors);
    v.SearchText = SearchEdit->text();
    v.ShowAnnotations = MnuShowAnnotations->isChecked();
    return v;
}

void TContigEditForm::BuildSampleTree() {
    TNBTreeView& t = *SequenceNBTreeView;
    // Reads whose trace or quality rows were open stay open when the list is built anew (after
    // an edit, or when quality rows are switched on).
    std::set<uint32_t> open;
    for (int id = 0; id < t.NodeCount(); ++id) {
        const TNBTreeNode& n = t.Item(id);
        const auto row = static_cast<size_t>(n.Data.ArrayID);
        if (n.Data.NodeType == TNBNodeType::TSampleNode && n.IsExpanded && row < ListedSamples.size())
            open.insert(ListedSamples[row]);
    }
    ListedSamples = Contig().SeqID;
    t.Clear();
    if (MyAssemblyProject.Sample.empty() || Contig().SeqID.empty()) return;
    t.BeginUpdate();
    for (size_t row = 0; row < Contig().SeqID.size(); ++row) {
        const TSample& s = MyAssemblyProject.Sample[Contig().SeqID[row]];
        const bool trimmed = s.LeftTrim >= 2 || s.RightTrim < s.SSSeq.size();
        const int image = (s.SampleType == stReference ? 5 : 0) + (s.IsReverseComplementary ? 4 : 2) + (trimmed ? 1 : 0);
        const int node = t.AddNode(QString::fromLatin1(s.Name.data(), static_cast<int>(s.Name.size())), -1, image);
        t.EditNode(node, [&](TNBTreeNode& n) {
            n.Data = {TNBNodeType::TSampleNode, static_cast<int>(row)};
            n.IsRenamable = false;
        });
        auto child = [&](const QString& caption, int childImage, TNBNodeType type) {
            t.EditNode(t.AddNode(caption, node, childImage), [&](TNBTreeNode& n) {
                n.Data = {type, static_cast<int>(row)};
                n.Height = TraceRowHeight;
                n.IsSelectable = false;
                n.IsRenamable = false;
            });
        };
        if (s.SignalData) child("Trace Data", 11, TNBNodeType::TTraceNode);
        if (!s.QualityScores.empty() && MnuShowQualityScores->isChecked())
            child("Quality Scores", 6, TNBNodeType::TQualityScoreNode);
    }
    t.FullCollapse();
    for (int id = 0; id < t.NodeCount(); ++id) {
        const TNBTreeNode& n = t.Item(id);
        if (n.Data.NodeType == TNBNodeType::TSampleNode && open.count(Contig().SeqID[static_cast<size_t>(n.Data.ArrayID)]))
            t.SetExpanded(id, true);
    }
    t.EndUpdate();
}

void TContigEditForm::RedrawSequences() {
    FramesToShow = 0;
    for (int f = 0; f < 3; ++f)
        if (MnuFrame[f]->isChecked()) FramesToShow |= 1 << f;
    const int frames = (FramesToShow & 1) + ((FramesToShow >> 1) & 1) + ((FramesToShow >> 2) & 1);
    const int translation = frames * QFontMetrics(EditorFont).height();
    ASImage->setFixedHeight(translation);
    ConsensusPanel->setFixedHeight(translation + kHeaderRowsHeight);
    LeftTopPanel->setFixedHeight(translation + kHeaderRowsHeight);
    ASImage->update();
    ScaleImage->update();
    ConsensusImage->update();
    ConsensusQualityImage->update();
    DrawAllSequences();
}

void TContigEditForm::DrawAllSequences() {
    const TContig& c = Contig();
    setWindowTitle("Contig '" + QString::fromStdString(c.Name) + "' [" + QString::number(c.SeqID.size()) +
                   " samples, length: " + QString::number(c.Consensus.size()) + "]");
    SequenceImage->update();
}

void TContigEditForm::DrawSequenceRows(QPainter& p) {
    p.fillRect(SequenceImage->rect(), colours::Cream);
    const TNBTreeView& t = *SequenceNBTreeView;
    const TRowView view = RowView();
    const int w = SequenceImage->width();
    for (const auto& visible : t.VisibleRows()) {
        const TNBTreeNode& n = t.Item(visible.NodeID);
        const QRect row(0, visible.Top, w, std::max(1, visible.Bottom - visible.Top));
        const size_t r = static_cast<size_t>(n.Data.ArrayID);
        if (r >= Contig().SeqID.size()) continue;
        const TSample& s = MyAssemblyProject.Sample[Contig().SeqID[r]];
        if (n.Data.NodeType == TNBNodeType::TSampleNode) DrawSampleRow(p, row, s, Contig(), view);
        if (n.Data.NodeType == TNBNodeType::TQualityScoreNode) DrawQualityRow(p, row, s, view);
        if (n.Data.NodeType == TNBNodeType::TTraceNode) DrawTraceRow(p, row, s, view);
    }
}

void TContigEditForm::SetViewPostionInContig() {
    if (!AllowRedrawing) return;
    AllowRedrawing = false;
    // The rows scroll by visible rows (trace and quality rows count): the sample's own row goes
    // to the top unless a row of that sample is there already.
    QScrollBar* rows = SequenceNBTreeView->VerticalScrollBar();
    if (RowOfLookup(rows->value()) != ActualSample) rows->setValue(LookupOfRow(ActualSample));
    VScrollBar->setValue(rows->value());
    PositionScrollBar->setValue(ActualBasePos);
    RedrawSequences();
    Image1->update();
    AllowRedrawing = true;
    HideEditorPanel();
}

void TContigEditForm::MoveCursorTo(int column) {
    ActualBasePos = column;
    SetViewPostionInContig();
}

void TContigEditForm::SetFontSize(int size) {
    if (size <= 0) return;
    EditorFont.setPointSize(size);
    SequenceNBTreeView->setFont(EditorFont);
    const int height = static_cast<int>(Rnd(1.3 * QFontMetrics(EditorFont).height()));
    SequenceNBTreeView->DefaultNodeHeight = height;
    SequenceNBTreeView->EditNodes(
        [&](TNBTreeNode& n) { n.Height = n.Data.NodeType == TNBNodeType::TSampleNode ? height : TraceRowHeight; });
    ComputeGeometry();
    SetViewPostionInContig();
}

void TContigEditForm::SetTraceRowHeight(int height) {
    height = std::clamp(height, kLowestTraceRow, kTallestTraceRow);
    if (height == TraceRowHeight) return;
    TraceRowHeight = height;
    {
        const QSignalBlocker block(TraceHeightSlider);
        TraceHeightSlider->setValue(height);
    }
    SequenceNBTreeView->EditNodes([&](TNBTreeNode& n) {
        if (n.Data.NodeType != TNBNodeType::TSampleNode) n.Height = height;
    });
    ComputeGeometry();
    SetViewPostionInContig();
}

void TContigEditForm::Refresh() {
    // The contig may be gone (dissolved elsewhere): nothing is left to show.
    if (contigID < 0 || static_cast<size_t>(contigID) >= MyAssemblyProject.Contig.size()) {
        close();
        return;
    }
    EditSeqID = MouseHoverOverID = -1;
    ComputeContigExtent();
    BuildSampleTree();
    ComputeGeometry();
    SetViewPostionInContig();
}

void TContigEditForm::ShowContig(int contig) {
    contigID = contig;
    Refresh();
}

void TContigEditForm::ShowMotifAt(int sample, int column, const QString& motif) {
    const auto& ids = Contig().SeqID;
    const auto at = std::find(ids.begin(), ids.end(), static_cast<uint32_t>(sample));
    SearchEdit->setText(motif);
    ActualBasePos = column;
    ActualSample = at == ids.end() ? 0 : static_cast<int>(at - ids.begin());
    SetViewPostionInContig();
}

void TContigEditForm::ChooseGeneticCode(int index) {
    if (index < 0 || static_cast<size_t>(index) >= GeneticCode.size()) return;
    ActualGeneticCode = GeneticCode[static_cast<size_t>(index)];
    AminoAcid = AminoAcidTable(ActualGeneticCode);
    ASImage->update();
}

void TContigEditForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RememberWindowSize(*this, MyAssemblyProject.ContigEditorSize);
}

void TContigEditForm::ShowQualityScores(bool shown) {
    MyAssemblyProject.ContigEditorShowsQuality = shown;
    BuildSampleTree();
    SetViewPostionInContig();
}

// ---------------------------------------------------------------------------------------------
// Overview

void TContigEditForm::DrawOverview(QPainter& target) {
    const int w = Image1->width(), h = Image1->height();
    // Drawn at the screen's pixel ratio so the arrows stay crisp at fractional scales.
    const qreal ratio = Image1->devicePixelRatioF();
    QImage image(QSize(std::max(1, w), std::max(1, h)) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(colours::Cream);
    QPainter p(&image);
    DrawGradient(p, QRect(0, 0, w, h), true, {colours::HeaderTop, colours::HeaderBottom}, 1);
    const int n = static_cast<int>(Contig().SeqID.size());
    if (n > 0 && ContigCompleteLenght > 0) {
        const float b = (h - 4) / static_cast<float>(n), c = b / 5;
        auto scale = [&](double pos) { return static_cast<int>(Rnd(pos * (w - 4) / ContigCompleteLenght + 2)); };
        for (int i = 0; i < n; ++i) {
            const TSample& s = MyAssemblyProject.Sample[Contig().SeqID[static_cast<size_t>(i)]];
            const int top = static_cast<int>(Rnd(i * b + 2 + c / 2)), mid = static_cast<int>(Rnd(i * b + 2 + b / 2)),
                      bottom = static_cast<int>(Rnd((i + 1) * b + 2)) - 1;
            p.setPen(colours::PaleGrey);
            p.setBrush(colours::PaleGrey);
            const int x0 = scale(s.Offset), x9 = scale(s.Offset + static_cast<double>(s.SSSeq.size()));
            p.drawRect(x0, top, std::max(0, x9 - x0 - 1), std::max(0, bottom - top));
            const int xl = scale(s.Offset + static_cast<double>(s.LeftTrim)),
                      xr = scale(s.Offset + static_cast<double>(s.RightTrim));
            QPolygon arrow;
            if (!s.IsReverseComplementary)
                arrow << QPoint(xl, top) << QPoint(xr - 4, top) << QPoint(xr, mid) << QPoint(xr - 4, bottom) << QPoint(xl, bottom)
                      << QPoint(xl, mid);
            else
                arrow << QPoint(xl + 4, top) << QPoint(xr, top) << QPoint(xr, mid) << QPoint(xr, bottom) << QPoint(xl + 4, bottom)
                      << QPoint(xl, mid);
            const QColor colour = s.IsReverseComplementary ? colours::ReverseStrand : colours::ForwardStrand;
            p.setPen(colour);
            p.setBrush(colour);
            p.drawPolygon(arrow);
        }
        // The part in view, tinted yellow; everything else darkened (each pixel ANDed).
        const TNBTreeView& t = *SequenceNBTreeView;
        int topRow = 0, bottomRow = n - 1;
        if (const auto rows = t.VisibleRows(); !rows.empty()) {
            topRow = t.Item(rows.front().NodeID).Data.ArrayID;
            bottomRow = t.Item(rows.back().NodeID).Data.ArrayID;
        }
        int y1 = static_cast<int>(Rnd(topRow * b + 2 + c / 2)), y2 = static_cast<int>(Rnd((bottomRow + 1) * b + 2 + c / 2));
        int x1 = static_cast<int>(Rnd((ActualBasePos - BasesInView / 2.0) / ContigCompleteLenght * (w - 4) + 2));
        int x2 = static_cast<int>(Rnd((ActualBasePos + BasesInView / 2.0) / ContigCompleteLenght * (w - 4) + 2));
        if (x1 == x2) x2 = x1 + 1;
        if (y1 == y2) y2 = y1 + 1;
        if (x2 - x1 < 5) {
            x1 -= 3;
            x2 += 3;
        }
        if (y2 - y1 < 5) {
            y1 -= 3;
            y2 += 3;
        }
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.setPen(Qt::red);
        p.setBrush(Qt::yellow);
        p.drawRect(x1, y1, x2 - x1, y2 - y1);
        p.setPen(colours::ArrowLine);
        p.setBrush(colours::ArrowLine);
        p.drawRect(QRect(QPoint(0, 0), QPoint(w - 1, y1 - 1)));
        p.drawRect(QRect(QPoint(0, y1), QPoint(x1 - 1, y2)));
        p.drawRect(QRect(QPoint(x2 + 1, y1), QPoint(w - 1, y2)));
        p.drawRect(QRect(QPoint(0, y2 + 1), QPoint(w - 1, h - 1)));
    }
    p.end();
    target.drawImage(0, 0, image);
}

void TContigEditForm::OverviewMouseMove(QMouseEvent* e) {
    const int w = Image1->width(), h = Image1->height(), n = static_cast<int>(Contig().SeqID.size());
    const double x = e->position().x(), y = e->position().y();
    if (w <= 4 || h <= 4 || n == 0 || ContigCompleteLenght == 0) return;
    MouseBasePos = std::clamp(static_cast<int>(Rnd((x - 2) / (w - 4) * ContigCompleteLenght)) + 1, 1,
                              static_cast<int>(ContigCompleteLenght));
    MouseSeqID = std::clamp(static_cast<int>(std::trunc((y - 2) * n / (h - 4))), 0, n - 1);
}

void TContigEditForm::OverviewMouseUp() {
    ActualBasePos = MouseBasePos;
    ActualSample = MouseSeqID;
    auto covers = [&](int row, int from, int to) {
        const TSample& s = SampleOfRow(row);
        return static_cast<long long>(s.Offset) <= to && from <= static_cast<long long>(s.Offset + s.SSSeq.size());
    };
    if (!covers(ActualSample, ActualBasePos, ActualBasePos)) {
        const int half = static_cast<int>(BasesInView / 2), n = static_cast<int>(Contig().SeqID.size());
        int best = -1;
        for (int row = 0; row < n; ++row)
            if (covers(row, ActualBasePos - half, ActualBasePos + half) &&
                (best < 0 || std::abs(row - MouseSeqID) < std::abs(best - MouseSeqID)))
                best = row;
        if (best >= 0) ActualSample = best;
    }
    SetViewPostionInContig();
}

// ---------------------------------------------------------------------------------------------
// Pointer on the sequence area

int TContigEditForm::LookupOfRow(int row) const {
    const TNBTreeView& t = *SequenceNBTreeView;
    for (int id = 0; id < static_cast<int>(t.Nodes().size()); ++id)
        if (t.Item(id).Data.NodeType == TNBNodeType::TSampleNode && t.Item(id).Data.ArrayID == row)
            return t.GetLookupFromRealIndex(id);
    return 0;
}

int TContigEditForm::RowOfLookup(int lookup) const {
    const auto& visible = SequenceNBTreeView->VisibleNodeIDs();
    if (lookup < 0 || static_cast<size_t>(lookup) >= visible.size()) return 0;
    return SequenceNBTreeView->Item(visible[static_cast<size_t>(lookup)]).Data.ArrayID;
}

int TContigEditForm::SampleAtY(int y) const {
    const TNBTreeView& t = *SequenceNBTreeView;
    const int node = t.NodeAt(QPoint(0, y));
    if (node < 0) return -1;
    const auto row = static_cast<size_t>(t.Item(node).Data.ArrayID);
    return row < Contig().SeqID.size() ? static_cast<int>(Contig().SeqID[row]) : -1;
}

int TContigEditForm::SamplePositionAtX(int sample, int x) const {
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(sample)];
    const long long p = Rnd(ActualBasePos + (x - Xtick / 2.0 - ConsensusImage->width() / 2.0) / Xtick - s.Offset);
    return static_cast<int>(std::clamp<long long>(p, 0, static_cast<long long>(s.SSSeq.size())));
}

void TContigEditForm::SequenceMouseMove(QMouseEvent* e) {
    if (IsCurrentlyReassembling) return;
    const int x = static_cast<int>(e->position().x());
    if (DoTrimMove) {
        const int b = SamplePositionAtX(MouseHoverOverID, x);
        if (DoLeftTrimChange)
            ampliko::SetLeftTrimAt(MyAssemblyProject, MouseHoverOverID, b);
        else
            ampliko::SetRightTrimAt(MyAssemblyProject, MouseHoverOverID, b);
        DrawAllSequences();
        ShowEditorPanel(MouseHoverOverID);
        return;
    }
    SequenceImage->unsetCursor();
    HoverMark = TTrimMark::None;
    const int sample = SampleAtY(static_cast<int>(e->position().y()));
    if (sample < 0) return SequenceImage->setToolTip(QString()); // no row, no hint of the last one
    MouseHoverOverID = sample;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(sample)];
    QString hint;
    for (const TAnnotation& a : VisibleAnnotations(s, RowView(), SequenceImage->width()))
        if (a.Pos <= x && x <= a.Pos + a.Length) hint = "<b>Annotation:</b><br>" + QString::fromStdString(a.Caption);
    HoverMark = TrimMarkAt(s, x, ConsensusImage->width() / 2, ActualBasePos, Xtick);
    if (HoverMark != TTrimMark::None) {
        SequenceImage->setCursor(Qt::SplitHCursor);
        hint = TrimMarkHint(HoverMark);
        DoLeftTrimChange = HoverMark == TTrimMark::Left;
    }
    if (hint.isEmpty()) hint = BaseHint(s, SamplePositionAtX(sample, x));
    SequenceImage->setToolTip(hint);
}

void TContigEditForm::SequenceMouseUp() {
    if (!DoTrimMove) return;
    DoTrimMove = false;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(MouseHoverOverID)];
    if ((DoLeftTrimChange ? s.LeftTrim : s.RightTrim) == TrimChangeStartPos) {
        if (TrimSnapshotKept) History().DiscardNewest(); // a drag that ended where it began is no step
        return;
    }
    EnableReAssembly(true);
    RebuildConsensus();
    Changed(chTrims | chBases);
    RedrawSequences();
    ShowEditorPanel(MouseHoverOverID);
}

void TContigEditForm::AnyImageMouseDown(QMouseEvent* e, TImage image) {
    // Ctrl trims with any button, on any of the images; the left button the left end.
    if ((e->modifiers() & Qt::ControlModifier) && MouseHoverOverID >= 0) {
        TrimAtPointer(static_cast<int>(e->position().x()), e->button() == Qt::LeftButton);
        return;
    }
    if (e->button() == Qt::RightButton && image == TImage::Consensus) {
        QMenu menu;
        for (QAction* a : {MnuMajorityRule, MnuStrict, MnuQuality}) menu.addAction(a);
        CheckConsensusType();
        menu.exec(e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (MouseHoverOverID >= 0) ShowEditorPanel(MouseHoverOverID);
    if (image != TImage::Sequence) return;
    if (HoverMark != TTrimMark::None && MouseHoverOverID >= 0) {
        const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(MouseHoverOverID)];
        TrimSnapshotKept = SaveSnapshot(History(), this, ReadEndScope(MouseHoverOverID, DoLeftTrimChange));
        TrimChangeStartPos = DoLeftTrimChange ? s.LeftTrim : s.RightTrim;
        DoTrimMove = true;
        return;
    }
    const int a = ConsensusImage->width() / 2, x = static_cast<int>(e->position().x());
    int column = x < a ? (x - a - Xtick / 2) / Xtick + ActualBasePos : (x + Xtick / 2 - a) / Xtick + ActualBasePos;
    column = std::clamp(column, Contig().Offset + 1, Contig().Offset + static_cast<int>(Contig().Consensus.size()));
    PositionScrollBar->setValue(column);
    if (MouseHoverOverID >= 0 && CoversKept(MouseHoverOverID, ActualBasePos)) ShowEditorPanel(MouseHoverOverID);
}

void TContigEditForm::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    const int sign = delta > 0 ? 1 : -1;
    event->accept();
    // Ctrl zooms the traces up and down; Shift moves along the contig (with Ctrl ten columns at
    // a time); alone, the rows scroll.
    const bool ctrl = event->modifiers() & Qt::ControlModifier, shift = event->modifiers() & Qt::ShiftModifier;
    if (ctrl && !shift) return SetTraceRowHeight(static_cast<int>(std::lround(TraceRowHeight * (sign > 0 ? 1.25 : 0.8))));
    const int step = ctrl ? 10 : 1;
    if (shift)
        PositionScrollBar->setValue(PositionScrollBar->value() - sign * step);
    else
        VScrollBar->setValue(VScrollBar->value() - sign * step);
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Editor panel

bool TContigEditForm::CoversKept(int sample, int column) const {
    return ampliko::CoversKept(MyAssemblyProject, sample, column);
}

uint8_t TContigEditForm::ConsensusCodeAt(int column) const {
    return ampliko::ConsensusCodeAt(MyAssemblyProject, contigID, column);
}

void TContigEditForm::ShowEditorPanel(int AEditSeqID) {
    if (AEditSeqID < 0 || static_cast<size_t>(AEditSeqID) >= MyAssemblyProject.Sample.size()) return;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(AEditSeqID)];
    const long long p = static_cast<long long>(ActualBasePos) - s.Offset;
    if (p < 1 || p > static_cast<long long>(s.SSSeq.size())) return;
    EditSeqID = AEditSeqID;
    const char byte = s.SSSeq[static_cast<size_t>(p - 1)];
    const uint8_t current = CurrentCode(byte), original = OriginalCode(byte), consensus = ConsensusCodeAt(ActualBasePos);
    // Over the cursor cell of the sample's row.
    const TNBTreeView& t = *SequenceNBTreeView;
    for (const auto& visible : t.VisibleRows()) {
        const TNBTreeNode& n = t.Item(visible.NodeID);
        if (n.Data.NodeType != TNBNodeType::TSampleNode ||
            Contig().SeqID[static_cast<size_t>(n.Data.ArrayID)] != static_cast<uint32_t>(AEditSeqID))
            continue;
        EditorShape->setGeometry(SequenceImage->width() / 2 - Xtick / 2, visible.Top, Xtick + 2, visible.Bottom - visible.Top);
        EditorShape->show();
        break;
    }
    ACGTSelector->SetState(current);
    EditorResetBaseSpeedButton->setEnabled(original != current);
    EditorAcceptAsInConsensusSpeedButton->setEnabled(consensus != current);
    EditorAcceptAsInConsensusSpeedButton->setToolTip(QString("Accept '") + CodeLetter(consensus) + "' of consensus sequence");
    EditorSetAllSpeedButton->setToolTip(QString("Set '") + CodeLetter(current) + "' in alignment column");
    EditorResetBaseSpeedButton->setToolTip(QString("Reset to original '") + CodeLetter(original) + "' ");
    EditorPosLabel->setText("Pos: " + QString::number(p) + ", TrimPos: " + QString::number(p - s.LeftTrim + 1));
    PositionLabel->setText(QString("[✂%1+] %2◄─┼─►%3[+✂%4]")
                               .arg(static_cast<long long>(s.LeftTrim) - 1)
                               .arg(p - s.LeftTrim)
                               .arg(static_cast<long long>(s.RightTrim) - p)
                               .arg(static_cast<long long>(s.SSSeq.size()) - s.RightTrim));
    EditorPanel->show();
    PositionLabel->show();
    // The tool bar makes room for the panel now, not at its next turn.
    EditorPanel->parentWidget()->layout()->activate();
    MnuBasePosition->setEnabled(true);
    InsertColumnAction->setEnabled(true);
    DeleteColumnAction->setEnabled(true);
    ACGTSelector->setFocus();
}

void TContigEditForm::HideEditorPanel() {
    EditorPanel->hide();
    EditorShape->hide();
    PositionLabel->hide();
    MnuBasePosition->setEnabled(false);
    InsertColumnAction->setEnabled(false);
    DeleteColumnAction->setEnabled(false);
}
