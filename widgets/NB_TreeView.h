#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QScrollBar;
class QTimer;

// Kinds of node; what each means is the owner's business.
enum class TNBNodeType {
    TNone,
    TInfoNode,
    TContigsNode,
    TContigNode,
    TSampleNode,
    TUnAssembledNode,
    TQualityScoreNode,
    TTraceNode
};

struct TNBNodeData {
    TNBNodeType NodeType = TNBNodeType::TNone;
    int ArrayID = 0;
};

struct TNBTreeNode {
    QString Caption;
    int ParentID = -1;
    bool IsExpanded = true;
    bool IsVisible = true;
    bool IsSelected = false;
    bool IsSelectable = true;
    bool IsRenamable = true;
    int IndentLevel = 0;
    int LastDescNodeID = -1;
    TNBNodeData Data;
    int ImageIndex = -1;
    int Height = 0;
};

// Option bits.
constexpr int THighlightMouseOverNode = 1;
constexpr int TShowCheckBoxes = 2;
constexpr int TAllowSelection = 4;
constexpr int TAllowMultiSelection = 8;
constexpr int TAllowCaptionEdit = 16;
constexpr int TSelectOfParentSelectsAllChilds = 32;
constexpr int TAllowNodeDragging = 64;
constexpr int TAllowNodeDraggingAsNewChild = 128;
// Captions wider than the view lose their middle ("Achl_RBN…395-13_2_R"), so the ends that
// tell reads apart stay visible; the view then never scrolls sideways.
constexpr int TElideCaptionsInTheMiddle = 256;

class TNBDrawPanel;

// The owner-drawn tree of the program's lists: nodes in one depth-first array, the visible rows
// derived from the expansion state, drawn row by row into an off-screen image.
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
    const std::vector<TNBTreeNode>& Nodes() const { return Node; }
    int NodeCount() const { return static_cast<int>(Node.size()); }
    const TNBTreeNode& Item(int id) const { return Node.at(static_cast<size_t>(id)); }
    TNBTreeNode& Item(int id) { return Node.at(static_cast<size_t>(id)); }
    const std::vector<int>& VisibleNodeIDs() const { return VisibleNodes; }

    int Options = 63;
    std::vector<QPixmap> ImageList;

    QColor BackgroundColor{255, 255, 255}, LineColor{166, 202, 240}, FontColor{0, 0, 0}, SelectedFontColor{233, 241, 251},
        SelectedBkColor{23, 74, 131}, MouseOverBkColor{233, 241, 251}, MouseOverFontColor{0, 120, 0},
        MouseOverSelectedBkColor{166, 202, 240}, MouseOverSelectedFontColor{255, 0, 0};

    int HScrollbarHeight = 14, VScrollbarWidth = 14, IndentPixel = 12, margin = 4, CollapseIconWidth = 9, CheckBoxIconWidth = 11,
        NodeIconWidth = 16, IconSpacer = 4, CaptionSpacer = 10, CornerRadius = 10, DefaultNodeHeight = 0;

    int SelectedNodeID = -1, LastSelectedNodeID = -1, FocusNodeLookupID = -1, FocusNodeAbsID = -1, MouseHoverOverID = -1,
        TopVisibleNodeLookupID = 0, BottomVisibleNodeLookupID = -1, NodesInView = 0, LastTopNodeID = -1;
    bool AutoRedraw = true;

    // The text the rename box starts with (the caption unless replaced: an owner whose captions
    // carry decoration offers the bare name).
    std::function<QString(const TNBTreeNode&)> CaptionForEditing;
    // How the tree tells the user of a mistake (a message box unless replaced).
    std::function<void(const QString&)> ShowMessage;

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
    std::vector<TNBTreeNode> Node;
    std::vector<int> VisibleNodes;

    int TextHeight() const;
    int TextWidth(const QString& s) const;
    void ApplySelectionRule(int node, Qt::KeyboardModifiers modifiers);
    void HandleKey(QKeyEvent* event);
    void PropagateSelection(int node);
    void CommitCaptionEdit();
    void CancelCaptionEdit();
    void HideCaptionEdit();
    int NearestSelectableAtOrAbove(int lookup) const;
    int FindNode(const QString& text, int from, int step);
    void ScrollToTop();
    void DrawRow(QPainter& p, int lookup);
    void DrawConnectingLines(QPainter& p);
    void ComputeViewRows();
    void ForgetView() { OldNodesInView = OldTop = OldBottom = -1; }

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
