/*
 * Runs a typed motif over the project's selected samples and builds a result tree from the hits.
 * Each search adds one top-level node, and earlier searches stay until cleared or deleted. Below
 * it, hits in contigs are grouped by contig and then sample, while hits in samples outside contigs
 * are grouped by sample alone. A hit node stores its kind and sample index; its position lives in
 * the caption text, which a double-click reads back before calling the matching editor callback.
 */
#include "app/NB_SearchForm.h"
#include "widgets/NB_Palette.h"

#include "core/NB_MotifSearch.h"
#include "core/NB_SeqUtils.h"
#include "widgets/NB_Icons.h"
#include "widgets/NB_TreeView.h"
#include "widgets/NB_UserDialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ampliko;

namespace {
QString Bytes(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}
} // namespace

TSearchForm::TSearchForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle("Find motifs in selected samples ...");
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(11);
    setFont(tahoma);
    resize(287, 275);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* top = new QWidget;
    top->setFixedHeight(40);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(6, 4, 6, 4);
    MotifEdit = new QLineEdit;
    MotifEdit->setStyleSheet("QLineEdit { background: " + colours::Css(colours::Cream) + "; }");
    MotifEdit->setToolTip("<b>Motif</b><br>Enter a sequence motif, then click the search button.");
    // Only the letters of bases and their ambiguity codes.
    MotifEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[TGKCYSBAWRDMHVNtgkcysbawrdmhvn]*"), MotifEdit));
    connect(MotifEdit, &QLineEdit::returnPressed, this, &TSearchForm::Search);
    auto button = [&](TGlyph glyph, const QString& hint) {
        auto* b = new QToolButton;
        b->setIcon(Glyph(glyph, 24));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        return b;
    };
    QToolButton* clear =
        button(TGlyph::Delete, "<b>Clear</b><br>Removes all motif search results from the navigation tree below.");
    QToolButton* find = button(TGlyph::Search, "<b>Search</b><br>Finds the motif in all sequences of the project.");
    connect(clear, &QToolButton::clicked, this, &TSearchForm::Clear);
    connect(find, &QToolButton::clicked, this, &TSearchForm::Search);
    row->addWidget(MotifEdit, 1);
    row->addWidget(clear);
    row->addWidget(find);
    root->addWidget(top);

    MotifTreeView = new TNBTreeView;
    MotifTreeView->Options = THighlightMouseOverNode | TAllowSelection | TAllowMultiSelection;
    const std::vector<QPixmap> images = NavigatorImages();
    // The image index given to a hit node picks from this list: 0 for a forward hit, 1 for a hit
    // on the other strand.
    MotifTreeView->ImageList = {images[2], images[4]};
    MotifTreeView->UseSystemPalette();
    MotifTreeView->setToolTip("<b>Motif navigator</b><br>Double-click on a motif to jump to the sequence position.<br>Remove a "
                              "single motif by pressing the DEL-key.");
    connect(MotifTreeView, &TNBTreeView::DoubleClicked, this, &TSearchForm::OpenSelectedHit);
    connect(MotifTreeView, &TNBTreeView::KeyPressed, this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Delete) DeleteSelectedSearches();
    });
    root->addWidget(MotifTreeView, 1);
    Clear();
}

void TSearchForm::Clear() {
    MotifTreeView->Clear();
}

void TSearchForm::Search() {
    // The validator's pattern also matches empty text, so pressing Return in an empty field gets
    // this far.
    if (MotifEdit->text().isEmpty()) return UserDialogs().Inform(this, "Please enter a motif!");
    if (!MyAssemblyProject) return;
    TAssemblyProject& p = *MyAssemblyProject;
    // The field accepts lower case too, so the text is raised to capitals before encoding. The
    // member keeps it because OpenSelectedHit hands it to the contig editor later.
    SearchMotif = MotifEdit->text().toUpper();
    const std::string motif = LettersToCodes(SearchMotif.toStdString());
    TNBTreeView& t = *MotifTreeView;
    // Both early returns stand above this line, so every BeginUpdate is matched by the EndUpdate
    // below.
    t.BeginUpdate();
    const int root = t.AddNode("Motif: " + SearchMotif, -1);
    int counted = 0;
    auto addHit = [&](const TFoundPosition& h, int parent, TNBNodeType type) {
        // OpenSelectedHit skips exactly four characters, "Pos ", to get the number back, so this
        // prefix and its mid() call must change together.
        const int node = t.AddNode("Pos " + QString::number(h.pos), parent, h.IsForward ? 0 : 1);
        t.EditNode(node, [&](TNBTreeNode& n) { n.Data = {type, static_cast<int>(h.sID)}; });
    };
    // Makes a heading node that can't be selected. Contig headings carry -1 as their index, sample
    // headings the sample's index.
    auto group = [&](const QString& caption, int parent, int arrayID) {
        const int node = t.AddNode(caption, parent, -1);
        t.EditNode(node, [&](TNBTreeNode& n) {
            n.IsSelectable = false;
            n.Data.ArrayID = arrayID;
        });
        return node;
    };
    for (const TContig& c : p.Contig) {
        TFoundPositionsArray hits;
        for (uint32_t id : c.SeqID) {
            const TSample& s = p.Sample[id];
            if (!s.IsSelected) continue;
            // Counts the samples searched, with or without hits, so the closing message appears
            // when nothing was selected and not when the motif was merely absent.
            ++counted;
            FindMotifInSequence(motif, s.SSSeq, s.Offset, hits, id);
        }
        if (hits.empty()) continue;
        SortFoundPositions(hits);
        const int contigNode = group("Contig " + QString::fromStdString(c.Name), root, -1);
        int sampleNode = -1;
        // Starts a new sample heading whenever the sample index differs from the previous hit's.
        // Hits with indices 3, 3, 7 give one heading with two hits and another with one. This
        // relies on the sort above having run first.
        for (size_t i = 0; i < hits.size(); ++i) {
            if (i == 0 || hits[i].sID != hits[i - 1].sID)
                sampleNode = group("Sample " + Bytes(p.Sample[hits[i].sID].Name), contigNode, static_cast<int>(hits[i].sID));
            addHit(hits[i], sampleNode, TNBNodeType::TContigNode);
        }
    }
    for (size_t i = 0; i < p.Sample.size(); ++i) {
        const TSample& s = p.Sample[i];
        // Samples with a contig ID other than 0 are left to the loop above, so they aren't listed
        // a second time here.
        if (!s.IsSelected || s.ContigID != 0) continue;
        ++counted;
        TFoundPositionsArray hits;
        FindMotifInSequence(motif, s.SSSeq, s.Offset, hits, static_cast<uint32_t>(i));
        if (hits.empty()) continue;
        const int sampleNode = group("Sample " + Bytes(s.Name), root, static_cast<int>(i));
        for (const TFoundPosition& h : hits) addHit(h, sampleNode, TNBNodeType::TSampleNode);
    }
    t.EndUpdate();
    if (counted == 0) UserDialogs().Inform(this, "Please select at least one sequence in the navigator!");
}

void TSearchForm::OpenSelectedHit() {
    const int id = MotifTreeView->SelectedNode();
    if (id < 0 || !MyAssemblyProject) return;
    const TNBTreeNode& n = MotifTreeView->Item(id);
    if (n.Data.NodeType != TNBNodeType::TContigNode && n.Data.NodeType != TNBNodeType::TSampleNode) return;
    // The sign is tested before the cast, since -1 turned into size_t would become a huge number.
    const int sample = n.Data.ArrayID;
    // Results keep sample indices only: a sample gone since the search is skipped.
    if (sample < 0 || static_cast<size_t>(sample) >= MyAssemblyProject->Sample.size()) return;
    // "Pos 1234" loses its first four characters and becomes 1234.
    const int number = QString::fromStdString(n.Caption).mid(4, 20).toInt();
    if (n.Data.NodeType == TNBNodeType::TContigNode) {
        if (OpenContigEditorAt) OpenContigEditorAt(sample, number, SearchMotif);
    } else if (OpenSequenceEditorAt) {
        OpenSequenceEditorAt(sample, number);
    }
}

void TSearchForm::DeleteSelectedSearches() {
    TNBTreeView& t = *MotifTreeView;
    // Chosen first: each deletion focuses (and so selects) the node that takes its place.
    std::vector<int> searches;
    // Only top-level nodes are collected, so the DEL key removes whole searches and leaves a
    // selected single hit in place.
    for (int i = 0; i < static_cast<int>(t.Nodes().size()); ++i)
        if (t.Item(i).IsSelected && t.Item(i).ParentID == -1) searches.push_back(i);
    // Goes from the highest index down, so that removing one node doesn't shift the smaller
    // indices still waiting in the list.
    for (auto it = searches.rbegin(); it != searches.rend(); ++it) t.DeleteNode(*it);
    t.RePaint();
}
