/*
 * Exercises the main window and the functions around it from the user's side: menu commands, keys
 * in the navigator, command-line starts, status and caption texts, and the work kept between runs.
 * A typical test builds a TForm1 on the temporary folder held in Home, writes reads and contigs
 * straight into w.Project(), and calls UpdateNavigator so that the tree shows them. A selection
 * made with SetSelected is followed by UpdateCommandStates, or by the tree's own signal, before a
 * command runs. The results are then read back from the project, the captions or the actions.
 * Questions that would block a test are answered by a TRecordingDialogs object or by a timer that
 * looks for the open message box.
 */
#include "RecordingDialogs.h"
#include "SkipOrFail.h"
#include "app/NB_MainWindow.h"
#include "app/NB_Manual.h"
#include "app/NB_ProjectFiles.h"
#include "app/NB_SpecimenForm.h"
#include "app/NB_StatusTexts.h"
#include "app/NB_VariantsForm.h"
#include "assembly/NB_Assembler.h"
#include "assembly/NB_Consensus.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_ContigEditForm.h"
#include "persistence/NB_ProjectXML.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace ampliko;

namespace {
// Appends a read of nothing but A, with a clear range over its whole length. contigId counts from
// one and 0 leaves the read loose, while Contig and SeqID count from zero: with three reads
// present, contigId 2 puts index 3 into Contig[1].SeqID. The contig must already exist, so tests
// resize p.Contig first.
void AddSample(TAssemblyProject& p, const std::string& name, size_t length, uint32_t contigId = 0) {
    TSample s;
    s.Name = name;
    s.SSSeq = EncodeSequence(std::string(length, 'A'));
    s.LeftTrim = 1;
    s.RightTrim = static_cast<uint32_t>(length);
    s.ContigID = contigId;
    p.Sample.push_back(s);
    // Relies on the push_back above: the new read's index is the size after it, less one.
    if (contigId) p.Contig[contigId - 1].SeqID.push_back(static_cast<uint32_t>(p.Sample.size() - 1));
}

// A host whose user presses Cancel at the given progress update, and again at every later one.
class TCancellingHost : public TProjectHost {
public:
    // The host counts the updates, not the progress object, so the count runs on if the assembler
    // asks for a new reporter for each stage. cancelAt 1 would cancel at the first update.
    explicit TCancellingHost(int cancelAt) : CancelAt(cancelAt) {}
    std::unique_ptr<TProgressReporter> CreateProgress(const std::string&) override {
        struct TProgress : TProgressReporter {
            TCancellingHost& Host;
            explicit TProgress(TCancellingHost& host) : Host(host) {}
            // Returning true means cancel. With CancelAt 22 the first 21 calls return false and
            // the 22nd and later ones true; INT_MAX stands for a user who lets the work finish.
            bool Update(const std::string&, double, const std::string&) override { return ++Host.Updates >= Host.CancelAt; }
        };
        return std::make_unique<TProgress>(*this);
    }
    void ShowMessage(const std::string&, const std::string&) override {}
    void SetClipboardText(const std::string&) override {}
    void EnableOwner() override {}
    int CancelAt, Updates = 0;
};

// Finds the tree row of a read or contig by its zero-based index in the project, looking through
// collapsed branches too. Row numbers shift when the tree is rebuilt, so callers look them up
// again instead of keeping them. Returns -1 if there is no such row.
int NodeOf(const TNBTreeView& t, TNBNodeType type, int arrayId) {
    for (size_t i = 0; i < t.Nodes().size(); ++i)
        if (t.Item(i).Data.NodeType == type && t.Item(i).Data.ArrayID == arrayId) return static_cast<int>(i);
    return -1;
}
} // namespace

// Qt Test runs each private slot as a test of its own, with init before it, so no test may count
// on what another left behind. A failed QVERIFY or QCOMPARE returns from the function it stands
// in, which is why pointers are checked before they are used.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The manual built into the program is written out whole, pictures included, and once.
    void builtInManualIsWrittenOutWithItsPictures() {
        QTemporaryDir cache;
        const QString folder = cache.filePath("manual-1");
        const QString manual = ampliko::WriteOutBuiltInManual(folder);
        QCOMPARE(manual, folder + "/manual.html");
        QFile page(manual);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        QVERIFY(html.contains("<title>"));
        const QRegularExpression picture("images/[a-z0-9-]+\\.png");
        int pictures = 0;
        // Takes the picture names from the page itself, so a picture that is mentioned but not
        // written out fails here: QFileInfo gives size 0 for a file that does not exist.
        for (auto m = picture.globalMatch(html); m.hasNext(); ++pictures)
            QVERIFY2(QFileInfo(folder + "/" + m.next().captured()).size() > 0, qPrintable(folder));
        // Guards the loop above, which would pass without checking anything if the pattern matched
        // nothing.
        QVERIFY(pictures >= 5);
        QVERIFY(!QFileInfo::exists(folder + ".partial"));
        QVERIFY(QFile::remove(folder + "/images/assembly.png"));
        QCOMPARE(ampliko::WriteOutBuiltInManual(folder), manual); // there already: left as it is
        // A folder that cannot be made: no manual, and the caller says so.
        QFile blocker(cache.filePath("file"));
        // A plain file now stands where the path below needs a folder, so "file/manual" cannot be
        // created.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QCOMPARE(ampliko::WriteOutBuiltInManual(cache.filePath("file/manual")), QString());
        // A run given its own data folder keeps the manual there, not in the user's cache.
        QCOMPARE(ampliko::ManualPath(cache.path() + "/"), cache.filePath("manual-" AMPLIKO_VERSION "/manual.html"));
    }

    // A new folder for each test keeps the configuration, recent projects and autosaved copies of
    // one test out of the next. Windows live inside the test functions, so none is still using the
    // old folder when reset removes it.
    void init() { Home.reset(new QTemporaryDir); }

    // After an assembly the status line says what it made, or that it was cancelled and what it
    // kept: a cancel while joining keeps the contigs joined so far.
    void assemblyStatusSaysWhatWasKept() {
        const std::string ref = [] {
            std::string letters;
            uint32_t x = 7;
            // A small generator with a fixed seed gives the same varied sequence in each run, so
            // the reads can overlap in one place only. Unsigned arithmetic wraps at 2^32 and the
            // top two bits pick the letter: 7 becomes 3429651764, whose top bits are 3, so the
            // first letter is T.
            for (int k = 0; k < 2000; ++k) letters += "ACGT"[(x = x * 1103515245 + 12345) >> 30];
            return letters;
        }();
        for (const int cancelAt : {-1, 22}) { // 22: nine reads prepared, sorted, laid out, two joins
            TCancellingHost host(cancelAt < 0 ? INT_MAX : cancelAt);
            TAssemblyProject p(&host, Home->path().toStdString());
            // Starts run 0, 200, ... 1600, which makes nine reads of 400 letters, each sharing 200
            // with the next. The last one ends exactly at 2000, hence <= in the condition.
            for (size_t start = 0; start + 400 <= ref.size(); start += 200) {
                AddSample(p, "r", 400);
                // Replaces the run of A's by a piece of the reference of the same length, so the
                // trims AddSample set still fit.
                p.Sample.back().SSSeq = EncodeSequence(ref.substr(start, 400));
                p.Sample.back().IsSelected = true;
            }
            ampliko::Bit4kmerAssemble(p, p);
            // The time is passed in, not measured, so the expected text can be exact.
            const QString text = AssemblyStatusText(p, 9, 0, 0, 1.5);
            if (cancelAt < 0) {
                QCOMPARE(text, QString("Assembled 9 reads into 1 contig in 1.5 s"));
            } else {
                size_t joined = 0;
                for (const TSample& s : p.Sample) joined += s.ContigID != 0;
                // Makes sure the cancel really fell in the middle of joining. The 22 depends on
                // how often the assembler reports progress; if that changes, this check fails
                // first and the number has to be found anew.
                QVERIFY2(joined > 0 && joined < 9, qPrintable(QString::number(joined)));
                QCOMPARE(text, QString("Assembly cancelled after 1.5 s: %1 of 9 reads joined into %2 were kept, the rest stay "
                                       "unassembled")
                                   .arg(joined)
                                   .arg(p.Contig.size() == 1 ? "1 contig" : QString("%1 contigs").arg(p.Contig.size())));
            }
        }
    }

    // The specimen table comes back from the menu at any time, for any project; New closes it
    // and the variants window, which belong to the project that was.
    void resultWindowsFollowTheProject() {
        TForm1 w(Home->path().toStdString());
        w.resize(100, 100);
        // Asking for 100 by 100 must be held to the window's minimum size.
        QVERIFY(w.width() >= 320 && w.height() >= 400);
        TAssemblyProject& p = w.Project();
        p.Contig.resize(1);
        p.Contig[0].Consensus = std::string(400, '\x08');
        AddSample(p, "c1", 400, 1);
        AddSample(p, "loose", 300);
        p.Sample.back().IsSelected = true;
        QAction* item = nullptr;
        for (QAction* a : w.Ui().SelectionMenu->actions())
            if (a->text().remove('&') == "Specimens table and report ...") item = a;
        // The action is looked up by its text without the mnemonic mark; if the wording changes,
        // item stays null and the test stops here instead of crashing below.
        QVERIFY(item);
        item->trigger();
        QVERIFY(w.SpecimenForm()->isVisible());
        QCOMPARE(w.SpecimenForm()->Table->rowCount(), 2); // the contig and the read no contig took
        w.VariantsForm()->show();
        w.Ui().NewAction->trigger();
        QVERIFY(!w.SpecimenForm()->isVisible());
        QVERIFY(!w.VariantsForm()->isVisible());
    }

    void navigatorOfTwoContigsAndFourLooseSamples() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        p.Contig.resize(2);
        p.Contig[0].Name = "Contig 1";
        p.Contig[0].Consensus = std::string(900, '\x08');
        for (int i = 0; i < 3; ++i) AddSample(p, "c1s" + std::to_string(i), 400, 1);
        for (int i = 0; i < 2; ++i) AddSample(p, "c2s" + std::to_string(i), 400, 2);
        for (int i = 0; i < 4; ++i) AddSample(p, "u" + std::to_string(i), 300);
        w.UpdateNavigator();
        const TNBTreeView& t = *w.Ui().NavigatorNBTreeView;
        // One root, the Contigs group, two contigs with three and two reads, the Unassembled group
        // and four loose reads: 1 + 1 + 2 + 5 + 1 + 4 = 14. The same order gives the rows below:
        // the first contig is 2, its reads 3 to 5, the second contig 6, its reads 7 and 8,
        // Unassembled 9.
        QCOMPARE(static_cast<int>(t.Nodes().size()), 14);
        QCOMPARE(w.Ui().NavigatorHeader->text(), QString("  Navigator [2 contigs]"));
        QCOMPARE(t.Item(1).Caption, std::string("Contigs [2]"));
        QCOMPARE(t.Item(2).Caption, std::string("Contig 1 [3 samples, length: 900]"));
        // The second contig was given neither a name nor a consensus, so this caption shows what
        // stands in for both.
        QCOMPARE(t.Item(6).Caption, std::string("No name [2 samples, length: 0]"));
        QCOMPARE(t.Item(9).Caption, std::string("Unassembled [4]"));
        // Contigs start collapsed under an expanded group; Nodes() still counts the reads hidden
        // below them.
        QVERIFY(!t.Item(2).IsExpanded);
        QVERIFY(t.Item(1).IsExpanded);
        // Saving a picture does not create folders, so the target has to exist first.
        QDir().mkpath(AMPLIKO_SCREENSHOT_DIR);
        w.resize(360, 520);
        w.show();
        QVERIFY(w.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/mainwindow.png"));
    }

    void sampleCaptionsAndIcons() {
        TSample s;
        s.Name = "S1";
        s.SSSeq = std::string(800, '\x88');
        // Trims count from one: 21 to 700 leaves 700 - 21 + 1 = 680 bases.
        s.LeftTrim = 21;
        s.RightTrim = 700;
        // The caption counts the bases of the clear range, inclusive at both ends.
        QCOMPARE(SampleNodeCaption(s), QString("S1(L=680 of 800)"));
        QCOMPARE(SampleNodeImage(s), 3);
        TSample whole = s;
        whole.LeftTrim = 1;
        whole.RightTrim = 800;
        QCOMPARE(SampleNodeCaption(whole), QString("S1(L=800 of 800)"));
        whole.LeftTrim = whole.RightTrim = 0; // 0 trims mean the whole read
        QCOMPARE(SampleNodeCaption(whole), QString("S1(L=800 of 800)"));
        s.SampleType = stReference;
        QCOMPARE(SampleNodeImage(s), 8);
        s.IsReverseComplementary = true;
        s.LeftTrim = 1;
        s.RightTrim = 800;
        // Direction and trims both changed since the check for 8, so 9 is expected for the two
        // together.
        QCOMPARE(SampleNodeImage(s), 9);
        // The name is cut out of the text alone; 679 matches no read here and does not matter. A
        // caption without the counts, as left by a user who typed a new name, comes back whole.
        QCOMPARE(NameFromCaption("S1(L=679 of 800)", TNBNodeType::TSampleNode), QString("S1"));
        QCOMPARE(NameFromCaption("Renamed", TNBNodeType::TSampleNode), QString("Renamed"));
        QCOMPARE(NameFromCaption("Mine [3 samples, length: 9]", TNBNodeType::TContigNode), QString("Mine"));
    }

    // F2 offers the bare name; typing at its end and Enter store only the name (it goes into
    // FASTA headers); Escape changes nothing and leaves the project unchanged.
    void renameInPlaceEditsTheBareName() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        p.Contig.resize(1);
        p.Contig[0].Name = "Contig 1";
        AddSample(p, "in", 300, 1);
        AddSample(p, "a", 300);
        w.UpdateNavigator();
        // Sets the point that HasUnsavedChanges compares with. The reads were put in directly, and
        // the Escape case has to start from an unchanged project.
        w.MarkSaved();
        w.resize(360, 520);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TNBTreeView& t = *w.Ui().NavigatorNBTreeView;
        const struct {
            TNBNodeType type;
            int id;
            // A function and not a copy, because the name is read again after each edit.
            std::function<std::string()> name;
        } cases[] = {{TNBNodeType::TSampleNode, 1, [&] { return p.Sample[1].Name; }},
                     {TNBNodeType::TContigNode, 0, [&] { return p.Contig[0].Name; }}};
        for (const auto& c : cases) {
            const std::string before = c.name();
            t.FocusOnNode(NodeOf(t, c.type, c.id));
            QTest::keyClick(&t, Qt::Key_F2);
            // The editor must hold the name without the counts the row shows, or they would be
            // stored with it.
            QCOMPARE(t.CaptionEditor()->text(), QString::fromStdString(before));
            QTest::keyClicks(t.CaptionEditor(), "x");
            QTest::keyClick(t.CaptionEditor(), Qt::Key_Escape);
            QCOMPARE(c.name(), before);
            QVERIFY(!w.HasUnsavedChanges());
            t.FocusOnNode(NodeOf(t, c.type, c.id));
            QTest::keyClick(&t, Qt::Key_F2);
            QTest::keyClicks(t.CaptionEditor(), "x");
            QTest::keyClick(t.CaptionEditor(), Qt::Key_Return);
            // Also shows that F2 leaves the cursor at the end with nothing selected; a selected
            // name would have been replaced by the x.
            QCOMPARE(c.name(), before + "x");
            QVERIFY(w.HasUnsavedChanges());
            // Clears the mark, so that the next case can again tell that Escape changed nothing.
            w.MarkSaved();
        }
    }

    void commandStatesFollowTheSelection() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        w.UpdateNavigator();
        // An empty project has nothing to save or to clear away, and the toolbar and menu twins of
        // each command must agree on that.
        for (QAction* a : {w.Ui().NewAction, w.Ui().SaveAction, w.Ui().NewMenuAction, w.Ui().SaveMenuAction})
            QVERIFY(!a->isEnabled());
        p.Contig.resize(1);
        AddSample(p, "in", 300, 1);
        AddSample(p, "a", 300);
        AddSample(p, "b", 300);
        w.UpdateNavigator();
        for (QAction* a : {w.Ui().NewAction, w.Ui().SaveAction, w.Ui().NewMenuAction, w.Ui().SaveMenuAction})
            QVERIFY(a->isEnabled());
        TNBTreeView& t = *w.Ui().NavigatorNBTreeView;
        // Makes exactly the given reads the selection, named by their index in the project and not
        // by row.
        auto select = [&](std::initializer_list<int> samples) {
            for (int i = 0; i < t.NodeCount(); ++i) t.SetSelected(i, false);
            for (int s : samples) t.SetSelected(NodeOf(t, TNBNodeType::TSampleNode, s), true);
            emit t.SelectionChanged(); // as the tree reports a click
        };
        // Read 1 is loose: one such read can be deleted or trimmed, but assembling takes two.
        select({1});
        QVERIFY(w.Ui().DeleteAction->isEnabled() && w.Ui().TrimAction->isEnabled() && !w.Ui().AssembleAction->isEnabled());
        QVERIFY(p.Sample[1].IsSelected && !p.Sample[2].IsSelected);
        select({1, 2});
        QVERIFY(w.Ui().AssembleAction->isEnabled());
        // Read 0 belongs to the contig, and these commands are for loose reads. It still counts as
        // one read for the export below.
        select({0});
        QVERIFY(!w.Ui().DeleteAction->isEnabled() && !w.Ui().TrimAction->isEnabled());
        w.UpdateExportMenu();
        // Selecting a read inside a contig does not select the contig, so the consensus export
        // stays disabled and its text says why.
        QCOMPARE(w.ExportAction("--export-consensus")->text(), QString("Consensus sequences [no contig selected!]"));
        QCOMPARE(w.ExportAction("--export-reads")->text(), QString("Sequences from 1 sample(s), trimmed, without gaps"));
        QVERIFY(!w.ExportAction("--export-consensus")->isEnabled());

        // Nine letters between blanks: the text is 13 characters long, but the blanks must not
        // count towards the ten letters that enable Paste, as the next text does.
        QGuiApplication::clipboard()->setText("  ACGTACGTA  ");
        w.UpdatePasteMenu();
        QVERIFY(!w.Ui().PasteAction->isEnabled());
        QGuiApplication::clipboard()->setText("ACGTACGTAC");
        w.UpdatePasteMenu();
        QVERIFY(w.Ui().PasteAction->isEnabled());
    }

    void deleteAndDissolve() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        for (int i = 0; i < 5; ++i) AddSample(p, "s" + std::to_string(i), 100);
        w.UpdateNavigator();
        TNBTreeView& t = *w.Ui().NavigatorNBTreeView;
        t.SetSelected(NodeOf(t, TNBNodeType::TSampleNode, 0), true);
        w.UpdateCommandStates();
        TRecordingDialogs yes;
        // Without this the recorder answers No and nothing would be deleted.
        yes.Answer = [](const QString&) { return true; };
        w.DeleteSelectedSamples();
        QCOMPARE(p.Sample.size(), size_t{4});
        // Deleting fills the gap with the last read instead of moving all the others down: s4
        // takes the slot of s0. Read indices held elsewhere must be adjusted for that move.
        QCOMPARE(p.Sample[0].Name, std::string("s4"));
    }

    // The Delete key in the navigator asks as the button does, and removes nothing on No; Enter
    // opens what the focus row shows.
    void deleteAndEnterKeysInTheNavigator() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        p.Contig.push_back({});
        AddSample(p, "in", 100, 1);
        p.Contig[0].Consensus = CreateGlobalConsensusSequence(p, 0);
        for (int i = 0; i < 3; ++i) AddSample(p, "s" + std::to_string(i), 100);
        w.UpdateNavigator();
        TNBTreeView& t = *w.Ui().NavigatorNBTreeView;
        // Indices 1 and 2 are loose reads; index 0 is the one in the contig.
        for (int i = 1; i <= 2; ++i) t.SetSelected(NodeOf(t, TNBNodeType::TSampleNode, i), true);
        w.UpdateCommandStates();
        TRecordingDialogs dialogs;
        bool answer = false;
        // Captures answer by reference, so the same recorder first refuses and later agrees.
        dialogs.Answer = [&](const QString&) { return answer; };
        QTest::keyClick(&t, Qt::Key_Delete);
        // Comparing the whole list also proves that the key asked once, and not twice.
        QCOMPARE(dialogs.Questions, QStringList{"Remove 2 reads from the project?\n\nThis cannot be undone."});
        QCOMPARE(p.Sample.size(), size_t{4});
        answer = true;
        QTest::keyClick(&t, Qt::Key_Delete);
        QCOMPARE(p.Sample.size(), size_t{2});

        t.FocusOnNode(NodeOf(t, TNBNodeType::TContigNode, 0));
        QTest::keyClick(&t, Qt::Key_Return);
        // The key press hands back no pointer to the editor, so it is looked for among the
        // application's top-level windows.
        const auto editors = QApplication::topLevelWidgets();
        QVERIFY(std::any_of(editors.begin(), editors.end(), [](QWidget* e) { return qobject_cast<TContigEditForm*>(e); }));
    }

    // An open editor's undo follows its contig when the main window dissolves another contig or
    // deletes a sample; closed and opened again, the editor still undoes.
    void undoInAnEditorAfterChangesInTheMainWindow() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        AddSample(p, "loose", 100);
        p.Contig.resize(4);
        // Index 0 is the loose read, so the reads of contigs 1, 2, 4 and 3 get indices 1 to 4. C
        // is the third contig, with its read at 4, and D the fourth, with its read at 3.
        for (uint32_t c : {1u, 2u, 4u, 3u}) AddSample(p, "s" + std::to_string(c), 100, c); // C's read comes last
        const size_t readOfC = 4, readOfD = 3;
        for (size_t c = 0; c < 4; ++c) p.Contig[c].Consensus = CreateGlobalConsensusSequence(p, static_cast<int>(c));
        // One byte holds two four-bit codes, here T in the upper half and A in the lower. They
        // differ, so the reset has something to change and undo something to bring back.
        const char edited = static_cast<char>((LetterToCode('T') << 4) | LetterToCode('A'));
        p.Sample[readOfC].SSSeq[5] = edited;
        w.UpdateNavigator();
        TNBTreeView& t = *w.Ui().NavigatorNBTreeView;

        // The editor is deleted after it closes; QPointer then turns null, which the test checks
        // further down.
        QPointer<TContigEditForm> f = w.OpenContigEditForm(2);
        f->ResetAllContig();
        QVERIFY(p.Sample[readOfC].SSSeq[5] != edited);
        t.SetSelected(NodeOf(t, TNBNodeType::TContigNode, 0), true);
        w.UpdateCommandStates();
        w.DissolveSelectedContigs();
        // Dissolving the first contig moves C from index 2 to 1, and the open editor has to move
        // with it.
        QCOMPARE(f->ShownContig(), 1);
        // D now has index 2, where C was when the reset was recorded. An undo that still used the
        // old index would write into D, so D's letters are kept for comparison.
        const std::string d = p.Sample[readOfD].SSSeq;
        f->Undo();
        QCOMPARE(p.Sample[readOfC].SSSeq[5], edited);
        QCOMPARE(p.Sample[readOfD].SSSeq, d);

        // Deleting the loose read moves C's read into its slot.
        f->ResetAllContig();
        w.UpdateNavigator();
        for (int i = 0; i < t.NodeCount(); ++i) t.SetSelected(i, false);
        t.SetSelected(NodeOf(t, TNBNodeType::TSampleNode, 0), true);
        w.UpdateCommandStates();
        TRecordingDialogs yes;
        yes.Answer = [](const QString&) { return true; };
        w.DeleteSelectedSamples();
        // C's read was last and is now at index 0; the undo recorded for index 4 has to find it
        // there.
        QCOMPARE(p.Sample[0].Name, std::string("s3"));
        f->Undo();
        QCOMPARE(p.Sample[0].SSSeq[5], edited);

        // The history outlives the window.
        f->ResetAllContig();
        const int contig = f->ShownContig();
        f->close();
        // Deferred deletion waits for an event loop, and none runs here, so the pending deletions
        // are carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.isNull());
        TContigEditForm* again = w.OpenContigEditForm(contig);
        // The new window can undo only if the history is kept outside the closed one, under the
        // contig.
        QVERIFY(again->Widgets().MnuUndo->isEnabled());
        QCOMPARE(again->Widgets().MnuUndo->text(), QString("Undo [Reset all]"));
        again->Undo();
        QCOMPARE(p.Sample[0].SSSeq[5], edited);
    }

    // New colours from the configuration redraw an open editor; its expanded rows and the
    // editing panel stay.
    void newColoursOnlyRedrawTheEditors() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        p.Contig.resize(1);
        AddSample(p, "a", 100, 1);
        AddSample(p, "b", 100, 1);
        p.Contig[0].Consensus = CreateGlobalConsensusSequence(p, 0);
        w.UpdateNavigator();
        TContigEditForm* f = w.OpenContigEditForm(0);
        // An expanded row makes the visible count larger than that of a freshly built tree, so a
        // rebuild would show as a lower count.
        f->Widgets().SequenceNBTreeView->SetExpanded(0, true);
        f->Widgets().SequenceNBTreeView->UpdateVisibleNodes();
        const size_t rows = f->Widgets().SequenceNBTreeView->VisibleNodeIDs().size();
        f->PlaceCursor(5);
        f->ShowEditorPanel(0);
        // Reports a change of display alone, which must not be treated like a change of reads or
        // contigs.
        p.SetProjectHasBeenChanged({ampliko::chDisplay});
        QCOMPARE(f->Widgets().SequenceNBTreeView->VisibleNodeIDs().size(), rows);
        QVERIFY(f->Widgets().EditorPanel->isVisible());
    }

    // Ended unasked (log-out): the configuration is written and the unsaved project kept; the
    // next start offers it back once.
    void endedBySignalKeepsTheWork() {
        QString copy;
        {
            TForm1 w(Home->path().toStdString());
            AddSample(w.Project(), "unsaved", 50);
            w.Project().SetProjectHasBeenChanged({ampliko::chSamples});
            // A mark to recognise the configuration by: it is read back below before the kept
            // project is opened.
            w.Project().QualityConsensusMargin = 17;
            w.Files().SetProjectFile(QDir(Home->path()).filePath("work/session.ampliko")); // the work's own file
            w.KeepWorkBeforeEnding(); // what the signal's handler does before it leaves the event loop
            copy = w.Files().AutosaveFile();
            QVERIFY(QFileInfo::exists(copy));
        }
        {
            // Ended again while the question is open: the question's loop ends unanswered and
            // the copy stays for the next start.
            TForm1 interrupted(Home->path().toStdString());
            // FirstShow does not return while its question is open, so the timer acts from within
            // the question's own loop. It does nothing until the message box is really there.
            QTimer signal;
            connect(&signal, &QTimer::timeout, [&] {
                if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) QCoreApplication::exit(0);
            });
            signal.start(20);
            interrupted.FirstShow({});
            QVERIFY(QFileInfo::exists(copy));
            // An unanswered question must not count as Yes: nothing was loaded, and the copy is
            // still there.
            QVERIFY(interrupted.Project().Sample.empty());
        }
        // Leaving every loop stays in force until the application's own loop runs again.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        // Runs the application's loop just long enough for the queued exit to end it. Without this
        // the next question's loop would end at once, before the timer could press Yes.
        QCoreApplication::exec();
        TForm1 again(Home->path().toStdString());
        // Checked before FirstShow, so the value can have come only from the configuration and not
        // from the copy.
        QCOMPARE(again.Project().QualityConsensusMargin, 17);
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->button(QMessageBox::Yes)->click();
        });
        timer.start(20);
        // The option is there to show that a start with arguments still offers the kept work.
        again.FirstShow({"-amo", "100"});
        QCOMPARE(again.Project().Sample.size(), size_t{1});
        QCOMPARE(again.Project().Sample[0].Name, std::string("unsaved"));
        // Once taken back the copy is gone, so a later start does not offer it again.
        QVERIFY(!QFileInfo::exists(copy));
        // The copy carries the name of the file it belongs to, unsaved, and saving starts there.
        QCOMPARE(again.windowTitle(), QString("session.ampliko* \u2013 Ampliko - Sequence Assembler"));
        // The folder of the project's own file, not the one the copy was kept in.
        QCOMPARE(again.Files().WorkFolder(), QDir(Home->path()).filePath("work"));
    }

    // Dissolves the second and fourth of four contigs in one go. Contig 1 keeps its number, contig
    // 3 becomes 2, and the reads of the dissolved ones go back to 0. Removing several contigs must
    // not let the first removal shift the target of the next.
    void dissolveRenumbersTheContigsAfter() {
        TForm1 w(Home->path().toStdString());
        TAssemblyProject& p = w.Project();
        p.Contig.resize(4);
        for (uint32_t c = 1; c <= 4; ++c) AddSample(p, "s" + std::to_string(c), 100, c);
        w.UpdateNavigator();
        TNBTreeView& t = *w.Ui().NavigatorNBTreeView;
        t.SetSelected(NodeOf(t, TNBNodeType::TContigNode, 1), true);
        t.SetSelected(NodeOf(t, TNBNodeType::TContigNode, 3), true);
        w.UpdateCommandStates();
        QVERIFY(w.Ui().DissolveAction->isEnabled());
        w.DissolveSelectedContigs();
        QCOMPARE(p.Contig.size(), size_t{2});
        QCOMPARE(p.Sample[0].ContigID, 1u);
        QCOMPARE(p.Sample[2].ContigID, 2u);
        QCOMPARE(p.Sample[1].ContigID, 0u);
        QCOMPARE(p.Sample[3].ContigID, 0u);
        QCOMPARE(w.Ui().NavigatorNBTreeView->Item(1).Caption, std::string("Contigs [2]"));
    }

    void startWithFilesAndAssembly() {
        if (!QDir(QString(AMPLIKO_SHARED_DIR) + "/data").exists()) QSKIP_OR_FAIL("shared sample data not found");
        TForm1 w(Home->path().toStdString());
        const QString reads = QString(AMPLIKO_SHARED_DIR) + "/data/abif/overlap/Achl_ACHLO006-09";
        // One call loads both files, trims and assembles, so the checks below see the result of
        // the whole command line.
        w.FirstShow({"-f", reads + "_1_F.ab1", "-f", reads + "_2_R.ab1", "-tqp", "20", "-a"});
        QCOMPARE(w.Project().Contig.size(), size_t{1});
        QCOMPARE(w.Ui().NavigatorNBTreeView->Item(1).Caption, std::string("Contigs [1]"));
        // Only the start of the caption is compared; the length depends on the trimming and the
        // joining.
        QVERIFY(w.Ui().NavigatorNBTreeView->Item(2).Caption.starts_with("Contig 1 [2 samples, length: "));
        w.resize(360, 520);
        w.show();
        w.Ui().NavigatorNBTreeView->FullExpand();
        QVERIFY(w.grab().save(QString(AMPLIKO_SCREENSHOT_DIR) + "/mainwindow-assembled.png"));
    }

    // Files named without -f, as a file manager passes them, open as if dropped: untrimmed,
    // while the options around them still run.
    void filesOnTheCommandLineOpenAsIfDropped() {
        if (!QDir(QString(AMPLIKO_SHARED_DIR) + "/data").exists()) QSKIP_OR_FAIL("shared sample data not found");
        TForm1 w(Home->path().toStdString());
        const QString reads = QString(AMPLIKO_SHARED_DIR) + "/data/abif/overlap/Achl_ACHLO006-09";
        // The option and its value stand between the two files, so 120 must be taken as the value
        // and not as a third file name.
        w.FirstShow({reads + "_1_F.ab1", "-amo", "120", reads + "_2_R.ab1"});
        QCOMPARE(w.Project().Sample.size(), size_t{2});
        QCOMPARE(w.Project().MinOverlap, 120u);
        // A left trim of 1 is the start of the whole read, so nothing was cut off.
        for (const TSample& s : w.Project().Sample) QCOMPARE(s.LeftTrim, 1u);
    }

    // A file named with -f that is not there is named, as a bare file name is.
    void missingFileOnTheCommandLineIsNamed() {
        TForm1 w(Home->path().toStdString());
        QString shown;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->close();
            }
        });
        // Started before FirstShow, which blocks while the message is open. If no message appears,
        // shown stays empty and the check below fails.
        timer.start(20);
        w.FirstShow({"-f", Home->filePath("missing.ab1")});
        QVERIFY2(shown.contains("missing.ab1: no such file"), qPrintable(shown));
    }

    // The status strip tells which file is loading and where an export went, then "Ready".
    void statusStripFollowsTheWork() {
        if (!QDir(QString(AMPLIKO_SHARED_DIR) + "/data").exists()) QSKIP_OR_FAIL("shared sample data not found");
        TForm1 w(Home->path().toStdString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        struct TShownTexts : QObject {
            QStringList Texts;
            bool eventFilter(QObject* o, QEvent* e) override {
                // OpenFiles changes the text several times before it returns, so the texts are
                // noted as the label paints them. This also proves that each was really drawn, not
                // just set. The cast holds because the filter is installed on this one label;
                // false lets the painting go on.
                if (e->type() == QEvent::Paint) Texts << static_cast<QLabel*>(o)->text();
                return false;
            }
        } shown;
        w.StatusText()->installEventFilter(&shown);
        const QString reads = QString(AMPLIKO_SHARED_DIR) + "/data/abif/overlap/Achl_ACHLO006-09";
        w.OpenFiles({reads + "_1_F.ab1", reads + "_2_R.ab1"});
        QVERIFY(shown.Texts.contains("Loading file 2 of 2: Achl_ACHLO006-09_2_R.ab1"));
        QCOMPARE(w.StatusText()->text(), QString("Loaded 2 reads from 2 files"));
        const QString out = Home->filePath("reads.fas");
        w.Ui().NavigatorNBTreeView->SetSelected(2, true);
        w.Export(*ampliko::ExportOf("--export-reads"), out);
        QCOMPARE(w.StatusText()->text(), "Exported to " + out);
    }

    // The caption names the project's file and marks unsaved changes.
    void captionShowsTheFileAndUnsavedChanges() {
        if (!QDir(QString(AMPLIKO_SHARED_DIR) + "/data").exists()) QSKIP_OR_FAIL("shared sample data not found");
        const QString reads = QString(AMPLIKO_SHARED_DIR) + "/data/abif/overlap/Achl_ACHLO006-09";
        const QString plate = Home->filePath("plate1.ampliko");
        {
            // Each block is one run of the program: its window is gone before the next opens on
            // the same folder, so only what was written to disk carries over.
            TForm1 w(Home->path().toStdString());
            QCOMPARE(w.windowTitle(), QString("Ampliko - Sequence Assembler"));
            w.FirstShow({"-amo", "50"}); // a start that loads nothing has nothing to save
            QCOMPARE(w.windowTitle(), QString("Ampliko - Sequence Assembler"));
            QVERIFY(!w.HasUnsavedChanges());
            w.OpenFiles({reads + "_1_F.ab1"});
            QCOMPARE(w.windowTitle(), QString::fromStdString(w.Project().ProjectName) + "* \u2013 Ampliko - Sequence Assembler");
            SaveXMLFile(w.Project(), plate.toStdString());
            // The file was written without the window's save command, so the window has to be
            // told.
            w.MarkSaved();
        }
        {
            TForm1 w(Home->path().toStdString());
            w.OpenFiles({plate});
            QCOMPARE(w.windowTitle(), QString("plate1.ampliko \u2013 Ampliko - Sequence Assembler"));
            QVERIFY(!w.HasUnsavedChanges());
            w.Project().Sample[0].Name = "renamed";
            // Writing to the project's fields goes unnoticed; this call is what lets the window
            // mark the caption.
            w.Project().SetProjectHasBeenChanged({ampliko::chSamples});
            QCOMPARE(w.windowTitle(), QString("plate1.ampliko* \u2013 Ampliko - Sequence Assembler"));
            // The project is listed under Project > Recent projects.
            w.Files().UpdateRecentMenu(*w.Ui().RecentMenu);
            // The project was opened once in this folder, so one entry is expected.
            QCOMPARE(w.Ui().RecentMenu->actions().size(), 1);
            QCOMPARE(w.Ui().RecentMenu->actions()[0]->text(), QString("&1 plate1.ampliko"));
            w.MarkSaved();
        }
        // The list outlives the run (kept in the configuration), and opens the project again.
        TForm1 later(Home->path().toStdString());
        QCOMPARE(later.ProgramPreferences().RecentProjects,
                 std::vector<std::string>{QFileInfo(plate).absoluteFilePath().toStdString()});
        later.Files().OpenRecentProject(plate);
        QCOMPARE(later.Project().Sample.size(), size_t{1});
    }

private:
    // Holds the data folder that stands in for the user's own. Sharing it between windows of one
    // test is what lets a later window see an earlier one's configuration.
    std::unique_ptr<QTemporaryDir> Home;
};

// Supplies main with a QApplication and runs the slots. The class is declared in a source file, so
// the code moc generates for it has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
