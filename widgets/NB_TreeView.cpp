#include "widgets/NB_TreeView.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_UserDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr const char* kNoParentMessage = "The parent node does not exist! Cannot assign a node to a non-existing node.";
}

TNBDrawPanel::TNBDrawPanel(TNBTreeView& tree, QWidget* parent) : QWidget(parent), Tree(tree) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TNBDrawPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Picture);
}

void TNBDrawPanel::mousePressEvent(QMouseEvent* e) {
    Tree.setFocus();
    Tree.SurfaceMouseDown(e->position().toPoint(), e->modifiers());
}
void TNBDrawPanel::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton)
        Tree.SurfaceMouseDrag(e->position().toPoint());
    else
        Tree.SurfaceMouseMove(e->position().toPoint());
}
void TNBDrawPanel::mouseReleaseEvent(QMouseEvent*) {
    Tree.SurfaceMouseUp();
}
void TNBDrawPanel::mouseDoubleClickEvent(QMouseEvent*) {
    emit Tree.DoubleClicked();
}
void TNBDrawPanel::leaveEvent(QEvent*) {
    Tree.SurfaceMouseLeave();
}

TNBTreeView::TNBTreeView(QWidget* parent) : QWidget(parent) {
    setGeometry(10, 20, 250, 300);
    setFocusPolicy(Qt::StrongFocus);
    Surface = new TNBDrawPanel(*this, this);
    // The focus row is drawn only while the list has the focus.
    Surface->installEventFilter(this);
    HScroll = new QScrollBar(Qt::Horizontal, this);
    VScroll = new QScrollBar(Qt::Vertical, this);
    CaptionEdit = new QLineEdit(Surface);
    CaptionEdit->setFrame(false);
    CaptionEdit->setStyleSheet("QLineEdit { background: white; color: red; border: none; padding: 0px; }");
    CaptionEdit->hide();
    CaptionEdit->installEventFilter(this);
    MouseDownTimer = new QTimer(this);
    MouseDownTimer->setSingleShot(true);
    DragScrollTimer = new QTimer(this);
    DragScrollTimer->setInterval(300);
    connect(DragScrollTimer, &QTimer::timeout, this, [this] {
        // Near the top or bottom edge the view follows the drag one row at a time.
        if (!Dragging) return DragScrollTimer->stop();
        if (DragAt.y() < margin + 8)
            VScroll->setValue(VScroll->value() - 1);
        else if (DragAt.y() > Surface->height() - 8)
            VScroll->setValue(VScroll->value() + 1);
    });

    connect(VScroll, &QScrollBar::valueChanged, this, [this](int v) {
        TopVisibleNodeLookupID = v;
        RePaint();
    });
    connect(HScroll, &QScrollBar::valueChanged, this, [this](int) { RePaint(); });
    connect(MouseDownTimer, &QTimer::timeout, this, [this] {
        if (FocusNodeLookupID >= 0 && FocusNodeLookupID < static_cast<int>(VisibleNodes().size()) &&
            MouseHoverOverID == VisibleNodes()[static_cast<size_t>(FocusNodeLookupID)])
            StartCaptionEdit();
    });
    connect(CaptionEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        CaptionEdit->resize(TextWidth(text + "A"), CaptionEdit->height());
        RePaint();
    });
    connect(CaptionEdit, &QLineEdit::editingFinished, this, [this] {
        if (Renaming) CommitCaptionEdit();
    });
    DefaultNodeHeight = static_cast<int>(std::lround(TextHeight() * 1.3));
}

void TNBTreeView::UseSystemPalette() {
    BackgroundColor = ampliko::colours::Cream;
    LineColor = FontColor = ampliko::colours::DarkGreen;
    SelectedFontColor = ampliko::colours::PaleAmber;
    SelectedBkColor = ampliko::colours::DarkGreen;
    MouseOverBkColor = ampliko::colours::PaleAmber;
    MouseOverFontColor = ampliko::colours::Link;
    MouseOverSelectedBkColor = ampliko::colours::Amber;
    MouseOverSelectedFontColor = ampliko::colours::DarkGreen;
    RePaint();
}

int TNBTreeView::TextHeight() const {
    return fontMetrics().height();
}
int TNBTreeView::TextWidth(const QString& s) const {
    return fontMetrics().horizontalAdvance(s);
}

// --- nodes ------------------------------------------------------------------------------------

int TNBTreeView::AddNode(const QString& ACaption, int AParentID) {
    return AddNode(ACaption, AParentID, -1);
}

int TNBTreeView::AddNode(const QString& ACaption, int AParentID, int ImageIndex) {
    const int place = Tree.AddNode(ACaption.toStdString(), AParentID, ImageIndex, DefaultNodeHeight, AutoRedraw);
    if (place < 0) {
        UserDialogs().Warn(this, kNoParentMessage);
        return -1;
    }
    if (AutoRedraw) {
        KeepTopRowInRange();
        RePaint();
    }
    return place;
}

void TNBTreeView::EditNode(int id, const std::function<void(TNBTreeNode&)>& change) {
    change(Tree.Item(id));
    NodesEdited();
}

void TNBTreeView::EditNodes(const std::function<void(TNBTreeNode&)>& change) {
    for (int id = 0; id < Tree.NodeCount(); ++id) change(Tree.Item(id));
    NodesEdited();
}

void TNBTreeView::NodesEdited() {
    if (!AutoRedraw) return;
    UpdateVisibleNodes();
    RePaint();
}

void TNBTreeView::SetExpanded(int id, bool expanded) {
    EditNode(id, [expanded](TNBTreeNode& n) { n.IsExpanded = expanded; });
}

void TNBTreeView::SetSelected(int id, bool selected) {
    EditNode(id, [selected](TNBTreeNode& n) { n.IsSelected = selected; });
}

int TNBTreeView::DeleteNode(int ANodeID) {
    const int n = Tree.DeleteNode(ANodeID);
    if (n == 0) return 0;
    KeepTopRowInRange();
    if (Tree.NodeCount() > 0)
        FocusOnNode(std::min(ANodeID, Tree.NodeCount() - 1));
    else
        RePaint();
    return n;
}

void TNBTreeView::Clear() {
    Tree.Clear();
    SelectedNodeID = FocusNodeLookupID = FocusNodeAbsID = MouseHoverOverID = -1;
    TopVisibleNodeLookupID = 0;
    RePaint();
}

void TNBTreeView::EndUpdate() {
    AutoRedraw = true;
    UpdateAllLastDescNodeIDs();
    UpdateVisibleNodes();
    RePaint();
}

void TNBTreeView::UpdateAllLastDescNodeIDs() {
    Tree.UpdateAllLastDescNodeIDs();
}

void TNBTreeView::UpdateVisibleNodes() {
    Tree.UpdateVisibleNodes();
    KeepTopRowInRange();
}

void TNBTreeView::KeepTopRowInRange() {
    const int rows = static_cast<int>(VisibleNodes().size());
    if (TopVisibleNodeLookupID >= rows) TopVisibleNodeLookupID = std::max(0, rows - 1);
}

int TNBTreeView::GetLookupFromRealIndex(int ANodeIndex) const {
    return Tree.LookupOf(ANodeIndex);
}

// --- selection --------------------------------------------------------------------------------

void TNBTreeView::UnSelectAllNodes() {
    Tree.UnSelectAll();
    emit SelectionChanged();
}

// --- searching, focusing, expanding -----------------------------------------------------------

int TNBTreeView::FindNode(const QString& text, int from, int step) {
    const int k = Tree.FindNode(text.toStdString(), from, step);
    if (k < 0) return -1;
    SelectedNodeID = k;
    FocusOnNode(k);
    return k;
}

int TNBTreeView::FindFirstNode(const QString& AText) {
    SelectedNodeID = -1;
    return FindNode(AText, 0, 1);
}
int TNBTreeView::FindNextNode(const QString& AText) {
    return FindNode(AText, SelectedNodeID + 1, 1);
}
int TNBTreeView::FindPrevNode(const QString& AText) {
    return FindNode(AText, SelectedNodeID - 1, -1);
}
int TNBTreeView::FindLastNode(const QString& AText) {
    SelectedNodeID = -1;
    return FindNode(AText, static_cast<int>(Node().size()) - 1, -1);
}

void TNBTreeView::SetFocusOnNode(int n) {
    if (n < 0 || n >= static_cast<int>(Node().size())) return;
    HideCaptionEdit();
    setFocus();
    UnSelectAllNodes();
    Tree.Item(n).IsSelected = true;
    emit SelectionChanged();
    Tree.Reveal(n);
    KeepTopRowInRange();
    SelectedNodeID = Tree.LastSelectedNodeID = FocusNodeAbsID = n;
    const int k = GetLookupFromRealIndex(n);
    FocusNodeLookupID = k;
    ComputeViewRows();
    int position = VScroll->value();
    if (k < TopVisibleNodeLookupID)
        position = k;
    else if (k >= BottomVisibleNodeLookupID)
        position = k < VScroll->maximum() ? k : VScroll->maximum();
    if (position != VScroll->value() && VScroll->isEnabled())
        VScroll->setValue(position); // redraws
    else
        RePaint();
}

void TNBTreeView::FocusOnNode(int n) {
    SetFocusOnNode(n);
    emit FocusNodeChanged();
}

void TNBTreeView::ScrollToTop() {
    if (VScroll->value() != 0)
        VScroll->setValue(0);
    else {
        TopVisibleNodeLookupID = 0;
        RePaint();
    }
}

void TNBTreeView::FullExpand() {
    Tree.ExpandAll();
    KeepTopRowInRange();
    RePaint();
    emit VisibleNodesChanged();
}

void TNBTreeView::FullCollapse() {
    Tree.CollapseAll();
    KeepTopRowInRange();
    ScrollToTop();
    emit VisibleNodesChanged();
}

void TNBTreeView::ExpandOnlyUpToIndentLevel(int AIndentLevel) {
    Tree.ExpandUpToIndentLevel(AIndentLevel);
    KeepTopRowInRange();
    ScrollToTop();
    emit VisibleNodesChanged();
}

// --- geometry and drawing ---------------------------------------------------------------------

QString TNBTreeView::ShownCaption(const TNBTreeNode& n, int captionLeft) const {
    if (!(Options & TElideCaptionsInTheMiddle)) return QString::fromStdString(n.Caption);
    const int room = width() - VScrollbarWidth - captionLeft - 2 * CaptionSpacer - margin;
    return fontMetrics().elidedText(QString::fromStdString(n.Caption), Qt::ElideMiddle, std::max(room, 0));
}

TNBTreeView::TRowGeometry TNBTreeView::CalculateNodeDimensions(int L) const {
    const TNBTreeNode& n = Node()[static_cast<size_t>(VisibleNodes()[static_cast<size_t>(L)])];
    TRowGeometry g{};
    const int h = HScroll->value();
    g.x1 = n.IndentLevel * IndentPixel + margin + CollapseIconWidth / 2 - h;
    g.x3 = g.x1 + CheckBoxIconWidth / 2 + IconSpacer + NodeIconWidth / 2;
    g.x2 = (Options & TShowCheckBoxes) ? g.x3 + NodeIconWidth / 2 + IconSpacer + CheckBoxIconWidth / 2 : g.x3;
    g.x4 = g.x2 + NodeIconWidth / 2 + IconSpacer;
    g.x5 = g.x4 + TextWidth(ShownCaption(n, g.x4)) + 2 * CaptionSpacer;
    g.y1 = margin;
    for (int l = TopVisibleNodeLookupID; l < L; ++l)
        g.y1 += Node()[static_cast<size_t>(VisibleNodes()[static_cast<size_t>(l)])].Height;
    g.y2 = g.y1 + n.Height / 2;
    g.y3 = g.y1 + n.Height;
    return g;
}

std::vector<TNBTreeView::TVisibleRow> TNBTreeView::VisibleRows() const {
    std::vector<TVisibleRow> rows;
    int top = margin;
    for (int l = TopVisibleNodeLookupID; l <= BottomVisibleNodeLookupID && l < static_cast<int>(VisibleNodes().size()); ++l) {
        if (l < 0) continue;
        const int id = VisibleNodes()[static_cast<size_t>(l)];
        const int bottom = top + Node()[static_cast<size_t>(id)].Height;
        rows.push_back({id, top, bottom});
        top = bottom;
    }
    return rows;
}

int TNBTreeView::NodeAt(QPoint at) const {
    for (const TVisibleRow& r : VisibleRows())
        if (at.y() >= r.Top && at.y() < r.Bottom) return r.NodeID;
    return -1;
}

int TNBTreeView::GetLookupAtY(int y) const {
    int sum = 0;
    for (int l = TopVisibleNodeLookupID; l <= BottomVisibleNodeLookupID && l < static_cast<int>(VisibleNodes().size()); ++l) {
        sum += Node()[static_cast<size_t>(VisibleNodes()[static_cast<size_t>(l)])].Height;
        if (sum > y) return l;
    }
    return -1;
}

void TNBTreeView::ComputeViewRows() {
    const int rows = static_cast<int>(VisibleNodes().size());
    const int viewHeight = height() - HScrollbarHeight;
    auto heightOf = [&](int l) { return Node()[static_cast<size_t>(VisibleNodes()[static_cast<size_t>(l)])].Height; };
    int sum = 0;
    NodesInView = 0;
    for (int l = TopVisibleNodeLookupID; l < rows; ++l) {
        sum += heightOf(l);
        ++NodesInView;
        if (sum > viewHeight - margin) break;
    }
    NodesInView = std::max(NodesInView, 1);
    int fit = 0;
    sum = 0;
    for (int l = rows - 1; l >= 0; --l) {
        sum += heightOf(l);
        if (sum > viewHeight - margin) break;
        ++fit;
    }
    const QSignalBlocker block(VScroll);
    if (fit >= rows) {
        VScroll->setEnabled(false);
        VScroll->setRange(0, 0);
        TopVisibleNodeLookupID = 0;
    } else {
        VScroll->setEnabled(true);
        VScroll->setRange(0, rows - fit);
        VScroll->setSingleStep(1);
        VScroll->setPageStep(5);
        TopVisibleNodeLookupID = std::clamp(TopVisibleNodeLookupID, 0, rows - fit);
        VScroll->setValue(TopVisibleNodeLookupID);
    }
    BottomVisibleNodeLookupID = std::min(rows - 1, TopVisibleNodeLookupID + NodesInView - 1);
}

void TNBTreeView::DrawConnectingLines(QPainter& p) {
    p.setPen(QPen(LineColor, 1));
    auto lineToParent = [&](int lookup, int x1, int y2) {
        const int parent = Node()[static_cast<size_t>(VisibleNodes()[static_cast<size_t>(lookup)])].ParentID;
        int top = 0;
        if (parent != -1) {
            const int pl = GetLookupFromRealIndex(parent);
            if (pl >= TopVisibleNodeLookupID) top = CalculateNodeDimensions(pl).y2;
        }
        p.drawLine(x1, y2, x1, top);
    };
    for (int l = TopVisibleNodeLookupID; l <= BottomVisibleNodeLookupID; ++l) {
        const TRowGeometry g = CalculateNodeDimensions(l);
        lineToParent(l, g.x1, g.y2);
    }
    // Siblings below the view keep their lines running through it.
    const int rows = static_cast<int>(VisibleNodes().size());
    if (BottomVisibleNodeLookupID < 0) return;
    int limit = Node()[static_cast<size_t>(VisibleNodes()[static_cast<size_t>(BottomVisibleNodeLookupID)])].IndentLevel;
    const int bottom = height();
    for (int l = BottomVisibleNodeLookupID + 1; l < rows && limit >= 0; ++l) {
        const TNBTreeNode& n = Node()[static_cast<size_t>(VisibleNodes()[static_cast<size_t>(l)])];
        if (n.IndentLevel > limit) continue;
        const int x1 = n.IndentLevel * IndentPixel + margin + CollapseIconWidth / 2 - HScroll->value();
        lineToParent(l, x1, bottom);
        limit = n.IndentLevel - 1;
    }
}

void TNBTreeView::DrawRow(QPainter& p, int lookup) {
    const int id = VisibleNodes()[static_cast<size_t>(lookup)];
    const TNBTreeNode& n = Node()[static_cast<size_t>(id)];
    TRowGeometry g = CalculateNodeDimensions(lookup);
    const bool renaming = Renaming && id == FocusNodeAbsID;
    if (renaming) g.x5 = g.x4 + CaptionEdit->width() + 2 * CaptionSpacer;
    QColor font = FontColor;
    auto box = [&](const QColor& fill, const QColor& pen) {
        p.setBrush(fill);
        p.setPen(pen);
        p.drawRoundedRect(QRect(QPoint(g.x4, g.y1 + 1), QPoint(g.x5, g.y3)), CornerRadius / 2.0, CornerRadius / 2.0);
    };
    if (renaming) {
        box(Qt::white, Qt::red);
    } else if (id == MouseHoverOverID && (Options & THighlightMouseOverNode)) {
        box(n.IsSelected ? MouseOverSelectedBkColor : MouseOverBkColor, SelectedBkColor);
        font = n.IsSelected ? MouseOverSelectedFontColor : MouseOverFontColor;
    } else if (n.IsSelected) {
        box(SelectedBkColor, SelectedBkColor);
        font = SelectedFontColor;
    }
    p.setPen(QPen(LineColor, 1));
    p.drawLine(g.x1, g.y2, g.x3, g.y2);
    if (n.LastDescNodeID != -1) {
        const int h = CollapseIconWidth / 2;
        p.setBrush(Qt::white);
        p.setPen(LineColor);
        p.drawRect(g.x1 - h, g.y2 - h, 2 * h, 2 * h);
        p.setPen(n.IsExpanded ? ampliko::colours::ExpandedMark : ampliko::colours::CollapsedMark);
        p.drawLine(g.x1 - h + 2, g.y2, g.x1 + h - 2, g.y2);
        if (!n.IsExpanded) p.drawLine(g.x1, g.y2 - h + 2, g.x1, g.y2 + h - 2);
    }
    if ((Options & TShowCheckBoxes) && n.IsSelectable) {
        const int c = CheckBoxIconWidth / 2;
        const QRect r(g.x2 - c, g.y2 - c, 2 * c, 2 * c);
        if (n.IsSelected) {
            p.setBrush(Qt::white);
            p.setPen(LineColor);
            p.drawRect(r);
            p.setPen(QPen(SelectedBkColor, 2));
            p.drawLine(g.x2 - c + 2, g.y2 - c + 2, g.x2 + c - 2, g.y2 + c - 2);
            p.drawLine(g.x2 - c + 2, g.y2 + c - 2, g.x2 + c - 2, g.y2 - c + 2);
        } else {
            p.setBrush(ampliko::colours::ButtonFace);
            p.setPen(ampliko::colours::ButtonFrame);
            p.drawRect(r);
        }
    }
    if (n.ImageIndex >= 0 && n.ImageIndex < static_cast<int>(ImageList.size())) {
        const QPixmap& icon = ImageList[static_cast<size_t>(n.ImageIndex)];
        p.drawPixmap(g.x3 - icon.width() / 2, g.y2 - icon.height() / 2, icon);
    }
    if (!renaming) {
        p.setPen(font);
        p.drawText(QPoint(g.x4 + CaptionSpacer, g.y2 - TextHeight() / 2 + fontMetrics().ascent()), ShownCaption(n, g.x4));
    }
    // Where the keys act: a dotted frame round the focus row while the list has the focus.
    if (id == FocusNodeAbsID && !renaming && (hasFocus() || Surface->hasFocus())) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(LineColor, 1, Qt::DotLine));
        p.drawRect(QRect(QPoint(g.x4 - 1, g.y1), QPoint(g.x5 + 1, g.y3)));
    }
}

void TNBTreeView::Draw(QImage& target) {
    if (!AutoRedraw) return;
    DefaultNodeHeight = static_cast<int>(std::lround(TextHeight() * 1.3));
    // Drawn at the screen's pixel ratio, so lines and letters stay crisp at 125 %, 150 %, 200 %.
    const qreal ratio = Surface->devicePixelRatioF();
    QImage picture(Surface->size().expandedTo(QSize(1, 1)) * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(BackgroundColor);
    if (VisibleNodes().empty()) {
        VScroll->setEnabled(false);
        HScroll->setEnabled(false);
        target = picture;
        return;
    }
    ComputeViewRows();
    if (NodesInView != OldNodesInView || TopVisibleNodeLookupID != OldTop || BottomVisibleNodeLookupID != OldBottom) {
        OldNodesInView = NodesInView;
        OldTop = TopVisibleNodeLookupID;
        OldBottom = BottomVisibleNodeLookupID;
        RowsInViewChanged = true;
    }
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font());
    DrawConnectingLines(p);
    int widest = 0;
    for (int l = BottomVisibleNodeLookupID; l >= TopVisibleNodeLookupID; --l) {
        DrawRow(p, l);
        widest = std::max(widest, HScroll->value() + CalculateNodeDimensions(l).x5 + margin);
    }
    p.end();
    const int viewWidth = width() - VScrollbarWidth;
    const QSignalBlocker block(HScroll);
    if (widest > viewWidth) {
        HScroll->setEnabled(true);
        HScroll->setRange(0, widest - viewWidth);
        HScroll->setSingleStep(10);
        HScroll->setPageStep(width() / 2);
    } else {
        HScroll->setEnabled(false);
        HScroll->setRange(0, 0);
    }
    target = picture;
}

void TNBTreeView::RePaint() {
    if (!AutoRedraw) return;
    Draw(Surface->Picture);
    Surface->update();
    // Listeners hear of the new view only once it is drawn: they may redraw the tree themselves.
    if (std::exchange(RowsInViewChanged, false)) emit VisibleNodesChanged();
    emit Repainted();
}

void TNBTreeView::resizeEvent(QResizeEvent*) {
    Surface->setGeometry(0, 0, std::max(0, width() - VScrollbarWidth), std::max(0, height() - HScrollbarHeight));
    HScroll->setGeometry(0, height() - HScrollbarHeight, std::max(0, width() - VScrollbarWidth), HScrollbarHeight);
    VScroll->setGeometry(width() - VScrollbarWidth, 0, VScrollbarWidth, std::max(0, height() - HScrollbarHeight));
    RePaint();
}

// --- input --------------------------------------------------------------------------------------

void TNBTreeView::SurfaceMouseDown(QPoint at, Qt::KeyboardModifiers modifiers) {
    HideCaptionEdit();
    const int lookup = GetLookupAtY(at.y());
    DragStart = at;
    DragNode = lookup < 0 ? -1 : VisibleNodes()[static_cast<size_t>(lookup)];
    struct TRaise {
        TNBTreeView& T;
        QPoint At;
        Qt::KeyboardModifiers M;
        ~TRaise() { emit T.MousePressed(At, M); }
    } raise{*this, at, modifiers};
    if (lookup < 0) {
        SelectedNodeID = FocusNodeLookupID = FocusNodeAbsID = -1;
        RePaint();
        return;
    }
    const int id = VisibleNodes()[static_cast<size_t>(lookup)];
    SelectedNodeID = id;
    FocusNodeLookupID = lookup;
    const TRowGeometry g = CalculateNodeDimensions(lookup);
    const TNBTreeNode& n = Node()[static_cast<size_t>(id)];
    if (n.LastDescNodeID != -1 && std::abs(at.x() - g.x1) < CollapseIconWidth / 2.0) {
        Tree.Item(id).IsExpanded = !n.IsExpanded;
        UpdateVisibleNodes();
        ForgetView();
        RePaint();
        return;
    }
    const bool onCheckBox = (Options & TShowCheckBoxes) && n.IsSelectable && std::abs(at.x() - g.x2) < CheckBoxIconWidth / 2.0;
    const bool onCaption = at.x() > g.x4 && at.x() < g.x5;
    if (!onCheckBox && !onCaption) return;
    if (onCaption && (Options & TAllowCaptionEdit)) MouseDownTimer->start(600);
    Tree.ApplySelectionRule(Tree.NearestSelectableAtOrAbove(lookup), modifiers & Qt::ControlModifier,
                            modifiers & Qt::ShiftModifier, Options);
    RePaint();
    emit SelectionChanged();
}

void TNBTreeView::SurfaceMouseMove(QPoint at) {
    if (!(Options & THighlightMouseOverNode)) return;
    const int lookup = GetLookupAtY(at.y());
    const int hovered = lookup < 0 ? -1 : Tree.NearestSelectableAtOrAbove(lookup);
    if (hovered != MouseHoverOverID) {
        MouseHoverOverID = hovered;
        RePaint();
    }
}

void TNBTreeView::SurfaceMouseLeave() {
    if (MouseHoverOverID == -1) return;
    MouseHoverOverID = -1;
    RePaint();
}

TNBTreeView::TDropKind TNBTreeView::DropKindAt(QPoint at, int& target) const {
    const int lookup = GetLookupAtY(at.y());
    target = lookup < 0 ? -1 : VisibleNodes()[static_cast<size_t>(lookup)];
    if (target < 0 || DragNode < 0) return TDropNone;
    const int last = Node()[static_cast<size_t>(DragNode)].LastDescNodeID;
    if (target >= DragNode && target <= std::max(DragNode, last)) return TDropNoDrop;
    const TRowGeometry g = CalculateNodeDimensions(lookup);
    if (at.y() > g.y2 && (Options & TAllowNodeDraggingAsNewChild)) return TDropAsChild;
    return TDropBefore;
}

namespace {
// The three drop cursors: an insertion bar above or below, or a barred circle.
QCursor DropCursor(int kind) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    if (kind == 3) {
        p.setPen(QPen(ampliko::colours::ExpandedMark, 2));
        p.drawEllipse(4, 4, 16, 16);
        p.drawLine(7, 17, 17, 7);
    } else {
        const int y = kind == 1 ? 4 : 20;
        p.drawLine(2, y, 22, y);
        p.drawLine(12, 8, 12, 16);
    }
    return QCursor(pixmap, 12, kind == 1 ? 4 : (kind == 2 ? 20 : 12));
}
} // namespace

void TNBTreeView::SurfaceMouseDrag(QPoint at) {
    DragAt = at;
    if (!(Options & TAllowNodeDragging) || DragNode < 0) return;
    if (!Dragging && (at - DragStart).manhattanLength() < QApplication::startDragDistance()) return;
    Dragging = true;
    MouseDownTimer->stop();
    if (!DragScrollTimer->isActive()) DragScrollTimer->start();
    int target = -1;
    const TDropKind kind = DropKindAt(at, target);
    Surface->setCursor(kind == TDropNone ? QCursor(Qt::ArrowCursor) : DropCursor(kind));
}

void TNBTreeView::SurfaceMouseUp() {
    MouseDownTimer->stop();
    if (!Dragging) return;
    Dragging = false;
    DragScrollTimer->stop();
    Surface->unsetCursor();
    int target = -1;
    const TDropKind kind = DropKindAt(DragAt, target);
    if (kind == TDropBefore || kind == TDropAsChild) MoveNode(DragNode, target, kind == TDropAsChild);
}

bool TNBTreeView::MoveNode(int src, int target, bool asChild) {
    if (!Tree.MoveNode(src, target, asChild)) return false;
    KeepTopRowInRange();
    RePaint();
    return true;
}

void TNBTreeView::keyPressEvent(QKeyEvent* event) {
    HandleKey(event);
    emit KeyPressed(event);
}

void TNBTreeView::HandleKey(QKeyEvent* event) {
    const int rows = static_cast<int>(VisibleNodes().size());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (FocusNodeLookupID >= 0 && FocusNodeLookupID < rows) {
            const TRowGeometry g = CalculateNodeDimensions(FocusNodeLookupID);
            SurfaceMouseDown(QPoint(g.x4 + 1, g.y1), Qt::NoModifier);
        }
        return;
    case Qt::Key_F2:
        if (Options & TAllowCaptionEdit) StartCaptionEdit();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (FocusNodeLookupID < 0 || FocusNodeLookupID >= rows) return;
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        int target = VisibleNodes()[static_cast<size_t>(FocusNodeLookupID)];
        for (int l = FocusNodeLookupID + step; l >= 0 && l < rows; l += step)
            if (Node()[static_cast<size_t>(VisibleNodes()[static_cast<size_t>(l)])].IsSelectable) {
                target = VisibleNodes()[static_cast<size_t>(l)];
                break;
            }
        FocusOnNode(target);
        return;
    }
    case Qt::Key_Right:
    case Qt::Key_Left: {
        // Right opens the current row, Left closes it or goes to its parent.
        if (FocusNodeLookupID < 0 || FocusNodeLookupID >= rows) return;
        const int id = VisibleNodes()[static_cast<size_t>(FocusNodeLookupID)];
        const TNBTreeNode& n = Node()[static_cast<size_t>(id)];
        const bool hasChildren = n.LastDescNodeID > id;
        if (event->key() == Qt::Key_Right && hasChildren && !n.IsExpanded) {
            SetExpanded(id, true);
        } else if (event->key() == Qt::Key_Left && hasChildren && n.IsExpanded) {
            SetExpanded(id, false);
        } else if (event->key() == Qt::Key_Left && n.ParentID >= 0) {
            return FocusOnNode(n.ParentID);
        }
        FocusOnNode(id);
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

// --- renaming -----------------------------------------------------------------------------------

void TNBTreeView::StartCaptionEdit() {
    if (FocusNodeLookupID < 0 || FocusNodeLookupID >= static_cast<int>(VisibleNodes().size())) return;
    FocusNodeAbsID = VisibleNodes()[static_cast<size_t>(FocusNodeLookupID)];
    const TNBTreeNode& n = Node()[static_cast<size_t>(FocusNodeAbsID)];
    if (!n.IsRenamable) return;
    const TRowGeometry g = CalculateNodeDimensions(FocusNodeLookupID);
    CaptionBeforeEdit = QString::fromStdString(n.Caption);
    Renaming = true;
    const QString text = CaptionForEditing ? CaptionForEditing(n) : QString::fromStdString(n.Caption);
    {
        const QSignalBlocker block(CaptionEdit);
        CaptionEdit->setText(text);
    }
    CaptionEdit->setGeometry(g.x4 + CaptionSpacer, g.y2 - TextHeight() / 2, TextWidth(text + "A"), TextHeight());
    CaptionEdit->show();
    CaptionEdit->setFocus();
    CaptionEdit->setCursorPosition(static_cast<int>(text.size()));
    RePaint();
}

void TNBTreeView::CommitCaptionEdit() {
    Renaming = false;
    if (FocusNodeAbsID >= 0 && FocusNodeAbsID < static_cast<int>(Node().size()))
        Tree.Item(FocusNodeAbsID).Caption = CaptionEdit->text().toStdString();
    CaptionEdit->hide();
    emit NodeRenamed();
    RePaint();
    setFocus();
}

void TNBTreeView::CancelCaptionEdit() {
    {
        const QSignalBlocker block(CaptionEdit);
        CaptionEdit->setText(CaptionBeforeEdit);
    }
    CommitCaptionEdit();
}

void TNBTreeView::HideCaptionEdit() {
    if (Renaming) CommitCaptionEdit();
}

void TNBTreeView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Reached by Tab: a current row at once (the selected one, else the first), so the arrows
    // and Enter work; the selection stays as it is.
    const int rows = static_cast<int>(VisibleNodes().size());
    const bool byKey = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (byKey && (FocusNodeLookupID < 0 || FocusNodeLookupID >= rows) && rows > 0) {
        const bool known = SelectedNodeID >= 0 && SelectedNodeID < static_cast<int>(Node().size());
        const int selected = known ? GetLookupFromRealIndex(SelectedNodeID) : -1;
        FocusNodeLookupID = selected >= 0 ? selected : 0;
        FocusNodeAbsID = VisibleNodes()[static_cast<size_t>(FocusNodeLookupID)];
    }
    RePaint();
}

void TNBTreeView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    RePaint();
}

bool TNBTreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Surface && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) RePaint();
    if (watched == CaptionEdit && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        Renaming) {
        CancelCaptionEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
