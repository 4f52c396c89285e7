#pragma once

#include "widgets/NB_TreeModel.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QScrollBar;
class QTimer;

class TNBDrawPanel;

// The owner-drawn tree of the program's lists: draws its model (TNBTreeModel) row by row into an
// off-screen image, turns mouse and keys into the model's rules and tells its owners by signals.
class TNBTreeView : public QWidget {
    Q_OBJECT
public:
    explicit TNBTreeView(QWidget* parent = nullptr);

    // The colours the program's windows give every tree: cream, dark green, light yellow.
    void UseSystemPalette();

    int AddNode(const QString& ACaption, int AParentID);
    int AddNode(const QString& ACaption, int AParentID, int ImageIndex);
    int DeleteNode(int ANodeID);
    void Clear();
    void BeginUpdate() { AutoRedraw = false; }
    void EndUpdate();
    void UpdateAllLastDescNodeIDs();
    void UpdateVisibleNodes();
    void UnSelectAllNodes();
    int FindFirstNode(const QString& AText);
    int FindNextNode(const QString& AText);
    int FindPrevNode(const QString& AText);
    int FindLastNode(const QString& AText);
    void SetFocusOnNode(int ANodeAbsIndex);
    void FocusOnNode(int ANodeAbsIndex);
    void FullExpand();
    void FullCollapse();
    void ExpandOnlyUpToIndentLevel(int AIndentLevel);
    int GetLookupFromRealIndex(int ANodeIndex) const;

    struct TRowGeometry {
        int x1, x2, x3, x4, x5; // plus/minus, check box, icon centres; caption box left and right
        int y1, y2, y3;         // top, centre, bottom
    };
    TRowGeometry CalculateNodeDimensions(int ALookupID) const;
    // The caption as drawn from `captionLeft` on: whole, or elided in the middle to fit the view.
    QString ShownCaption(const TNBTreeNode& n, int captionLeft) const;
    // The rows in view, top to bottom, each with its node and its place on the drawing surface.
    struct TVisibleRow {
        int NodeID;
        int Top, Bottom; // Bottom: one past the row
    };
    std::vector<TVisibleRow> VisibleRows() const;
    // The node whose row lies under a point of the drawing surface; -1 where none does.
    int NodeAt(QPoint at) const;
    int GetLookupAtY(int y) const;
    void Draw(QImage& target);
    void RePaint();
    void StartCaptionEdit();
    // Moves a node with its subtree just before the target as its sibling, or makes it the
    // target's first child; false when the target lies inside the moved run.
    bool MoveNode(int ANodeID, int ATargetID, bool AsNewChild);

    // The nodes in depth-first order (absolute ids) and the visible ones (lookup ids). Their
    // structure changes only through AddNode, DeleteNode and MoveNode; owners set a node's fields.
    const TNBTreeModel& Model() const { return Tree; }
    const std::vector<TNBTreeNode>& Nodes() const { return Tree.Nodes(); }
    int NodeCount() const { return Tree.NodeCount(); }
    const TNBTreeNode& Item(int id) const { return Tree.Item(id); }
    // Owners change a node's own fields through these (not its place in the tree); the rows in
    // view and the picture follow at once, or at EndUpdate inside BeginUpdate ... EndUpdate.
    void SetExpanded(int id, bool expanded);
    void SetSelected(int id, bool selected);
    void EditNode(int id, const std::function<void(TNBTreeNode&)>& change);
    void EditNodes(const std::function<void(TNBTreeNode&)>& change);
    const std::vector<int>& VisibleNodeIDs() const { return Tree.VisibleNodeIDs(); }

    int Options = 63;
    std::vector<QPixmap> ImageList;

    // The node last clicked or opened (-1: none); the focused node (its id, and its row among the
    // visible ones); the row under the pointer.
    int SelectedNode() const { return SelectedNodeID; }
    void SetSelectedNode(int id) { SelectedNodeID = id; }
    int FocusNode() const { return FocusNodeAbsID; }
    int FocusRow() const { return FocusNodeLookupID; }
    int HoveredRow() const { return MouseHoverOverID; }
    void SetHoveredRow(int lookup) { MouseHoverOverID = lookup; }
    // Rows of a fixed height (0: as tall as the text); a list whose owner scrolls it keeps no room
    // for its own vertical scroll bar.
    void SetRowHeight(int height) { DefaultNodeHeight = height; }
    int RowHeight() const { return DefaultNodeHeight; }
    void LeaveNoRoomForScrollBar() { VScrollbarWidth = 0; }

    // The text the rename box starts with (the caption unless replaced: an owner whose captions
    // carry decoration offers the bare name).
    std::function<QString(const TNBTreeNode&)> CaptionForEditing;

    QScrollBar* VerticalScrollBar() const { return VScroll; }
    QScrollBar* HorizontalScrollBar() const { return HScroll; }
    QLineEdit* CaptionEditor() const { return CaptionEdit; }
    TNBDrawPanel* TreeViewImage() const { return Surface; }

    // Input on the drawing surface, in its coordinates.
    void SurfaceMouseDown(QPoint at, Qt::KeyboardModifiers modifiers);
    void SurfaceMouseMove(QPoint at);
    void SurfaceMouseLeave();
    void SurfaceMouseUp();
    void SurfaceMouseDrag(QPoint at);

signals:
    void SelectionChanged();
    void FocusNodeChanged();
    // The rows in view changed (told once they are drawn: listeners may redraw the tree).
    void VisibleNodesChanged();
    void NodeRenamed();
    void Repainted();
    void DoubleClicked();
    // Told after the tree's own handling.
    void KeyPressed(QKeyEvent* event);
    void MousePressed(QPoint at, Qt::KeyboardModifiers modifiers);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNBTreeModel Tree;
    // Short names for the model's arrays in drawing and input.
    const std::vector<TNBTreeNode>& Node() const { return Tree.Nodes(); }
    const std::vector<int>& VisibleNodes() const { return Tree.VisibleNodeIDs(); }

    int TextHeight() const;
    int TextWidth(const QString& s) const;
    void HandleKey(QKeyEvent* event);
    void CommitCaptionEdit();
    void CancelCaptionEdit();
    void HideCaptionEdit();
    int FindNode(const QString& text, int from, int step);
    void ScrollToTop();
    void DrawRow(QPainter& p, int lookup);
    void DrawConnectingLines(QPainter& p);
    void ComputeViewRows();
    void ForgetView() { OldNodesInView = OldTop = OldBottom = -1; }
    // After owners edited nodes: the rows in view and the picture anew.
    void NodesEdited();
    // The top row of the view stays among the visible rows after they changed.
    void KeepTopRowInRange();

    QColor BackgroundColor{255, 255, 255}, LineColor{166, 202, 240}, FontColor{0, 0, 0}, SelectedFontColor{233, 241, 251},
        SelectedBkColor{23, 74, 131}, MouseOverBkColor{233, 241, 251}, MouseOverFontColor{0, 120, 0},
        MouseOverSelectedBkColor{166, 202, 240}, MouseOverSelectedFontColor{255, 0, 0};
    int HScrollbarHeight = 14, VScrollbarWidth = 14, IndentPixel = 12, margin = 4, CollapseIconWidth = 9, CheckBoxIconWidth = 11,
        NodeIconWidth = 16, IconSpacer = 4, CaptionSpacer = 10, CornerRadius = 10, DefaultNodeHeight = 0;
    int SelectedNodeID = -1, FocusNodeLookupID = -1, FocusNodeAbsID = -1, MouseHoverOverID = -1, TopVisibleNodeLookupID = 0,
        BottomVisibleNodeLookupID = -1, NodesInView = 0;
    bool AutoRedraw = true;

    TNBDrawPanel* Surface;
    QScrollBar* HScroll;
    QScrollBar* VScroll;
    QLineEdit* CaptionEdit;
    QTimer* MouseDownTimer;
    enum TDropKind { TDropNone, TDropBefore, TDropAsChild, TDropNoDrop };
    TDropKind DropKindAt(QPoint at, int& target) const;
    QTimer* DragScrollTimer;
    int DragNode = -1;
    QPoint DragStart, DragAt;
    bool Dragging = false;
    QString CaptionBeforeEdit;
    bool Renaming = false;
    bool RowsInViewChanged = false; // told after the drawing
    int OldNodesInView = -1, OldTop = -1, OldBottom = -1;
    QImage Picture;
};

// The surface the tree is drawn on; it hands its input to the tree.
class TNBDrawPanel : public QWidget {
    Q_OBJECT
public:
    TNBDrawPanel(TNBTreeView& tree, QWidget* parent);
    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    TNBTreeView& Tree;
};
