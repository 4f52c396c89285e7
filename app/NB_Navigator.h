#pragma once

#include "core/NB_Project.h"
#include "widgets/NB_TreeView.h"

#include <QString>

#include <vector>

namespace ampliko {
// Caption of a sample node: the name, then the clear-range length and the sequence length.
QString SampleNodeCaption(const TSample& s);
QString ContigNodeCaption(const TContig& c);
// Icon of a sample node: 2–5 by orientation and trimming, 5 more for a reference sequence.
int SampleNodeImage(const TSample& s);
// What a renamed caption stores: the name without the decoration the caption carries.
QString NameFromCaption(const QString& caption, TNBNodeType type);
} // namespace ampliko

// The project navigator's side of the tree: it builds the nodes from the project, names them,
// and maps the tree's selection and renames back onto samples and contigs. The main window only
// asks it; it holds no index arithmetic of its own.
class TNavigator {
public:
    TNavigator(TNBTreeView& tree, TAssemblyProject& project);

    // The tree built afresh from the project; samples keep their selection.
    void Rebuild();
    // The array indices of the selected nodes of one kind, in tree order.
    std::vector<int> Selected(TNBNodeType type) const;
    // What the selected (double-clicked) node stands for; TNone when nothing is selected.
    TNBNodeData SelectedNode() const;
    // The samples' selection taken from the tree: the one place where it is written.
    void CopySelectionToSamples();
    // The name just edited in the tree (the rename box offers the bare name) stored for its
    // contig or sample, whose caption is decorated again; false when nothing changed.
    bool ApplyRename();

private:
    void AddSampleNode(int sample, int parent);
    int AddGroupNode(const QString& caption, TNBNodeType type, int image);

    TNBTreeView& Tree;
    TAssemblyProject& Project;
};
