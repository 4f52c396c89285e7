/*
 * Runs the window in which one contig of an assembly project is viewed and edited. Its shared
 * state is the centre column ActualBasePos, the list row ActualSample and the read under the
 * pointer, MouseHoverOverID. Scroll bars, wheel, overview and mouse clicks change the first two
 * and then go through SetViewPostionInContig, which brings bars, read list and pictures into step
 * and schedules repaints. The paint callbacks build a new TRowView from that state each time, so
 * nothing drawn is kept. After a change to the contig, Refresh recomputes extent, list and
 * geometry, in that order, before it shows the view again.
 */
#include "editors/NB_ContigEditForm.h"

#include "core/NB_BaseFacts.h"
#include "core/NB_ContigLayout.h"

#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigEditing.h"
#include "assembly/NB_Heterozygous.h"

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
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

using namespace ampliko;
using namespace ampliko::contigeditor;

namespace colours = ampliko::colours;

namespace {
// Rows as high as the trace rows: traces and quality bars; the rest are text rows.
bool IsTraceHigh(TNBNodeType type) {
    return type == TNBNodeType::TTraceNode || type == TNBNodeType::TQualityScoreNode;
}
} // namespace

namespace {

// The hover hint of a read's base: what it is, where it is, how sure the call was.
// The column is numbered as the ruler numbers it: from the consensus's first base.
QString BaseHint(const TSample& s, int pos, int contigOffset) {
    // With pos 5 in a read whose Offset is 10, the base lies in assembly column 15; a contig that
    // starts at offset 3 shows it as column 12.
    const TBaseFacts f = BaseFactsAt(s, pos);
    QString hint =
        QString("<b>%1</b> at contig column %2").arg(QChar(f.Letter)).arg(pos + static_cast<int64_t>(s.Offset) - contigOffset);
    // ReadPosition 0 marks a gap. It has no number, score or peaks of its own, so the hint ends
    // here.
    if (f.ReadPosition == 0) return hint + "<br>A gap in the read";
    hint += QString("<br>Base %1 of %2 of the read").arg(f.ReadPosition).arg(f.ReadLength);
    if (f.Letter != f.Original) hint += QString(" (%1 before editing)").arg(QChar(f.Original));
    // The test is for the presence of a score, not for its value, so a score of 0 is still shown.
    if (f.Phred) hint += QString("<br>Phred %1").arg(*f.Phred);
    if (f.Peaks)
        hint += QString("<br>Peaks: A %1, C %2, G %3, T %4")
                    .arg((*f.Peaks)[0])
                    .arg((*f.Peaks)[1])
                    .arg((*f.Peaks)[2])
                    .arg((*f.Peaks)[3]);
    return hint;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation and layout

TContigEditForm::TContigEditForm(TAssemblyProject& AMyAssemblyProject, int AcID, TProgramPreferences& preferences,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), MyAssemblyProject(AMyAssemblyProject), Preferences(preferences),
      contigID(AcID) {
    // close() also deletes the form, so it has to live on the heap, and nobody may keep using a
    // pointer to it after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    EditorFont = QFont("MS San Serif");
    EditorFont.setPointSize(11);
    setFont(EditorFont);
    resize(FittedWindowSize(Preferences.ContigEditorSize, QSize(1076, 491), screen()));

    GeneticCode = GeneticCodes();
    ActualGeneticCode = GeneticCode.front();
    AminoAcid = AminoAcidTable(ActualGeneticCode);
    // ChooseGeneticCode takes the index of a menu action as an index into GeneticCode, so the
    // names must be passed on in exactly this order.
    std::vector<std::string> codeNames;
    for (const TGeneticCode& code : GeneticCode) codeNames.push_back(code.Name);
    // Creates the widgets and actions; the four Connect methods and the geometry below use them
    // and can only run afterwards.
    Ui.Build(this, MyAssemblyProject, Preferences, TraceRowHeight, codeNames);
    ConnectMenus();
    ConnectToolBar();
    ConnectReadList();
    ConnectRowAreas();

    // Has to precede ComputeGeometry, which takes the range of the position bar from
    // ContigCompleteLenght.
    ComputeContigExtent();
    // Columns count from 1 and Offset is the number of columns before the consensus: with Offset 3
    // the cursor starts in column 4, on the first consensus base.
    ActualBasePos = MouseBasePos = Contig().Offset + 1;
    ComputeGeometry();
    UndoMenu = std::make_unique<TUndoMenuItem>(Ui.MnuUndo);
    RedoMenu = std::make_unique<TUndoMenuItem>(Ui.MnuRedo);
    ShowHistoryIn(MyAssemblyProject, TProjectHistory::TItem::Contig, contigID, UndoMenu.get(), RedoMenu.get(), this);
    // The filter sits on the application and so sees the events of other windows too; the
    // destructor has to take it off again.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TContigEditForm::EditorPanelExit);
    // States that are already there are kept; they are worked out only for a contig that has none
    // yet.
    if (Contig().BaseState.empty()) SetBaseStatesInConsensusSequence(MyAssemblyProject, contigID);
}

TContigEditForm::~TContigEditForm() {
    // Focus moves while the child widgets go; this window no longer listens by then.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // The history was given plain pointers to the menu items. It must stop using them here, while
    // they still exist, because the members are destroyed after this body.
    HistoryOf(MyAssemblyProject).StopShowingIn(UndoMenu.get());
}

TUndoManager& TContigEditForm::History() {
    // Looked up by contigID at each call instead of being stored, so it follows when ShowContig
    // switches to another contig.
    return HistoryOf(MyAssemblyProject).Of(TProjectHistory::TItem::Contig, contigID);
}

void TContigEditForm::ConnectMenus() {
    const std::pair<QAction*, void (TContigEditForm::*)()> commands[] = {
        {Ui.MnuUndo, &TContigEditForm::Undo},
        {Ui.MnuRedo, &TContigEditForm::Redo},
        {Ui.ResetBaseAction, &TContigEditForm::ResetBase},
        {Ui.AcceptBaseAction, &TContigEditForm::AcceptAsInConsensus},
        {Ui.SetBaseForColumnAction, &TContigEditForm::SetToAll},
        {Ui.SetColumnAction, &TContigEditForm::SetToAll},
        {Ui.ResetColumnAction, &TContigEditForm::ResetAllColumn},
        {Ui.InsertColumnAction, &TContigEditForm::InsertColumn},
        {Ui.DeleteColumnAction, &TContigEditForm::DeleteColumn},
        {Ui.AcceptContigAction, &TContigEditForm::AcceptAllContig},
        {Ui.ResetContigAction, &TContigEditForm::ResetAllContig},
        {Ui.TurnContigAction, &TContigEditForm::ReverseComplement},
        {Ui.MnuReAssemble, &TContigEditForm::ReAssemble},
        {Ui.MnuRemoveSamples, &TContigEditForm::RemoveSelectedSamples},
    };
    for (auto [action, command] : commands) connect(action, &QAction::triggered, this, command);

    // Each connection below holds its own copy of this lambda, because they outlive the function
    // in which it is a local variable.
    auto toClipboard = [](const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); };
    // The text is put together when the action is triggered, so it reflects the contig as edited
    // up to then.
    connect(Ui.CopyConsensusAction, &QAction::triggered, this, [this, toClipboard] { toClipboard(ConsensusText(Contig())); });
    connect(Ui.CopyAlignmentAction, &QAction::triggered, this,
            [this, toClipboard] { toClipboard(AlignmentText(MyAssemblyProject, contigID)); });
    connect(Ui.CopyAllAction, &QAction::triggered, this,
            [this, toClipboard] { toClipboard(AllText(MyAssemblyProject, contigID)); });

    connect(Ui.MnuShowAnnotations, &QAction::toggled, this, [this] { DrawAllSequences(); });
    connect(Ui.MnuShowQualityScores, &QAction::toggled, this, &TContigEditForm::ShowQualityScores);
    // Four rules: each item sets its own.
    for (auto [action, type] : {std::pair{Ui.MnuMajorityRule, ctMajorityRule}, std::pair{Ui.MnuStrict, ctStrict},
                                std::pair{Ui.MnuQuality, ctQuality}, std::pair{Ui.MnuMixedBases, ctMixedBases}})
        connect(action, &QAction::triggered, this, [this, type] {
            SetConsensusType(type);
            Ui.ConsensusImage->update();
            Ui.ConsensusQualityImage->update();
        });
    connect(Ui.ConsensusTypeMenu, &QMenu::aboutToShow, this, &TContigEditForm::CheckConsensusType);
    connect(Ui.StatisticsAction, &QAction::triggered, this, [this] {
        QMessageBox::information(this, "Ampliko", QString::fromStdString(ContigStatisticsText(MyAssemblyProject, contigID)));
    });
    connect(Ui.MnuAllFrames, &QAction::triggered, this, [this] {
        // The caption itself is the state of this switch. Anything but this exact text counts as
        // "hide", so a reworded caption must be changed here and in the line that sets it as well.
        const bool show = Ui.MnuAllFrames->text() == "&Show all frames";
        // setChecked sends toggled but not triggered, so the handlers of the single frame items
        // below stay quiet and the view is laid out once instead of once per frame.
        for (QAction* f : Ui.MnuFrame) f->setChecked(show);
        Ui.MnuAllFrames->setText(show ? "&Hide all frames" : "&Show all frames");
        ComputeGeometry();
        SetViewPostionInContig();
    });
    for (QAction* frame : Ui.MnuFrame)
        connect(frame, &QAction::triggered, this, [this] {
            ComputeGeometry();
            SetViewPostionInContig();
        });
    for (size_t i = 0; i < Ui.GeneticCodeActions.size(); ++i)
        connect(Ui.GeneticCodeActions[i], &QAction::triggered, this, [this, i] { ChooseGeneticCode(static_cast<int>(i)); });
}

// Takes the ticks from the contig just before the rules are shown, so they are right even if the
// rule was changed by other means. setChecked does not send triggered, so ticking an item here
// does not set the rule again.
void TContigEditForm::CheckConsensusType() {
    const int32_t type = Contig().ConsensusType;
    Ui.MnuMajorityRule->setChecked(type == ctMajorityRule);
    Ui.MnuQuality->setChecked(type == ctQuality);
    Ui.MnuMixedBases->setChecked(type == ctMixedBases);
    Ui.MnuStrict->setChecked(type == ctStrict);
}

void TContigEditForm::ConnectToolBar() {
    const std::pair<QToolButton*, void (TContigEditForm::*)()> commands[] = {
        {Ui.EditorResetBaseSpeedButton, &TContigEditForm::ResetBase},
        {Ui.EditorResetAllSpeedButton, &TContigEditForm::ResetAllColumn},
        {Ui.EditorSetAllSpeedButton, &TContigEditForm::SetToAll},
        {Ui.EditorAcceptAsInConsensusSpeedButton, &TContigEditForm::AcceptAsInConsensus},
        {Ui.TurnButton, &TContigEditForm::ReverseComplement},
        {Ui.AcceptAllButton, &TContigEditForm::AcceptAllContig},
        {Ui.ResetAllButton, &TContigEditForm::ResetAllContig},
        {Ui.ReAssembleSpeedButton, &TContigEditForm::ReAssemble},
    };
    for (auto [button, command] : commands) connect(button, &QToolButton::clicked, this, command);
    Ui.ACGTSelector->OnClick = [this](TACGTSelectorControl& s) {
        // The panel edits the read in EditSeqID at the centre column. A negative id means that no
        // read is chosen, and position 0 that there is no base to change, as positions count from
        // 1.
        if (EditSeqID < 0) return;
        const uint32_t p = EditedPosition();
        if (p == 0) return;
        SetBaseAs("Edit base", EditSeqID, ActualBasePos, p, s.ActualState());
        // Compared after the edit, so against the consensus as it stands then. If the new base
        // agrees with it, this column is settled and the cursor may move on to a conflict; if not,
        // it stays here.
        if (s.ActualState() == ConsensusCodeAt(ActualBasePos) && Ui.MnuAutoLocate->isChecked()) JumpToBaseState(1, bsConflict);
    };
    // toInt gives 0 for text that is not a number, and SetFontSize ignores sizes of 0 or less.
    connect(Ui.ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& t) { SetFontSize(t.toInt()); });
    for (size_t i = 0; i < Ui.FindButtons.size(); ++i)
        connect(Ui.FindButtons[i], &QToolButton::clicked, this,
                [this, mode = TContigEditorUi::kFindModes[i]] { FindButton(mode, QApplication::keyboardModifiers()); });
    // Enter marks the motif and jumps to its next place, as the "next" button does.
    connect(Ui.SearchEdit, &QLineEdit::returnPressed, this, [this] {
        // The motif is read from SearchEdit while the rows are painted, so a repaint is enough to
        // mark it.
        DrawAllSequences();
        FindButton(1, QApplication::keyboardModifiers());
    });
}

void TContigEditForm::ConnectReadList() {
    connect(Ui.Splitter, &QSplitter::splitterMoved, this, [this](int at) { Preferences.ContigEditorListWidth = at; });
    Ui.Image1->OnPaint = [this](QPainter& p) { DrawOverview(p); };
    Ui.Image1->OnMouseMove = [this](QMouseEvent* e) { OverviewMouseMove(e); };
    Ui.Image1->OnMouseUp = [this](QMouseEvent*) { OverviewMouseUp(); };
    TNBTreeView* list = Ui.SequenceNBTreeView;
    // This signal can also come while SetViewPostionInContig is itself scrolling the list; its
    // AllowRedrawing flag ends the second call at once.
    connect(list, &TNBTreeView::VisibleNodesChanged, this, &TContigEditForm::SetViewPostionInContig);
    connect(list, &TNBTreeView::MousePressed, this, [this, list] {
        const auto& nodes = list->Nodes();
        // Checked at each press in the list. Only read rows can be selected, as BuildSampleTree
        // makes the rows below them unselectable.
        Ui.MnuRemoveSamples->setEnabled(
            std::any_of(nodes.begin(), nodes.end(), [](const TNBTreeNode& n) { return n.IsSelected; }));
    });
    connect(list, &TNBTreeView::Repainted, this, [this, list] {
        const QScrollBar* own = list->VerticalScrollBar();
        // A smaller range can make the bar clamp its value and send valueChanged, which would
        // change ActualSample just because the list was repainted.
        const QSignalBlocker block(Ui.VScrollBar);
        Ui.VScrollBar->setRange(0, own->maximum());
        Ui.VScrollBar->setSingleStep(own->singleStep());
        Ui.VScrollBar->setPageStep(own->pageStep());
        Ui.SequenceImage->update();
    });
    connect(Ui.CollapseButton, &QToolButton::clicked, this, [list] { list->FullCollapse(); });
    connect(Ui.ExpandButton, &QToolButton::clicked, this, [list] { list->FullExpand(); });
    connect(Ui.TraceHeightSlider, &QSlider::valueChanged, this, &TContigEditForm::SetTraceRowHeight);
}

void TContigEditForm::ConnectRowAreas() {
    Ui.ASImage->OnPaint = [this](QPainter& p) {
        DrawTranslation(p, Ui.ASImage->rect(), Contig(), RowView(), FramesToShow, AminoAcid);
    };
    Ui.ScaleImage->OnPaint = [this](QPainter& p) { DrawScale(p, Ui.ScaleImage->rect(), Contig(), RowView()); };
    Ui.ScaleImage->OnMouseDown = [this](QMouseEvent* e) { AnyImageMouseDown(e, TImage::Scale); };
    Ui.ConsensusImage->OnPaint = [this](QPainter& p) {
        DrawConsensus(p, Ui.ConsensusImage->rect(), Contig(), RowView(),
                      ConsensusClearSpan(MyAssemblyProject, contigID, MyAssemblyProject.ConsensusEnds));
    };
    Ui.ConsensusImage->OnMouseDown = [this](QMouseEvent* e) { AnyImageMouseDown(e, TImage::Consensus); };
    Ui.ConsensusQualityImage->OnPaint = [this](QPainter& p) {
        const TConsensusSpan span = ConsensusSpanInView(Contig(), RowView());
        // Scores are worked out only for the columns in view. First and Last are both included:
        // 101 to 150 gives a length of 50. Without the test for an empty span, a Last two below
        // First would give -1, which becomes 4294967295 as uint32_t.
        const std::string quality = span.Last < span.First
                                        ? std::string()
                                        : CreateConsensusQuality(MyAssemblyProject, contigID, static_cast<uint32_t>(span.First),
                                                                 static_cast<uint32_t>(span.Last - span.First + 1));
        DrawConsensusQualityRow(p, Ui.ConsensusQualityImage->rect(), Contig(), quality, span.First, RowView());
    };
    // Passed on as Consensus too, so a right click on the quality row opens the same menu of rules
    // as one on the letters.
    Ui.ConsensusQualityImage->OnMouseDown = [this](QMouseEvent* e) { AnyImageMouseDown(e, TImage::Consensus); };

    TPaintArea* rows = Ui.SequenceImage;
    rows->OnPaint = [this](QPainter& p) { DrawSequenceRows(p); };
    // The columns in view follow the width of the sequence area (window, splitter, font).
    rows->OnResize = [this] {
        ComputeGeometry();
        SetViewPostionInContig();
    };
    rows->OnMouseMove = [this](QMouseEvent* e) { SequenceMouseMove(e); };
    rows->OnMouseDown = [this](QMouseEvent* e) { AnyImageMouseDown(e, TImage::Sequence); };
    rows->OnMouseUp = [this](QMouseEvent*) { SequenceMouseUp(); };
    connect(Ui.VScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        // SetViewPostionInContig sets this bar itself; the flag tells its changes from those of
        // the user.
        if (!AllowRedrawing) return;
        Ui.SequenceNBTreeView->VerticalScrollBar()->setValue(v);
        // Has to be set before the view is updated, since SetViewPostionInContig scrolls the list
        // back to ActualSample if another read is at the top. Row v may be a trace or quality row;
        // RowOfLookup then gives the read it belongs to.
        ActualSample = RowOfLookup(v);
        SetViewPostionInContig();
    });
    connect(Ui.PositionScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!AllowRedrawing) return;
        ActualBasePos = v;
        SetViewPostionInContig();
    });
}

void TContigEditForm::showEvent(QShowEvent* event) {
    // Qt also sends show events when a minimised window comes back, so this can run more than
    // once; rows that were open stay open.
    BuildSampleTree();
    IsCurrentlyReassembling = false;
    QWidget::showEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Geometry and view

void TContigEditForm::ComputeContigExtent() {
    // Finds the last column that a read reaches, trimmed parts included: a read with Offset 20 and
    // 500 bases ends in column 520. It counts from the start of the assembly columns, not from the
    // first consensus base.
    ContigCompleteLenght = 0;
    for (uint32_t id : Contig().SeqID) {
        const TSample& s = MyAssemblyProject.Sample[id];
        ContigCompleteLenght = std::max<unsigned>(ContigCompleteLenght, s.Offset + static_cast<unsigned>(s.SSSeq.size()));
    }
    ContigSequenesCount = static_cast<unsigned>(Contig().SeqID.size());
    if (Ui.PositionScrollBar) {
        // Blocked because a lower maximum may clamp the value, and the resulting signal would move
        // the cursor and redraw in the middle of the update. An empty contig still gets a maximum
        // of 1.
        const QSignalBlocker block(Ui.PositionScrollBar);
        Ui.PositionScrollBar->setMaximum(static_cast<int>(std::max(1u, ContigCompleteLenght)));
    }
}

void TContigEditForm::ComputeGeometry() {
    const QFontMetrics metrics(EditorFont);
    // Xtick is the width of one column in pixels: an 'A' of 10 pixels gives 13. It is never below
    // 1, because screen positions are divided by it.
    Xtick = std::max(1, static_cast<int>(Rnd(1.3 * metrics.horizontalAdvance('A'))));
    // Comes to the width divided by Xtick, rounded: 650 pixels at 13 per column give 637 / 13 + 1
    // = 50 columns. An area that is still very narrow counts as one column.
    BasesInView =
        static_cast<unsigned>(std::max<long long>(1, Rnd((Ui.SequenceImage->width() - Xtick) / static_cast<double>(Xtick) + 1)));
    const QSignalBlocker block(Ui.PositionScrollBar);
    Ui.PositionScrollBar->setMaximum(static_cast<int>(std::max(1u, ContigCompleteLenght)));
    Ui.PositionScrollBar->setSingleStep(1);
    Ui.PositionScrollBar->setPageStep(static_cast<int>(BasesInView));
}

TRowView TContigEditForm::RowView() const {
    TRowView v(ActualBasePos, BasesInView, Xtick, EditorFont, MyAssemblyProject.BaseColors);
    v.SearchText = Ui.SearchEdit->text();
    v.ShowAnnotations = Ui.MnuShowAnnotations->isChecked();
    return v;
}

// Builds one row per read in the order of Contig().SeqID, with its trace, quality and allele rows
// below it. ArrayID holds the index into SeqID, not the sample id, and the lower rows carry that
// of their read, so each visible row leads back to a read.
void TContigEditForm::BuildSampleTree() {
    TNBTreeView& t = *Ui.SequenceNBTreeView;
    // Reads whose trace or quality rows were open stay open when the list is built anew (after
    // an edit, or when quality rows are switched on).
    std::set<uint32_t> open;
    // The old rows are translated into sample ids through ListedSamples, because row numbers may
    // have shifted: if the first read was removed, sample 7 may have moved from row 2 to row 1. A
    // negative ArrayID becomes a huge size_t and fails the range test.
    for (int id = 0; id < t.NodeCount(); ++id) {
        const TNBTreeNode& n = t.Item(id);
        const auto row = static_cast<size_t>(n.Data.ArrayID);
        if (n.Data.NodeType == TNBNodeType::TSampleNode && n.IsExpanded && row < ListedSamples.size())
            open.insert(ListedSamples[row]);
    }
    // Replaced only after the loop above, which needs the ids that belong to the old rows.
    ListedSamples = Contig().SeqID;
    t.Clear();
    // Leaves an empty list, and returns before BeginUpdate so that each BeginUpdate has its
    // EndUpdate.
    if (MyAssemblyProject.Sample.empty() || Contig().SeqID.empty()) return;
    t.BeginUpdate();
    for (size_t row = 0; row < Contig().SeqID.size(); ++row) {
        const TSample& s = MyAssemblyProject.Sample[Contig().SeqID[row]];
        // Trim positions count from 1 and belong to the kept part, so a read trimmed at neither
        // end has LeftTrim 1 and RightTrim equal to its length.
        const bool trimmed = s.LeftTrim >= 2 || s.RightTrim < s.SSSeq.size();
        // A sum picks the icon: a trimmed forward read gets 0 + 2 + 1 = 3, a trimmed reverse
        // reference 5 + 4 + 1 = 10. Reads thus use 2 to 5 and references 7 to 10, which leaves 6
        // and 11 free for the rows below.
        const int image = (s.SampleType == stReference ? 5 : 0) + (s.IsReverseComplementary ? 4 : 2) + (trimmed ? 1 : 0);
        const int node = t.AddNode(QString::fromLatin1(s.Name.data(), static_cast<int>(s.Name.size())), -1, image);
        t.EditNode(node, [&](TNBTreeNode& n) {
            n.Data = {TNBNodeType::TSampleNode, static_cast<int>(row)};
            n.IsRenamable = false;
        });
        auto child = [&](const QString& caption, int childImage, TNBNodeType type, int height) {
            t.EditNode(t.AddNode(caption, node, childImage), [&](TNBTreeNode& n) {
                n.Data = {type, static_cast<int>(row)};
                n.Height = height;
                n.IsSelectable = false;
                n.IsRenamable = false;
            });
        };
        if (s.SignalData) child("Trace Data", 11, TNBNodeType::TTraceNode, TraceRowHeight);
        if (!s.QualityScores.empty() && Ui.MnuShowQualityScores->isChecked())
            child("Quality Scores", 6, TNBNodeType::TQualityScoreNode, TraceRowHeight);
        // Besides adding rows, this refreshes the stored allele letters of the read, so building
        // the list also keeps those two maps up to date.
        ListAlleles(Contig().SeqID[row], [&](const QString& caption, TNBNodeType type) {
            child(caption, 11, type, Ui.SequenceNBTreeView->RowHeight());
        });
    }
    // Everything is closed first, then the reads noted in open are expanded by sample id, wherever
    // they stand now.
    t.FullCollapse();
    for (int id = 0; id < t.NodeCount(); ++id) {
        const TNBTreeNode& n = t.Item(id);
        if (n.Data.NodeType == TNBNodeType::TSampleNode && open.count(Contig().SeqID[static_cast<size_t>(n.Data.ArrayID)]))
            t.SetExpanded(id, true);
    }
    t.EndUpdate();
}

void TContigEditForm::ListAlleles(uint32_t sample, const std::function<void(const QString&, TNBNodeType)>& addRow) {
    // Cleared before the test for an indel, so a read that no longer has one keeps no old letters
    // for DrawSequenceRows to find.
    LongerAllele.erase(sample);
    ShorterAllele.erase(sample);
    const TSample& s = MyAssemblyProject.Sample[sample];
    const auto indel = ReadIndel(s);
    if (!indel) return;
    std::map<int64_t, TTailColumn> tail;
    HetIndelTail(s, tail);
    for (const auto& [column, t] : tail) {
        LongerAllele[sample][column] = t.Longer;
        ShorterAllele[sample][column] = t.Shorter;
    }
    // Each share is rounded on its own: 0.62 gives 62 and 38, but 0.625 gives 63 and 38, so the
    // two can add up to 101.
    const auto percent = [](double share) { return QString::number(std::lround(100 * share)); };
    // Short enough for the read list; the letters show how far the alleles are out of step.
    addRow(QString("Longer: %1 %").arg(percent(indel->LongerShare)), TNBNodeType::TLongerAlleleNode);
    addRow(QString("Shorter: %1 %").arg(percent(1 - indel->LongerShare)), TNBNodeType::TShorterAlleleNode);
}

void TContigEditForm::RedrawSequences() {
    // Bit f stands for frame f: with the first and third ticked the mask is 1 + 4 = 5. The sum
    // below then counts two frames, which at a font height of 18 makes the translation 36 pixels
    // high.
    FramesToShow = 0;
    for (int f = 0; f < 3; ++f)
        if (Ui.MnuFrame[f]->isChecked()) FramesToShow |= 1 << f;
    const int frames = (FramesToShow & 1) + ((FramesToShow >> 1) & 1) + ((FramesToShow >> 2) & 1);
    const int translation = frames * QFontMetrics(EditorFont).height();
    Ui.ASImage->setFixedHeight(translation);
    // Both header panels get the same height, because the sequence rows are drawn at the tops that
    // the read list reports and have to stay level with it.
    Ui.ConsensusPanel->setFixedHeight(translation + kHeaderRowsHeight);
    Ui.LeftTopPanel->setFixedHeight(translation + kHeaderRowsHeight);
    // update() only schedules a paint, so several calls in one pass still lead to one repaint per
    // area.
    Ui.ASImage->update();
    Ui.ScaleImage->update();
    Ui.ConsensusImage->update();
    Ui.ConsensusQualityImage->update();
    DrawAllSequences();
}

void TContigEditForm::DrawAllSequences() {
    const TContig& c = Contig();
    setWindowTitle("Contig '" + QString::fromStdString(c.Name) + "' [" + QString::number(c.SeqID.size()) +
                   " samples, length: " + QString::number(c.Consensus.size()) + "]");
    Ui.SequenceImage->update();
}

// Takes the place and height of each row from the read list instead of working them out, so
// scrolling, open rows and row heights need no second calculation here.
void TContigEditForm::DrawSequenceRows(QPainter& p) {
    p.fillRect(Ui.SequenceImage->rect(), colours::Cream);
    const TNBTreeView& t = *Ui.SequenceNBTreeView;
    const TRowView view = RowView();
    const int w = Ui.SequenceImage->width();
    for (const auto& visible : t.VisibleRows()) {
        const TNBTreeNode& n = t.Item(visible.NodeID);
        const QRect row(0, visible.Top, w, std::max(1, visible.Bottom - visible.Top));
        const size_t r = static_cast<size_t>(n.Data.ArrayID);
        // A list row may point past the end of SeqID until BuildSampleTree has run again; such a
        // row is left blank.
        if (r >= Contig().SeqID.size()) continue;
        const TSample& s = MyAssemblyProject.Sample[Contig().SeqID[r]];
        if (n.Data.NodeType == TNBNodeType::TSampleNode) DrawSampleRow(p, row, s, Contig(), view);
        if (n.Data.NodeType == TNBNodeType::TQualityScoreNode) DrawQualityRow(p, row, s, view);
        if (n.Data.NodeType == TNBNodeType::TTraceNode) DrawTraceRow(p, row, s, view);
        if (n.Data.NodeType == TNBNodeType::TLongerAlleleNode || n.Data.NodeType == TNBNodeType::TShorterAlleleNode) {
            const auto& alleles = n.Data.NodeType == TNBNodeType::TLongerAlleleNode ? LongerAllele : ShorterAllele;
            // A read without stored letters has no entry in the map, and its row then shows only
            // the background.
            if (const auto it = alleles.find(Contig().SeqID[r]); it != alleles.end()) DrawAlleleRow(p, row, s, it->second, view);
        }
    }
}

void TContigEditForm::SetViewPostionInContig() {
    // Setting the bars and scrolling the list below send signals that lead back here. While the
    // flag is false those calls return at once, so one change gives one update and no endless
    // loop.
    if (!AllowRedrawing) return;
    AllowRedrawing = false;
    // The rows scroll by visible rows (trace and quality rows count): the sample's own row goes
    // to the top unless a row of that sample is there already.
    QScrollBar* rows = Ui.SequenceNBTreeView->VerticalScrollBar();
    if (RowOfLookup(rows->value()) != ActualSample) rows->setValue(LookupOfRow(ActualSample));
    Ui.VScrollBar->setValue(rows->value());
    Ui.PositionScrollBar->setValue(ActualBasePos);
    RedrawSequences();
    Ui.Image1->update();
    AllowRedrawing = true;
    // Any move of the view hides the panel, as it belonged to the old column. Callers that want it
    // have to call ShowEditorPanel afterwards.
    HideEditorPanel();
}

void TContigEditForm::MoveCursorTo(int column) {
    ActualBasePos = column;
    SetViewPostionInContig();
}

void TContigEditForm::SetFontSize(int size) {
    if (size <= 0) return;
    EditorFont.setPointSize(size);
    Ui.SequenceNBTreeView->setFont(EditorFont);
    // Text rows are 1.3 times the font height, so 20 pixels give 26. SetRowHeight and the change
    // to the existing rows go together; trace and quality rows keep the height chosen for them.
    const int height = static_cast<int>(Rnd(1.3 * QFontMetrics(EditorFont).height()));
    Ui.SequenceNBTreeView->SetRowHeight(height);
    Ui.SequenceNBTreeView->EditNodes([&](TNBTreeNode& n) { n.Height = IsTraceHigh(n.Data.NodeType) ? TraceRowHeight : height; });
    // The column width depends on the font, so it has to be measured anew before the view is
    // drawn.
    ComputeGeometry();
    SetViewPostionInContig();
}

void TContigEditForm::SetTraceRowHeight(int height) {
    height = std::clamp(height, kLowestTraceRow, kTallestTraceRow);
    // The slider calls this method when it changes, and the wheel calls it directly. An unchanged
    // height, also one held at a limit, ends here without a new layout.
    if (height == TraceRowHeight) return;
    TraceRowHeight = height;
    {
        // Keeps the slider in step after a turn of the wheel without its signal calling this
        // method again.
        const QSignalBlocker block(Ui.TraceHeightSlider);
        Ui.TraceHeightSlider->setValue(height);
    }
    Ui.SequenceNBTreeView->EditNodes([&](TNBTreeNode& n) {
        if (IsTraceHigh(n.Data.NodeType)) n.Height = height;
    });
    ComputeGeometry();
    SetViewPostionInContig();
}

void TContigEditForm::Refresh() {
    // The contig may be gone (dissolved elsewhere): nothing is left to show.
    if (contigID < 0 || static_cast<size_t>(contigID) >= MyAssemblyProject.Contig.size()) {
        close();
        // Nothing below may run, as contigID no longer names a contig.
        return;
    }
    // Both hold sample ids from before the change, which may now stand for another read or for
    // none.
    EditSeqID = MouseHoverOverID = -1;
    ComputeContigExtent();
    BuildSampleTree();
    ComputeGeometry();
    SetViewPostionInContig();
}

void TContigEditForm::ShowContig(int contig) {
    // An index that does not exist makes Refresh close the window.
    contigID = contig;
    Refresh();
}

void TContigEditForm::ShowMotifAt(int sample, int column, const QString& motif) {
    const auto& ids = Contig().SeqID;
    const auto at = std::find(ids.begin(), ids.end(), static_cast<uint32_t>(sample));
    // setText does not send returnPressed, so the motif is marked at the next repaint but no
    // search starts from here.
    Ui.SearchEdit->setText(motif);
    ActualBasePos = column;
    // sample is an id in the project, while ActualSample is a row of this contig. A sample that is
    // not in the contig falls back to the first row.
    ActualSample = at == ids.end() ? 0 : static_cast<int>(at - ids.begin());
    SetViewPostionInContig();
}

void TContigEditForm::ChooseGeneticCode(int index) {
    if (index < 0 || static_cast<size_t>(index) >= GeneticCode.size()) return;
    ActualGeneticCode = GeneticCode[static_cast<size_t>(index)];
    // The table is derived from the code, so the two must change together. Only the translation is
    // drawn with it, which is why no other area is repainted.
    AminoAcid = AminoAcidTable(ActualGeneticCode);
    Ui.ASImage->update();
}

void TContigEditForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RememberWindowSize(*this, Preferences.ContigEditorSize);
}

void TContigEditForm::ShowQualityScores(bool shown) {
    Preferences.ContigEditorShowsQuality = shown;
    // Quality rows are nodes of the list, so switching them on or off takes a new list and not
    // just a repaint.
    BuildSampleTree();
    SetViewPostionInContig();
}

// ---------------------------------------------------------------------------------------------
// Overview

void TContigEditForm::DrawOverview(QPainter& target) {
    const int w = Ui.Image1->width(), h = Ui.Image1->height();
    // Drawn at the screen's pixel ratio so the arrows stay crisp at fractional scales.
    const qreal ratio = Ui.Image1->devicePixelRatioF();
    // Painted into an image first because the bitwise AND further down is a raster operation,
    // which Qt supports on a QImage but not on every paint device. Coordinates stay in logical
    // pixels, as the ratio is set on the image.
    QImage image(QSize(std::max(1, w), std::max(1, h)) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(colours::Cream);
    QPainter p(&image);
    DrawGradient(p, QRect(0, 0, w, h), true, {colours::HeaderTop, colours::HeaderBottom}, 1);
    const int n = static_cast<int>(Contig().SeqID.size());
    if (n > 0 && ContigCompleteLenght > 0) {
        // b is the height of one read and c a fifth of it, for the gap. With h 104 and 5 reads, b
        // is 20 and c is 4: the first read runs from 4 to 21, and the second starts at 24.
        const float b = (h - 4) / static_cast<float>(n), c = b / 5;
        // Maps columns to pixels with a margin of 2 on each side: at width 204 and length 1000,
        // column 500 goes to 500 * 200 / 1000 + 2 = 102.
        auto scale = [&](double pos) { return static_cast<int>(Rnd(pos * (w - 4) / ContigCompleteLenght + 2)); };
        for (int i = 0; i < n; ++i) {
            const TSample& s = MyAssemblyProject.Sample[Contig().SeqID[static_cast<size_t>(i)]];
            const int top = static_cast<int>(Rnd(i * b + 2 + c / 2)), mid = static_cast<int>(Rnd(i * b + 2 + b / 2)),
                      bottom = static_cast<int>(Rnd((i + 1) * b + 2)) - 1;
            p.setPen(colours::PaleGrey);
            p.setBrush(colours::PaleGrey);
            // The grey bar spans the whole read. The arrow painted over it covers only the part
            // between the trims, so trimmed ends stay grey.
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
        const TNBTreeView& t = *Ui.SequenceNBTreeView;
        // All reads count as in view if the list reports no visible rows.
        int topRow = 0, bottomRow = n - 1;
        if (const auto rows = t.VisibleRows(); !rows.empty()) {
            topRow = t.Item(rows.front().NodeID).Data.ArrayID;
            bottomRow = t.Item(rows.back().NodeID).Data.ArrayID;
        }
        int y1 = static_cast<int>(Rnd(topRow * b + 2 + c / 2)), y2 = static_cast<int>(Rnd((bottomRow + 1) * b + 2 + c / 2));
        // Half the visible columns on either side of the cursor: at column 500 with 100 in view,
        // length 1000 and width 204, the frame runs from 92 to 112.
        int x1 = static_cast<int>(Rnd((ActualBasePos - BasesInView / 2.0) / ContigCompleteLenght * (w - 4) + 2));
        int x2 = static_cast<int>(Rnd((ActualBasePos + BasesInView / 2.0) / ContigCompleteLenght * (w - 4) + 2));
        if (x1 == x2) x2 = x1 + 1;
        if (y1 == y2) y2 = y1 + 1;
        // Long contigs would shrink the frame to a line. Anything narrower than 5 pixels grows by
        // 3 on each side, so a width of 1 becomes 7.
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
        // Yellow has full red and green and no blue, so ANDing it clears only the blue of the
        // pixels in view and leaves the arrows visible.
        p.setBrush(Qt::yellow);
        p.drawRect(x1, y1, x2 - x1, y2 - y1);
        p.setPen(colours::ArrowLine);
        p.setBrush(colours::ArrowLine);
        // Four rectangles cover what lies above, left, right and below the frame. The corners are
        // inclusive, hence the steps of 1. Dark areas may overlap, since ANDing the same colour
        // twice changes nothing, but they must not reach into the frame.
        p.drawRect(QRect(QPoint(0, 0), QPoint(w - 1, y1 - 1)));
        p.drawRect(QRect(QPoint(0, y1), QPoint(x1 - 1, y2)));
        p.drawRect(QRect(QPoint(x2 + 1, y1), QPoint(w - 1, y2)));
        p.drawRect(QRect(QPoint(0, y2 + 1), QPoint(w - 1, h - 1)));
    }
    // Painting on the image has to be finished before the image itself is drawn.
    p.end();
    target.drawImage(0, 0, image);
}

void TContigEditForm::OverviewMouseMove(QMouseEvent* e) {
    const int w = Ui.Image1->width(), h = Ui.Image1->height(), n = static_cast<int>(Contig().SeqID.size());
    const double x = e->position().x(), y = e->position().y();
    if (w <= 4 || h <= 4 || n == 0 || ContigCompleteLenght == 0) return;
    // Reverses the scale of DrawOverview: at width 204 and length 1000, x 102 gives 500, plus 1 as
    // columns count from 1. The view moves only when the button is released.
    MouseBasePos = std::clamp(static_cast<int>(Rnd((x - 2) / (w - 4) * ContigCompleteLenght)) + 1, 1,
                              static_cast<int>(ContigCompleteLenght));
    // MouseSeqID is a row of the contig, not a sample id. With h 104 and 5 reads, y 45 gives 43 *
    // 5 / 100, cut to row 2.
    MouseSeqID = std::clamp(static_cast<int>(std::trunc((y - 2) * n / (h - 4))), 0, n - 1);
}

void TContigEditForm::OverviewMouseUp() {
    ActualBasePos = MouseBasePos;
    ActualSample = MouseSeqID;
    auto covers = [&](int row, int from, int to) {
        const TSample& s = SampleOfRow(row);
        return static_cast<long long>(s.Offset) <= to && from <= static_cast<long long>(s.Offset + s.SSSeq.size());
    };
    // The read pointed at may have no base in that column, and its row would then look empty. The
    // nearest row with bases within half a view of the column is taken instead.
    if (!covers(ActualSample, ActualBasePos, ActualBasePos)) {
        const int half = static_cast<int>(BasesInView / 2), n = static_cast<int>(Contig().SeqID.size());
        int best = -1;
        // The comparison is strict, so of two rows equally far away the upper one wins: from row
        // 5, row 3 comes before row 7. If no read fits, the row pointed at stays.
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
    // Turns a row of the contig into its place among the visible list rows, which is the unit the
    // scroll bars count in. RowOfLookup goes the other way.
    const TNBTreeView& t = *Ui.SequenceNBTreeView;
    for (int id = 0; id < static_cast<int>(t.Nodes().size()); ++id)
        if (t.Item(id).Data.NodeType == TNBNodeType::TSampleNode && t.Item(id).Data.ArrayID == row)
            return t.GetLookupFromRealIndex(id);
    return 0;
}

int TContigEditForm::RowOfLookup(int lookup) const {
    const auto& visible = Ui.SequenceNBTreeView->VisibleNodeIDs();
    // Also covers an empty list, where no lookup is valid; the first row is the fallback.
    if (lookup < 0 || static_cast<size_t>(lookup) >= visible.size()) return 0;
    return Ui.SequenceNBTreeView->Item(visible[static_cast<size_t>(lookup)]).Data.ArrayID;
}

int TContigEditForm::SampleAtY(int y) const {
    const TNBTreeView& t = *Ui.SequenceNBTreeView;
    const int node = t.NodeAt(QPoint(0, y));
    // The result is a sample id in the project, not a row, and -1 where there is no read.
    if (node < 0) return -1;
    const auto row = static_cast<size_t>(t.Item(node).Data.ArrayID);
    return row < Contig().SeqID.size() ? static_cast<int>(Contig().SeqID[row]) : -1;
}

int TContigEditForm::SamplePositionAtX(int sample, int x) const {
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(sample)];
    // The cell of ActualBasePos is in the middle of the area. With width 650, Xtick 13, cursor 100
    // and Offset 40, x 358 is two cells to the right, which is column 102 and position 62 in the
    // read.
    const long long p = Rnd(ActualBasePos + (x - Xtick / 2.0 - Ui.ConsensusImage->width() / 2.0) / Xtick - s.Offset);
    // Left of the read the result is 0, which is not a base, and right of it the last position.
    return static_cast<int>(std::clamp<long long>(p, 0, static_cast<long long>(s.SSSeq.size())));
}

void TContigEditForm::SequenceMouseMove(QMouseEvent* e) {
    if (IsCurrentlyReassembling) return;
    const int x = static_cast<int>(e->position().x());
    // While a trim mark is dragged, the read and the end chosen at the press stay fixed, even if
    // the pointer wanders over other rows. The consensus is not rebuilt until the button is
    // released.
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
    Ui.SequenceImage->unsetCursor();
    // AnyImageMouseDown starts a drag from this mark, so one left over from an earlier move would
    // turn a plain click into a trim.
    HoverMark = TTrimMark::None;
    const int sample = SampleAtY(static_cast<int>(e->position().y()));
    if (sample < 0) return Ui.SequenceImage->setToolTip(QString()); // no row, no hint of the last one
    MouseHoverOverID = sample;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(sample)];
    // Later hints take precedence: a trim mark replaces an annotation, the last annotation at x
    // replaces earlier ones, and the base is described only if neither is there.
    QString hint;
    for (const TAnnotation& a : VisibleAnnotations(s, RowView(), Ui.SequenceImage->width()))
        if (a.Pos <= x && x <= a.Pos + a.Length) hint = "<b>Annotation:</b><br>" + QString::fromStdString(a.Caption);
    HoverMark = TrimMarkAt(s, x, Ui.ConsensusImage->width() / 2, ActualBasePos, Xtick);
    if (HoverMark != TTrimMark::None) {
        Ui.SequenceImage->setCursor(Qt::SplitHCursor);
        hint = TrimMarkHint(HoverMark);
        DoLeftTrimChange = HoverMark == TTrimMark::Left;
    }
    if (hint.isEmpty()) hint = BaseHint(s, SamplePositionAtX(sample, x), Contig().Offset);
    Ui.SequenceImage->setToolTip(hint);
}

void TContigEditForm::SequenceMouseUp() {
    if (!DoTrimMove) return;
    DoTrimMove = false;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(MouseHoverOverID)];
    if ((DoLeftTrimChange ? s.LeftTrim : s.RightTrim) == TrimChangeStartPos) {
        // Only a snapshot that was really kept at the press is taken back; otherwise this would
        // discard an older step.
        if (TrimSnapshotKept) History().DiscardNewest(); // a drag that ended where it began is no step
        return;
    }
    EnableReAssembly(true);
    // Done once for the whole drag, as the moves only shifted the trim and redrew the rows.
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
        // The same rules as the Consensus Type menu, so the two never differ.
        QMenu menu;
        // The temporary menu shares the actions without owning them, so they outlive it.
        menu.addActions(Ui.ConsensusTypeMenu->actions());
        // Called by hand because the aboutToShow signal of the real menu does not fire for this
        // temporary one.
        CheckConsensusType();
        menu.exec(e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (MouseHoverOverID >= 0) ShowEditorPanel(MouseHoverOverID);
    if (image != TImage::Sequence) return;
    if (HoverMark != TTrimMark::None && MouseHoverOverID >= 0) {
        const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(MouseHoverOverID)];
        // Taken before the first move changes the trim, and limited to the read end being dragged.
        TrimSnapshotKept = SaveSnapshot(History(), this, ReadEndScope(MouseHoverOverID, DoLeftTrimChange));
        TrimChangeStartPos = DoLeftTrimChange ? s.LeftTrim : s.RightTrim;
        DoTrimMove = true;
        return;
    }
    const int a = Ui.ConsensusImage->width() / 2, x = static_cast<int>(e->position().x());
    // Integer division cuts toward zero, so half a cell is added on the right and taken off on the
    // left to round to the nearest column. With a 325, Xtick 13 and cursor 100, x 345 gives 102
    // and x 305 gives 98.
    int column = x < a ? (x - a - Xtick / 2) / Xtick + ActualBasePos : (x + Xtick / 2 - a) / Xtick + ActualBasePos;
    // Keeps the cursor on the consensus: with Offset 3 and 200 bases, columns 4 to 203.
    column = std::clamp(column, Contig().Offset + 1, Contig().Offset + static_cast<int>(Contig().Consensus.size()));
    // A changed value goes through the handler of the bar, which sets ActualBasePos and hides the
    // panel. So the next line uses the new column and shows the panel again if the read's kept
    // part covers it.
    Ui.PositionScrollBar->setValue(column);
    if (MouseHoverOverID >= 0 && CoversKept(MouseHoverOverID, ActualBasePos)) ShowEditorPanel(MouseHoverOverID);
}

void TContigEditForm::wheelEvent(QWheelEvent* event) {
    // Alt zooms the traces up and down; Qt turns Alt + wheel into a horizontal wheel, so either
    // axis counts then. Shift moves along the contig; alone, the rows scroll; Ctrl makes the
    // step ten. A horizontal wheel (tilt, touchpad) without Alt moves along the contig too.
    const QPoint angle = event->angleDelta();
    const bool alt = event->modifiers() & Qt::AltModifier;
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0) return;
    event->accept();
    // Only the direction counts, so a turn gives one step however large its delta is.
    const int sign = delta > 0 ? 1 : -1;
    // The two factors undo each other: 100 goes to 125 and back to 100, apart from rounding and
    // the limits.
    if (alt) return SetTraceRowHeight(static_cast<int>(std::lround(TraceRowHeight * (sign > 0 ? 1.25 : 0.8))));
    const int step = event->modifiers() & Qt::ControlModifier ? 10 : 1;
    if (event->modifiers() & Qt::ShiftModifier || angle.y() == 0)
        Ui.PositionScrollBar->setValue(Ui.PositionScrollBar->value() - sign * step);
    else
        Ui.VScrollBar->setValue(Ui.VScrollBar->value() - sign * step);
}

// ---------------------------------------------------------------------------------------------
// Editor panel

bool TContigEditForm::CoversKept(int sample, int column) const {
    // The namespace has to be written out, as the member of the same name hides the free function.
    return ampliko::CoversKept(MyAssemblyProject, sample, column);
}

uint8_t TContigEditForm::ConsensusCodeAt(int column) const {
    return ampliko::ConsensusCodeAt(MyAssemblyProject, contigID, column);
}

void TContigEditForm::ShowEditorPanel(int AEditSeqID) {
    if (AEditSeqID < 0 || static_cast<size_t>(AEditSeqID) >= MyAssemblyProject.Sample.size()) return;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(AEditSeqID)];
    // The position in the read counts from 1: column 100 with Offset 40 is position 60, stored at
    // index 59. If the read does not reach the column, the panel and EditSeqID stay as they are.
    const long long p = static_cast<long long>(ActualBasePos) - s.Offset;
    if (p < 1 || p > static_cast<long long>(s.SSSeq.size())) return;
    EditSeqID = AEditSeqID;
    const char byte = s.SSSeq[static_cast<size_t>(p - 1)];
    // One byte holds both the current and the original base, so an edited base can be reset
    // without a second copy of the read.
    const uint8_t current = CurrentCode(byte), original = OriginalCode(byte), consensus = ConsensusCodeAt(ActualBasePos);
    // Over the cursor cell of the sample's row.
    const TNBTreeView& t = *Ui.SequenceNBTreeView;
    for (const auto& visible : t.VisibleRows()) {
        const TNBTreeNode& n = t.Item(visible.NodeID);
        if (n.Data.NodeType != TNBNodeType::TSampleNode ||
            Contig().SeqID[static_cast<size_t>(n.Data.ArrayID)] != static_cast<uint32_t>(AEditSeqID))
            continue;
        // The frame is moved and shown only if the read's own row is among the visible ones; the
        // panel itself appears either way.
        Ui.EditorShape->setGeometry(Ui.SequenceImage->width() / 2 - Xtick / 2, visible.Top, Xtick + 2,
                                    visible.Bottom - visible.Top);
        Ui.EditorShape->show();
        break;
    }
    Ui.ACGTSelector->SetState(current);
    Ui.EditorResetBaseSpeedButton->setEnabled(original != current);
    Ui.EditorAcceptAsInConsensusSpeedButton->setEnabled(consensus != current);
    Ui.EditorAcceptAsInConsensusSpeedButton->setToolTip(QString("Accept '") + CodeLetter(consensus) + "' of consensus sequence");
    Ui.EditorSetAllSpeedButton->setToolTip(QString("Set '") + CodeLetter(current) + "' in alignment column");
    Ui.EditorResetBaseSpeedButton->setToolTip(QString("Reset to original '") + CodeLetter(original) + "' ");
    // With position 60, LeftTrim 11, RightTrim 400 and 450 bases, TrimPos is 50. The label below
    // shows 10 trimmed, 49 before, 340 after and 50 trimmed, which together with the base itself
    // make 450.
    Ui.EditorPosLabel->setText("Pos: " + QString::number(p) + ", TrimPos: " + QString::number(p - s.LeftTrim + 1));
    Ui.PositionLabel->setText(QString("[✂%1+] %2◄─┼─►%3[+✂%4]")
                                  .arg(static_cast<long long>(s.LeftTrim) - 1)
                                  .arg(p - s.LeftTrim)
                                  .arg(static_cast<long long>(s.RightTrim) - p)
                                  .arg(static_cast<long long>(s.SSSeq.size()) - s.RightTrim));
    Ui.EditorPanel->show();
    Ui.PositionLabel->show();
    // The tool bar makes room for the panel now, not at its next turn.
    Ui.EditorPanel->parentWidget()->layout()->activate();
    Ui.MnuBasePosition->setEnabled(true);
    Ui.InsertColumnAction->setEnabled(true);
    Ui.DeleteColumnAction->setEnabled(true);
    // Typed keys now go to the base selector. The move of the focus also reaches EditorPanelExit
    // through focusChanged.
    Ui.ACGTSelector->setFocus();
}

void TContigEditForm::HideEditorPanel() {
    Ui.EditorPanel->hide();
    Ui.EditorShape->hide();
    Ui.PositionLabel->hide();
    // These commands work on the cursor column and are available only while the panel is shown;
    // ShowEditorPanel enables the same three. EditSeqID keeps its value here.
    Ui.MnuBasePosition->setEnabled(false);
    Ui.InsertColumnAction->setEnabled(false);
    Ui.DeleteColumnAction->setEnabled(false);
}
