/*
 * Drives the motif search from the main window through a result tree to the editors. A small
 * project is built by hand and shown in the navigator, and its sample nodes are selected there.
 * The form then searches that project and lists the hits as motif, contig, sample and position.
 * Opening a hit places the cursor in an editor that the main window hands out again when asked for
 * the same index. The steps share one project and one result tree, so later node indices depend on
 * the searches and deletions before them.
 */
#include "RecordingDialogs.h"
#include "app/NB_MainWindow.h"
#include "app/NB_SearchForm.h"
#include "assembly/NB_Consensus.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ContigEditForm.h"
#include "editors/NB_SequenceEditForm.h"
#include "widgets/NB_TreeView.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace ampliko;

namespace {
// Trim positions count from 1 and include both ends, so 1 to letters.size() keeps the whole read.
// A contig of 0 marks a read that belongs to none.
TSample Read(const std::string& name, const std::string& letters, uint32_t offset = 0, uint32_t contig = 0) {
    TSample s;
    s.Name = name;
    s.SSSeq = EncodeSequence(letters);
    s.LeftTrim = 1;
    s.RightTrim = static_cast<uint32_t>(letters.size());
    s.Offset = offset;
    s.ContigID = contig;
    s.IsSelected = true;
    return s;
}

QStringList Captions(const TNBTreeView& t) {
    QStringList out;
    for (const auto& n : t.Nodes()) out << QString(n.IndentLevel * 2, ' ') + QString::fromStdString(n.Caption);
    return out;
}
} // namespace

class SearchFormTest : public QObject {
    Q_OBJECT
private slots:
    void hitsAreGroupedAndOpenTheirEditors() {
        QTemporaryDir home;
        TForm1 w(home.path().toStdString());
        TAssemblyProject& p = w.Project();
        // A contig whose two samples share the hit at column 3, and an unassembled read.
        p.Sample = {Read("s1", "CCGATTCCCCAATC", 0, 1), Read("s2", "GATTCC", 2, 1), Read("loose", "TTGATT")};
        TContig c;
        c.Name = "Contig 1";
        // SeqID holds indices into p.Sample from 0, while the samples name their contig from 1:
        // index 0 here is ContigID 1.
        c.SeqID = {0, 1};
        p.Contig = {c};
        // The consensus is computed from the samples and the contig already stored in p, so it has
        // to follow both assignments.
        p.Contig[0].Consensus = CreateGlobalConsensusSequence(p, 0);
        SetBaseStatesInConsensusSequence(p, 0);
        w.UpdateNavigator();
        TNBTreeView& navigator = *w.Ui().NavigatorNBTreeView;
        for (int i = 0; i < navigator.NodeCount(); ++i)
            navigator.SetSelected(i, navigator.Item(i).Data.NodeType == TNBNodeType::TSampleNode);
        emit navigator.SelectionChanged(); // as the tree reports a click
        TSearchForm& f = *w.SearchForm();
        f.MyAssemblyProject = &p;
        TRecordingDialogs dialogs;
        f.Search();
        QCOMPARE(dialogs.Messages, QStringList{"Please enter a motif!"});
        f.MotifEdit->setText("gatt");
        f.Search();
        // In s1, GATT starts at base 3 and AATC at base 11. s2 starts with GATT at offset 2, which
        // is column 3 again, so the contig lists that column once, under s1.
        QCOMPARE(Captions(*f.MotifTreeView), (QStringList{"Motif: GATT", "  Contig Contig 1", "    Sample s1", "      Pos 3",
                                                          "      Pos 11", "  Sample loose", "    Pos 3"}));
        QCOMPARE(f.MotifTreeView->Item(4).ImageIndex, 1); // AATC is the reverse complement
        // Opening a contig hit: the editor comes up at the column with the motif marked, and is reused.
        f.MotifTreeView->SetSelectedNode(4);
        f.OpenSelectedHit();
        TContigEditForm* editor = w.OpenContigEditForm(0);
        QCOMPARE(editor->CursorColumn(), 11);
        QCOMPARE(editor->Widgets().SearchEdit->text(), QString("GATT"));
        f.MotifTreeView->SetSelectedNode(3);
        // Node 3 is "Pos 3" of the same contig, so the cursor must move in the window already
        // open.
        f.OpenSelectedHit();
        QCOMPARE(w.OpenContigEditForm(0), editor);
        QCOMPARE(editor->CursorColumn(), 3);
        f.MotifTreeView->SetSelectedNode(6);
        f.OpenSelectedHit();
        TSingleSequenceEditForm* viewer = w.OpenSequenceEditForm(2);
        QCOMPARE(viewer->CursorColumn(), 3);
        // Nothing selected: the root stays and the user is told.
        for (auto& s : p.Sample) s.IsSelected = false;
        f.Search();
        QCOMPARE(dialogs.Messages.back(), QString("Please select at least one sequence in the navigator!"));
        QCOMPARE(f.MotifTreeView->Nodes().back().Caption, std::string("Motif: GATT"));
        // Delete removes the selected search with its hits.
        f.MotifTreeView->SetSelected(0, true);
        // Node 0 goes with its six descendants; the root left by the refused search remains.
        f.DeleteSelectedSearches();
        QCOMPARE(Captions(*f.MotifTreeView), QStringList{"Motif: GATT"});

        // Searches are picked with Ctrl + click, several at once, and go together (the first,
        // empty search stays).
        for (auto& s : p.Sample) s.IsSelected = true;
        for (const char* motif : {"GATT", "CCAA"}) {
            f.MotifEdit->setText(motif);
            f.Search();
        }
        TNBTreeView& t = *f.MotifTreeView;
        t.resize(287, 235);
        t.FullCollapse();
        // The clicks below need row positions, so the tree is laid out at a fixed size first.
        // Collapsed, it has three rows: the empty search and the two new ones.
        t.RePaint();
        const auto rows = t.VisibleRows();
        QCOMPARE(rows.size(), size_t{3});
        // Ctrl + click toggles a row, so a selection left by the searches would be switched off
        // instead of on.
        for (int i = 0; i < t.NodeCount(); ++i) t.SetSelected(i, false);
        for (size_t r : {1, 2}) t.SurfaceMouseDown(QPoint(40, (rows[r].Top + rows[r].Bottom) / 2), Qt::ControlModifier);
        f.DeleteSelectedSearches();
        QCOMPARE(Captions(t), QStringList{"Motif: GATT"});
    }
};

QTEST_MAIN(SearchFormTest)
#include "SearchFormTest.moc"
