/*
 * Exercises the tree widget on its own: building, collapsing, selecting, searching, renaming,
 * moving and drawing. Nodes lie in one flat list with each parent ahead of its descendants, and an
 * index into that list serves as the node's ID. Inserting, deleting or moving can therefore change
 * the IDs of other nodes, together with the parent and last-descendant IDs that refer to them.
 * Rows are a second numbering that counts visible nodes only, so tests that click translate
 * between the two and update the layout first.
 */
#include "RecordingDialogs.h"
#include "widgets/NB_TreeView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace {
// Returns the captions in list order without indentation, so levels and parents have to be checked
// separately.
QStringList Captions(const TNBTreeView& t) {
    QStringList out;
    for (const auto& n : t.Nodes()) out << QString::fromStdString(n.Caption);
    return out;
}

// Gives a point on the caption of a node for simulated clicks. The node ID is turned into a row
// first, because the two differ as soon as something above is collapsed. The node must be visible.
QPoint CaptionPoint(TNBTreeView& t, int node) {
    const auto g = t.CalculateNodeDimensions(t.GetLookupFromRealIndex(node));
    return QPoint(g.x4 + 3, g.y2);
}
} // namespace

class TreeViewTest : public QObject {
    Q_OBJECT
private slots:
    // Names that differ only at their ends keep those ends when the list is narrow.
    void longCaptionsLoseTheirMiddle() {
        TNBTreeView t;
        t.resize(170, 120);
        const QString forward = "Achl_RBNII395-13_run2026-11-04_plate7_1_F",
                      reverse = "Achl_RBNII395-13_run2026-11-04_plate7_2_R";
        const int f = t.AddNode(forward, -1), r = t.AddNode(reverse, -1);
        // Without the option the caption comes back whole, even though it is wider than the tree.
        QCOMPARE(t.ShownCaption(t.Item(f), 20), forward);
        t.Options |= TElideCaptionsInTheMiddle;
        const QString a = t.ShownCaption(t.Item(f), 20), b = t.ShownCaption(t.Item(r), 20);
        // Both names agree up to "plate7_", so cutting their ends would make them look the same.
        QVERIFY(a != b);
        QVERIFY(a.startsWith("Achl") && a.endsWith("_1_F") && a.contains(QChar(0x2026)));
        QVERIFY(b.endsWith("_2_R"));
        QVERIFY(t.fontMetrics().horizontalAdvance(a) < 170);
    }

    // Reached by Tab the list has a current row at once; Right opens it, Left closes it and
    // goes from a child to its parent.
    void keyboardFromTheFirstFocus() {
        QWidget window;
        // Qt's tab order follows the order of creation, so Tab leads from this field to the tree.
        auto* before = new QLineEdit(&window);
        auto* t = new TNBTreeView(&window);
        t->move(0, 30);
        t->resize(200, 150);
        const int a = t->AddNode("a", -1);
        const int child = t->AddNode("a1", a);
        t->AddNode("b", -1);
        // Starts collapsed, so that the Right key has something to open.
        t->SetExpanded(a, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(t->hasFocus());
        QCOMPARE(t->FocusRow(), 0);
        QTest::keyClick(t, Qt::Key_Right);
        QVERIFY(t->Item(a).IsExpanded);
        QTest::keyClick(t, Qt::Key_Down);
        // FocusRow is a row, and VisibleNodeIDs turns it into a node ID for the comparison.
        QCOMPARE(t->VisibleNodeIDs()[static_cast<size_t>(t->FocusRow())], child);
        QTest::keyClick(t, Qt::Key_Left); // a leaf: to its parent
        QCOMPARE(t->FocusRow(), 0);
        QTest::keyClick(t, Qt::Key_Left);
        QVERIFY(!t->Item(a).IsExpanded);
    }

    void insertionOrderInsideAnUpdate() {
        TNBTreeView t;
        t.BeginUpdate();
        const int parent = t.AddNode("parent", -1);
        t.AddNode("child 1", parent);
        // IDs returned inside an update can be used as parents straight away, before EndUpdate.
        const int child2 = t.AddNode("child 2", parent);
        t.AddNode("grandchild", child2);
        t.AddNode("child 3", parent);
        t.EndUpdate();
        QCOMPARE(Captions(t), QStringList({"parent", "child 1", "child 2", "grandchild", "child 3"}));
        // The IDs follow the order of the list: parent 0, child 1 1, child 2 2, grandchild 3,
        // child 3 4. The last descendant of the parent is thus 4, and its subtree is the range 0
        // to 4.
        QCOMPARE(t.Item(3).ParentID, 2);
        QCOMPARE(t.Item(4).ParentID, 0);
        QCOMPARE(t.Item(0).LastDescNodeID, 4);
        QCOMPARE(t.Item(3).IndentLevel, 2);
        TRecordingDialogs dialogs;
        // A missing parent adds nothing: the call returns -1 and shows the message, which the
        // recorder catches.
        QCOMPARE(t.AddNode("orphan", 17), -1);
        QCOMPARE(dialogs.Messages, QStringList{"The parent node does not exist! Cannot assign a node to a non-existing node."});
    }

    void collapsingHidesWholeSubtrees() {
        TNBTreeView t;
        const int a = t.AddNode("a", -1);
        const int b = t.AddNode("b", a);
        const int c = t.AddNode("c", b);
        t.AddNode("d", -1);
        t.SetExpanded(a, false);
        t.UpdateVisibleNodes();
        // The nodes are a 0, b 1, c 2 and d 3. Collapsing a hides b and c, although b itself
        // remains expanded.
        QCOMPARE(t.VisibleNodeIDs(), (std::vector<int>{0, 3}));
        // its parent is expanded, its grandparent not
        QVERIFY(!t.Item(c).IsVisible);
    }

    void deleteNodeCountsAndParentIds() {
        TNBTreeView t;
        const int top = t.AddNode("top", -1);
        const int gone = t.AddNode("gone", top);
        for (int i = 0; i < 4; ++i) t.AddNode("x", gone);
        const int after = t.AddNode("after", top);
        const int leaf = t.AddNode("leaf", after);
        QCOMPARE(t.Item(leaf).ParentID, 6);
        // The count includes the node itself: "gone" and its four children make 5. "after" moves
        // from 6 to 1 and "leaf" from 7 to 2, so the parent ID of the leaf must drop by 5 as well.
        QCOMPARE(t.DeleteNode(gone), 5);
        QCOMPARE(Captions(t), QStringList({"top", "after", "leaf"}));
        // 5 lower
        QCOMPARE(t.Item(2).ParentID, 1);
        // An ID outside the list deletes nothing and is reported as 0.
        QCOMPARE(t.DeleteNode(99), 0);
    }

    void selectionRules() {
        TNBTreeView t;
        t.resize(300, 400);
        // 63 sets the six lowest option bits, from which the one for check boxes is taken out.
        t.Options = 63 & ~TShowCheckBoxes;
        const int r0 = t.AddNode("row 0", -1);
        const int r1 = t.AddNode("row 1", -1);
        t.AddNode("hidden a", r1);
        t.AddNode("hidden b", r1);
        const int r2 = t.AddNode("row 2", -1);
        const int r3 = t.AddNode("row 3", -1);
        t.SetExpanded(r1, false);
        // The clicks are resolved through the visible rows, so these must reflect the collapsed
        // node before the first point is computed.
        t.UpdateVisibleNodes();
        t.RePaint();
        t.SurfaceMouseDown(CaptionPoint(t, r0), Qt::NoModifier);
        // The range runs over node IDs 0 to 5, not just over the four rows on screen, so nodes 2
        // and 3 are included.
        t.SurfaceMouseDown(CaptionPoint(t, r3), Qt::ShiftModifier);
        for (const auto& n : t.Nodes()) QVERIFY(n.IsSelected); // hidden children too
        // Ctrl + click toggles this one row and leaves the others selected, while the plain click
        // after it replaces the whole selection.
        t.SurfaceMouseDown(CaptionPoint(t, r2), Qt::ControlModifier);
        QVERIFY(!t.Item(r2).IsSelected);
        QVERIFY(t.Item(r3).IsSelected);
        t.SurfaceMouseDown(CaptionPoint(t, r0), Qt::NoModifier);
        QVERIFY(t.Item(r0).IsSelected);
        QVERIFY(!t.Item(r3).IsSelected);
        t.SurfaceMouseDown(CaptionPoint(t, r1), Qt::NoModifier);
        // a parent selects its children
        QVERIFY(t.Item(2).IsSelected && t.Item(3).IsSelected);

        const auto last = t.CalculateNodeDimensions(static_cast<int>(t.VisibleNodeIDs().size()) - 1);
        // The point lies below the last row. A click there clears the current node and the focus
        // row, and moving the mouse there hovers over no row.
        t.SurfaceMouseDown(QPoint(10, last.y3 + 40), Qt::NoModifier);
        QCOMPARE(t.SelectedNode(), -1);
        QCOMPARE(t.FocusRow(), -1);
        t.SurfaceMouseMove(QPoint(10, last.y3 + 40));
        QCOMPARE(t.HoveredRow(), -1);
        // everything fits
        QVERIFY(!t.VerticalScrollBar()->isEnabled());
    }

    void searches() {
        TNBTreeView t;
        t.AddNode("first ABC", -1);
        t.AddNode("none", -1);
        const int second = t.AddNode("xabcx", 0);
        // The search ignores case and finds the text anywhere in a caption.
        QCOMPARE(t.FindFirstNode("abc"), 0);
        QCOMPARE(t.FindNextNode("abc"), second);
        // A search without a result keeps the place of the last hit: the next step back still
        // starts from the second hit and finds node 0.
        QCOMPARE(t.FindNextNode("abc"), -1);
        QCOMPARE(t.FindPrevNode("abc"), 0);
        QCOMPARE(t.FindPrevNode("abc"), -1);
        QCOMPARE(t.FindLastNode("ABC"), second);
        TNBTreeView empty;
        QCOMPARE(empty.FindFirstNode("a"), -1);
    }

    void renamingAndEscape() {
        TNBTreeView t;
        t.resize(300, 200);
        // The caption editor is a child of the tree, so it can count as visible only while the
        // tree is shown.
        t.show();
        const int n = t.AddNode("Contig 1", -1);
        int renames = 0;
        QObject::connect(&t, &TNBTreeView::NodeRenamed, [&] { ++renames; });
        // F2 edits the focused node, so one has to be focused first.
        t.FocusOnNode(n);
        QTest::keyClick(&t, Qt::Key_F2);
        QVERIFY(t.CaptionEditor()->isVisible());
        t.CaptionEditor()->setText("My contig");
        // Escape goes to the editor and drops the typed text; the same text is kept further down,
        // where Return ends the editing.
        QTest::keyClick(t.CaptionEditor(), Qt::Key_Escape);
        QCOMPARE(t.Item(0).Caption, std::string("Contig 1"));
        // Escape still raises the rename event
        QCOMPARE(renames, 1);
        QTest::keyClick(&t, Qt::Key_F2);
        t.CaptionEditor()->setText("My contig");
        QTest::keyClick(t.CaptionEditor(), Qt::Key_Return);
        QCOMPARE(t.Item(0).Caption, std::string("My contig"));
        QCOMPARE(renames, 2);
    }

    void keysMoveTheFocus() {
        TNBTreeView t;
        t.resize(300, 200);
        t.AddNode("a", -1);
        const int b = t.AddNode("b", -1);
        t.EditNode(b, [&](TNBTreeNode& n) { n.IsSelectable = false; });
        const int c = t.AddNode("c", -1);
        t.FocusOnNode(0);
        QTest::keyClick(&t, Qt::Key_Down);
        // unselectable rows are skipped
        QCOMPARE(t.FocusNode(), c);
        QTest::keyClick(&t, Qt::Key_Down);
        // At the last row Down stays where it is and does not wrap round to the top.
        QCOMPARE(t.FocusNode(), c);
        QTest::keyClick(&t, Qt::Key_Up);
        QCOMPARE(t.FocusNode(), 0);

        // Tabbing into a list shows where the keys act; leaving it takes the frame away.
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* list = new TNBTreeView(&window);
        list->AddNode("a", -1);
        list->AddNode("b", -1);
        // The current row is set before the first picture, so the pictures can differ only through
        // the keyboard focus.
        list->FocusOnNode(0);
        list->setGeometry(0, 30, 300, 200);
        window.resize(300, 240);
        window.show();
        // A widget reports keyboard focus only while its window is active, so being exposed would
        // not be enough here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QImage unfocused, focused, again;
        list->Draw(unfocused);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(list->hasFocus());
        list->Draw(focused);
        QVERIFY(focused != unfocused);
        before->setFocus();
        list->Draw(again);
        QCOMPARE(again, unfocused);
    }

    void movingNodes() {
        TNBTreeView t;
        const int a = t.AddNode("A", -1);
        t.AddNode("a1", a);
        t.AddNode("a2", a);
        const int b = t.AddNode("B", -1);
        t.AddNode("b1", b);
        const int c = t.AddNode("C", -1);
        // The list is A 0, a1 1, a2 2, B 3, b1 4, C 5. Node 1 lies inside the subtree of A, so the
        // move is refused and the list stays as it is.
        QVERIFY(!t.MoveNode(a, 1, false)); // into its own subtree
        // With false the node goes in front of the target as its sibling and takes its children
        // along. B and b1 move to 0 and 1, and A shifts to 2 with its children behind it. From
        // here on a and b no longer name their nodes.
        QVERIFY(t.MoveNode(b, a, false));
        QCOMPARE(Captions(t), QStringList({"B", "b1", "A", "a1", "a2", "C"}));
        QCOMPARE(t.Item(1).ParentID, 0);
        QCOMPARE(t.Item(3).ParentID, 2);
        // C was behind the moved nodes, so its ID is still 5. With true it becomes the first child
        // of the target, A at 2, and pushes a1 and a2 to 4 and 5.
        QVERIFY(t.MoveNode(c, 2, true));
        QCOMPARE(Captions(t), QStringList({"B", "b1", "A", "C", "a1", "a2"}));
        QCOMPARE(t.Item(3).ParentID, 2);
        QCOMPARE(t.Item(3).IndentLevel, 1);
        QCOMPARE(t.Item(5).ParentID, 2);
        QVERIFY(t.MoveNode(4, 0, true)); // a1 becomes B's first child
        QCOMPARE(Captions(t), QStringList({"B", "a1", "b1", "A", "C", "a2"}));
        QCOMPARE(t.Item(1).ParentID, 0);
        QCOMPARE(t.Item(5).ParentID, 3);
        // After a1 has left, A is at 3 with C at 4 and a2 at 5. Its last descendant is still 5,
        // though it now has one child fewer.
        QCOMPARE(t.Item(3).LastDescNodeID, 5);
    }

    void largeTreeAndScreenshot() {
        TNBTreeView t;
        t.resize(320, 420);
        t.UseSystemPalette();
        QElapsedTimer clock;
        clock.start();
        t.BeginUpdate();
        // 1000 contigs with 99 samples each make 1000 * (1 + 99) = 100,000 nodes. The update
        // around the loop joins the insertions into one change.
        for (int c = 0; c < 1000; ++c) {
            const int contig = t.AddNode(QString("Contig %1").arg(c + 1), -1);
            for (int s = 0; s < 99; ++s) t.AddNode(QString("Sample %1").arg(s), contig);
        }
        t.EndUpdate();
        const qint64 build = clock.elapsed();
        QCOMPARE(static_cast<int>(t.Nodes().size()), 100000);
        clock.restart();
        for (int i = 0; i < 10; ++i) t.RePaint();
        // The redraw time is the average of ten. Both times are only logged, so a slow machine
        // does not fail the test.
        qInfo("100,000 nodes: built in %lld ms, one redraw %.1f ms", build, clock.elapsed() / 10.0);
        QVERIFY(t.VerticalScrollBar()->isEnabled());

        TNBTreeView shown;
        shown.resize(320, 260);
        shown.UseSystemPalette();
        shown.Options = 63;
        const int info = shown.AddNode("Project-Info", -1);
        (void)info;
        const int contigs = shown.AddNode("Contigs", -1);
        const int contig = shown.AddNode("Contig 1 (3 samples)", contigs);
        shown.AddNode("A01_forward.ab1", contig);
        shown.AddNode("A01_reverse.ab1", contig);
        shown.AddNode("B07_forward.ab1", contig);
        const int collapsed = shown.AddNode("Contig 2 (2 samples)", contigs);
        shown.AddNode("hidden", collapsed);
        // Node 7 is hidden by this, so from there on rows and node IDs differ.
        shown.SetExpanded(collapsed, false);
        const int unassembled = shown.AddNode("Unassembled", -1);
        shown.AddNode("C12_reverse.ab1", unassembled);
        shown.UpdateVisibleNodes();
        // Nodes 3 and 4 are the two A01 files. The hovered row 5 is also node 5, B07, since
        // nothing above it is collapsed.
        shown.SetSelected(3, true);
        shown.SetSelected(4, true);
        shown.SetHoveredRow(5);
        shown.RePaint();
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(shown.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/tree.png"));
    }
};

QTEST_MAIN(TreeViewTest)
#include "TreeViewTest.moc"
