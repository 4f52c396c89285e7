#include "widgets/NB_TreeModel.h"

#include <algorithm>
#include <cctype>

int TNBTreeModel::AddNode(const std::string& caption, int parent, int imageIndex, int height, bool reindex) {
    const int count = static_cast<int>(Node.size());
    if (parent < -1 || parent >= count) return -1;
    TNBTreeNode n;
    n.Caption = caption;
    n.ImageIndex = imageIndex;
    n.Height = height;
    n.ParentID = parent;
    int place = count;
    if (parent == -1) {
        Node.push_back(n);
        LastTopNodeID = place;
    } else {
        const TNBTreeNode& p = Node[static_cast<size_t>(parent)];
        if (p.LastDescNodeID == -1) {
            place = parent + 1;
        } else {
            place = p.LastDescNodeID + 1;
            while (place < count && Node[static_cast<size_t>(place)].IndentLevel > p.IndentLevel) ++place;
        }
        n.IndentLevel = p.IndentLevel + 1;
        Node.insert(Node.begin() + place, n);
        // Only nodes after the insertion point can point at moved nodes: parents come first.
        for (size_t k = static_cast<size_t>(place) + 1; k < Node.size(); ++k) {
            if (Node[k].ParentID >= place) ++Node[k].ParentID;
            if (Node[k].LastDescNodeID >= place) ++Node[k].LastDescNodeID;
        }
        if (LastTopNodeID >= place) ++LastTopNodeID;
        Node[static_cast<size_t>(parent)].LastDescNodeID = place;
    }
    if (reindex) Reindex();
    return place;
}

int TNBTreeModel::DeleteNode(int id) {
    if (id < 0 || id >= static_cast<int>(Node.size())) return 0;
    const int last = Node[static_cast<size_t>(id)].LastDescNodeID;
    const int n = last == -1 ? 1 : last - id + 1;
    Node.erase(Node.begin() + id, Node.begin() + id + n);
    for (auto& node : Node)
        if (node.ParentID > id) node.ParentID -= n;
    FindLastTopNode();
    Reindex();
    return n;
}

void TNBTreeModel::Clear() {
    Node.clear();
    VisibleNodes.clear();
    LastSelectedNodeID = LastTopNodeID = -1;
}

bool TNBTreeModel::MoveNode(int src, int target, bool asChild) {
    const int count = static_cast<int>(Node.size());
    if (src < 0 || src >= count || target < 0 || target >= count) return false;
    const int last = std::max(src, Node[static_cast<size_t>(src)].LastDescNodeID);
    if (target >= src && target <= last) return false;
    const int n = last - src + 1;
    std::vector<TNBTreeNode> run(Node.begin() + src, Node.begin() + last + 1);
    Node.erase(Node.begin() + src, Node.begin() + last + 1);
    for (auto& node : Node)
        if (node.ParentID > last) node.ParentID -= n;
    if (target > last) target -= n;
    const TNBTreeNode& t = Node[static_cast<size_t>(target)];
    const int pos = asChild ? target + 1 : target;
    const int newParent = asChild ? target : t.ParentID;
    const int delta = (asChild ? t.IndentLevel + 1 : t.IndentLevel) - run.front().IndentLevel;
    for (auto& node : Node)
        if (node.ParentID >= pos) node.ParentID += n;
    for (size_t k = 0; k < run.size(); ++k) {
        run[k].IndentLevel += delta;
        run[k].ParentID = k == 0 ? newParent : run[k].ParentID - src + pos;
    }
    Node.insert(Node.begin() + pos, run.begin(), run.end());
    FindLastTopNode();
    Reindex();
    return true;
}

void TNBTreeModel::FindLastTopNode() {
    LastTopNodeID = -1;
    for (int k = 0; k < static_cast<int>(Node.size()); ++k)
        if (Node[static_cast<size_t>(k)].ParentID == -1) LastTopNodeID = k;
}

void TNBTreeModel::Reindex() {
    UpdateAllLastDescNodeIDs();
    UpdateVisibleNodes();
}

void TNBTreeModel::UpdateAllLastDescNodeIDs() {
    for (auto& n : Node) n.LastDescNodeID = -1;
    for (int i = static_cast<int>(Node.size()) - 1; i >= 0; --i)
        for (int a = Node[static_cast<size_t>(i)].ParentID; a != -1; a = Node[static_cast<size_t>(a)].ParentID) {
            if (Node[static_cast<size_t>(a)].LastDescNodeID != -1) break;
            Node[static_cast<size_t>(a)].LastDescNodeID = i;
        }
}

void TNBTreeModel::UpdateVisibleNodes() {
    VisibleNodes.clear();
    for (size_t i = 0; i < Node.size(); ++i) {
        TNBTreeNode& n = Node[i];
        n.IsVisible = n.ParentID == -1 ||
                      (Node[static_cast<size_t>(n.ParentID)].IsVisible && Node[static_cast<size_t>(n.ParentID)].IsExpanded);
        if (n.IsVisible) VisibleNodes.push_back(static_cast<int>(i));
    }
}

int TNBTreeModel::LookupOf(int id) const {
    const auto it = std::lower_bound(VisibleNodes.begin(), VisibleNodes.end(), id);
    return it != VisibleNodes.end() && *it == id ? static_cast<int>(it - VisibleNodes.begin()) : 0;
}

void TNBTreeModel::ExpandAll() {
    for (auto& n : Node) n.IsExpanded = n.IsVisible = true;
    UpdateVisibleNodes();
}

void TNBTreeModel::CollapseAll() {
    for (auto& n : Node) n.IsExpanded = false;
    UpdateVisibleNodes();
}

void TNBTreeModel::ExpandUpToIndentLevel(int level) {
    for (auto& n : Node) n.IsExpanded = n.IndentLevel < level;
    UpdateVisibleNodes();
}

void TNBTreeModel::Reveal(int id) {
    for (int a = Node[static_cast<size_t>(id)].ParentID; a != -1; a = Node[static_cast<size_t>(a)].ParentID) {
        Node[static_cast<size_t>(a)].IsExpanded = true;
        Node[static_cast<size_t>(a)].IsVisible = true;
    }
    Node[static_cast<size_t>(id)].IsVisible = true;
    UpdateVisibleNodes();
}

void TNBTreeModel::UnSelectAll() {
    for (auto& n : Node) n.IsSelected = false;
}

void TNBTreeModel::PropagateSelection(int id) {
    const TNBTreeNode& n = Node[static_cast<size_t>(id)];
    if (n.LastDescNodeID == -1) return;
    for (int k = id + 1; k <= n.LastDescNodeID; ++k)
        if (Node[static_cast<size_t>(k)].IsSelectable) Node[static_cast<size_t>(k)].IsSelected = n.IsSelected;
}

int TNBTreeModel::NearestSelectableAtOrAbove(int lookup) const {
    for (int l = lookup; l >= 0; --l)
        if (Node[static_cast<size_t>(VisibleNodes[static_cast<size_t>(l)])].IsSelectable)
            return VisibleNodes[static_cast<size_t>(l)];
    return -1;
}

void TNBTreeModel::ApplySelectionRule(int N, bool ctrl, bool shift, int options) {
    if (!(options & TAllowSelection) || N < 0) return;
    if (!(options & TAllowMultiSelection)) ctrl = shift = false;
    const int A = LastSelectedNodeID < 0 ? N : LastSelectedNodeID;
    std::vector<int> set;
    if (!ctrl) {
        UnSelectAll();
        if (shift) {
            for (int k = std::min(A, N); k <= std::max(A, N); ++k)
                if (Node[static_cast<size_t>(k)].IsSelectable) set.push_back(k);
            for (int k : set) Node[static_cast<size_t>(k)].IsSelected = true;
        } else {
            Node[static_cast<size_t>(N)].IsSelected = true;
            set.push_back(N);
        }
    } else if (!shift) {
        Node[static_cast<size_t>(N)].IsSelected = !Node[static_cast<size_t>(N)].IsSelected;
        set.push_back(N);
    } else {
        const bool state = Node[static_cast<size_t>(A)].IsSelected;
        const int step = N >= A ? 1 : -1;
        for (int k = A + step; k != N + step; k += step)
            if (Node[static_cast<size_t>(k)].IsSelectable) {
                Node[static_cast<size_t>(k)].IsSelected = state;
                set.push_back(k);
            }
    }
    if (options & TSelectOfParentSelectsAllChilds)
        for (int k : set) PropagateSelection(k);
    LastSelectedNodeID = N;
}

namespace {
bool HoldsIgnoringCase(std::string_view text, std::string_view wanted) {
    const auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), wanted.begin(), wanted.end(), same) != text.end();
}
} // namespace

int TNBTreeModel::FindNode(std::string_view text, int from, int step) const {
    for (int k = from; k >= 0 && k < static_cast<int>(Node.size()); k += step)
        if (HoldsIgnoringCase(Node[static_cast<size_t>(k)].Caption, text)) return k;
    return -1;
}
