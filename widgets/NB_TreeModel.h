#pragma once

// The nodes of the program's lists and their rules, without a window: one depth-first array,
// the visible rows derived from the expansion state, the selection rules and the search. The
// tree view draws it and turns input into calls of these.

#include <string>
#include <string_view>
#include <vector>

// Kinds of node; what each means is the owner's business.
enum class TNBNodeType {
    TNone,
    TInfoNode,
    TContigsNode,
    TContigNode,
    TSampleNode,
    TUnAssembledNode,
    TQualityScoreNode,
    TTraceNode,
    TLongerAlleleNode, // the two alleles of a read past its heterozygous indel
    TShorterAlleleNode
};

struct TNBNodeData {
    TNBNodeType NodeType = TNBNodeType::TNone;
    int ArrayID = 0;
};

struct TNBTreeNode {
    std::string Caption; // UTF-8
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

class TNBTreeModel {
public:
    // A node placed after the parent's descendants (-1: a top node); -1 when there is no such
    // parent. With `reindex` the descendants and visible rows are brought up to date at once;
    // owners adding many nodes call Reindex() once at the end instead.
    int AddNode(const std::string& caption, int parent, int imageIndex, int height, bool reindex);
    // Removes a node with its descendants; returns how many went.
    int DeleteNode(int id);
    void Clear();
    // Moves a node with its subtree just before the target as its sibling, or makes it the
    // target's first child; false when the target lies inside the moved run.
    bool MoveNode(int id, int target, bool asChild);
    void Reindex();
    void UpdateAllLastDescNodeIDs();
    void UpdateVisibleNodes();

    void ExpandAll();
    void CollapseAll();
    void ExpandUpToIndentLevel(int level);
    // Expands every ancestor of a node so that its row shows.
    void Reveal(int id);

    void UnSelectAll();
    // A click on node `id` with the keys held, as the option bits allow: alone it selects only
    // the node, Ctrl toggles it, Shift selects the run from the last clicked node.
    void ApplySelectionRule(int id, bool ctrl, bool shift, int options);
    // The nearest selectable visible node at or above a visible row; -1 when none.
    int NearestSelectableAtOrAbove(int lookup) const;
    // The first node from `from` on in steps of `step` (1 or -1) whose caption holds the text,
    // letters of either case alike; -1 when none does.
    int FindNode(std::string_view text, int from, int step) const;

    const std::vector<TNBTreeNode>& Nodes() const { return Node; }
    int NodeCount() const { return static_cast<int>(Node.size()); }
    const TNBTreeNode& Item(int id) const { return Node.at(static_cast<size_t>(id)); }
    TNBTreeNode& Item(int id) { return Node.at(static_cast<size_t>(id)); }
    // The visible nodes in order (a row's "lookup" is its place here), and a node's row (0 when
    // it is hidden).
    const std::vector<int>& VisibleNodeIDs() const { return VisibleNodes; }
    int LookupOf(int id) const;

    int LastSelectedNodeID = -1; // where a Shift run starts
    int LastTopNodeID = -1;

private:
    void PropagateSelection(int id);
    void FindLastTopNode();

    std::vector<TNBTreeNode> Node;
    std::vector<int> VisibleNodes;
};
