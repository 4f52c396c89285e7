#include "editors/NB_ContigEditForm.h"

#include "assembly/NB_ContigEditing.h"
#include "assembly/NB_ContigOperations.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ACGTSelector.h"
#include "undo/NB_UndoManager.h"
#include "widgets/NB_TreeView.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

using namespace ampliko;

// The contig editor's commands that change the project, its keyboard map, and search and jump.

// ---------------------------------------------------------------------------------------------
// Editing

void TContigEditForm::RunEdit(const TEditScope& scope, const std::function<TEditResult()>& rule, TEditView view) {
    const bool kept = SaveSnapshot(History(), this, scope);
    const TEditResult r = rule();
    if (r.Changed == 0) {
        if (kept) History().DiscardNewest();
        return;
    }
    ComputeContigExtent();
    if (r.Edited) EnableReAssembly(true);
    Changed(r.Changed);
    if (view == TEditView::Rows) {
        BuildSampleTree();
        ComputeGeometry();
    }
    if (view == TEditView::Bases)
        RedrawSequences();
    else
        SetViewPostionInContig();
}

void TContigEditForm::Changed(unsigned what) {
    MyAssemblyProject.SetProjectHasBeenChanged({what, {}, {}, this});
}

void TContigEditForm::EnableReAssembly(bool on) {
    Ui.ReAssembleSpeedButton->setEnabled(on);
    Ui.MnuReAssemble->setEnabled(on);
}

void TContigEditForm::TrimAtPointer(int x, bool leftEnd) {
    const int sample = MouseHoverOverID;
    const int b = SamplePositionAtX(sample, x);
    RunEdit(
        ReadEndScope(sample, leftEnd),
        [&] {
            return TrimReadEndAt(MyAssemblyProject, sample, leftEnd, b) ? TEditResult{chTrims | chBases, true} : TEditResult{};
        },
        TEditView::Bases);
    ShowEditorPanel(sample);
}

void TContigEditForm::RebuildConsensus() {
    ampliko::RebuildConsensus(MyAssemblyProject, contigID);
    ComputeContigExtent();
}

// The read position of the edited base under the cursor; 0 where the edited row has none.
uint32_t TContigEditForm::EditedPosition() const {
    if (EditSeqID < 0) return 0;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(EditSeqID)];
    const long long p = static_cast<long long>(ActualBasePos) - s.Offset;
    return p < 1 || p > static_cast<long long>(s.SSSeq.size()) ? 0 : static_cast<uint32_t>(p);
}

void TContigEditForm::SetBaseAtPosition(int sample, int column, uint8_t code) {
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(sample)];
    const long long p = static_cast<long long>(column) - s.Offset;
    if (p < 1 || p > static_cast<long long>(s.SSSeq.size())) return;
    SetBaseAs("Edit base", sample, column, static_cast<uint32_t>(p), code);
}

void TContigEditForm::SetBaseAs(const std::string& caption, int sample, int column, uint32_t position, uint8_t code) {
    RunEdit(
        BaseScope(caption, sample, position),
        [&] {
            ampliko::SetBase(MyAssemblyProject, contigID, sample, column, code);
            return TEditResult{chBases, true};
        },
        TEditView::Bases);
    ShowEditorPanel(sample);
}

void TContigEditForm::ResetBase() {
    const uint32_t p = EditedPosition();
    if (p == 0) return;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(EditSeqID)];
    SetBaseAs("Reset base", EditSeqID, ActualBasePos, p, OriginalCode(s.SSSeq[p - 1]));
}

void TContigEditForm::AcceptAsInConsensus() {
    const uint32_t p = EditedPosition();
    if (p == 0) return;
    SetBaseAs("Accept single base as in consensus", EditSeqID, ActualBasePos, p, ConsensusCodeAt(ActualBasePos));
    if (Ui.MnuAutoLocate->isChecked()) JumpToBaseState(1, bsConflict);
}

void TContigEditForm::SetToAll() {
    const uint32_t p = EditedPosition();
    if (p == 0) return;
    const uint8_t code = CurrentCode(MyAssemblyProject.Sample[static_cast<size_t>(EditSeqID)].SSSeq[p - 1]);
    const bool jump = Ui.MnuAutoLocate->isChecked();
    RunEdit(
        ContigBasesScope("Set all", contigID),
        [&] {
            SetColumn(MyAssemblyProject, contigID, ActualBasePos, code);
            return TEditResult{chBases, true};
        },
        jump ? TEditView::Columns : TEditView::Bases);
    if (jump) JumpToBaseState(1, bsConflict);
}

void TContigEditForm::ResetAllColumn() {
    RunEdit(
        ContigBasesScope("Reset all", contigID),
        [&] {
            ResetColumn(MyAssemblyProject, contigID, ActualBasePos);
            return TEditResult{chBases, true};
        },
        TEditView::Bases);
}

void TContigEditForm::ResetAllContig() {
    RunEdit(
        ContigBasesScope("Reset all", contigID),
        [&] {
            ResetContig(MyAssemblyProject, contigID);
            return TEditResult{chBases, true};
        },
        TEditView::Bases);
}

void TContigEditForm::AcceptAllContig() {
    RunEdit(
        ContigBasesScope("Accept all", contigID),
        [&] {
            AcceptContig(MyAssemblyProject, contigID);
            return TEditResult{chBases, true};
        },
        TEditView::Bases);
}

void TContigEditForm::InsertColumn() {
    RunEdit(
        ContigColumnScope("Insert column", contigID),
        [&] {
            ampliko::InsertColumn(MyAssemblyProject, contigID, ActualBasePos);
            return TEditResult{chBases, false};
        },
        TEditView::Columns);
}

void TContigEditForm::DeleteColumn() {
    // Bases turned into gaps are an edit like any other: re-assembly becomes available.
    RunEdit(
        ContigColumnScope("Delete column", contigID),
        [&] {
            return TEditResult{chBases, !ampliko::DeleteColumn(MyAssemblyProject, contigID, ActualBasePos)};
        },
        TEditView::Columns);
}

void TContigEditForm::ReverseComplement() {
    RunEdit(
        TurnContigScope(contigID),
        [&] {
            ReverseComplementContig(MyAssemblyProject, contigID);
            return TEditResult{chBases | chTrims, false};
        },
        TEditView::Rows);
}

void TContigEditForm::RemoveSelectedSamples() {
    std::vector<int> rows;
    for (const TNBTreeNode& n : Ui.SequenceNBTreeView->Nodes())
        if (n.IsSelected && n.Data.NodeType == TNBNodeType::TSampleNode) rows.push_back(n.Data.ArrayID);
    bool removed = false;
    RunEdit(
        WholeProjectScope("Sample removal from contig"),
        [&] {
            removed = RemoveSamplesFromContig(MyAssemblyProject, contigID, rows);
            if (!removed) return TEditResult{};
            EditSeqID = MouseHoverOverID = -1;
            return TEditResult{chContigs | chBases, true};
        },
        TEditView::Rows);
    if (!removed)
        QMessageBox::information(this, "Ampliko",
                                 "Cannot remove sample because less than two samples would remain in contig!\r\n"
                                 "To destroy a contig choose 'dissolve contig' button in the main window.");
}

void TContigEditForm::ReAssemble() {
    const int anchor = MouseHoverOverID >= 0 ? MouseHoverOverID : static_cast<int>(Contig().SeqID.front());
    if (MyAssemblyProject.Sample[static_cast<size_t>(anchor)].ContigID == 0) return;
    IsCurrentlyReassembling = true;
    HideEditorPanel();
    EnableReAssembly(false);
    setEnabled(false);
    RunEdit(
        WholeProjectScope("Re-assembly"),
        [&] {
            // Reassemble joins by settings of its own, which stay in the project afterwards.
            SetReassemblySettings(MyAssemblyProject);
            const TAssemblySettings settings = MyAssemblyProject;
            ReAssembleContig(MyAssemblyProject, anchor, settings);
            EditSeqID = MouseHoverOverID = -1;
            return TEditResult{chContigs | chBases | chTrims, false};
        },
        TEditView::Rows);
    IsCurrentlyReassembling = false;
    setEnabled(true);
}

void TContigEditForm::SetConsensusType(int type) {
    RunEdit(
        ConsensusTypeScope(contigID),
        [&] {
            Contig().ConsensusType = type;
            RebuildConsensus();
            return TEditResult{chBases, false};
        },
        TEditView::Bases);
}

void TContigEditForm::Undo() {
    const std::vector<uint32_t> expanded = ExpandedSamples();
    if (History().UnDo()) ShowRestoredState(expanded);
}

void TContigEditForm::Redo() {
    const std::vector<uint32_t> expanded = ExpandedSamples();
    if (History().ReDo()) ShowRestoredState(expanded);
}

std::vector<uint32_t> TContigEditForm::ExpandedSamples() const {
    std::vector<uint32_t> expanded;
    for (const TNBTreeNode& n : Ui.SequenceNBTreeView->Nodes())
        if (n.Data.NodeType == TNBNodeType::TSampleNode && n.IsExpanded)
            expanded.push_back(Contig().SeqID.at(static_cast<size_t>(n.Data.ArrayID)));
    return expanded;
}

void TContigEditForm::ExpandSampleRows(const std::vector<uint32_t>& samples) {
    Ui.SequenceNBTreeView->EditNodes([&](TNBTreeNode& n) {
        if (n.Data.NodeType == TNBNodeType::TSampleNode &&
            std::find(samples.begin(), samples.end(), Contig().SeqID[static_cast<size_t>(n.Data.ArrayID)]) != samples.end())
            n.IsExpanded = true;
    });
}

void TContigEditForm::ShowRestoredState(const std::vector<uint32_t>& expanded) {
    // A step of a re-assembly can take away contigs, this one's included.
    if (static_cast<size_t>(contigID) >= MyAssemblyProject.Contig.size() || Contig().SeqID.empty()) {
        Changed(ampliko::chEverything);
        close();
        return;
    }
    RebuildConsensus();
    Changed(ampliko::chEverything);
    BuildSampleTree();
    ExpandSampleRows(expanded); // the rows the user had opened stay open
    ComputeGeometry();
    SetViewPostionInContig();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void TContigEditForm::MoveEditRow(int step) {
    // With no read being edited yet, Down starts at the first row and Up at the last, so the
    // keyboard alone reaches the editing panel.
    const auto& ids = Contig().SeqID;
    const auto at = std::find(ids.begin(), ids.end(), static_cast<uint32_t>(EditSeqID));
    if (EditSeqID >= 0 && at == ids.end()) return;
    const long long from = EditSeqID >= 0 ? at - ids.begin() : step > 0 ? -1 : static_cast<long long>(ids.size());
    for (long long row = from + step; row >= 0 && row < static_cast<long long>(ids.size()); row += step) {
        if (!CoversKept(static_cast<int>(ids[static_cast<size_t>(row)]), ActualBasePos)) continue;
        EditSeqID = static_cast<int>(ids[static_cast<size_t>(row)]);
        ActualSample = static_cast<int>(row);
        SetViewPostionInContig();
        ShowEditorPanel(EditSeqID);
        return;
    }
}

void TContigEditForm::KeyToEditedEnd(int column) {
    const int edited = EditSeqID;
    ActualBasePos = column;
    SetViewPostionInContig();
    ShowEditorPanel(edited);
}

void TContigEditForm::keyPressEvent(QKeyEvent* event) {
    if (!HandleMappedKey(event)) QWidget::keyPressEvent(event);
}

bool TContigEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && watched == Ui.SequenceNBTreeView->TreeViewImage()) ShowFullNameHint(event);
    // Keys meant for a control of this window pass the map first, as they would in a form that
    // previews its keys; the window's own keys arrive through keyPressEvent.
    if (event->type() == QEvent::KeyPress && watched != this && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && !KeyBelongsToControl(watched, static_cast<QKeyEvent*>(event)) &&
        HandleMappedKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TContigEditForm::KeyBelongsToControl(QObject* control, const QKeyEvent* event) {
    // A text field moves its cursor with Left and Right, a list its choice with Up and Down;
    // with Ctrl or Alt they stay the map's (the jumps).
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const int key = event->key();
    if (qobject_cast<QLineEdit*>(control)) return key == Qt::Key_Left || key == Qt::Key_Right;
    if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control) ||
        qobject_cast<QAbstractSpinBox*>(control))
        return key == Qt::Key_Up || key == Qt::Key_Down;
    return false;
}

bool TContigEditForm::HandleMappedKey(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier, alt = event->modifiers() & Qt::AltModifier,
               shift = event->modifiers() & Qt::ShiftModifier;
    const TSample* e = EditSeqID >= 0 ? &MyAssemblyProject.Sample[static_cast<size_t>(EditSeqID)] : nullptr;
    switch (event->key()) {
    case Qt::Key_L:
        if (!ctrl) return false;
        Ui.MnuAutoLocate->toggle();
        return true;
    case Qt::Key_Z:
        if (!ctrl) return false;
        shift ? Redo() : Undo();
        return true;
    case Qt::Key_Y:
        if (!ctrl) return false;
        Redo();
        return true;
    case Qt::Key_Home:
        if (!e) return false;
        KeyToEditedEnd(static_cast<int>(e->Offset + (ctrl ? 1 : e->LeftTrim)));
        return true;
    case Qt::Key_End:
        if (!e) return false;
        KeyToEditedEnd(static_cast<int>(e->Offset + (ctrl ? e->SSSeq.size() : e->RightTrim)));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Ui.SearchEdit->hasFocus()) return false;
        AcceptAsInConsensus();
        return true;
    case Qt::Key_W:
        if (!ctrl) return false;
        close();
        return true;
    case Qt::Key_Escape:
        // The first Esc leaves the base being edited, the next closes the window.
        Ui.EditorPanel->isVisible() ? HideEditorPanel() : static_cast<void>(close());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        MoveEditRow(event->key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        if (ctrl || alt)
            FindButton(step < 0 ? 2 : 1, event->modifiers());
        else if (e && CoversKept(EditSeqID, ActualBasePos + step))
            KeyToEditedEnd(ActualBasePos + step);
        else if (!e) // nothing edited yet: the cursor column moves, so the arrows work from the start
            Ui.PositionScrollBar->setValue(ActualBasePos + step);
        return true;
    }
    default:
        return false;
    }
}

void TContigEditForm::ShowFullNameHint(QEvent* event) {
    // The list may be narrower than a name: its hint is the whole name of the read under the pointer.
    QWidget* surface = Ui.SequenceNBTreeView->TreeViewImage();
    const int node = Ui.SequenceNBTreeView->NodeAt(static_cast<QHelpEvent*>(event)->pos());
    QString name;
    if (node >= 0 && Ui.SequenceNBTreeView->Item(node).Data.NodeType == TNBNodeType::TSampleNode)
        name = QString::fromStdString(Ui.SequenceNBTreeView->Item(node).Caption).toHtmlEscaped();
    surface->setToolTip(name);
}

void TContigEditForm::EditorPanelExit(QWidget* old, QWidget* now) {
    // Only a move to another control of this window: a message box or another window taking the
    // focus leaves the panel as it is.
    if (!old || !now || !Ui.EditorPanel->isVisible() || now->window() != this) return;
    // Opening a menu is no move away: the base editing goes on when it closes, unless the focus
    // then goes on to another control.
    const auto isMenu = [](const QWidget* w) { return qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w); };
    if (isMenu(now)) return;
    if ((Ui.EditorPanel->isAncestorOf(old) || isMenu(old)) && !Ui.EditorPanel->isAncestorOf(now)) HideEditorPanel();
}

// ---------------------------------------------------------------------------------------------
// Search and jump

void TContigEditForm::FindButton(int mode, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) {
        JumpToBaseState(mode, (modifiers & Qt::AltModifier) ? bsConflict + bsEdited : bsConflict);
    } else if (!Ui.SearchEdit->text().isEmpty()) {
        FindMotif(Ui.SearchEdit->text(), mode, !(modifiers & Qt::ShiftModifier));
    } else {
        SetViewPostionInContig();
    }
}

void TContigEditForm::FindMotif(const QString& motif, int mode, bool inTrimOnly) {
    const ampliko::TEditorHit hit =
        ampliko::FindMotif(MyAssemblyProject, contigID, motif.toStdString(), mode, inTrimOnly, ActualBasePos);
    if (hit.Column != 0) {
        ActualSample = hit.Row;
        ActualBasePos = static_cast<int>(hit.Column);
    }
    SetViewPostionInContig();
}

bool TContigEditForm::JumpToBaseState(int mode, int mask) {
    const int64_t column =
        ampliko::NextFlaggedColumn(MyAssemblyProject, contigID, mode, static_cast<uint8_t>(mask), ActualBasePos);
    if (column == 0) return false;
    JumpToColumn(static_cast<int>(column));
    return true;
}

void TContigEditForm::JumpToColumn(int column) {
    Ui.PositionScrollBar->setValue(column);
    ActualBasePos = column;
    if (const int row = ampliko::RowToReview(MyAssemblyProject, contigID, column); row >= 0) {
        ActualSample = row;
        SetViewPostionInContig();
        ShowEditorPanel(static_cast<int>(Contig().SeqID[static_cast<size_t>(row)]));
        return;
    }
    // Nothing to review there: the rows that hold the column come into view all the same.
    if (const int row = ampliko::FirstRowCovering(MyAssemblyProject, contigID, column); row >= 0) ActualSample = row;
    SetViewPostionInContig();
}
