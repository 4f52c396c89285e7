#include "editors/NB_ContigEditForm.h"

#include "widgets/NB_ProgressForm.h"
#include "widgets/NB_TreeView.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ACGTSelector.h"
#include "undo/NB_UndoManager.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

// The contig editor's commands that change the project, its keyboard map, and search and jump.

namespace {
int BitCount(uint8_t code) { return (code & 1) + ((code >> 1) & 1) + ((code >> 2) & 1) + ((code >> 3) & 1); }

// Motif letters as codes: the 1-based place in the letter table ("U" 16, others 0), so 0 and 16
// never share a bit with a base.
std::vector<uint8_t> MotifCodes(const QString& motif) {
    static const char table[] = "TGKCYSBAWRDMHVNU";
    std::vector<uint8_t> codes;
    for (QChar ch : motif.toUpper()) {
        const char* at = ch.unicode() < 128 && ch.unicode() ? std::strchr(table, static_cast<char>(ch.unicode())) : nullptr;
        codes.push_back(at ? static_cast<uint8_t>(at - table + 1) : 0);
    }
    return codes;
}

// Reversed, each code complemented by reversing its four bits (T and A, G and C swap).
std::vector<uint8_t> ReverseComplementMotif(const std::vector<uint8_t>& codes) {
    std::vector<uint8_t> out(codes.rbegin(), codes.rend());
    for (uint8_t& c : out)
        c = static_cast<uint8_t>(((c & 1) << 3) | ((c & 2) << 1) | ((c & 4) >> 1) | ((c & 8) >> 3));
    return out;
}

// A match of the motif's codes starting at position h on the current bases: gaps after the
// first element are stepped over, a gap at h ends the attempt, positions past the end fail.
bool MotifAt(const std::string& sequence, const std::vector<uint8_t>& motif, long long h) {
    const long long n = static_cast<long long>(sequence.size());
    if (motif.empty() || h < 1 || h > n || CurrentCode(sequence[static_cast<size_t>(h - 1)]) == 0) return false;
    long long p = h;
    for (size_t e = 0; e < motif.size(); ++p) {
        if (p > n) return false;
        const uint8_t a = CurrentCode(sequence[static_cast<size_t>(p - 1)]);
        if (a == 0) continue;
        if (!(a & motif[e])) return false;
        ++e;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Editing

void TContigEditForm::Snapshot(const std::string& caption, int affects, uint32_t dataSet, uint32_t modID, uint32_t posID) {
    SaveSnapshot(*MyUndoManager, this, caption, static_cast<TSnapshotAffects>(affects), dataSet, modID, posID);
}

void TContigEditForm::EditDone() {
    EnableReAssembly(true);
    if (OnProjectChanged) OnProjectChanged();
}

void TContigEditForm::EnableReAssembly(bool on) {
    ReAssembleSpeedButton->setEnabled(on);
    MnuReAssemble->setEnabled(on);
}

void TContigEditForm::TrimAtPointer(int x, bool leftEnd) {
    const int sample = MouseHoverOverID;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(sample)];
    const int b = SamplePositionAtX(sample, x);
    const auto data = AffectedSet({TAffectsTrimming, TAffectsAnnotation});
    if (leftEnd && b < static_cast<long long>(s.RightTrim)) {
        Snapshot("Left trimming", TAffectsSample, data, static_cast<uint32_t>(sample), 0);
        SetLeftTrimAt(MyAssemblyProject, sample, b);
    } else if (!leftEnd && static_cast<long long>(s.LeftTrim) < b + 1) {
        Snapshot("Right trimming", TAffectsSample, data, static_cast<uint32_t>(sample), 0);
        SetRightTrimAt(MyAssemblyProject, sample, b);
    }
    RebuildConsensus();
    EditDone();
    RedrawSequences();
    ShowEditorPanel(sample);
}

void TContigEditForm::UpdateConsensusColumn(int column) {
    TContig& c = Contig();
    const long long q = static_cast<long long>(column) - c.Offset;
    if (q < 1 || q > static_cast<long long>(c.Consensus.size())) return;
    if (c.BaseState.size() != c.Consensus.size() + 1) c.BaseState.assign(c.Consensus.size() + 1, 0);
    uint8_t& state = c.BaseState[static_cast<size_t>(q)];
    state = 0;
    int gaps = 0, bases[4] = {0, 0, 0, 0}; // T, G, C, A
    std::vector<uint8_t> codes;
    for (uint32_t id : c.SeqID) {
        if (!CoversKept(static_cast<int>(id), column)) continue;
        const TSample& s = MyAssemblyProject.Sample[id];
        const char byte = s.SSSeq[static_cast<size_t>(column - static_cast<long long>(s.Offset) - 1)];
        const uint8_t a = CurrentCode(byte);
        if (a == 0) ++gaps;
        for (int bit = 0; bit < 4; ++bit)
            if (a & (1 << bit)) ++bases[bit];
        if (BitCount(a) > 1) state |= bsConflict;
        if (a != OriginalCode(byte)) state |= bsEdited;
        state |= bsCovered;
        codes.push_back(a);
    }
    const int m = std::max({gaps, bases[0], bases[1], bases[2], bases[3]});
    uint8_t code = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (bases[bit] == m && m > 0) code = static_cast<uint8_t>(code | (1 << bit));
    c.Consensus[static_cast<size_t>(q - 1)] = static_cast<char>(code);
    for (uint8_t a : codes)
        if (a != code) state |= bsConflict;
}

void TContigEditForm::RebuildConsensus() {
    Contig().Consensus = MyAssemblyProject.CreateGlobalConsensusSequence(contigID);
    MyAssemblyProject.SetBaseStatesInConsensusSequence(contigID);
    ComputeContigExtent();
}

void TContigEditForm::SetBaseAtPosition(int sample, int column, uint8_t code) {
    TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(sample)];
    const long long p = static_cast<long long>(column) - s.Offset;
    if (p < 1 || p > static_cast<long long>(s.SSSeq.size())) return;
    char& byte = s.SSSeq[static_cast<size_t>(p - 1)];
    byte = static_cast<char>((code << 4) | OriginalCode(byte));
    UpdateConsensusColumn(column);
    EditDone();
    RedrawSequences();
    ShowEditorPanel(sample);
}

void TContigEditForm::ResetBase() {
    if (EditSeqID < 0) return;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(EditSeqID)];
    const long long p = static_cast<long long>(ActualBasePos) - s.Offset;
    if (p < 1 || p > static_cast<long long>(s.SSSeq.size())) return;
    Snapshot("Reset base", TAffectsBase, AffectedSet({TAffectsSequence}), static_cast<uint32_t>(EditSeqID), static_cast<uint32_t>(p));
    SetBaseAtPosition(EditSeqID, ActualBasePos, OriginalCode(s.SSSeq[static_cast<size_t>(p - 1)]));
}

void TContigEditForm::AcceptAsInConsensus() {
    if (EditSeqID < 0) return;
    const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(EditSeqID)];
    const long long p = static_cast<long long>(ActualBasePos) - s.Offset;
    if (p < 1 || p > static_cast<long long>(s.SSSeq.size())) return;
    Snapshot("Accept single base as in consensus", TAffectsBase, AffectedSet({TAffectsSequence}), static_cast<uint32_t>(EditSeqID),
             static_cast<uint32_t>(p));
    SetBaseAtPosition(EditSeqID, ActualBasePos, ConsensusCodeAt(ActualBasePos));
    if (MnuAutoLocate->isChecked()) JumpToBaseState(1, bsConflict);
}

void TContigEditForm::SetToAll() {
    if (EditSeqID < 0) return;
    const TSample& edited = MyAssemblyProject.Sample[static_cast<size_t>(EditSeqID)];
    const long long ep = static_cast<long long>(ActualBasePos) - edited.Offset;
    if (ep < 1 || ep > static_cast<long long>(edited.SSSeq.size())) return;
    Snapshot("Set all", TAffectsContig, AffectedSet({TAffectsSequence}), static_cast<uint32_t>(contigID), 0);
    const uint8_t v = CurrentCode(edited.SSSeq[static_cast<size_t>(ep - 1)]);
    for (uint32_t id : Contig().SeqID) {
        if (!CoversKept(static_cast<int>(id), ActualBasePos)) continue;
        TSample& s = MyAssemblyProject.Sample[id];
        char& byte = s.SSSeq[static_cast<size_t>(ActualBasePos - static_cast<long long>(s.Offset) - 1)];
        byte = static_cast<char>((v << 4) | OriginalCode(byte));
    }
    RebuildConsensus();
    EditDone();
    if (!MnuAutoLocate->isChecked() || !JumpToBaseState(1, bsConflict)) RedrawSequences();
}

void TContigEditForm::ResetAllColumn() {
    Snapshot("Reset all", TAffectsContig, AffectedSet({TAffectsSequence}), static_cast<uint32_t>(contigID), 0);
    for (uint32_t id : Contig().SeqID) {
        if (!CoversKept(static_cast<int>(id), ActualBasePos)) continue;
        TSample& s = MyAssemblyProject.Sample[id];
        char& byte = s.SSSeq[static_cast<size_t>(ActualBasePos - static_cast<long long>(s.Offset) - 1)];
        byte = static_cast<char>(OriginalCode(byte) * 17);
    }
    RebuildConsensus();
    EditDone();
    RedrawSequences();
}

void TContigEditForm::ResetAllContig() {
    Snapshot("Reset all", TAffectsContig, AffectedSet({TAffectsSequence}), static_cast<uint32_t>(contigID), 0);
    for (uint32_t id : Contig().SeqID)
        for (char& byte : MyAssemblyProject.Sample[id].SSSeq) byte = static_cast<char>(OriginalCode(byte) * 17);
    RebuildConsensus();
    EditDone();
    RedrawSequences();
}

void TContigEditForm::AcceptAllContig() {
    Snapshot("Accept all", TAffectsContig, AffectedSet({TAffectsSequence}), static_cast<uint32_t>(contigID), 0);
    for (uint32_t id : Contig().SeqID) {
        TSample& s = MyAssemblyProject.Sample[id];
        for (uint32_t p = std::max(1u, s.LeftTrim); p <= s.RightTrim && p <= s.SSSeq.size(); ++p) {
            char& byte = s.SSSeq[p - 1];
            byte = static_cast<char>((ConsensusCodeAt(static_cast<int>(p + s.Offset)) << 4) | OriginalCode(byte));
        }
    }
    RebuildConsensus();
    EditDone();
    RedrawSequences();
}

void TContigEditForm::InsertColumn() {
    const int c = ActualBasePos;
    // The column commands move trim ends and offsets too: those are kept with the step, or
    // undoing it would leave trims beyond the restored sequence.
    Snapshot("Insert column", TAffectsContig, AffectedSet({TAffectsSequence, TAffectsTrimming, TAffectsAssembly}), static_cast<uint32_t>(contigID), 0);
    for (uint32_t id : Contig().SeqID) {
        TSample& s = MyAssemblyProject.Sample[id];
        if (CoversKept(static_cast<int>(id), c)) {
            const size_t at = static_cast<size_t>(c - static_cast<long long>(s.Offset) - 1);
            s.SSSeq.insert(at, 1, '\0');
            if (!s.QualityScores.empty()) s.QualityScores.insert(std::min(at, s.QualityScores.size()), 1, '\0');
            ++s.RightTrim;
        } else if (c < static_cast<long long>(s.Offset) + s.LeftTrim) {
            ++s.Offset;
        }
    }
    RebuildConsensus();
    MyAssemblyProject.SetProjectHasBeenChanged();
    SetViewPostionInContig();
}

void TContigEditForm::DeleteColumn() {
    const int c = ActualBasePos;
    // The column commands move trim ends and offsets too: those are kept with the step, or
    // undoing it would leave trims beyond the restored sequence.
    Snapshot("Delete column", TAffectsContig, AffectedSet({TAffectsSequence, TAffectsTrimming, TAffectsAssembly}), static_cast<uint32_t>(contigID), 0);
    bool empty = true;
    for (uint32_t id : Contig().SeqID) {
        if (!CoversKept(static_cast<int>(id), c)) continue;
        const TSample& s = MyAssemblyProject.Sample[id];
        if (s.SSSeq[static_cast<size_t>(c - static_cast<long long>(s.Offset) - 1)] != '\0') empty = false;
    }
    if (!empty) {
        for (uint32_t id : Contig().SeqID)
            if (CoversKept(static_cast<int>(id), c)) {
                TSample& s = MyAssemblyProject.Sample[id];
                char& byte = s.SSSeq[static_cast<size_t>(c - static_cast<long long>(s.Offset) - 1)];
                byte = static_cast<char>(OriginalCode(byte));
            }
    } else {
        // A sample before the column moves one column left; one already at column 0 cannot,
        // so every other sample moves one column right instead.
        std::vector<uint32_t> before;
        for (uint32_t id : Contig().SeqID) {
            TSample& s = MyAssemblyProject.Sample[id];
            if (CoversKept(static_cast<int>(id), c)) {
                const size_t at = static_cast<size_t>(c - static_cast<long long>(s.Offset) - 1);
                s.SSSeq.erase(at, 1);
                if (at < s.QualityScores.size()) s.QualityScores.erase(at, 1);
                --s.RightTrim;
            } else if (c < static_cast<long long>(s.Offset) + s.LeftTrim) {
                before.push_back(id);
            }
        }
        const bool blocked = std::any_of(before.begin(), before.end(), [&](uint32_t id) { return MyAssemblyProject.Sample[id].Offset == 0; });
        for (uint32_t id : Contig().SeqID) {
            const bool isBefore = std::find(before.begin(), before.end(), id) != before.end();
            if (blocked && !isBefore) ++MyAssemblyProject.Sample[id].Offset;
            if (!blocked && isBefore) --MyAssemblyProject.Sample[id].Offset;
        }
    }
    RebuildConsensus();
    MyAssemblyProject.SetProjectHasBeenChanged();
    SetViewPostionInContig();
}

void TContigEditForm::ReverseComplement() {
    Snapshot("Reverse complementary", TAffectsContig,
             AffectedSet({TAffectsSequence, TAffectsTrimming, TAffectsAnnotation, TAffectsAssembly}), static_cast<uint32_t>(contigID), 0);
    MyAssemblyProject.ReverseComplementContig(contigID);
    ComputeContigExtent();
    BuildSampleTree();
    MyAssemblyProject.SetProjectHasBeenChanged();
    ComputeGeometry();
    SetViewPostionInContig();
}

void TContigEditForm::RemoveSelectedSamples() {
    std::vector<int> rows;
    for (const TNBTreeNode& n : SequenceNBTreeView->Node)
        if (n.IsSelected && n.Data.NodeType == TNBNodeType::TSampleNode) rows.push_back(n.Data.ArrayID);
    if (static_cast<long long>(Contig().SeqID.size()) - 2 < static_cast<long long>(rows.size())) {
        QMessageBox::information(this, "Ampliko",
                                 "Cannot remove sample because less than two samples would remain in contig!\r\n"
                                 "To destroy a contig choose 'dissolve contig' button in the main window.");
        return;
    }
    Snapshot("Sample removal from contig", TAffectsProject, kAllSampleData, 0, 0);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        auto& ids = Contig().SeqID;
        MyAssemblyProject.DeContigSample(static_cast<int>(ids[static_cast<size_t>(*it)]));
        ids.erase(ids.begin() + *it);
    }
    EditSeqID = MouseHoverOverID = -1;
    RebuildConsensus();
    BuildSampleTree();
    ComputeGeometry();
    SetViewPostionInContig();
    EnableReAssembly(true);
    MyAssemblyProject.SetProjectHasBeenChanged();
}

void TContigEditForm::ReAssemble() {
    const int anchor = MouseHoverOverID >= 0 ? MouseHoverOverID : static_cast<int>(Contig().SeqID.front());
    const int k = static_cast<int>(MyAssemblyProject.Sample[static_cast<size_t>(anchor)].ContigID) - 1;
    if (k < 0) return;
    Snapshot("Re-assembly", TAffectsProject, kAllSampleData, 0, 0);
    IsCurrentlyReassembling = true;
    HideEditorPanel();
    EnableReAssembly(false);
    TProgressForm progress(this);
    progress.HideCancelButton();
    progress.CreateAndShow();
    TContig& contig = MyAssemblyProject.Contig[static_cast<size_t>(k)];
    const std::vector<uint32_t> original(contig.SeqID.begin(), contig.SeqID.end());
    // Every sample back to its reads as sequenced: no gap columns, no offset, trims counted in bases.
    for (size_t i = 0; i < original.size(); ++i) {
        TSample& s = MyAssemblyProject.Sample[original[i]];
        if (i > 0) s.ContigID = 0;
        s.Offset = 0;
        auto basesUpTo = [&](uint32_t p) {
            return static_cast<uint32_t>(std::count_if(s.SSSeq.begin(), s.SSSeq.begin() + std::min<size_t>(p, s.SSSeq.size()),
                                                       [](char b) { return b != '\0'; }));
        };
        const bool gapAtLeft = s.LeftTrim >= 1 && s.LeftTrim <= s.SSSeq.size() && s.SSSeq[s.LeftTrim - 1] == '\0';
        const uint32_t left = basesUpTo(s.LeftTrim) + (gapAtLeft ? 1 : 0), right = basesUpTo(s.RightTrim);
        RemoveSampleGaps(s);
        s.LeftTrim = std::max(1u, left);
        s.RightTrim = std::min<uint32_t>(right, static_cast<uint32_t>(s.SSSeq.size()));
    }
    const TSample& first = MyAssemblyProject.Sample[original.front()];
    contig.SeqID = {original.front()};
    contig.Consensus.clear();
    for (uint32_t p = first.LeftTrim; p <= first.RightTrim && p <= first.SSSeq.size(); ++p) contig.Consensus += static_cast<char>(OriginalCode(first.SSSeq[p - 1]));
    contig.Offset = static_cast<int32_t>(first.LeftTrim) - 1;
    std::vector<uint32_t> list = original;
    setEnabled(false);
    for (int cycle = 1; list.size() > 1; ++cycle) {
        MyAssemblyProject.MinOverlap = 8;
        MyAssemblyProject.MinMatchPercent = 80;
        MyAssemblyProject.MatrixSize = 20;
        std::vector<uint32_t> failed;
        for (size_t i = 1; i < list.size(); ++i) {
            progress.ShowProgessCheckCancelAction("Re-assembling [" + QString::number(list.size()) + " remaining]",
                                                  static_cast<float>(i + 1) / static_cast<float>(list.size()) * 100.0f,
                                                  "Assembly cycle no. " + QString::number(cycle));
            if (!MyAssemblyProject.Bit4AssembleBySeqIDs(static_cast<int>(list[0]), static_cast<int>(list[i]), true, false))
                failed.push_back(list[i]);
        }
        list = std::move(failed);
    }
    for (uint32_t id : original) AlignQualityWithGaps(MyAssemblyProject.Sample[id]);
    MyAssemblyProject.Contig[static_cast<size_t>(k)].Consensus = MyAssemblyProject.CreateGlobalConsensusSequence(k);
    for (size_t c = 0; c < MyAssemblyProject.Contig.size(); ++c) {
        MyAssemblyProject.Contig[c].Consensus = MyAssemblyProject.CreateGlobalConsensusSequence(static_cast<int>(c));
        MyAssemblyProject.SetBaseStatesInConsensusSequence(static_cast<int>(c));
    }
    progress.close();
    EditSeqID = MouseHoverOverID = -1;
    ComputeContigExtent();
    BuildSampleTree();
    ComputeGeometry();
    SetViewPostionInContig();
    IsCurrentlyReassembling = false;
    MyAssemblyProject.SetProjectHasBeenChanged();
    setEnabled(true);
}

void TContigEditForm::Undo() {
    if (!MyUndoManager->UnDo()) return;
    // Undoing a re-assembly can take away contigs, this one's included.
    if (static_cast<size_t>(contigID) >= MyAssemblyProject.Contig.size()) {
        MyAssemblyProject.SetProjectHasBeenChanged();
        close();
        return;
    }
    RebuildConsensus();
    MyAssemblyProject.SetProjectHasBeenChanged();
    BuildSampleTree();
    ComputeGeometry();
    SetViewPostionInContig();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void TContigEditForm::MoveEditRow(int step) {
    if (EditSeqID < 0) return;
    const auto& ids = Contig().SeqID;
    const auto at = std::find(ids.begin(), ids.end(), static_cast<uint32_t>(EditSeqID));
    if (at == ids.end()) return;
    for (long long row = (at - ids.begin()) + step; row >= 0 && row < static_cast<long long>(ids.size()); row += step) {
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
    const bool ctrl = event->modifiers() & Qt::ControlModifier, alt = event->modifiers() & Qt::AltModifier;
    const TSample* e = EditSeqID >= 0 ? &MyAssemblyProject.Sample[static_cast<size_t>(EditSeqID)] : nullptr;
    switch (event->key()) {
    case Qt::Key_L:
        if (ctrl) return MnuAutoLocate->toggle();
        break;
    case Qt::Key_Z:
        if (ctrl) return Undo();
        break;
    case Qt::Key_Home:
        if (e) return KeyToEditedEnd(static_cast<int>(e->Offset + (ctrl ? 1 : e->LeftTrim)));
        break;
    case Qt::Key_End:
        if (e) return KeyToEditedEnd(static_cast<int>(e->Offset + (ctrl ? e->SSSeq.size() : e->RightTrim)));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!SearchEdit->hasFocus()) return AcceptAsInConsensus();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return MoveEditRow(event->key() == Qt::Key_Up ? -1 : 1);
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        if (ctrl || alt) return FindButton(step < 0 ? 2 : 1, event->modifiers());
        if (e && CoversKept(EditSeqID, ActualBasePos + step)) KeyToEditedEnd(ActualBasePos + step);
        return;
    }
    default: break;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Search and jump

void TContigEditForm::FindButton(int mode, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) {
        JumpToBaseState(mode, (modifiers & Qt::AltModifier) ? bsConflict + bsEdited : bsConflict);
    } else if (!SearchEdit->text().isEmpty()) {
        FindMotif(SearchEdit->text(), mode, !(modifiers & Qt::ShiftModifier));
    } else {
        SetViewPostionInContig();
    }
}

void TContigEditForm::FindMotif(const QString& motif, int mode, bool inTrimOnly) {
    const std::vector<uint8_t> forward = MotifCodes(motif), reverse = ReverseComplementMotif(forward);
    const long long length = static_cast<long long>(forward.size());
    long long e = 0;
    for (uint32_t id : Contig().SeqID) {
        const TSample& s = MyAssemblyProject.Sample[id];
        e = std::max<long long>(e, s.Offset + static_cast<long long>(s.SSSeq.size()));
    }
    const long long d = mode <= 1 ? 1 : -1;
    const long long start = mode == 0 ? 1 : mode == 1 ? ActualBasePos + 1 : mode == 2 ? ActualBasePos - 1 : e - length;
    long long bound = d > 0 ? e : 1, best = 0;
    int bestRow = -1;
    auto matchAt = [](const TSample& s, const std::vector<uint8_t>& m, long long h) { return MotifAt(s.SSSeq, m, h); };
    for (size_t row = 0; row < Contig().SeqID.size(); ++row) {
        const TSample& s = MyAssemblyProject.Sample[Contig().SeqID[row]];
        const long long o = s.Offset, n = static_cast<long long>(s.SSSeq.size());
        long long from = start - o, to = bound - o;
        const long long low = inTrimOnly ? s.LeftTrim : 1, high = inTrimOnly ? s.RightTrim : n - length;
        from = std::clamp(from, low, std::max(low, high));
        to = std::clamp(to, low, std::max(low, high));
        long long forwardHit = 0;
        for (long long h = from; h != to; h += d)
            if (matchAt(s, forward, h)) {
                forwardHit = h;
                best = o + h;
                bestRow = static_cast<int>(row);
                bound = best;
                break;
            }
        const long long reverseTo = forwardHit ? forwardHit : to;
        for (long long h = from; h != reverseTo; h += d)
            if (matchAt(s, reverse, h)) {
                if (best == 0 || (o + h - best) * d < 0) {
                    best = o + h;
                    bestRow = static_cast<int>(row);
                    bound = best;
                }
                break;
            }
    }
    if (best != 0) {
        ActualSample = bestRow;
        ActualBasePos = static_cast<int>(best);
    }
    SetViewPostionInContig();
}

bool TContigEditForm::JumpToBaseState(int mode, int mask) {
    const TContig& c = Contig();
    const long long n = static_cast<long long>(c.BaseState.size());
    const long long q0 = c.Offset < ActualBasePos ? ActualBasePos - c.Offset : 1;
    auto flagged = [&](long long q) { return (c.BaseState[static_cast<size_t>(q)] & mask) != 0; };
    long long found = 0;
    if (mode == 0 || mode == 1) {
        for (long long q = mode == 0 ? 1 : q0 + 1; q <= n - 1 && !found; ++q)
            if (flagged(q)) found = q;
    } else {
        for (long long q = mode == 3 ? n - 1 : q0 - 1; q >= 1 && !found; --q)
            if (flagged(q)) found = q;
    }
    if (!found) return false;
    JumpToColumn(static_cast<int>(found + c.Offset));
    return true;
}

void TContigEditForm::JumpToColumn(int column) {
    PositionScrollBar->setValue(column);
    ActualBasePos = column;
    const uint8_t consensus = ConsensusCodeAt(column);
    for (size_t row = 0; row < Contig().SeqID.size(); ++row) {
        const int id = static_cast<int>(Contig().SeqID[row]);
        if (!CoversKept(id, column)) continue;
        const TSample& s = MyAssemblyProject.Sample[static_cast<size_t>(id)];
        const char byte = s.SSSeq[static_cast<size_t>(column - static_cast<long long>(s.Offset) - 1)];
        const uint8_t a = CurrentCode(byte);
        if (a != consensus || BitCount(a) > 1 || a != OriginalCode(byte)) {
            ActualSample = static_cast<int>(row);
            SetViewPostionInContig();
            ShowEditorPanel(id);
            return;
        }
    }
    SetViewPostionInContig();
}
