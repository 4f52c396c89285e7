/*
 * Builds and runs the window that shows one read with its details, annotations, ruler, bases,
 * trace and quality, and lets the user move its trim marks. ActualBasePos is the column in the
 * middle of the drawing; moves go through the scroll bar, whose handler stores the position,
 * redraws and refreshes the grids. An edit first takes an undo step, then changes the project,
 * then either announces the change or drops the step again. The announcement names this window as
 * its origin, and the editor registry passes over the origin, so the window redraws itself. The
 * read is known by its index, sequenceID, which ShowSample replaces when the read has moved.
 */
#include "editors/NB_SequenceEditForm.h"

#include "assembly/NB_ContigEditing.h"

#include "widgets/NB_Graphics.h"
#include "widgets/NB_Icons.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_WindowSize.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace ampliko;

namespace colours = ampliko::colours;

namespace {

QTableWidget* Grid(int columns) {
    auto* grid = new QTableWidget(0, columns);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The minimum is lowered along with the default, since a style's own minimum row height can be
    // more than 15 pixels.
    grid->verticalHeader()->setMinimumSectionSize(15);
    grid->verticalHeader()->setDefaultSectionSize(15);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A grid with the focus would take keys such as Home and End itself; without it they are left
    // to the form's keyPressEvent.
    grid->setFocusPolicy(Qt::NoFocus);
    return grid;
}

// Header row bold on light grey; every column as wide as its widest text plus 15 pixels.
void FillGrid(QTableWidget* grid, const std::vector<QStringList>& rows) {
    grid->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            if (r == 0) {
                QFont bold = grid->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(colours::ReadOnlyCell);
            }
            // The table owns its items and deletes the one it held in this cell, so filling the
            // same grid again leaks nothing.
            grid->setItem(static_cast<int>(r), c, item);
        }
    for (int c = 0; c < grid->columnCount(); ++c) {
        int widest = 1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (const QTableWidgetItem* item = grid->item(r, c)) {
                QFont font = grid->font();
                // The header row is measured in bold as it is drawn, or a wide heading could be
                // cut off. A text 40 pixels wide makes its column at least 55 wide.
                font.setBold(r == 0);
                widest =
                    std::max(widest, QFontMetrics(font).horizontalAdvance(item->text()) + 15 + (item->icon().isNull() ? 0 : 14));
            }
        grid->setColumnWidth(c, widest);
    }
}

// The colour holds red in its lowest byte, then green, then blue: 0x0000FF gives a red square and
// 0xFF0000 a blue one. Handing the number to QColor as it is would swap red and blue.
QPixmap Swatch(int colour) {
    QPixmap p(10, 10);
    p.fill(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    return p;
}
} // namespace

TSingleSequenceEditForm::TSingleSequenceEditForm(TAssemblyProject& AMyAssemblyProject, int AsID, TProgramPreferences& preferences,
                                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), MyAssemblyProject(AMyAssemblyProject), Preferences(preferences),
      sequenceID(AsID) {
    // Closing destroys the window, which turns the registry's QPointer to it null; that is how the
    // registry knows to open a new one next time.
    setAttribute(Qt::WA_DeleteOnClose);
    // Controls in Tahoma 11 px; the drawing surface in "MS San Serif" 11 pt.
    QFont controls("Tahoma");
    controls.setPixelSize(11);
    setFont(controls);
    WindowFont = QFont("MS San Serif");
    WindowFont.setPointSize(11);
    resize(FittedWindowSize(Preferences.SequenceViewerSize, QSize(688, 358), screen()));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QMenuBar(this);
    root->setMenuBar(bar);
    QMenu* edit = bar->addMenu("&Edit");
    Ui.MnuUndo = edit->addAction("Undo", this, &TSingleSequenceEditForm::Undo);
    Ui.MnuUndo->setEnabled(false);
    Ui.MnuRedo = edit->addAction("Redo", this, &TSingleSequenceEditForm::Redo);
    Ui.MnuRedo->setEnabled(false);
    edit->addSeparator();
    edit->addAction("Copy sequence", this, &TSingleSequenceEditForm::CopySequence);

    auto* tools = new QWidget;
    tools->setFixedHeight(44);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(4, 2, 4, 2);
    auto button = [&](TGlyph glyph, const QString& hint) {
        auto* b = new QToolButton;
        b->setIcon(Glyph(glyph, 28));
        b->setIconSize(QSize(28, 28));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        toolRow->addWidget(b);
        return b;
    };
    QToolButton* undo = button(TGlyph::Undo, "Undo");
    connect(undo, &QToolButton::clicked, this, &TSingleSequenceEditForm::Undo);
    connect(button(TGlyph::Copy, "<b>Copy sequence</b><br>Copies the sequence to the clipboard, trimmed ends in lower case."),
            &QToolButton::clicked, this, &TSingleSequenceEditForm::CopySequence);
    toolRow->addStretch(1);
    root->addWidget(tools);

    auto* details = new QWidget;
    details->setFixedHeight(144);
    auto* detailRow = new QHBoxLayout(details);
    detailRow->setContentsMargins(0, 0, 0, 0);
    detailRow->setSpacing(0);
    Ui.StringGrid1 = Grid(2);
    Ui.StringGrid1->setFixedWidth(336);
    Ui.AnnotationsStringGrid = Grid(5);
    connect(Ui.AnnotationsStringGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // Row 0 is the heading, so grid row 2 stands for Annotation[1]. The size is checked
        // against the sample as it is now, which may hold fewer annotations than when the grid was
        // filled.
        if (row < 1 || static_cast<size_t>(row) > Sample().Annotation.size()) return;
        ActualBasePos = Sample().Annotation[static_cast<size_t>(row - 1)].Pos;
        SetViewPosition();
    });
    detailRow->addWidget(Ui.StringGrid1);
    detailRow->addWidget(Ui.AnnotationsStringGrid, 1);
    root->addWidget(details);

    Ui.SequenceImage = new TPaintArea;
    Ui.SequenceImage->OnPaint = [this](QPainter& p) { Paint(p); };
    Ui.SequenceImage->OnMouseDown = [this](QMouseEvent* e) { MouseDown(e); };
    Ui.SequenceImage->OnMouseMove = [this](QMouseEvent* e) { MouseMove(e); };
    Ui.SequenceImage->OnMouseUp = [this](QMouseEvent*) { MouseUp(); };
    Ui.SequenceImage->OnResize = [this] {
        // Works out as the width divided by Xtick, rounded, and at least 1: 688 pixels at 10 per
        // column give 67.8 + 1 = 68.8, so 69 columns.
        BasesInView = static_cast<unsigned>(
            std::max<long long>(1, Rnd((Ui.SequenceImage->width() - Xtick) / static_cast<double>(Xtick) + 1)));
        RedrawSequenceTrace();
    };
    root->addWidget(Ui.SequenceImage, 1);
    Ui.PositionScrollBar = new QScrollBar(Qt::Horizontal);
    // Raising the minimum moves the bar's value from 0 to 1. The handler is connected afterwards,
    // so it does not run while the window is still being built.
    Ui.PositionScrollBar->setMinimum(1);
    Ui.PositionScrollBar->setFocusPolicy(Qt::NoFocus);
    connect(Ui.PositionScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        ActualBasePos = v;
        RedrawSequenceTrace();
        ShowDetails();
    });
    root->addWidget(Ui.PositionScrollBar);

    // A column is 1.3 times as wide as an "A": 10 pixels give 13. It must not fall below 1,
    // because the column count and the pointer positions are divided by it.
    Xtick = std::max(1, static_cast<int>(Rnd(1.3 * QFontMetrics(WindowFont).horizontalAdvance('A'))));
    BasesInView =
        static_cast<unsigned>(std::max<long long>(1, Rnd((Ui.SequenceImage->width() - Xtick) / static_cast<double>(Xtick) + 1)));
    // The maximum stays at 1 for a read without bases, so that the range 1..maximum holds at least
    // one position.
    Ui.PositionScrollBar->setMaximum(static_cast<int>(std::max<size_t>(1, Sample().SSSeq.size())));
    Ui.PositionScrollBar->setSingleStep(1);
    Ui.PositionScrollBar->setPageStep(static_cast<int>(std::max(1u, BasesInView / 2)));
    UndoMenu = std::make_unique<TUndoMenuItem>(Ui.MnuUndo);
    RedoMenu = std::make_unique<TUndoMenuItem>(Ui.MnuRedo);
    ShowHistoryIn(MyAssemblyProject, TProjectHistory::TItem::Sample, sequenceID, UndoMenu.get(), RedoMenu.get(), this);
    ShowDetails();
}

TSingleSequenceEditForm::~TSingleSequenceEditForm() {
    // The project's history outlives this window and was given plain pointers to its menu items,
    // so it has to let go of them before the members are destroyed. This also needs the project to
    // be alive still, which is why the registry deletes its windows first.
    HistoryOf(MyAssemblyProject).StopShowingIn(UndoMenu.get());
}

TUndoManager& TSingleSequenceEditForm::History() {
    // Looked up at each call instead of being kept, since sequenceID changes when the read moves
    // to another index.
    return HistoryOf(MyAssemblyProject).Of(TProjectHistory::TItem::Sample, sequenceID);
}

bool TSingleSequenceEditForm::event(QEvent* e) {
    // The read may have been edited in another window meanwhile, so both the drawing and the grids
    // are renewed when this one comes to the front.
    if (e->type() == QEvent::WindowActivate) {
        RedrawSequenceTrace();
        ShowDetails();
    }
    return QWidget::event(e);
}

TRowView TSingleSequenceEditForm::RowView() const {
    // Put together anew for each use, so a changed position, column count or base colour shows at
    // the next drawing. The motif and the annotation switch keep their defaults.
    return TRowView(ActualBasePos, BasesInView, Xtick, WindowFont, MyAssemblyProject.BaseColors);
}

void TSingleSequenceEditForm::SetViewPosition() {
    // The bar limits the value to its range, and its handler writes the result back to
    // ActualBasePos and redraws. If the bar already stands at that value Qt sends no signal, so
    // nothing is redrawn.
    Ui.PositionScrollBar->setValue(ActualBasePos);
}

void TSingleSequenceEditForm::RedrawSequenceTrace() {
    // Only asks for a paint event; Qt merges several requests into one, so calling this more than
    // once in a step costs little.
    Ui.SequenceImage->update();
}

void TSingleSequenceEditForm::Paint(QPainter& p) {
    const int w = Ui.SequenceImage->width(), h = Ui.SequenceImage->height(), th = QFontMetrics(WindowFont).height();
    // The ruler takes two text lines and the bases one; trace and quality halve what is left. With
    // h = 260 and th = 20 the trace runs from 60 to 160 and the quality from 160 to 260.
    const int ys = (h - 3 * th) / 2 + 3 * th;
    p.fillRect(Ui.SequenceImage->rect(), colours::Cream);
    const TSample& s = Sample();
    const TRowView v = RowView();
    TContig positions; // the ruler counts the sample's own positions
    DrawScale(p, QRect(0, 0, w, 2 * th), positions, v);
    DrawViewerSequenceRow(p, QRect(0, 2 * th, w, th), s, v);
    // Leaves out both lower bands when the trace would get one pixel or less; with th = 20 that is
    // a height of 63 or below.
    if (3 * th + 1 >= ys) return;
    const QRect traceBand(0, 3 * th, w, ys - 3 * th), qualityBand(0, ys, w, h - ys);
    p.setPen(colours::DimText);
    p.setFont(WindowFont);
    if (s.SignalData)
        DrawTraceRow(p, traceBand, s, v);
    else
        p.drawText(traceBand, Qt::AlignCenter, "No trace data");
    p.setPen(colours::DimText);
    if (!s.QualityScores.empty())
        DrawQualityRow(p, qualityBand, s, v);
    else
        p.drawText(qualityBand, Qt::AlignCenter, "No quality score values");
}

void TSingleSequenceEditForm::ShowDetails() {
    TSample& s = Sample();
    setWindowTitle("Sequence Viewer: " + QString::fromLatin1(s.Name.data(), static_cast<int>(s.Name.size())));
    FillGrid(Ui.StringGrid1, {{"Detail", "Value/Comment"},
                              {"Direction", s.IsReverseComplementary ? "reverse-complementary" : "forward"},
                              {"Sequence length", QString::number(s.SSSeq.size())},
                              {"Trimmed length", QString::number(static_cast<long long>(s.RightTrim) - s.LeftTrim + 1)},
                              {"Left trim position", QString::number(s.LeftTrim)},
                              {"Right trim position", QString::number(s.RightTrim)},
                              {"Contig ID", QString::number(s.ContigID)},
                              {"Source", QString::fromStdString(s.SrcFile)}});
    // Sorting has to come before the rows are built: the swatches below and the double-click
    // handler find an annotation by its grid row, so grid and sample must keep the same order.
    MyAssemblyProject.SortAnnotations(sequenceID);
    std::vector<QStringList> rows{{"Position", "Annotation", "Comment"}};
    // The end position is inclusive: Pos 10 with Length 5 is shown as 10...14.
    for (const TAnnotation& a : s.Annotation)
        rows.push_back({QString("%1...%2").arg(a.Pos).arg(static_cast<long long>(a.Pos) + a.Length - 1),
                        QString::fromStdString(a.Caption), QString::fromStdString(a.Comment)});
    Ui.AnnotationsStringGrid->setRowCount(0);
    FillGrid(Ui.AnnotationsStringGrid, rows);
    for (size_t r = 0; r < s.Annotation.size(); ++r)
        Ui.AnnotationsStringGrid->item(static_cast<int>(r + 1), 0)->setIcon(QIcon(Swatch(s.Annotation[r].Color)));
}

int TSingleSequenceEditForm::PositionAtX(int x) const {
    // Gives the base to the left of the cell border nearest to x, which suits a trim mark standing
    // between two bases. With width 600, Xtick 10, ActualBasePos 50 and Offset 0, x = 303 gives
    // 49.8, so 50, while x = 297 gives 49.2, so 49. The result 0 means a point before the first
    // base.
    const long long p = Rnd(ActualBasePos + (x - Xtick / 2.0 - Ui.SequenceImage->width() / 2.0) / Xtick - Sample().Offset);
    return static_cast<int>(std::clamp<long long>(p, 0, static_cast<long long>(Sample().SSSeq.size())));
}

void TSingleSequenceEditForm::ApplyTrimRule(TTrimMark end, int b) {
    if (end == TTrimMark::Left)
        ampliko::SetLeftTrimAt(MyAssemblyProject, sequenceID, b);
    else
        ampliko::SetRightTrimAt(MyAssemblyProject, sequenceID, b);
}

void TSingleSequenceEditForm::MouseDown(QMouseEvent* e) {
    const int x = static_cast<int>(e->position().x());
    const TSample& s = Sample();
    // Set for every press, so that MouseUp redraws and refreshes the grids after a Ctrl click or a
    // plain one too.
    Clicked = true;
    if (e->modifiers() & Qt::ControlModifier) {
        const int b = PositionAtX(x);
        // With Ctrl the button chooses the end: the left button trims the left end, any other
        // button the right end.
        const bool left = e->button() == Qt::LeftButton;
        RunEdit(ReadEndScope(sequenceID, left), [&] { return TrimReadEndAt(MyAssemblyProject, sequenceID, left, b); });
        RedrawSequenceTrace();
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    const TTrimMark mark = TrimMarkAt(s, x, Ui.SequenceImage->width() / 2, ActualBasePos, Xtick);
    if (mark != TTrimMark::None) {
        // The step has to be taken before the first move, because dragging changes the trims in
        // the project directly. Whether it was kept is remembered, so that MouseUp does not
        // discard an older step in its place.
        TrimSnapshotKept = SaveSnapshot(History(), this, ReadEndScope(sequenceID, mark == TTrimMark::Left));
        DraggedMark = mark;
        TrimChangeStartPos = mark == TTrimMark::Left ? s.LeftTrim : s.RightTrim;
        DoTrimMove = true;
        return;
    }
    // The position whose cell lies under the pointer.
    const int cx = static_cast<int>(Rnd(Ui.SequenceImage->width() / 2.0));
    // The middle cell reaches half a column to each side of cx. With cx = 300 and Xtick 10, x =
    // 304 gives step 0, 305 gives 1 and 294 gives -1; a plain cast to int would turn that last
    // -0.1 into 0.
    const int step = static_cast<int>(std::floor((x - cx + Xtick / 2.0) / Xtick));
    // The inner max keeps the upper limit at 1 or more for an empty read, since std::clamp is
    // undefined when its limits cross.
    ActualBasePos = std::clamp(ActualBasePos + step, 1, std::max(1, static_cast<int>(s.SSSeq.size())));
    SetViewPosition();
}

void TSingleSequenceEditForm::MouseMove(QMouseEvent* e) {
    const int x = static_cast<int>(e->position().x());
    if (DoTrimMove) {
        // Other windows are not told during the drag; MouseUp announces the result once.
        ApplyTrimRule(DraggedMark, PositionAtX(x));
        RedrawSequenceTrace();
        return;
    }
    Ui.SequenceImage->unsetCursor();
    QString hint;
    // Pos and Length are pixels here, so they compare directly with x. Where annotations overlap
    // the last one gives the hint, and a trim mark under the pointer replaces it.
    for (const TAnnotation& a : VisibleAnnotations(Sample(), RowView(), Ui.SequenceImage->width()))
        if (a.Pos <= x && x <= a.Pos + a.Length) hint = "<b>Annotation:</b><br>" + QString::fromStdString(a.Caption);
    const TTrimMark mark = TrimMarkAt(Sample(), x, Ui.SequenceImage->width() / 2, ActualBasePos, Xtick);
    if (mark != TTrimMark::None) {
        Ui.SequenceImage->setCursor(Qt::SplitHCursor);
        hint = TrimMarkHint(mark);
    }
    Ui.SequenceImage->setToolTip(hint);
}

void TSingleSequenceEditForm::MouseUp() {
    if (DoTrimMove) {
        DoTrimMove = false;
        const uint32_t now = DraggedMark == TTrimMark::Left ? Sample().LeftTrim : Sample().RightTrim;
        if (now == TrimChangeStartPos) {
            if (TrimSnapshotKept) History().DiscardNewest(); // a drag that ended where it began is no step
            return;
        }
        TrimsChanged();
    } else if (!Clicked) {
        return;
    }
    Clicked = false;
    RedrawSequenceTrace();
    ShowDetails();
}

QString TSingleSequenceEditForm::SequenceText() const {
    const TSample& s = Sample();
    // The leading dashes put the first base in its contig column. Offset 2 with the bases ACGTA
    // and trims 2 to 4 gives "--aCGTa"; p counts from 1 because the trims do.
    QString text(static_cast<int>(s.Offset), '-');
    for (size_t p = 1; p <= s.SSSeq.size(); ++p) {
        const QChar letter = CodeLetter(CurrentCode(s.SSSeq[p - 1]));
        text += p < s.LeftTrim || p > s.RightTrim ? letter.toLower() : letter;
    }
    return text + "\r\n";
}

void TSingleSequenceEditForm::CopySequence() {
    QGuiApplication::clipboard()->setText(SequenceText());
}

void TSingleSequenceEditForm::Undo() {
    // Nothing is announced or redrawn unless a step was really taken back.
    if (History().UnDo()) ShowRestoredState();
}

void TSingleSequenceEditForm::Redo() {
    if (History().ReDo()) ShowRestoredState();
}

void TSingleSequenceEditForm::ShowRestoredState() {
    TrimsChanged();
    RedrawSequenceTrace();
    ShowDetails();
}

void TSingleSequenceEditForm::RunEdit(const TEditScope& scope, const std::function<bool()>& rule) {
    // The step must be taken before the rule runs, as it holds the state to return to. A rule that
    // returns false has its step removed again, but only if one was kept; otherwise DiscardNewest
    // would drop an earlier edit's step. Redrawing is left to the caller.
    const bool kept = SaveSnapshot(History(), this, scope);
    if (rule())
        TrimsChanged();
    else if (kept)
        History().DiscardNewest();
}

void TSingleSequenceEditForm::TrimsChanged() {
    MyAssemblyProject.SetProjectHasBeenChanged({ampliko::chTrims, {}, {}, this});
}

void TSingleSequenceEditForm::ShowPosition(int position) {
    ActualBasePos = position;
    SetViewPosition();
}

void TSingleSequenceEditForm::ShowSample(int sample) {
    // The index is set first because the calls below read the sample through it. The registry also
    // calls this with an unchanged index, simply to refresh the window.
    sequenceID = sample;
    ShowDetails();
    RedrawSequenceTrace();
}

void TSingleSequenceEditForm::keyPressEvent(QKeyEvent* e) {
    if (!(e->modifiers() & Qt::ControlModifier)) return QWidget::keyPressEvent(e);
    // Every Ctrl key stops here.
    if (e->key() == Qt::Key_Z) (e->modifiers() & Qt::ShiftModifier) ? Redo() : Undo();
    if (e->key() == Qt::Key_Y) Redo();
    // Home and End go to the trim marks, not to the ends of the read: with trims 20 and 480 they
    // show positions 20 and 480. A trim of 0 becomes 1, the lowest position of the scroll bar.
    if (e->key() == Qt::Key_Home) ActualBasePos = static_cast<int>(std::max(1u, Sample().LeftTrim));
    if (e->key() == Qt::Key_End) ActualBasePos = static_cast<int>(std::max(1u, Sample().RightTrim));
    if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) SetViewPosition();
}

void TSingleSequenceEditForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    RememberWindowSize(*this, Preferences.SequenceViewerSize);
}

void TSingleSequenceEditForm::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    if (delta == 0) return;
    // Turning the wheel up moves towards the start, one position per event however large the
    // delta. With Ctrl it moves by a page: a page step of 34 takes position 100 to 66, and the bar
    // stops at its ends.
    int step = delta > 0 ? -1 : 1;
    if (e->modifiers() & Qt::ControlModifier) step *= Ui.PositionScrollBar->pageStep();
    Ui.PositionScrollBar->setValue(Ui.PositionScrollBar->value() + step);
    e->accept();
}
