#include "SkipOrFail.h"
#include "app/NB_MainWindow.h"
#include "assembly/NB_Consensus.h"
#include "assembly/NB_Heterozygous.h"
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Invariants.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ACGTSelector.h"
#include "editors/NB_ContigEditForm.h"
#include "editors/NB_ContigText.h"
#include "editors/NB_SequenceEditForm.h"
#include "widgets/NB_TreeView.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

using namespace ampliko;

namespace {
struct TRead {
    std::string letters;
    uint32_t offset = 0, left = 1, right = 0; // right 0: the whole read
};

// One contig of the given reads, consensus and base states from the project's own rules.
void MakeContig(TAssemblyProject& p, const std::vector<TRead>& reads) {
    TContig c;
    c.Name = "Contig 1";
    for (const TRead& r : reads) {
        TSample s;
        s.Name = "read" + std::to_string(p.Sample.size() + 1);
        s.SSSeq = EncodeSequence(r.letters);
        s.Offset = r.offset;
        s.LeftTrim = r.left;
        s.RightTrim = r.right ? r.right : static_cast<uint32_t>(r.letters.size());
        s.QualityScores = std::string(r.letters.size(), char(30));
        s.ContigID = 1;
        c.SeqID.push_back(static_cast<uint32_t>(p.Sample.size()));
        p.Sample.push_back(s);
    }
    p.Contig.push_back(c);
    p.Contig[0].Consensus = CreateGlobalConsensusSequence(p, 0);
    SetBaseStatesInConsensusSequence(p, 0);
}

int NodesOfType(const TNBTreeView& t, TNBNodeType type) {
    int n = 0;
    for (const auto& node : t.Nodes()) n += node.Data.NodeType == type;
    return n;
}

// A reference without repeats to cut overlapping reads from.
std::string Reference(size_t length) {
    std::string r;
    uint32_t x = 12345;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        r += "ACGT"[(x >> 16) & 3];
    }
    return r;
}

uint8_t Current(const TAssemblyProject& p, int sample, int column) {
    const TSample& s = p.Sample[static_cast<size_t>(sample)];
    return CurrentCode(s.SSSeq[static_cast<size_t>(column - static_cast<int>(s.Offset) - 1)]);
}
} // namespace

class ContigEditFormTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Home.reset(new QTemporaryDir);
        Project.reset(new TAssemblyProject(nullptr, Home->path().toStdString()));
        Preferences = {};
    }
    void cleanup() { delete Editor.data(); }

    // The editor opens with the cursor on the contig's first column, and the keys move it from
    // there before anything was clicked; Esc and Ctrl+W close the window.
    void opensOnTheFirstColumn() {
        MakeContig(*Project, {{"ACGTACGTAC"}, {"GTACGTACGTTT", 2}, {"ACGTAC", 4}});
        QVERIFY(ShowEditor(700, 300));
        TContigEditForm& f = *Editor;
        const int first = Project->Contig[0].Offset + 1;
        QCOMPARE(f.CursorColumn(), first);
        QTest::keyClick(&f, Qt::Key_Right);
        QTest::keyClick(&f, Qt::Key_Right);
        QTest::keyClick(&f, Qt::Key_Left);
        QCOMPARE(f.CursorColumn(), first + 1);
        QTest::keyClick(&f, Qt::Key_Down); // the first read that holds the column is edited
        QVERIFY(f.Widgets().EditorPanel->isVisible());
        QCOMPARE(f.EditedSample(), static_cast<int>(Project->Contig[0].SeqID[0]));
        QTest::keyClick(&f, Qt::Key_Escape); // leaves the base, keeps the window
        QVERIFY(!f.Widgets().EditorPanel->isVisible());
        QVERIFY(f.isVisible());
        for (const QKeyCombination close : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
            QPointer<TContigEditForm> g = new TContigEditForm(*Project, 0, Preferences);
            g->show();
            QVERIFY(QTest::qWaitForWindowExposed(g));
            QTest::keyClick(g, close.key(), close.keyboardModifiers());
            QTRY_VERIFY(g.isNull());
        }
        QCOMPARE(f.windowTitle(), QString("Contig 'Contig 1' [3 samples, length: 14]"));
        QCOMPARE(NodesOfType(*f.Widgets().SequenceNBTreeView, TNBNodeType::TSampleNode), 3);
        // Quality rows come and go with the menu item.
        f.Widgets().MnuShowQualityScores->setChecked(true);
        QCOMPARE(NodesOfType(*f.Widgets().SequenceNBTreeView, TNBNodeType::TQualityScoreNode), 3);
        // An open read stays open when the rows are built anew.
        f.Widgets().SequenceNBTreeView->SetExpanded(0, true);
        f.Widgets().SequenceNBTreeView->UpdateVisibleNodes();
        QCOMPARE(f.Widgets().SequenceNBTreeView->VisibleNodeIDs().size(), size_t{4});
        f.Widgets().MnuShowQualityScores->setChecked(false);
        QCOMPARE(NodesOfType(*f.Widgets().SequenceNBTreeView, TNBNodeType::TQualityScoreNode), 0);
        f.Widgets().MnuShowQualityScores->setChecked(true);
        QCOMPARE(f.Widgets().SequenceNBTreeView->VisibleNodeIDs().size(), size_t{4});
        QVERIFY(f.Widgets().SequenceNBTreeView->Item(0).IsExpanded);
    }

    void wheelAndOverviewMoveTheView() {
        std::vector<TRead> reads;
        for (uint32_t i = 0; i < 12; ++i) reads.push_back({"ACGTACGTACGTACGTACGTACGTACGTAC", i * 5});
        MakeContig(*Project, reads);
        QVERIFY(ShowEditor(700, 260));
        TContigEditForm& f = *Editor;
        const int start = f.CursorColumn();
        auto turn = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
            QWheelEvent e(QPointF(300, 150), f.mapToGlobal(QPointF(300, 150)), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(&f, &e);
        };
        auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) { turn(QPoint(0, delta), modifiers); };
        wheel(-120, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(f.CursorColumn(), start + 10);
        wheel(-120, Qt::ShiftModifier);
        QCOMPARE(f.CursorColumn(), start + 11);
        turn(QPoint(-120, 0), {}); // a tilted wheel moves along the contig
        QCOMPARE(f.CursorColumn(), start + 12);
        wheel(-120, {});
        QCOMPARE(f.CursorRow(), 1);
        wheel(-120, Qt::ControlModifier);
        QCOMPARE(f.CursorRow(), std::min(11, f.Widgets().VScrollBar->maximum()));
        QVERIFY(f.CursorRow() > 2);
        wheel(120, Qt::ControlModifier);
        QCOMPARE(f.CursorRow(), 0);
        QCOMPARE(f.CursorColumn(), start + 12);
        // Alt zooms the trace and quality rows (Qt may deliver it as a horizontal wheel); the
        // slider follows, and sets the height too.
        f.Widgets().MnuShowQualityScores->setChecked(true);
        f.Widgets().SequenceNBTreeView->FullExpand();
        turn(QPoint(120, 0), Qt::AltModifier);
        QCOMPARE(f.TraceHeight(), 75);
        QCOMPARE(f.Widgets().TraceHeightSlider->value(), 75);
        QCOMPARE(f.Widgets().SequenceNBTreeView->Item(1).Height, 75);
        f.Widgets().TraceHeightSlider->setValue(200);
        QCOMPARE(f.Widgets().SequenceNBTreeView->Item(1).Height, 200);
        for (int i = 0; i < 20; ++i) wheel(-120, Qt::AltModifier);
        QCOMPARE(f.TraceHeight(), 30);
        f.Widgets().MnuShowQualityScores->setChecked(false);
        // Overview: the first band picks row 0, below the last band the last row.
        const int h = f.Widgets().Image1->height();
        QTest::mouseMove(f.Widgets().Image1, QPoint(20, 3));
        QTest::mouseRelease(f.Widgets().Image1, Qt::LeftButton, {}, QPoint(20, 3));
        QCOMPARE(f.CursorRow(), 0);
        QTest::mouseMove(f.Widgets().Image1, QPoint(160, h - 1));
        QTest::mouseRelease(f.Widgets().Image1, Qt::LeftButton, {}, QPoint(160, h - 1));
        QCOMPARE(f.CursorRow(), 11);
    }

    void opensWithoutUndoWhereNoSnapshotFolderCanBeMade() {
        // The data folder's place is taken by a file, so no history folder can be made in it.
        QFile blocker(Home->filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        struct : TProjectHost {
            std::unique_ptr<TProgressReporter> CreateProgress(const std::string&) override { return nullptr; }
            void ShowMessage(const std::string& text, const std::string& = {}) override { Messages.push_back(text); }
            void SetClipboardText(const std::string&) override {}
            void EnableOwner() override {}
            std::vector<std::string> Messages;
        } host;
        TAssemblyProject p(&host, Home->filePath("blocked").toStdString());
        MakeContig(p, {{"ACGTACGTAC"}, {"ACGTCCGTAC"}});
        TContigEditForm f(p, 0, Preferences);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTRY_COMPARE(host.Messages.size(), size_t{1});
        QVERIFY(QString::fromStdString(host.Messages[0]).contains("cannot be undone"));
        TSingleSequenceEditForm viewer(p, 0, Preferences);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QTest::qWait(20);
        QCOMPARE(host.Messages.size(), size_t{1}); // told once
    }

    void editsAreUndoneExactly() {
        // Column 5: two reads say A, one says C; column 8: two say T, one G.
        MakeContig(*Project, {{"ACGTACGTAC"}, {"ACGTACGTAC"}, {"ACGTCCGGAC"}});
        QVERIFY(ShowEditor(700, 300));
        TContigEditForm& f = *Editor;
        f.Widgets().MnuAutoLocate->setChecked(false);
        const std::string before = Project->Sample[2].SSSeq;
        f.PlaceCursor(5);
        f.ShowEditorPanel(2);
        QVERIFY(f.Widgets().EditorPanel->isVisible());
        QCOMPARE(f.Widgets().ACGTSelector->ActualState(), uint8_t{4});
        f.AcceptAsInConsensus();
        QCOMPARE(Current(*Project, 2, 5), uint8_t{8});
        QVERIFY(Project->Contig[0].BaseState[5] & bsEdited);
        f.Undo();
        QCOMPARE(Project->Sample[2].SSSeq, before);
        // The selector sets a base; choosing the consensus letter with auto-locate on moves on
        // to the next ambiguous column.
        f.Widgets().MnuAutoLocate->setChecked(true);
        f.PlaceCursor(5);
        f.ShowEditorPanel(2);
        QTest::keyClick(f.Widgets().ACGTSelector, Qt::Key_G);
        QCOMPARE(Current(*Project, 2, 5), uint8_t{2});
        QVERIFY(Project->Contig[0].BaseState[5] & bsConflict);
        QCOMPARE(f.CursorColumn(), 5);
        QTest::keyClick(f.Widgets().ACGTSelector, Qt::Key_A);
        QCOMPARE(Current(*Project, 2, 5), uint8_t{8});
        QCOMPARE(f.CursorColumn(), 8);
        QCOMPARE(f.EditedSample(), 2);
    }

    // The editor's keys act wherever the focus is in its window; base edits by the selector are
    // undone and redone, with the step's name in the menu; focus leaving the panel closes it.
    void keyboardMapUndoAndRedo() {
        MakeContig(*Project, {{"ACGTACGTAC"}, {"ACGTACGTAC"}, {"ACGTCCGGAC"}});
        TContigEditForm f(*Project, 0, Preferences);
        f.resize(700, 300);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.Widgets().MnuAutoLocate->setChecked(false);
        // The switch's state is in sight in the View menu too.
        const auto menus = f.findChildren<QMenu*>();
        QVERIFY(std::any_of(menus.begin(), menus.end(),
                            [&](QMenu* m) { return m->title() == "&View" && m->actions().contains(f.Widgets().MnuAutoLocate); }));
        const std::string before = Project->Sample[2].SSSeq;
        f.PlaceCursor(5);
        f.ShowEditorPanel(2);
        QTest::keyClick(f.Widgets().ACGTSelector, Qt::Key_A);
        const std::string after = Project->Sample[2].SSSeq;
        QVERIFY(after != before);
        QCOMPARE(f.Widgets().MnuUndo->text(), QString("Undo [Edit base]"));
        // Opening a menu does not end base editing: the panel stays for the next letter.
        f.Widgets().ACGTSelector->setFocus();
        QTRY_VERIFY(f.Widgets().ACGTSelector->hasFocus());
        auto* menuBar = f.findChild<QMenuBar*>();
        menuBar->setFocus();
        QTRY_VERIFY(menuBar->hasFocus());
        QVERIFY(f.Widgets().EditorPanel->isVisible());

        f.Widgets().SearchEdit->setFocus();
        QTRY_VERIFY(f.Widgets().SearchEdit->hasFocus());
        QVERIFY(!f.Widgets().EditorPanel->isVisible());
        QVERIFY(!f.Widgets().InsertColumnAction->isEnabled());
        QTest::keyClick(f.Widgets().SearchEdit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Project->Sample[2].SSSeq, before);
        QCOMPARE(f.Widgets().MnuRedo->text(), QString("Redo [Edit base]"));
        QVERIFY(f.Widgets().MnuRedo->isEnabled());
        QTest::keyClick(f.Widgets().SearchEdit, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Project->Sample[2].SSSeq, after);
        QTest::keyClick(f.Widgets().SearchEdit, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(f.Widgets().SearchEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Project->Sample[2].SSSeq, after);
        QVERIFY2(f.Widgets().SearchEdit->text().isEmpty(), "the field saw none of these keys");
        // The field keeps Left and Right for its cursor; the font-size list keeps Up and Down.
        f.ShowEditorPanel(2);
        f.Widgets().SearchEdit->setText("ACGT");
        f.Widgets().SearchEdit->setFocus();
        f.Widgets().SearchEdit->setCursorPosition(4);
        QTest::keyClick(f.Widgets().SearchEdit, Qt::Key_Left);
        QCOMPARE(f.Widgets().SearchEdit->cursorPosition(), 3);
        const int size = f.Widgets().ComboBox1->currentIndex();
        f.Widgets().ComboBox1->setFocus();
        QTest::keyClick(f.Widgets().ComboBox1, Qt::Key_Down);
        QCOMPARE(f.Widgets().ComboBox1->currentIndex(), size + 1);
        f.Widgets().SearchEdit->clear();

        // Up and Down move the edited row, also when the sample list has the focus.
        f.PlaceCursor(5);
        f.ShowEditorPanel(0);
        f.Widgets().SequenceNBTreeView->TreeViewImage()->setFocus();
        QTest::keyClick(f.Widgets().SequenceNBTreeView->TreeViewImage(), Qt::Key_Down);
        QCOMPARE(f.EditedSample(), 1);
        QVERIFY(f.Widgets().EditorPanel->isVisible());

        // Expanded rows stay expanded through undo and redo.
        f.Widgets().MnuShowQualityScores->setChecked(true);
        f.Widgets().SequenceNBTreeView->SetExpanded(0, true);
        f.Widgets().SequenceNBTreeView->UpdateVisibleNodes();
        const size_t rows = f.Widgets().SequenceNBTreeView->VisibleNodeIDs().size();
        f.Undo();
        QCOMPARE(f.Widgets().SequenceNBTreeView->VisibleNodeIDs().size(), rows);
        f.Redo();
        QCOMPARE(f.Widgets().SequenceNBTreeView->VisibleNodeIDs().size(), rows);
    }

    // A long contig of staggered reads: a jump to its far end brings the rows that hold it into
    // view, also with quality rows open; so does a click in the overview.
    void jumpsAndOverviewShowTheRowsThere() {
        const std::string ref = Reference(3000);
        std::vector<TRead> reads;
        for (uint32_t i = 0; i < 60; ++i) reads.push_back({ref.substr(i * 45, 300), i * 45});
        MakeContig(*Project, reads);
        QVERIFY(ShowEditor(800, 300));
        TContigEditForm& f = *Editor;
        auto topRowCovers = [&](int column) {
            const TNBTreeView& t = *f.Widgets().SequenceNBTreeView;
            const auto rows = t.VisibleRows();
            for (const auto& r : rows) {
                const TSample& s = Project->Sample[Project->Contig[0].SeqID[static_cast<size_t>(t.Item(r.NodeID).Data.ArrayID)]];
                if (static_cast<int>(s.Offset) < column && column <= static_cast<int>(s.Offset + s.SSSeq.size())) return true;
            }
            return false;
        };
        const int last = static_cast<int>(Project->Contig[0].Consensus.size());
        f.JumpToColumn(last - 5);
        QVERIFY(topRowCovers(last - 5));
        f.Widgets().MnuShowQualityScores->setChecked(true);
        f.Widgets().SequenceNBTreeView->FullExpand();
        f.JumpToColumn(1400);
        QVERIFY(topRowCovers(1400));
        const int h = f.Widgets().Image1->height(), w = f.Widgets().Image1->width();
        QTest::mouseMove(f.Widgets().Image1, QPoint(w - 3, h - 3));
        QTest::mouseClick(f.Widgets().Image1, Qt::LeftButton, {}, QPoint(w - 3, h - 3));
        QVERIFY(f.CursorColumn() > last - 50);
        QVERIFY(topRowCovers(f.CursorColumn()));
    }

    // An editor opens at the size the last one was left at, never larger than the screen, and
    // with quality rows as last chosen.
    void remembersItsSizeAndQualityRows() {
        MakeContig(*Project, {{"ACGTACGTAC"}, {"ACGTACGTAC"}});
        Preferences.ContigEditorSize = {700, 380};
        Preferences.ContigEditorShowsQuality = true;
        {
            TContigEditForm f(*Project, 0, Preferences);
            QCOMPARE(f.size(), QSize(700, 380));
            QVERIFY(f.Widgets().MnuShowQualityScores->isChecked());
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            QCOMPARE(NodesOfType(*f.Widgets().SequenceNBTreeView, TNBNodeType::TQualityScoreNode), 2);
            // Hovering a base tells what and where it is.
            const auto rows = f.Widgets().SequenceNBTreeView->VisibleRows();
            const int column = f.CursorColumn();
            QTest::mouseMove(f.Widgets().SequenceImage, QPoint(f.Widgets().ConsensusImage->width() / 2 + f.ColumnWidth() / 2,
                                                               (rows[0].Top + rows[0].Bottom) / 2));
            const QString expected = QString("<b>%1</b> at contig column %2<br>Base %2 of 10")
                                         .arg(QChar(std::string("ACGTACGTAC").at(static_cast<size_t>(column - 1))))
                                         .arg(column);
            QVERIFY2(f.Widgets().SequenceImage->toolTip().startsWith(expected), qPrintable(f.Widgets().SequenceImage->toolTip()));
            f.resize(650, 360);
            QTRY_COMPARE(Preferences.ContigEditorSize, (TWindowSize{650, 360}));
            f.Widgets().MnuShowQualityScores->setChecked(false);
            QVERIFY(!Preferences.ContigEditorShowsQuality);
        }
        Preferences.ContigEditorSize = {9000, 7000};
        TContigEditForm big(*Project, 0, Preferences);
        const QSize room = big.screen()->availableGeometry().size();
        QVERIFY2(
            big.width() <= room.width() && big.height() <= room.height(),
            qPrintable(QString("%1 x %2 on %3 x %4").arg(big.width()).arg(big.height()).arg(room.width()).arg(room.height())));
    }

    // The read list opens at the width last left and hints a name it cannot show whole.
    void readListWidthAndWholeNames() {
        MakeContig(*Project, {{"ACGTACGTAC"}, {"ACGTACGTAC"}});
        Project->Sample[1].Name = "Achl_ACHLO006-09_rbcLa_forward_primer_plate_3";
        Preferences.ContigEditorListWidth = 240;
        QVERIFY(ShowEditor(900, 300));
        TContigEditForm& f = *Editor;
        auto* splitter = f.findChild<QSplitter*>();
        QCOMPARE(splitter->sizes().front(), 240);
        QWidget* surface = f.Widgets().SequenceNBTreeView->TreeViewImage();
        const auto rows = f.Widgets().SequenceNBTreeView->VisibleRows();
        QHelpEvent hover(QEvent::ToolTip, QPoint(40, (rows[1].Top + rows[1].Bottom) / 2), QPoint(300, 300));
        QApplication::sendEvent(surface, &hover);
        QCOMPARE(surface->toolTip(), QString::fromStdString(Project->Sample[1].Name));
        QToolTip::hideText();
    }

    // Right clicks: the consensus-type menu belongs to the consensus row; with Ctrl any button
    // but the left one sets the right trim, on the consensus row too.
    void rightClicks() {
        MakeContig(*Project, {{"ACGTACGTACGTACGTACGT"}, {"ACGTACGTACGTACGTACGT"}});
        QVERIFY(ShowEditor(700, 300));
        TContigEditForm& f = *Editor;
        f.PlaceCursor(10);
        f.SetViewPostionInContig();
        int popups = 0;
        QStringList items;
        auto closePopup = [&popups, &items] {
            QTimer::singleShot(30, [&popups, &items] {
                if (QWidget* menu = QApplication::activePopupWidget()) {
                    ++popups;
                    items.clear();
                    for (QAction* a : menu->actions()) items << a->text();
                    menu->close();
                }
            });
        };
        closePopup();
        QTest::mouseClick(f.Widgets().ScaleImage, Qt::RightButton, {}, QPoint(50, 5));
        QTest::qWait(60);
        QCOMPARE(popups, 0);
        closePopup();
        QTest::mouseClick(f.Widgets().ConsensusImage, Qt::RightButton, {}, QPoint(50, 5));
        QTRY_COMPARE(popups, 1);
        QCOMPARE(items,
                 QStringList({"Majority Rule Consensus", "Strict Consensus", "Quality Consensus", "Mixed Bases Consensus"}));

        const auto row = f.Widgets().SequenceNBTreeView->CalculateNodeDimensions(0);
        QTest::mouseMove(f.Widgets().SequenceImage, QPoint(f.Widgets().SequenceImage->width() / 2, row.y2));
        QCOMPARE(f.PointedSample(), 0);
        const QPoint at(f.Widgets().SequenceImage->width() / 2 + 2 * f.ColumnWidth(), 5);
        const int b = f.SamplePositionAtX(0, at.x());
        QTest::mouseClick(f.Widgets().ConsensusImage, Qt::RightButton, Qt::ControlModifier, at);
        QCOMPARE(Project->Sample[0].RightTrim, static_cast<uint32_t>(b));
        QCOMPARE(popups, 1);
    }

    // New colours from the configuration reach open editors at once, without counting as a
    // change of the project.
    void configurationRedrawsOpenEditors() {
        TForm1 w(Home->filePath("window").toStdString());
        MakeContig(w.Project(), {{"ACGTACGTAC"}, {"ACGTACGTAC"}});
        w.UpdateNavigator();
        w.MarkSaved();
        TContigEditForm* f = w.OpenContigEditForm(0);
        f->resize(700, 300);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QTest::qWait(50);
        struct TPaints : QObject {
            int Count = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                Count += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        f->Widgets().SequenceImage->installEventFilter(&paints);
        w.Project().BaseColors.fill(0x0000FF); // every base red
        w.ConfigurationChanged();
        QTRY_VERIFY(paints.Count > 0);
        QVERIFY(!w.HasUnsavedChanges());
    }

    // The column buttons show their whole hints; below the last row the hint of a row left
    // before goes.
    void hintsOfTheColumnButtonsAndBelowTheRows() {
        MakeContig(*Project, {{"ACGTACGTAC"}, {"ACGTACGTAC"}});
        QVERIFY(ShowEditor(700, 300));
        TContigEditForm& f = *Editor;
        for (const QString& column : {QString("Insert column"), QString("Delete column")}) {
            const QString full = "<b>" + column + "</b> at actual alignment position";
            const auto buttons = f.findChildren<QToolButton*>();
            QVERIFY(std::any_of(buttons.begin(), buttons.end(), [&](QToolButton* b) { return b->toolTip() == full; }));
        }
        const int below = f.Widgets().SequenceImage->height() - 2;
        QVERIFY(f.SampleAtY(below) < 0);
        f.Widgets().SequenceImage->setToolTip("<b>Annotation:</b><br>an earlier row's");
        QTest::mouseMove(f.Widgets().SequenceImage, QPoint(f.Widgets().SequenceImage->width() / 2, below));
        QTRY_VERIFY(f.Widgets().SequenceImage->toolTip().isEmpty());
    }

    void columnCommands() {
        MakeContig(*Project, {{"ACGTACGTAC"}, {"AC-TACGTAC"}, {"GTACGT", 4, 2, 6}});
        QVERIFY(ShowEditor(700, 300));
        TContigEditForm& f = *Editor;
        // Column 3 holds G and a gap: not empty, so the kept bases become gaps in place, an edit
        // after which re-assembly is offered.
        QVERIFY(!f.Widgets().ReAssembleSpeedButton->isEnabled());
        f.PlaceCursor(3);
        f.DeleteColumn();
        QVERIFY(f.Widgets().ReAssembleSpeedButton->isEnabled());
        QCOMPARE(Project->Sample[0].SSSeq.size(), size_t{10});
        QCOMPARE(Current(*Project, 0, 3), uint8_t{0});
        QCOMPARE(OriginalCode(Project->Sample[0].SSSeq[2]), uint8_t{2});
        // Inserting at column 5, left of the third read's kept region (columns 6–10): it shifts.
        f.PlaceCursor(5);
        f.InsertColumn();
        QCOMPARE(Project->Sample[2].Offset, 5u);
        QCOMPARE(Project->Sample[0].SSSeq.size(), size_t{11});
        QCOMPARE(Project->Sample[0].RightTrim, 11u);
        // Reset to original takes in every position, the last ones too.
        Project->Sample[1].SSSeq.back() = static_cast<char>((1 << 4) | 4);
        f.ResetAllContig();
        QCOMPARE(Project->Sample[1].SSSeq.back(), static_cast<char>(0x44));
    }

    void findAndJump() {
        MakeContig(*Project, {{"TTGCATTTTTGCATTT"}, {"TTTTTTTTTTTTCGTTT"}, {"CCCCAGGCCCC", 0, 5, 11}});
        QVERIFY(ShowEditor(700, 300));
        TContigEditForm& f = *Editor;
        f.FindMotif("GCAT", 0, true);
        QCOMPARE(f.CursorColumn(), 3);
        // "Next" starts one column right of the cursor.
        f.FindMotif("GCAT", 1, true);
        QCOMPARE(f.CursorColumn(), 11);
        // Enter in the field jumps as "next" does.
        f.PlaceCursor(1);
        f.Widgets().SearchEdit->setText("GCAT");
        QTest::keyClick(f.Widgets().SearchEdit, Qt::Key_Return);
        QCOMPARE(f.CursorColumn(), 3);
        // Only the reverse complement (CGTT) is present, in read 2.
        f.PlaceCursor(1);
        f.FindMotif("AACG", 1, true);
        QCOMPARE(f.CursorRow(), 1);
        QCOMPARE(f.CursorColumn(), 13);
        // In read 3's trimmed start only with Shift (inTrimOnly false).
        f.PlaceCursor(1);
        f.FindMotif("CCCA", 1, true);
        QCOMPARE(f.CursorColumn(), 1);
        f.FindMotif("CCCA", 1, false);
        QCOMPARE(f.CursorColumn(), 2);
        // Alt + last: the last column flagged as edited.
        TContig& c = Project->Contig[0];
        c.BaseState.back() |= bsEdited;
        QVERIFY(f.JumpToBaseState(3, bsConflict + bsEdited));
        QCOMPARE(f.CursorColumn(), static_cast<int>(c.BaseState.size()) - 1 + c.Offset);
    }

    void trimmingRemovalAndReassembly() {
        const std::string ref = Reference(300);
        MakeContig(*Project, {{ref.substr(0, 160)},
                              {ref.substr(70, 160), 70},
                              {ref.substr(140, 160), 140},
                              {Reference(400).substr(250, 120), 20}});
        QVERIFY(ShowEditor(900, 300));
        TContigEditForm& f = *Editor;
        // Ctrl + click over the first read: its left end moves to the pointer, recorded and undoable.
        f.PlaceCursor(40);
        f.SetViewPostionInContig();
        const auto row = f.Widgets().SequenceNBTreeView->CalculateNodeDimensions(0);
        const QPoint at(f.Widgets().SequenceImage->width() / 2 - 5 * f.ColumnWidth(), row.y2);
        QTest::mouseMove(f.Widgets().SequenceImage, at);
        QCOMPARE(f.PointedSample(), 0);
        const int b = f.SamplePositionAtX(0, at.x());
        QTest::mouseClick(f.Widgets().SequenceImage, Qt::LeftButton, Qt::ControlModifier, at);
        QCOMPARE(Project->Sample[0].LeftTrim, static_cast<uint32_t>(b + 1));
        QCOMPARE(Project->Sample[0].Annotation.back().Caption, std::string("Left clip (manual trimming)"));
        QVERIFY(f.Widgets().ReAssembleSpeedButton->isEnabled());
        f.Undo();
        QCOMPARE(Project->Sample[0].LeftTrim, 1u);
        // Taking the unrelated read out of the contig.
        f.Widgets().SequenceNBTreeView->SetSelected(3, true);
        f.RemoveSelectedSamples();
        QCOMPARE(Project->Contig[0].SeqID.size(), size_t{3});
        QCOMPARE(Project->Sample[3].ContigID, 0u);
        // Two of three would leave one: refused with a message, nothing changes.
        for (int n : {0, 1}) f.Widgets().SequenceNBTreeView->SetSelected(n, true);
        QTimer::singleShot(50, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        f.RemoveSelectedSamples();
        QCOMPARE(Project->Contig[0].SeqID.size(), size_t{3});
        // Re-assembly after a gap column was inserted: the three reads join again, gap-free where
        // they agree.
        f.PlaceCursor(100);
        f.InsertColumn();
        QCOMPARE(Project->Sample[1].SSSeq.size(), size_t{161});
        f.PointAt(0);
        Project->MinOverlap = 50;
        Project->MinMatchPercent = 95;
        Project->MatrixSize = 8;
        f.ReAssemble();
        QCOMPARE(Project->Contig.size(), size_t{1});
        QCOMPARE(Project->Contig[0].SeqID.size(), size_t{3});
        QCOMPARE(Project->Contig[0].Consensus.size(), size_t{300});
        // Reassemble's own settings stay in the project, as the editor set them.
        QCOMPARE(Project->MinOverlap, 8u);
        QCOMPARE(Project->MinMatchPercent, 80.0f);
        QCOMPARE(Project->MatrixSize, uint16_t{20});
        QVERIFY(!f.Reassembling() && f.isEnabled());
    }

    // Choosing the consensus rule is an edit like the others: the project's followers hear of it
    // (so the project is saved with it) and it is undone; a refused trim leaves no undo step.
    void consensusRuleAndRefusedTrims() {
        MakeContig(*Project, {{"ACGTACGTAC"}, {"ACGTACGTAC"}, {"ACGTCCGGAC"}});
        QVERIFY(ShowEditor(700, 300));
        TContigEditForm& f = *Editor;
        unsigned heard = 0;
        Project->Observers.Subscribe([&](const TProjectChange& c) { heard |= c.What; });
        f.Widgets().MnuQuality->trigger();
        QCOMPARE(Project->Contig[0].ConsensusType, static_cast<int32_t>(ctQuality));
        QVERIFY(heard & chBases);
        QCOMPARE(f.Widgets().MnuUndo->text(), QString("Undo [Consensus type]"));
        // The right end cannot go before the left one: no step, nothing heard.
        Project->Sample[0].LeftTrim = 6;
        heard = 0;
        f.PointAt(0);
        f.TrimAtPointer(0, false);
        QCOMPARE(heard, 0u);
        QCOMPARE(f.Widgets().MnuUndo->text(), QString("Undo [Consensus type]"));
        f.Undo();
        QCOMPARE(Project->Contig[0].ConsensusType, static_cast<int32_t>(ctMajorityRule));
    }

    // Many edits in random order, each followed by an undo now and then: the project stays
    // consistent and nothing reads outside a sample (the sanitizers watch).
    void randomEditsKeepTheProjectConsistent() {
        const std::string ref = Reference(260);
        MakeContig(*Project, {{ref.substr(0, 140)}, {ref.substr(60, 140), 60}, {ref.substr(120, 140), 120}});
        QVERIFY(ShowEditor(800, 300));
        TContigEditForm& f = *Editor;
        f.Widgets().MnuAutoLocate->setChecked(false);
        uint32_t x = 7;
        auto next = [&](uint32_t n) {
            x = x * 1664525u + 1013904223u;
            return static_cast<int>((x >> 8) % n);
        };
        for (int step = 0; step < 300; ++step) {
            const int width = static_cast<int>(f.ContigWidth()) + 2;
            f.PlaceCursor(std::max(1, next(static_cast<uint32_t>(width))));
            const int sample = next(3);
            f.ShowEditorPanel(sample);
            switch (next(9)) {
            case 0:
                f.SetBaseAtPosition(sample, f.CursorColumn(), static_cast<uint8_t>(next(16)));
                break;
            case 1:
                f.AcceptAsInConsensus();
                break;
            case 2:
                f.ResetBase();
                break;
            case 3:
                f.SetToAll();
                break;
            case 4:
                f.InsertColumn();
                break;
            case 5:
                f.DeleteColumn();
                break;
            case 6:
                f.PointAt(sample);
                f.TrimAtPointer(next(static_cast<uint32_t>(f.Widgets().SequenceImage->width())), next(2) == 0);
                break;
            case 7:
                f.ReverseComplement();
                break;
            default:
                f.Undo();
                break;
            }
            const auto problems = ProjectInvariantViolations(*Project);
            if (!problems.empty())
                QFAIL(qPrintable(QString("step %1: %2").arg(step).arg(QString::fromStdString(problems.front()))));
        }
    }

    void clipboardTextsAndStatistics() {
        TAssemblyProject& p = *Project;
        TContig c;
        c.Name = "Contig 1";
        c.Consensus = LettersToCodes("AC-GT");
        TSample a, b;
        a.Name = "read1";
        a.SSSeq = EncodeSequence("AC-GT");
        a.LeftTrim = 1;
        a.RightTrim = 5;
        b.Name = "read2";
        b.SSSeq = EncodeSequence("C-GTA");
        b.Offset = 1;
        b.LeftTrim = 2;
        b.RightTrim = 4;
        p.Sample = {a, b};
        c.SeqID = {0, 1};
        p.Contig = {c};
        QCOMPARE(ConsensusText(p.Contig[0]), std::string("ACGT"));
        QCOMPARE(AlignmentText(p, 0), std::string("AC-GT\r\n"
                                                  "AC-GT\r\n"
                                                  "---GT\r\n"));
        QCOMPARE(AllText(p, 0), std::string("Contig 1\tAC-GT\r\n"
                                            "read1   \tAC-GT\r\n"
                                            "read2   \t-c-GTa\r\n"));
        // Overlaps 99 and 50: minimum 50, maximum 99, mean 74.5.
        p.Sample.assign(3, TSample{});
        for (TSample& s : p.Sample) {
            s.SSSeq = EncodeSequence(std::string(100, 'A'));
            s.LeftTrim = 1;
            s.RightTrim = 100;
        }
        p.Sample[2].Offset = 49;
        p.Contig[0].SeqID = {0, 1, 2};
        p.Contig[0].Consensus = LettersToCodes(std::string(149, 'A'));
        const std::string stats = ContigStatisticsText(p, 0);
        QVERIFY(stats.find("Comprises \t3 sequences\r\n") != std::string::npos);
        QVERIFY(stats.find("Minimum overlap length: \t50 bp") != std::string::npos);
        QVERIFY(stats.find("Maximum overlap length: \t99 bp") != std::string::npos);
        QVERIFY(stats.find("Mean overlap length: \t74.5 bp") != std::string::npos);
        // Listed the other way round (as after a reverse complement): the same overlaps.
        p.Contig[0].SeqID = {2, 1, 0};
        QCOMPARE(ContigStatisticsText(p, 0), stats);
    }

    // Re-assembly splits the contig in two; undoing it takes the second away with its editor.
    void undoingASplitClosesTheEditorOfTheVanishedContig() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        const std::string one = Reference(300), two = Reference(700).substr(400);
        MakeContig(p, {{one.substr(0, 180)}, {one.substr(100, 180), 100}, {two.substr(0, 180), 20}, {two.substr(100, 180), 120}});
        w.UpdateNavigator();
        TContigEditForm* first = w.OpenContigEditForm(0);
        first->PointAt(0);
        first->ReAssemble();
        QCOMPARE(p.Contig.size(), size_t{2});
        QPointer<TContigEditForm> second(w.OpenContigEditForm(1));
        QVERIFY(second);
        first->Undo();
        QCOMPARE(p.Contig.size(), size_t{1});
        QTRY_VERIFY(second.isNull());
        QCOMPARE(p.Contig[0].SeqID.size(), size_t{4});
    }

    void realContigFromTheMainWindow() {
        const QString reads = QString(AMPLIKO_SHARED_DIR) + "/data/abif/overlap/Achl_ACHLO006-09";
        if (!QFileInfo::exists(reads + "_1_F.ab1")) QSKIP_OR_FAIL("shared sample data not found");
        TForm1 w(Home->path().toStdString());
        w.FirstShow({"-f", reads + "_1_F.ab1", "-f", reads + "_2_R.ab1", "-tqp", "20", "-a"});
        TContigEditForm* f = w.OpenContigEditForm(0);
        QVERIFY(f);
        QCOMPARE(w.OpenContigEditForm(0), f);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->resize(1076, 491);
        f->Widgets().MnuShowQualityScores->setChecked(true);
        // Only frame 3: one line of amino acids; then all three.
        f->Widgets().MnuFrame[2]->trigger();
        const int line = QFontMetrics(f->font()).height();
        QCOMPARE(f->Widgets().ASImage->maximumHeight(), line);
        f->Widgets().MnuFrame[2]->trigger();
        f->Widgets().MnuAllFrames->trigger();
        QCOMPARE(f->Widgets().ASImage->maximumHeight(), 3 * line);
        f->Widgets().SequenceNBTreeView->FullExpand();
        f->PlaceCursor(120);
        f->SetViewPostionInContig();
        QTest::qWait(50);
        f->ShowEditorPanel(static_cast<int>(w.Project().Contig[0].SeqID[0]));
        QVERIFY(f->Widgets().EditorPanel->isVisible() && f->Widgets().EditorShape->isVisible());
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(f->grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/contig-editor.png"));
        // Dissolving the contig closes its editor.
        w.Ui().NavigatorNBTreeView->SetSelected(2, true);
        QPointer<TContigEditForm> watch(f);
        w.DissolveSelectedContigs();
        QTRY_VERIFY(watch.isNull());
    }

    // A read whose trace shows a heterozygous indel has its two decomposed alleles as rows of
    // their own under it, past the place where they part.
    void allelesOfAHetIndelUnderTheRead() {
        const QString trace = QString(AMPLIKO_SHARED_DIR) + "/data/abif/sangerseqR_heterozygous.ab1";
        if (!QFileInfo::exists(trace)) QSKIP_OR_FAIL("shared sample data not found");
        QVERIFY(AddAnyReadableFile(*Project, trace.toStdString()) == TImportOutcome::Read);
        TSample& s = Project->Sample[0];
        s.ContigID = 1;
        TContig c;
        c.Name = "Contig 1";
        c.SeqID = {0};
        Project->Contig.push_back(c);
        Project->Contig[0].Consensus = CreateGlobalConsensusSequence(*Project, 0);
        QVERIFY(ShowEditor(900, 320));
        TContigEditForm& f = *Editor;
        const TNBTreeView& rows = *f.Widgets().SequenceNBTreeView;
        QCOMPARE(NodesOfType(rows, TNBNodeType::TLongerAlleleNode), 1);
        QCOMPARE(NodesOfType(rows, TNBNodeType::TShorterAlleleNode), 1);
        QString captions;
        for (int id = 0; id < rows.NodeCount(); ++id) captions += QString::fromStdString(rows.Item(id).Caption) + "|";
        QVERIFY2(captions.contains("|Longer: 50 %|Shorter: 50 %|"), qPrintable(captions));
        f.Widgets().SequenceNBTreeView->FullExpand();
        f.MoveCursorTo(static_cast<int>(ReadIndel(s)->Position) + 5);
        QTest::qWait(50);
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        QVERIFY(f.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/contig-editor-alleles.png"));
    }

private:
    // The editor of the project's first contig, shown at that size; it closes after the test.
    bool ShowEditor(int width, int height) {
        delete Editor.data();
        Editor = new TContigEditForm(*Project, 0, Preferences);
        Editor->resize(width, height);
        Editor->show();
        return QTest::qWaitForWindowExposed(Editor);
    }

    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<TAssemblyProject> Project;
    TProgramPreferences Preferences;
    QPointer<TContigEditForm> Editor;
};

QTEST_MAIN(ContigEditFormTest)
#include "ContigEditFormTest.moc"
