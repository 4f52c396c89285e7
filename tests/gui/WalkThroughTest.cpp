// A scientist's first session, through the window's own commands and dialogs: open two
// chromatograms, trim, assemble, export the consensus, save, start anew and open the project again.
#include "RecordingDialogs.h"
#include "SkipOrFail.h"
#include "app/NB_AssemblyForm.h"
#include "app/NB_MainWindow.h"
#include "app/NB_TrimForm.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ACGTSelector.h"
#include "editors/NB_ContigEditForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <functional>

namespace {
// The command under test blocks in its dialog's exec(); this acts on the next dialog of the
// given kind once it is up.
template <typename Dialog = QWidget> void OnNextModal(const std::function<void(Dialog*)>& act) {
    // Allocated on the heap because it must outlive this call: the caller opens the dialog only
    // afterwards, and the timer then fires inside that dialog's own event loop. It polls until a
    // matching dialog appears, so arm it just before the command that opens one.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // Both are captured by value, since the function has returned by the time the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // The cast gives null for a dialog of another kind, which is left alone while the polling
        // goes on. Helpers waiting for different kinds can therefore be armed together.
        if (!modal || !modal->isVisible()) return;
        // Stopped before acting, because the action may run an event loop of its own in which the
        // timer would fire again. Deletion is deferred because this code runs inside the timer's
        // own signal.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Types the names into a file dialog and confirms it, as a user would.
void ChooseFiles(const QString& folder, const QStringList& names) {
    OnNextModal<QFileDialog>([folder, names](QFileDialog* dialog) {
        // The names typed below are taken relative to this folder, so it is set first.
        dialog->setDirectory(folder);
        // One name is typed bare; several are each quoted and separated by a blank, as in
        // "cut.ab1" "good.ab1".
        QString typed = names.size() == 1 ? names.front() : "\"" + names.join("\" \"") + "\"";
        // This object name belongs to the file dialog drawn by Qt itself; a native platform dialog
        // has no such child.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Arms a click on the button with this caption, given without its mnemonic mark, in the next modal
// window of whatever kind. Call it before the command that asks.
void PressButton(const QString& caption) {
    OnNextModal<QWidget>([caption](QWidget* modal) {
        for (auto* b : modal->findChildren<QPushButton*>())
            if (b->text().remove('&') == caption) return b->click();
        QFAIL(qPrintable("no button " + caption + " in " + modal->windowTitle()));
    });
}

// A menu item by the words a user reads (mnemonic marks left out).
QAction* MenuItem(QMainWindow& w, const QString& menu, const QString& item) {
    // Takes its argument by value, because remove() changes the string in place and the action's
    // text must stay as it is.
    auto words = [](QString text) { return text.remove('&'); };
    for (QAction* m : w.menuBar()->actions())
        if (words(m->text()) == menu)
            for (QAction* a : m->menu()->actions())
                if (words(a->text()) == item) return a;
    // Null when nothing matches; both captions have to match in full, apart from the mnemonic
    // marks.
    return nullptr;
}

// Clicks a node given by its index among all nodes. That index is first turned into the position
// among the rows shown, which is negative for a node inside a collapsed parent, so expand the tree
// before clicking such a node.
void ClickNode(TNBTreeView& tree, int node) {
    const int lookup = tree.GetLookupFromRealIndex(node);
    QVERIFY2(lookup >= 0, "the node is not shown");
    const auto row = tree.CalculateNodeDimensions(lookup);
    // Aims halfway between two of the row's x positions, and sends the click to the image the tree
    // is drawn on, not to the tree widget.
    QTest::mouseClick(tree.TreeViewImage(), Qt::LeftButton, {}, QPoint((row.x4 + row.x5) / 2, row.y2));
}

// Counts reads shortened at either end. A read of 600 letters with LeftTrim 1 and RightTrim 600
// counts as untrimmed; LeftTrim 2 or RightTrim 599 makes it count, and a read cut at both ends
// still adds one.
int TrimmedSamples(const TAssemblyProject& p) {
    int n = 0;
    for (const auto& s : p.Sample) n += s.LeftTrim >= 2 || s.RightTrim < s.SSSeq.size();
    return n;
}
} // namespace

// Each test builds its own main window on a temporary home folder and works it through menus, keys
// and mouse events. Since commands block in their dialogs, the answer is always armed first and
// the command triggered second.
class WalkThroughTest : public QObject {
    Q_OBJECT
private slots:
    void openTrimAssembleExportSaveAndReopen() {
        const QString folder = QString(AMPLIKO_SHARED_DIR) + "/data/abif/overlap";
        if (!QFileInfo::exists(folder + "/Achl_ACHLO006-09_1_F.ab1")) QSKIP_OR_FAIL("shared sample data not found");
        // One folder holds the program's own data, the other receives what the session exports and
        // saves.
        QTemporaryDir home, work;
        TForm1 w(home.path().toStdString());
        w.resize(360, 560);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Armed before FirstShow, which does not return until the splash window has been
        // dismissed.
        OnNextModal<QWidget>([](QWidget* splash) { QTest::mouseClick(splash, Qt::LeftButton); });
        w.FirstShow({});
        // These references are used to the end of the test: New and Open change the contents of
        // this same project and tree and do not replace the objects.
        TAssemblyProject& p = w.Project();
        TNBTreeView& tree = *w.Ui().NavigatorNBTreeView;

        ChooseFiles(folder, {"Achl_ACHLO006-09_1_F.ab1", "Achl_ACHLO006-09_2_R.ab1"});
        MenuItem(w, "Project", "Open")->trigger();
        QCOMPARE(p.Sample.size(), size_t{2});
        QCOMPARE(tree.Nodes().back().Caption.substr(0, 8), std::string("Achl_ACH"));
        // Node 2 is the group of unassembled reads only while there is no contig; after assembly
        // the first contig takes that place.
        QCOMPARE(tree.Item(2).Caption, std::string("Unassembled [2]"));
        QVERIFY(w.Ui().TrimAction->isEnabled() && w.Ui().AssembleAction->isEnabled());
        // Delete on a read asks first (here answered No): nothing is lost by a slip of the key.
        {
            // The recorder lives in this block only, as the steps after it work with real dialogs
            // again.
            TRecordingDialogs dialogs;
            ClickNode(tree, static_cast<int>(tree.Nodes().size()) - 1);
            QTest::keyClick(&tree, Qt::Key_Delete);
            QCOMPARE(dialogs.Questions.size(), qsizetype(1));
            QCOMPARE(p.Sample.size(), size_t{2});
        }
        ClickNode(tree, 2); // the group: both reads again

        // Selects quality trimming alone with a value of 20, so that the outcome does not hang on
        // the dialog's defaults.
        OnNextModal<TTrimForm>([](TTrimForm* form) {
            form->SeqQualityClippingCheckBox->setChecked(true);
            form->ProbabilityClippingCheckBox->setChecked(false);
            form->ProbabilityClippingValueEdit->setText("20");
            for (auto* b : form->findChildren<QPushButton*>())
                if (b->text() == "&Trim") return b->click();
        });
        w.Ui().TrimAction->trigger();
        // Both reads have to be shortened, which also shows that the click on the group had
        // selected both.
        QCOMPARE(TrimmedSamples(p), 2);
        QVERIFY(w.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/walk-1-trimmed.png"));

        PressButton("Assemble!");
        w.Ui().AssembleAction->trigger();
        QCOMPARE(p.Contig.size(), size_t{1});
        QCOMPARE(tree.Item(1).Caption, std::string("Contigs [1]"));
        // What happened is said where a user looks: the status line and the caption's change mark.
        QVERIFY2(w.StatusText()->text().startsWith("Assembled 2 reads into 1 contig in "), qPrintable(w.StatusText()->text()));
        QVERIFY2(w.windowTitle().endsWith("* \u2013 Ampliko - Sequence Assembler"), qPrintable(w.windowTitle()));
        // A copy, not a reference: the contig is discarded by New further down, and the text is
        // compared with the reopened project's.
        const std::string consensus = p.Contig[0].Consensus;
        QVERIFY(consensus.size() > 500);

        ClickNode(tree, 2);
        QVERIFY(tree.Item(2).IsSelected);
        // The export actions are triggered without opening their menu, so their texts and states
        // are brought up to date for the new selection here.
        w.UpdateExportMenu();
        QCOMPARE(w.ExportAction("--export-consensus")->text(), QString("Consensus sequences from 1 contig(s)"));
        // Typed without an extension; the export has to add .fas here and .fastq to the same name
        // below.
        ChooseFiles(work.path(), {"consensus"});
        w.ExportAction("--export-consensus")->trigger();
        QFile fasta(work.filePath("consensus.fas"));
        QVERIFY(fasta.open(QIODevice::ReadOnly));
        QVERIFY(fasta.readLine().startsWith(">Contig 1"));
        QVERIFY(w.ExportAction("--export-consensus-fastq")->isEnabled());
        ChooseFiles(work.path(), {"consensus"});
        w.ExportAction("--export-consensus-fastq")->trigger();
        QFile fastq(work.filePath("consensus.fastq"));
        QVERIFY(fastq.open(QIODevice::ReadOnly));
        const QList<QByteArray> record = fastq.readAll().split('\n');
        QVERIFY(record.size() >= 4 && record[0].startsWith("@Contig 1"));
        // A FASTQ record has its bases on the second line and its qualities on the fourth, one
        // character per base, so the lengths must agree.
        QCOMPARE(record[3].trimmed().size(), record[1].trimmed().size());
        tree.FullExpand();
        QVERIFY(w.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/walk-2-assembled.png"));

        ChooseFiles(work.path(), {"session"});
        w.Ui().SaveAction->trigger();
        QVERIFY(QFileInfo::exists(work.filePath("session.ampliko")));
        // The star that stood before the dash after assembling is gone once the project is saved.
        QCOMPARE(w.windowTitle(), QString("session.ampliko \u2013 Ampliko - Sequence Assembler"));

        // Saved: New asks nothing. Changed: it asks, and Cancel keeps the project.
        QVERIFY(!w.HasUnsavedChanges());
        // Marks the project as changed without touching its data, which is enough to make New ask.
        p.SetProjectHasBeenChanged({ampliko::chInfo});
        PressButton("Cancel");
        w.Ui().NewAction->trigger();
        QCOMPARE(p.Sample.size(), size_t{2});
        // No means going on without saving, so this time the project is emptied.
        PressButton("No");
        w.Ui().NewAction->trigger();
        QVERIFY(p.Sample.empty() && p.Contig.empty());
        QCOMPARE(tree.Item(1).Caption, std::string("Contigs [0]"));
        QVERIFY(!w.Ui().SaveAction->isEnabled());

        ChooseFiles(work.path(), {"session.ampliko"});
        MenuItem(w, "Project", "Open")->trigger();
        QCOMPARE(p.Contig.size(), size_t{1});
        QCOMPARE(p.Sample.size(), size_t{2});
        QCOMPARE(p.Contig[0].Consensus, consensus);
        QCOMPARE(TrimmedSamples(p), 2);
        // The traces have to come back from the project file too, not only the letters and the
        // trimming.
        QVERIFY(p.Sample[0].SignalData != nullptr);
        QVERIFY(tree.Item(2).Caption.starts_with("Contig 1 [2 samples, length: "));

        // Review in the contig editor: a base typed, undone from the keyboard while the motif
        // field has the focus, redone from the menu that names the step.
        // Enter on the contig in the navigator opens it.
        tree.setFocus();
        tree.FocusOnNode(2);
        QTest::keyClick(&tree, Qt::Key_Return);
        // The editor is a top-level window of its own, so it is looked for among all of them; the
        // visibility test passes over any that is not open.
        TContigEditForm* editor = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<TContigEditForm*>(top); e && e->isVisible()) editor = e;
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        editor->Widgets().MnuAutoLocate->setChecked(false);
        // The contig refers to its reads by their index in the project's sample list.
        const int read = static_cast<int>(p.Contig[0].SeqID[0]);
        editor->resize(1000, 600);
        editor->Widgets().SequenceNBTreeView->FullExpand();
        // Alt + wheel makes the traces taller.
        const int traceRow = editor->TraceHeight();
        // The point is the middle of the 1000 by 600 window, and an angle of 120 is one notch of
        // an ordinary wheel, turned away from the user.
        QWheelEvent zoom(QPointF(500, 300), editor->mapToGlobal(QPointF(500, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                         Qt::AltModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor, &zoom);
        QVERIFY(editor->TraceHeight() > traceRow);
        editor->PlaceCursor(static_cast<int>(p.Contig[0].Consensus.size() / 2)); // both reads hold it
        editor->SetViewPostionInContig();
        editor->ShowEditorPanel(read);
        QVERIFY(editor->Widgets().EditorPanel->isVisible());
        // Copied before the edit, so that undo can be checked against the whole sequence and not
        // just the one base.
        const std::string before = p.Sample[static_cast<size_t>(read)].SSSeq;
        // The key is picked from the selector's current state so that it really changes the base;
        // typing the letter already there would leave nothing to undo.
        QTest::keyClick(editor->Widgets().ACGTSelector,
                        editor->Widgets().ACGTSelector->ActualState() == 8 ? Qt::Key_C : Qt::Key_A);
        const std::string edited = p.Sample[static_cast<size_t>(read)].SSSeq;
        QVERIFY(edited != before);
        QVERIFY(w.HasUnsavedChanges());
        // A line edit has an undo of its own on this key, so the editor has to get hold of the
        // keystroke before the field does.
        QTest::keyClick(editor->Widgets().SearchEdit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(p.Sample[static_cast<size_t>(read)].SSSeq, before);
        QCOMPARE(editor->Widgets().MnuRedo->text(), QString("Redo [Edit base]"));
        editor->Widgets().MnuRedo->trigger();
        QCOMPARE(p.Sample[static_cast<size_t>(read)].SSSeq, edited);
        editor->ShowEditorPanel(read);
        QVERIFY(editor->grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/walk-3-edited.png"));
        editor->close();

        // Marking a reference is a change: leaving now asks first, and Cancel keeps everything.
        const int sampleNode = static_cast<int>(tree.Nodes().size()) - 2;
        tree.FullExpand();
        ClickNode(tree, sampleNode);
        MenuItem(w, "Selection", "Define reference sequence (guide)")->trigger();
        QVERIFY(tree.Item(sampleNode).ImageIndex >= 7);
        PressButton("Cancel");
        // close() returns false when the window declines to close, which is what Cancel has to
        // bring about.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible() && p.Contig.size() == 1);
        // The save dialog opens in the folder the project came from, with the project's name,
        // even after an export went to another folder.
        QTemporaryDir elsewhere;
        ClickNode(tree, 2);
        w.UpdateExportMenu();
        ChooseFiles(elsewhere.path(), {"consensus"});
        w.ExportAction("--export-consensus")->trigger();
        QVERIFY(QFileInfo::exists(QDir(elsewhere.path()).filePath("consensus.fas")));
        QString offeredFolder, offeredName;
        // Notes what the dialog offers before anything is typed over it. Capturing by reference
        // works because the trigger below blocks until the dialog has closed.
        OnNextModal<QFileDialog>([&](QFileDialog* dialog) {
            offeredFolder = dialog->directory().absolutePath();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            offeredName = edit->text();
            edit->setText("session-2");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        w.Ui().SaveAction->trigger();
        QCOMPARE(offeredFolder, QDir(work.path()).absolutePath());
        QCOMPARE(offeredName, QString::fromStdString(p.ProjectName));
        // Only a bare name was typed, so the file can appear here only if the dialog really
        // pointed to the project's folder.
        QVERIFY(QFileInfo::exists(work.filePath("session-2.ampliko")));
        // No answer is armed for this close: the project has just been saved, so nothing may be
        // asked.
        QVERIFY(w.close());
    }

    // A damaged chromatogram among the chosen files: the message names it, the others load.
    void aDamagedFileIsNamedAndTheOthersLoad() {
        const QString folder = QString(AMPLIKO_SHARED_DIR) + "/data/abif/overlap";
        QFile good(folder + "/Achl_ACHLO006-09_1_F.ab1");
        if (!good.open(QIODevice::ReadOnly)) QSKIP_OR_FAIL("shared sample data not found");
        QTemporaryDir home, work;
        QFile damaged(work.filePath("cut.ab1"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The first 300 bytes of a real chromatogram: the file begins like a genuine one and
        // breaks off early.
        damaged.write(good.read(300));
        // Closed before loading, so that the bytes are on disk and not still in the buffer.
        damaged.close();
        // QFile::copy works on the named file from its start, so the 300 bytes already read are
        // not missing from the copy.
        QVERIFY(good.copy(work.filePath("good.ab1")));
        TForm1 w(home.path().toStdString());
        QString message;
        // Armed ahead of the file dialog's helper although its box comes later; each of the two
        // waits for its own kind of dialog.
        OnNextModal<QMessageBox>([&message](QMessageBox* box) {
            message = box->text();
            box->close();
        });
        ChooseFiles(work.path(), {"cut.ab1", "good.ab1"});
        MenuItem(w, "Project", "Open")->trigger();
        QVERIFY2(message.contains("cut.ab1") && !message.contains("good.ab1"), qPrintable(message));
        QCOMPARE(w.Project().Sample.size(), size_t{1});
        QCOMPARE(w.Ui().NavigatorNBTreeView->Item(2).Caption, std::string("Unassembled [1]"));
    }

    // Closing with a data folder that cannot be written: the user is told what was not saved.
    void unsavedUserFilesAreNamedAtClose() {
        QTemporaryDir home;
        // A plain file takes the path where the window expects its data folder. Nothing can be
        // created beneath a file, whatever rights the user running the test has.
        QFile blocker(home.filePath("data"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TForm1 w(home.filePath("data").toStdString());
        w.show();
        QString message;
        OnNextModal<QMessageBox>([&message](QMessageBox* box) {
            message = box->text();
            box->close();
        });
        // The message only informs: the window closes all the same, and does not keep the user in.
        QVERIFY(w.close());
        QVERIFY2(message.contains("VectorPrimerDatabase.xml") && message.contains("Ampliko Configuration.xml"),
                 qPrintable(message));
    }

    // Files dragged from the file manager are loaded in the order given.
    void droppedFilesAreLoaded() {
        const QString folder = QString(AMPLIKO_SHARED_DIR) + "/data/abif/overlap/";
        if (!QFileInfo::exists(folder + "Achl_ACHLO006-09_1_F.ab1")) QSKIP_OR_FAIL("shared sample data not found");
        QTemporaryDir home;
        TForm1 w(home.path().toStdString());
        QMimeData mime;
        // The reverse read is listed first, against the order of the names, so sorting the files
        // would be noticed below.
        mime.setUrls(
            {QUrl::fromLocalFile(folder + "Achl_ACHLO006-09_2_R.ab1"), QUrl::fromLocalFile(folder + "Achl_ACHLO006-09_1_F.ab1")});
        QDragEnterEvent enter(QPoint(10, 200), Qt::CopyAction, &mime, Qt::LeftButton, {});
        // Sent straight to the window, which therefore needs to be neither shown nor under a real
        // pointer. A drag has to be accepted on entering before a drop can follow, so both events
        // are sent in that order.
        QApplication::sendEvent(&w, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 200), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &drop);
        QCOMPARE(w.Project().Sample.size(), size_t{2});
        QCOMPARE(w.Project().Sample[0].Name, std::string("Achl_ACHLO006-09_2_R"));
        QCOMPARE(w.Ui().NavigatorNBTreeView->Item(2).Caption, std::string("Unassembled [2]"));
        // One of them again, by another spelling of its path: loaded again, and said so.
        QMimeData again;
        // The detour through the parent folder leads to the same file, but a plain comparison of
        // the path texts would take it for a new one.
        again.setUrls({QUrl::fromLocalFile(folder + "../overlap/Achl_ACHLO006-09_1_F.ab1")});
        QDragEnterEvent enterAgain(QPoint(10, 200), Qt::CopyAction, &again, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &enterAgain);
        QDropEvent second(QPointF(10, 200), Qt::CopyAction, &again, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &second);
        QCOMPARE(w.Project().Sample.size(), size_t{3});
        QCOMPARE(w.StatusText()->text(), QString("Loaded 1 read from 1 file (one was already in the project, loaded again)"));
        // The repeat is also kept in the project's comments, which, unlike the status line, belong
        // to the project.
        QVERIFY(w.Project().ProjectComments.find("was in the project already; its 1 read(s) were added again") !=
                std::string::npos);
    }
};

// Creates the application object the widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(WalkThroughTest)
#include "WalkThroughTest.moc"
