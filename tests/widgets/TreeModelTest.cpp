/*
 * Checks a tree kept as a flat list in depth-first order, where a node's ID is its position in
 * that list. The tests share one six-node sample and pass IDs straight to the model, so a number
 * in them holds only until a move or delete renumbers the nodes. They cover edits to the
 * structure, the rows left visible by expansion, selection by clicks and the search for captions.
 */
#include "widgets/NB_TreeModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// parent [child 1, child 2 [grandchild], child 3], other
TNBTreeModel Sample() {
    // The finished sample has parent at 0, child 1 at 1, child 2 at 2, grandchild at 3, child 3 at
    // 4 and other at 5; the tests rely on these IDs.
    TNBTreeModel m;
    const int parent = m.AddNode("parent", -1, -1, 0, false);
    m.AddNode("child 1", parent, -1, 0, false);
    const int child2 = m.AddNode("child 2", parent, -1, 0, false);
    m.AddNode("grandchild", child2, -1, 0, false);
    m.AddNode("child 3", parent, -1, 0, false);
    m.AddNode("other", -1, -1, 0, false);
    m.Reindex();
    return m;
}

std::vector<std::string> Captions(const TNBTreeModel& m) {
    std::vector<std::string> out;
    for (const auto& n : m.Nodes()) out.push_back(n.Caption);
    return out;
}

std::vector<int> Selected(const TNBTreeModel& m) {
    std::vector<int> out;
    for (int k = 0; k < m.NodeCount(); ++k)
        if (m.Item(k).IsSelected) out.push_back(k);
    return out;
}
} // namespace

TEST(TreeModel, NodesStayInDepthFirstOrderThroughAddMoveAndDelete) {
    TNBTreeModel m = Sample();
    EXPECT_EQ(Captions(m), (std::vector<std::string>{"parent", "child 1", "child 2", "grandchild", "child 3", "other"}));
    EXPECT_EQ(m.Item(0).LastDescNodeID, 4);
    EXPECT_EQ(m.Item(3).IndentLevel, 2);
    EXPECT_EQ(m.LastTopNodeID, 5);
    EXPECT_EQ(m.AddNode("orphan", 17, -1, 0, true), -1);
    // A subtree moved under the last top node, then one that would land inside itself.
    ASSERT_TRUE(m.MoveNode(2, 5, true));
    // Taking out child 2 and grandchild shifts other from 5 to 3, so the moved pair lands at 4 and
    // 5 below its new parent 3.
    EXPECT_EQ(Captions(m), (std::vector<std::string>{"parent", "child 1", "child 3", "other", "child 2", "grandchild"}));
    EXPECT_EQ(m.Item(4).ParentID, 3);
    EXPECT_EQ(m.Item(5).IndentLevel, 2);
    // Node 5 is now grandchild, which lies inside the subtree of node 3, so this move is refused.
    EXPECT_FALSE(m.MoveNode(3, 5, false));
    EXPECT_EQ(m.DeleteNode(3), 3);
    // Deleting other takes its two descendants along, which leaves parent as the last top node.
    EXPECT_EQ(Captions(m), (std::vector<std::string>{"parent", "child 1", "child 3"}));
    EXPECT_EQ(m.LastTopNodeID, 0);
}

TEST(TreeModel, VisibleRowsFollowExpansion) {
    TNBTreeModel m = Sample();
    m.CollapseAll();
    EXPECT_EQ(m.VisibleNodeIDs(), (std::vector<int>{0, 5}));
    m.Reveal(3);
    EXPECT_EQ(m.VisibleNodeIDs(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    m.ExpandUpToIndentLevel(1);
    EXPECT_EQ(m.VisibleNodeIDs(), (std::vector<int>{0, 1, 2, 4, 5}));
    // Rows count from 0: in the list 0, 1, 2, 4, 5 node 4 stands at index 3.
    EXPECT_EQ(m.LookupOf(4), 3);
    EXPECT_EQ(m.LookupOf(3), 0) << "a hidden node has no row";
}

TEST(TreeModel, SelectionRules) {
    const int all = TAllowSelection | TAllowMultiSelection;
    struct TCase {
        const char* what;
        int options;
        std::vector<std::pair<int, int>> clicks; // node, keys: 0 none, 1 Ctrl, 2 Shift
        std::vector<int> selected;
    } cases[] = {
        {"a click selects one", all, {{1, 0}, {4, 0}}, {4}},
        {"Ctrl toggles", all, {{1, 0}, {4, 1}, {1, 1}}, {4}},
        {"Shift takes the run", all, {{1, 0}, {4, 2}}, {1, 2, 3, 4}},
        {"single selection ignores the keys", TAllowSelection, {{1, 0}, {4, 2}}, {4}},
        {"a parent takes its children", all | TSelectOfParentSelectsAllChilds, {{2, 0}}, {2, 3}},
        {"no selection at all", 0, {{1, 0}}, {}},
    };
    for (const TCase& c : cases) {
        // Each case starts from a fresh sample, so no selection carries over.
        TNBTreeModel m = Sample();
        for (auto [node, keys] : c.clicks) m.ApplySelectionRule(node, keys == 1, keys == 2, c.options);
        EXPECT_EQ(Selected(m), c.selected) << c.what;
    }
}

TEST(TreeModel, FindsCaptionsIgnoringCaseInEitherDirection) {
    const TNBTreeModel m = Sample();
    EXPECT_EQ(m.FindNode("CHILD", 0, 1), 1);
    // The start node itself is tested first, in both directions of search.
    EXPECT_EQ(m.FindNode("child", 2, 1), 2);
    EXPECT_EQ(m.FindNode("Child", 5, -1), 4);
    EXPECT_EQ(m.FindNode("nothing", 0, 1), -1);
    EXPECT_EQ(m.FindNode("child", 99, 1), -1);
}
