/*
 * Turns the project into the rows of the navigator tree and carries selection and renames back.
 * Rebuild walks the contigs and then the samples outside them, and gives each row a node type plus
 * an index into Contig or Sample, with -1 on the group rows. Selected, CopySelectionToSamples and
 * ApplyRename use that index to find their way back, so it holds only while those arrays keep
 * their order. After samples or contigs are added, removed or moved, Rebuild has to run before the
 * tree is asked again.
 */
#include "app/NB_Navigator.h"

#include "assembly/NB_Consensus.h"

#include <algorithm>

using namespace ampliko;

QString ampliko::SampleNodeCaption(const TSample& s) {
    // The number of bases in the clear range, the figure the viewer and the exports give.
    const TClearRange r = ClearRange(s);
    // First and Last both belong to the clear range, hence the + 1: 21 to 520 shows as 500. A
    // range whose Last lies before First is shown as 0, not as a negative length.
    return QString::fromLatin1(s.Name.data(), static_cast<qsizetype>(s.Name.size())) +
           "(L=" + QString::number(std::max<int64_t>(r.Last - r.First + 1, 0)) + " of " + QString::number(s.SSSeq.size()) + ")";
}

QString ampliko::ContigNodeCaption(const TContig& c) {
    const QString name = c.Name.empty() ? QString("No name") : QString::fromStdString(c.Name);
    return name + " [" + QString::number(c.SeqID.size()) + " samples, length: " + QString::number(c.Consensus.size()) + "]";
}

int ampliko::SampleNodeImage(const TSample& s) {
    // A LeftTrim of 0 or 1 cuts nothing, so trimming counts from 2. A trimmed
    // reverse-complementary read gets 4 + 1 = 5, and the same as a reference gets 10.
    const bool trimmed = s.LeftTrim >= 2 || s.RightTrim < s.SSSeq.size();
    const int image = (s.IsReverseComplementary ? 4 : 2) + (trimmed ? 1 : 0);
    return s.SampleType == stReference ? image + 5 : image;
}

QString ampliko::NameFromCaption(const QString& caption, TNBNodeType type) {
    // The decoration is stripped when it is still there; a name typed without it stays whole.
    const QString marker = type == TNBNodeType::TContigNode ? " [" : "(L=";
    // Searching from the end keeps a marker that belongs to the name: "A [1] [3 samples, length:
    // 900]" gives "A [1]". A marker at position 0 is not cut, since that would leave an empty
    // name.
    const qsizetype at = caption.lastIndexOf(marker);
    return at > 0 && caption.endsWith(type == TNBNodeType::TContigNode ? "]" : ")") ? caption.left(at) : caption;
}

TNavigator::TNavigator(TNBTreeView& tree, TAssemblyProject& project) : Tree(tree), Project(project) {
    Tree.CaptionForEditing = [](const TNBTreeNode& n) {
        return NameFromCaption(QString::fromStdString(n.Caption), n.Data.NodeType);
    };
}

void TNavigator::AddSampleNode(int sample, int parent) {
    const TSample& s = Project.Sample[static_cast<size_t>(sample)];
    const int node = Tree.AddNode(SampleNodeCaption(s), parent, SampleNodeImage(s));
    Tree.EditNode(node, [&](TNBTreeNode& n) {
        n.Data = {TNBNodeType::TSampleNode, sample};
        // Rebuild keeps the selection only through this flag. Selection made in the tree must
        // first go through CopySelectionToSamples or the rebuild drops it.
        n.IsSelected = s.IsSelected;
    });
}

int TNavigator::AddGroupNode(const QString& caption, TNBNodeType type, int image) {
    const int node = Tree.AddNode(caption, -1, image);
    Tree.EditNode(node, [&](TNBTreeNode& n) {
        n.Data = {type, -1};
        n.IsRenamable = false;
    });
    return node;
}

void TNavigator::Rebuild() {
    const TAssemblyProject& p = Project;
    Tree.Clear();
    Tree.BeginUpdate();
    AddGroupNode("Project-Info", TNBNodeType::TInfoNode, 6);
    const int contigs = AddGroupNode("Contigs [" + QString::number(p.Contig.size()) + "]", TNBNodeType::TContigsNode, 0);
    for (size_t c = 0; c < p.Contig.size(); ++c) {
        const int node = Tree.AddNode(ContigNodeCaption(p.Contig[c]), contigs, 0);
        Tree.EditNode(node, [&](TNBTreeNode& n) { n.Data = {TNBNodeType::TContigNode, static_cast<int>(c)}; });
        for (uint32_t id : p.Contig[c].SeqID) AddSampleNode(static_cast<int>(id), node);
    }
    // A ContigID of 0 marks a sample that belongs to no contig. The number stands in the group's
    // caption, so it is counted before the group and its children are added.
    int count = 0;
    for (const TSample& s : p.Sample) count += s.ContigID == 0 ? 1 : 0;
    const int unassembled = AddGroupNode("Unassembled [" + QString::number(count) + "]", TNBNodeType::TUnAssembledNode, 1);
    for (size_t i = 0; i < p.Sample.size(); ++i)
        if (p.Sample[i].ContigID == 0) AddSampleNode(static_cast<int>(i), unassembled);
    Tree.ExpandOnlyUpToIndentLevel(1);
    Tree.EndUpdate();
}

std::vector<int> TNavigator::Selected(TNBNodeType type) const {
    std::vector<int> ids;
    for (const auto& n : Tree.Nodes())
        if (n.IsSelected && n.Data.NodeType == type) ids.push_back(n.Data.ArrayID);
    return ids;
}

TNBNodeData TNavigator::SelectedNode() const {
    const int id = Tree.SelectedNode();
    if (id < 0 || static_cast<size_t>(id) >= Tree.Nodes().size()) return {};
    return Tree.Item(id).Data;
}

void TNavigator::CopySelectionToSamples() {
    // The flag is written both ways, so a sample deselected in the tree is deselected in the
    // project too. The bounds check passes over rows whose sample index no longer exists.
    for (const auto& n : Tree.Nodes())
        if (n.Data.NodeType == TNBNodeType::TSampleNode && n.Data.ArrayID >= 0 &&
            static_cast<size_t>(n.Data.ArrayID) < Project.Sample.size())
            Project.Sample[static_cast<size_t>(n.Data.ArrayID)].IsSelected = n.IsSelected;
}

bool TNavigator::ApplyRename() {
    const int id = Tree.FocusNode();
    if (id < 0 || static_cast<size_t>(id) >= Tree.Nodes().size()) return false;
    const TNBTreeNode& n = Tree.Item(id);
    // Starts as the caption as edited, which is what a node that is neither contig nor sample gets
    // back unchanged.
    std::string caption = n.Caption;
    const QString name = NameFromCaption(QString::fromStdString(n.Caption), n.Data.NodeType);
    bool changed = false;
    if (n.Data.NodeType == TNBNodeType::TContigNode) {
        TContig& c = Project.Contig[static_cast<size_t>(n.Data.ArrayID)];
        // Compared before the assignment, as afterwards the two names would always match.
        changed = c.Name != name.toStdString();
        c.Name = name.toStdString();
        caption = ContigNodeCaption(c).toStdString();
    } else if (n.Data.NodeType == TNBNodeType::TSampleNode) {
        TSample& s = Project.Sample[static_cast<size_t>(n.Data.ArrayID)];
        // Sample names are stored as Latin-1 bytes, the encoding SampleNodeCaption reads, whereas
        // contig names are UTF-8.
        const QByteArray bytes = name.toLatin1();
        const std::string renamed(bytes.constData(), static_cast<size_t>(bytes.size()));
        changed = s.Name != renamed;
        s.Name = renamed;
        caption = SampleNodeCaption(s).toStdString();
    }
    // Runs even when the name is the same, because the edited caption may have lost its
    // decoration: "ITS" becomes "ITS [3 samples, length: 900]" again.
    Tree.EditNode(id, [&](TNBTreeNode& m) { m.Caption = caption; });
    return changed;
}
