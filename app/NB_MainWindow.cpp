#include "app/NB_MainWindow.h"
#include "assembly/NB_ContigOperations.h"
#include "persistence/NB_ConfigurationFile.h"
#include "persistence/NB_ProjectXML.h"
#include "persistence/NB_VectorPrimerDatabase.h"
#include "report/NB_RunReport.h"
#include "trimming/NB_Trimming.h"
#include "updater/NB_UpdaterForm.h"

#include "app/NB_AssemblyForm.h"
#include "app/NB_GenomeEditingForm.h"
#include "app/NB_SearchForm.h"
#include "app/NB_SmallDialogs.h"
#include "app/NB_SpecimenForm.h"
#include "app/NB_TrimForm.h"
#include "app/NB_VariantsForm.h"
#include "assembly/NB_Assembler.h"
#include "assembly/NB_Consensus.h"
#include "assembly/NB_Specimens.h"
#include "commands/NB_CommandLine.h"
#include "commands/NB_ExportTable.h"
#include "commands/NB_ImportDispatcher.h"
#include "commands/NB_ProjectCommands.h"
#include "commands/NB_ReportCommands.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Quality.h"
#include "editors/NB_ContigEditForm.h"
#include "editors/NB_EditorRegistry.h"
#include "editors/NB_SequenceEditForm.h"
#include "formats/NB_Paste.h"
#include "undo/NB_UndoManager.h"
#include "variants/NB_ReferenceVariants.h"
#include "widgets/NB_Icons.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_UserDialogs.h"
#include "widgets/NB_WindowSize.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace ampliko;

namespace colours = ampliko::colours;

namespace {

// Files of the Open dialog: the first entry is the default.
const char* kOpenFilters =
    "All supported formats (*.ampliko *.xml *.fa *.fas *.fast *.fasta *.fna *.fs *.fsa *.fsta *.txt *.scf *.sff *.abi *.ab1 "
    "*.gb *.gen *.genbank *.txt *.eb *.ebi *.embl *.gff);;"
    "Ampliko project (*.ampliko *.xml);;FASTA (*.fa *.fas *.fast *.fasta *.fna *.fs *.fsa *.fsta);;Text file (*.txt);;"
    "GenBank (*.gb *.gen *.genbank *.txt);;EMBL (*.eb *.ebi *.embl);;SCF Traces (*.scf);;ABI Traces (*.abi *.ab1);;"
    "SAM Alignment format (*.sam);;BAM Alignment format (*.bam);;"
    "Illumina  (*_sequence.txt *.fastaq *.fastq *_qseq.txt *_seq.txt);;ABI SOLiD (*.gff *.csfasta);;"
    "454 Standard flowgram (*.sff)";

constexpr size_t kMaximumSamples = 10'000'000;
} // namespace

namespace {
// The hourglass for the length of a scope, restored however the scope is left.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

const QString kReady = "Ready";
const QString kCaption = "Ampliko - Sequence Assembler";

// "1 read", "3,135 reads".
QString Counted(size_t n, const QString& what) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n)) + " " + what + (n == 1 ? "" : "s");
}

QString LoadedText(size_t reads, qsizetype files, qsizetype again) {
    const QString text =
        "Loaded " + Counted(reads, "read") + " from " + Counted(static_cast<size_t>(std::max<qsizetype>(files, 0)), "file");
    if (again == 0) return text;
    return text +
           QString(" (%1 already in the project, loaded again)").arg(again == 1 ? "one was" : QString::number(again) + " were");
}
constexpr int kBriefStatusMs = 5000;

// What the window is doing, in its status strip for the length of a scope; then "Ready".
class TWorkStatus {
public:
    explicit TWorkStatus(TForm1& window, const QString& text = {}) : Window(window) {
        if (!text.isEmpty()) Show(text);
    }
    ~TWorkStatus() { Window.ShowStatus(kReady); }
    TWorkStatus(const TWorkStatus&) = delete;
    TWorkStatus& operator=(const TWorkStatus&) = delete;
    void Show(const QString& text) { Window.ShowStatus(text); }

private:
    TForm1& Window;
};
} // namespace

QString ampliko::AssemblyStatusText(const TAssemblyProject& p, size_t reads, size_t contigsBefore, size_t commentsBefore,
                                    double seconds) {
    const size_t contigs = p.Contig.size() - std::min(contigsBefore, p.Contig.size());
    const bool cancelled =
        p.ProjectComments.find("aborted by user!", std::min(commentsBefore, p.ProjectComments.size())) != std::string::npos;
    if (!cancelled)
        return QString("Assembled %1 into %2 in %3 s")
            .arg(Counted(reads, "read"), Counted(contigs, "contig"))
            .arg(seconds, 0, 'f', 1);
    size_t joined = 0;
    for (const TSample& s : p.Sample) joined += s.ContigID > contigsBefore;
    return QString("Assembly cancelled after %1 s: %2 of %3 joined into %4 were kept, the rest stay unassembled")
        .arg(seconds, 0, 'f', 1)
        .arg(joined)
        .arg(Counted(reads, "read"), Counted(contigs, "contig"));
}

QString ampliko::ProjectStatistics(const TAssemblyProject& p) {
    const double n = static_cast<double>(p.Sample.size());
    double length = 0, trimmed = 0, phredSum = 0, phredCount = 0;
    for (const auto& s : p.Sample) {
        length += static_cast<double>(s.SSSeq.size());
        const TClearRange r = ClearRange(s);
        trimmed += static_cast<double>(std::max<int64_t>(r.Last - r.First + 1, 0));
        for (uint32_t k = std::max(s.LeftTrim, 1u); k <= s.RightTrim && k <= s.QualityScores.size(); ++k) {
            if (s.SSSeq[k - 1] == 0) continue; // gap columns carry no quality
            phredSum += PhredAt(s, k - 1);
            ++phredCount;
        }
    }
    const uint32_t assembled = p.GetNumberOfAssembledSequences();
    QString text = QString("* Number of samples: \t%1\r\n* Number of contigs: \t%2\r\n* Number of assembled samples: \t%3\r\n"
                           "* Number of unassembled samples: \t%4\r\n\r\n* Mean sequence length: \t%5 bp\r\n"
                           "* Mean sequence length (trimmed): \t%6 bp")
                       .arg(p.Sample.size())
                       .arg(p.Contig.size())
                       .arg(assembled)
                       .arg(p.Sample.size() - assembled)
                       .arg(QString::asprintf("%3.1f", n > 0 ? length / n : 0.0))
                       .arg(QString::asprintf("%3.1f", n > 0 ? trimmed / n : 0.0));
    if (phredCount > 0) text += QString::asprintf("\r\n* Mean Phred quality (trimmed): \t%3.1f", phredSum / phredCount);
    return text;
}

TForm1::TForm1(const std::string& dataPath, QWidget* parent)
    : QMainWindow(parent), DataFolderGiven(!dataPath.empty()), Host(this) {
    setWindowTitle(kCaption);
    QFont font("MS San Serif");
    font.setPixelSize(11);
    setFont(font);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Narrow as it is, it never gets too small for its tool bar and a few rows of the
        // navigator (a screen lower than that, frame included, sets the limit).
        constexpr int kFrame = 40;
        setMinimumSize(std::min(320, area.width() - kFrame), std::min(400, area.height() - kFrame));
        setGeometry(area.left(), area.top(), 360, area.height());
        FitOnScreen(*this); // the frame counts too
    }
    RichHints = new TNBCustomHTMLHint(this);
    RichHints->HintColor = colours::HintYellow;
    RichHints->HintShadowColor = colours::HintShadow;
    RichHints->SetHintActive(true);
    setAcceptDrops(true);
    AssemblyProject = std::make_unique<TAssemblyProject>(&Host, dataPath);
    ReadCreateVectorPrimerDB(*AssemblyProject);
    Editors = std::make_unique<TEditorRegistry>(*AssemblyProject, this);
    AssemblyProject->Observers.Subscribe([this](const ampliko::TProjectChange& change) {
        if (change.What == ampliko::chDisplay) return;
        SetProjectChanged(true);
        FollowSpecimenResults(AssemblyProject->SpecimenResults, change);
        if (SpecimenForm && (change.What & (ampliko::chSamples | ampliko::chTrims | ampliko::chBases | ampliko::chContigs)))
            SpecimenForm->MarkStale();
        // A rename in the navigator is shown there already.
        if (change.Origin != NavigatorNBTreeView) UpdateNavigator();
    });
    AssemblyForm = new TAssemblyForm(this);
    SpecimenForm = new TSpecimenResultsForm(this);
    VariantsForm = new TVariantsForm(this);
    GenomeEditingForm = new TGenomeEditingForm(this);
    VariantsForm->OpenContigAt = [this](int contig, int64_t column) {
        if (TContigEditForm* editor = OpenContigEditForm(contig); editor && column > 0)
            editor->MoveCursorTo(static_cast<int>(column));
    };
    VariantsForm->OpenReadAt = [this](int read, int64_t position) {
        if (TSingleSequenceEditForm* viewer = OpenSequenceEditForm(read); viewer && position > 0)
            viewer->ShowPosition(static_cast<int>(position));
    };
    // The specimen table counts positions in the consensus, as the editor's ruler does.
    SpecimenForm->OpenContigAt = [this](int contig, int64_t position) {
        if (TContigEditForm* editor = OpenContigEditForm(contig); editor && position > 0)
            editor->MoveCursorTo(static_cast<int>(AssemblyProject->Contig[static_cast<size_t>(contig)].Offset + position));
    };
    SpecimenForm->RefreshResults = [this] { SpecimensCommand(); };
    // The report describes the contigs as they are, edits included.
    SpecimenForm->WriteReport = [this](const TReportFiles& files, std::optional<double> seconds) {
        RefreshSpecimenResults(*AssemblyProject, AssemblyProject->SpecimenResults);
        WriteRunReports(*AssemblyProject, files, seconds);
    };
    TrimForm = new TTrimForm(*AssemblyProject, this);
    SearchForm = new TSearchForm(this);
    SearchForm->OpenContigEditorAt = [this](int sample, int column, const QString& motif) {
        const TSample& s = AssemblyProject->Sample[static_cast<size_t>(sample)];
        if (s.ContigID == 0) return;
        if (TContigEditForm* editor = OpenContigEditForm(static_cast<int>(s.ContigID) - 1))
            editor->ShowMotifAt(sample, column, motif);
    };
    SearchForm->OpenSequenceEditorAt = [this](int sample, int position) {
        if (TSingleSequenceEditForm* viewer = OpenSequenceEditForm(sample)) viewer->ShowPosition(position);
    };
    SplashScreen = new TSplashScreen(this);
    ConfigurationForm = new TConfigurationForm(AssemblyProject->BaseColors, &AssemblyProject->QualityConsensusMargin,
                                               &ConfiguredPeakRatio, &AssemblyProject->CheckForUpdatesAtStartup, this);
    ProjectInfoForm = new TProjectInfoForm(this);

    BuildToolBar();
    BuildMenus();
    setCentralWidget(BuildNavigatorPanel());
    auto* status = new QStatusBar(this);
    status->setStyleSheet("QStatusBar { background: " + colours::Css(colours::DarkGreen) +
                          "; } QStatusBar QLabel { color: " + colours::Css(colours::Amber) + "; }");
    // A permanent label: menu hovering clears a status bar's passing messages.
    StatusText = new QLabel(kReady);
    status->addWidget(StatusText);
    setStatusBar(status);
    StatusReadyTimer = new QTimer(this);
    StatusReadyTimer->setSingleShot(true);
    connect(StatusReadyTimer, &QTimer::timeout, this, [this] { ShowStatus(kReady); });
    TUndoManager::RemoveFoldersOfEndedRuns(TUndoManager::DefaultHistoryRoot(*AssemblyProject));
    try {
        ReadXMLConfigFile(*AssemblyProject);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
    UpdateCommandStates();
}

TForm1::~TForm1() {
    if (UpdateThread) {
        UpdateThread->RequestStop(); // the check must not keep a quitting program alive
        UpdateThread->wait();
    }
    // Where the window was never closed (the program was ended otherwise) the reasons go to stderr.
    if (!UserFilesSaved)
        for (const QString& failure : SaveUserFiles()) std::fprintf(stderr, "ampliko: %s\n", qPrintable(failure));
}

// The primer/vector database and the configuration, each on its own, so one failing does not
// cost the other; what could not be saved, with its file and reason.
QStringList TForm1::SaveUserFiles() {
    QStringList failures;
    auto attempt = [&failures](const QString& what, const std::function<void()>& save) {
        try {
            save();
        } catch (const std::exception& e) {
            failures << what + ": " + QString::fromStdString(e.what());
        }
    };
    attempt("Primer/vector database", [this] { SaveVectorPrimerDB(*AssemblyProject); });
    attempt("Configuration", [this] { SaveXMLConfigFile(*AssemblyProject); });
    return failures;
}

void TForm1::BuildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setFixedHeight(40);
    auto button = [&](TGlyph glyph, const QString& hint, auto slot) {
        QAction* a = bar->addAction(Glyph(glyph, 32), QString());
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    NewAction = button(TGlyph::New, "<b>New</b><br>New project.", &TForm1::NewProject);
    button(TGlyph::Open, "<b>Load</b><br>Reads any supported file format.", &TForm1::OpenCommand);
    SaveAction = button(TGlyph::Save, "<b>Save</b><br>Saves the entire project (XML format)", &TForm1::SaveProject);
    bar->addSeparator();
    TrimAction = button(TGlyph::Trim, "<b>Trim/Untrim</b><br>Click to trim or un-trim the selected sample sequences.",
                        &TForm1::TrimCommand);
    AssembleAction =
        button(TGlyph::Assemble, "<b>Assemble!</b><br>Assemble the selected samples. Obtain better results after trimming.",
               &TForm1::AssembleCommand);
    bar->addSeparator();
    SearchAction =
        button(TGlyph::Search, "<b>Search</b><br>Finds motifs in all samples and allows to navigate to their positions.",
               &TForm1::SearchCommand);
    SearchAction->setEnabled(false);
    bar->addSeparator();
    button(TGlyph::Help, "<b>Help</b>Show the help file.", &TForm1::HelpCommand);
    addToolBar(bar);
}

void TForm1::BuildMenus() {
    // Every menu and item has a mnemonic: Alt and a letter reach all of them.
    QMenu* project = menuBar()->addMenu("&Project");
    NewMenuAction = project->addAction(Glyph(TGlyph::New, 16), "&New", QKeySequence::New, this, &TForm1::NewProject);
    project->addAction(Glyph(TGlyph::Open, 16), "&Open", QKeySequence::Open, this, &TForm1::OpenCommand);
    SaveMenuAction = project->addAction(Glyph(TGlyph::Save, 16), "&Save", QKeySequence::Save, this, &TForm1::SaveProject);
    RecentMenu = project->addMenu("&Recent projects");
    connect(RecentMenu, &QMenu::aboutToShow, this, &TForm1::UpdateRecentMenu);
    project->addAction("&Configuration", this, &TForm1::ConfigurationCommand);
    project->addAction("E&xit", QKeySequence::Quit, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu("&Edit");
    PasteAction = edit->addAction("&Paste as new sequence(s)", this, &TForm1::PasteCommand);
    connect(edit, &QMenu::aboutToShow, this, &TForm1::UpdatePasteMenu);
    SelectionMenu = menuBar()->addMenu("&Selection");
    SelectionMenu->addAction("&Define reference sequence (guide)", this, [this] { SetReference(true); });
    SelectionMenu->addAction("&Undefine reference sequence (guide)", this, [this] { SetReference(false); });
    SelectionMenu->addAction("&Load reference sequence ...", this, &TForm1::LoadReferenceCommand);
    SelectionMenu->addAction("&Variants against the reference ...", this, &TForm1::VariantsCommand);
    SelectionMenu->addAction("S&pecimens table and report ...", this, &TForm1::SpecimensCommand);
    SelectionMenu->addAction("&Genome editing ...", this, [this] {
        GenomeEditingForm->Fill(*AssemblyProject);
        GenomeEditingForm->show();
        GenomeEditingForm->raise();
    });
    SelectionMenu->addAction(TrimAction);
    TrimAction->setText("&Trim");
    SelectionMenu->addAction(AssembleAction);
    AssembleAction->setText("&Assemble");
    QMenu* exportMenu = SelectionMenu->addMenu("E&xport (FASTA) ...");
    for (const TExport& e : ExportTable())
        ExportActions.push_back(exportMenu->addAction(
            QString::fromUtf8(e.Caption.data(), static_cast<qsizetype>(e.Caption.size())), this, [this, &e] {
                const QString file =
                    AskSaveFile(QString::fromUtf8(e.DialogTitle.data(), static_cast<qsizetype>(e.DialogTitle.size())),
                                QString::fromUtf8(e.Filter.data(), static_cast<qsizetype>(e.Filter.size())),
                                QString::fromUtf8(e.Suffix.data(), static_cast<qsizetype>(e.Suffix.size())), QString());
                if (!file.isEmpty()) Export(e, file);
            }));
    BuildConsensusEndsMenu(exportMenu->addMenu("Consensus &ends"));
    connect(exportMenu, &QMenu::aboutToShow, this, &TForm1::UpdateExportMenu);
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&Manual", this, &TForm1::HelpCommand);
    MnuShowHelpHints = help->addAction("Show &hints");
    MnuShowHelpHints->setCheckable(true);
    MnuShowHelpHints->setChecked(true);
    connect(MnuShowHelpHints, &QAction::toggled, this, [this](bool on) { RichHints->SetHintsShown(on); });
}

void TForm1::BuildConsensusEndsMenu(QMenu* menu) {
    auto* group = new QActionGroup(menu);
    auto add = [&](const QString& text, TConsensusEndsKind kind) {
        QAction* a = menu->addAction(text);
        a->setCheckable(true);
        a->setData(static_cast<int>(kind));
        group->addAction(a);
        return a;
    };
    add("All columns", TConsensusEndsKind::All);
    add("Columns read at least twice", TConsensusEndsKind::Depth2);
    add("Columns read on both strands", TConsensusEndsKind::BothStrands);
    QAction* quality = add("Columns of consensus quality at least ...", TConsensusEndsKind::Quality);
    connect(menu, &QMenu::aboutToShow, this, [this, group, quality] {
        const TConsensusEnds& ends = AssemblyProject->ConsensusEnds;
        for (QAction* a : group->actions()) a->setChecked(a->data().toInt() == static_cast<int>(ends.Kind));
        quality->setText(ends.Kind == TConsensusEndsKind::Quality
                             ? QString("Columns of consensus quality at least %1 ...").arg(ends.MinQuality)
                             : QString("Columns of consensus quality at least ..."));
    });
    connect(group, &QActionGroup::triggered, this, [this](QAction* a) {
        TConsensusEnds ends{static_cast<TConsensusEndsKind>(a->data().toInt()), AssemblyProject->ConsensusEnds.MinQuality};
        if (ends.Kind == TConsensusEndsKind::Quality) {
            bool ok = false;
            ends.MinQuality = QInputDialog::getInt(
                this, "Consensus ends", "Lowest Phred quality of the exported ends:", ends.MinQuality, 0, kHighestPhred, 1, &ok);
            if (!ok) return;
        }
        AssemblyProject->ConsensusEnds = ends;
        SaveUserFilesNow();
        AssemblyProject->SetProjectHasBeenChanged({ampliko::chDisplay}); // open editors show the new ends
    });
}

QWidget* TForm1::BuildNavigatorPanel() {
    auto* panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colours::Cream);
    panel->setPalette(pal);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* find = new QHBoxLayout;
    find->setContentsMargins(4, 2, 4, 2);
    find->addWidget(new QLabel("Find"));
    auto findButton = [&](TGlyph glyph, const QString& hint) {
        auto* b = new QToolButton;
        b->setIcon(Glyph(glyph, 16));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        b->setFixedSize(22, 22);
        return b;
    };
    QToolButton* first = findButton(TGlyph::FindFirst, "<b>Find first</b><br>node in navigator");
    QToolButton* prev = findButton(TGlyph::FindPrev, "<b>Find previous</b><br>node in navigator");
    SearchEdit = new QLineEdit;
    SearchEdit->setToolTip("<b>Find a sample</b><br>Enter sample name or a part of it and press ENTER.");
    QToolButton* next = findButton(TGlyph::FindNext, "<b>Find next</b><br>node in navigator");
    QToolButton* last = findButton(TGlyph::FindLast, "<b>Find last</b><br>node in navigator");
    for (QWidget* w : std::initializer_list<QWidget*>{first, prev, SearchEdit, next, last}) find->addWidget(w);
    layout->addLayout(find);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 2, 4, 2);
    NavigatorHeader = new QLabel("  Project Navigator");
    QFont bold = NavigatorHeader->font();
    bold.setBold(true);
    NavigatorHeader->setFont(bold);
    NavigatorHeader->setStyleSheet("color: " + colours::Css(colours::DarkGreen) + ";");
    header->addWidget(NavigatorHeader, 1);
    QToolButton* collapse = findButton(TGlyph::Collapse, "<b>Collapse all</b><br>Collapses all nodes.");
    QToolButton* expand = findButton(TGlyph::Expand, "<b>Expand all</b><br>Expands all nodes.");
    auto* dissolve =
        findButton(TGlyph::Dissolve,
                   "<b>Dissolve contig</b><br>Dissolves the selected contigs in its/their individual un-assembled samples.");
    auto* remove =
        findButton(TGlyph::Delete, "<b>Delete unassembled sample(s)</b><br>Removes the selected samples from the project.");
    DissolveAction = new QAction(this);
    DeleteAction = new QAction(this);
    dissolve->setDefaultAction(DissolveAction);
    remove->setDefaultAction(DeleteAction);
    DissolveAction->setIcon(Glyph(TGlyph::Dissolve, 16));
    DissolveAction->setToolTip(dissolve->toolTip());
    DeleteAction->setIcon(Glyph(TGlyph::Delete, 16));
    DeleteAction->setToolTip(remove->toolTip());
    for (QWidget* w : std::initializer_list<QWidget*>{collapse, expand, dissolve, remove}) header->addWidget(w);
    layout->addLayout(header);

    NavigatorNBTreeView = new TNBTreeView(panel);
    NavigatorNBTreeView->Options = 63 & ~TShowCheckBoxes;
    NavigatorNBTreeView->ImageList = NavigatorImages();
    NavigatorNBTreeView->UseSystemPalette();
    NavigatorNBTreeView->setToolTip("<b>Sample navigator</b><br>Drag files from Windows Explorer to here.");
    layout->addWidget(NavigatorNBTreeView, 1);

    connect(first, &QToolButton::clicked, this, [this] { NavigatorNBTreeView->FindFirstNode(SearchEdit->text()); });
    connect(SearchEdit, &QLineEdit::returnPressed, this, [this] { NavigatorNBTreeView->FindFirstNode(SearchEdit->text()); });
    connect(prev, &QToolButton::clicked, this, [this] { NavigatorNBTreeView->FindPrevNode(SearchEdit->text()); });
    connect(next, &QToolButton::clicked, this, [this] { NavigatorNBTreeView->FindNextNode(SearchEdit->text()); });
    connect(last, &QToolButton::clicked, this, [this] { NavigatorNBTreeView->FindLastNode(SearchEdit->text()); });
    connect(collapse, &QToolButton::clicked, this, [this] { NavigatorNBTreeView->FullCollapse(); });
    connect(expand, &QToolButton::clicked, this, [this] { NavigatorNBTreeView->FullExpand(); });
    connect(DissolveAction, &QAction::triggered, this, &TForm1::DissolveSelectedContigs);
    connect(DeleteAction, &QAction::triggered, this, &TForm1::DeleteSelectedSamples);
    Navigator = std::make_unique<TNavigator>(*NavigatorNBTreeView, *AssemblyProject);
    connect(NavigatorNBTreeView, &TNBTreeView::SelectionChanged, this, [this] {
        Navigator->CopySelectionToSamples();
        UpdateCommandStates();
    });
    connect(NavigatorNBTreeView, &TNBTreeView::DoubleClicked, this, &TForm1::NavigatorDoubleClick);
    // Enter opens what the focus row shows, as a double click does; Delete removes the selected
    // reads after the same question as the button.
    connect(NavigatorNBTreeView, &TNBTreeView::KeyPressed, this, [this](QKeyEvent* event) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) NavigatorDoubleClick();
        if (event->key() == Qt::Key_Delete && DeleteAction->isEnabled()) DeleteAction->trigger();
    });
    connect(NavigatorNBTreeView, &TNBTreeView::NodeRenamed, this, &TForm1::NavigatorRename);
    return panel;
}

TUpdateSettings TForm1::UpdateSettings() const {
    TUpdateSettings s;
    s.Server = QString::fromStdString(AssemblyProject->UpdateServer);
    s.CAFile = QString::fromStdString(AssemblyProject->UpdateCAFile);
    s.KeyFile = QString::fromStdString(AssemblyProject->UpdateKeyFile);
    s.CheckAtStartup = AssemblyProject->CheckForUpdatesAtStartup;
    return s;
}

void TForm1::StartUpdateCheck(const TUpdateSettings& settings) {
    if (!settings.CheckAtStartup || settings.Server.isEmpty()) return;
    const QString program = QCoreApplication::applicationFilePath();
    UpdateThread = new TMyOwnThread(settings, program, this);
    connect(UpdateThread, &QThread::finished, this, [this, settings, program] {
        // Failures stay silent: no result, no window.
        const ampliko::TUpdateInfo result = UpdateThread->Result;
        UpdateThread->deleteLater();
        auto* form = new TUpdaterForm(settings, program, QString::fromStdString(AssemblyProject->ApplicationDataPath), this);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->DataFilesInstalled = [this](const QStringList& files) { ReadInstalledDataFiles(files); };
        if (form->Offer(result, AMPLIKO_VERSION))
            form->open();
        else
            delete form;
    });
    UpdateThread->start();
}

void TForm1::ReadInstalledDataFiles(const QStringList& files) {
    const QString data = QDir(QString::fromStdString(AssemblyProject->ApplicationDataPath)).canonicalPath();
    try {
        for (const QString& file : files)
            if (QFileInfo(file).fileName() == "VectorPrimerDatabase.xml" && QFileInfo(file).absolutePath() == data)
                ReadCreateVectorPrimerDB(*AssemblyProject);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
}

void TForm1::FirstShow(const QStringList& arguments) {
    // Until the start-up flow has told the project's followers, what it loads counts as unsaved.
    StartingUp = true;
    if (arguments.isEmpty()) {
        SplashScreen->exec();
    }
    OfferAutosave();
    // Files named without -f (a file manager's "Open with") are opened as if dropped; the
    // options run as the batch flow.
    QStringList files;
    std::vector<std::string> args;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!a.startsWith('-') && (i == 0 || !OptionTakesValue(arguments[i - 1].toStdString())))
            files << a;
        else
            args.push_back(a.toStdString());
    }
    try {
        // Files named with -f that could not be read are named as when they are dropped.
        QStringList failures;
        for (const TLoadedFile& f : RunBatchFlow(*AssemblyProject, args).Files)
            if (const std::string problem = ImportProblem(f.Outcome); !problem.empty())
                failures << QString::fromStdString(NameForText(f.File) + ": " + problem);
        if (!failures.isEmpty()) ShowError(failures.join("\n\n"));
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
    AssemblyProject->SetProjectHasBeenChanged();
    // A start that loaded nothing leaves an empty project: nothing to save, no change mark.
    if (AssemblyProject->Sample.empty() && AssemblyProject->Contig.empty()) SetProjectChanged(false);
    StartingUp = false;
    // After the flow, which trims what it loads: files opened this way are left as they are.
    if (!files.isEmpty()) OpenFiles(files);
}

void TForm1::UpdateNavigator() {
    NavigatorHeader->setText("  Navigator [" + QString::number(AssemblyProject->Contig.size()) + " contigs]");
    Navigator->Rebuild();
    UpdateCommandStates();
}

void TForm1::UpdateCommandStates() {
    for (QAction* a : {DeleteAction, DissolveAction, TrimAction, AssembleAction}) a->setEnabled(false);
    if (NavigatorNBTreeView->Nodes().empty()) return;
    const bool any = !AssemblyProject->Sample.empty();
    for (QAction* a : {SaveAction, NewAction, SaveMenuAction, NewMenuAction, SearchAction}) a->setEnabled(any);
    SelectionMenu->setEnabled(any);
    if (!any) return;
    int unassembled = 0;
    for (int id : Navigator->Selected(TNBNodeType::TSampleNode))
        unassembled += AssemblyProject->Sample[static_cast<size_t>(id)].ContigID == 0;
    DeleteAction->setEnabled(unassembled > 0);
    TrimAction->setEnabled(unassembled > 0);
    DissolveAction->setEnabled(!Navigator->Selected(TNBNodeType::TContigNode).empty());
    AssembleAction->setEnabled(unassembled >= 2);
}

void TForm1::NavigatorDoubleClick() {
    const TNBNodeData n = Navigator->SelectedNode();
    TAssemblyProject& p = *AssemblyProject;
    if (n.NodeType == TNBNodeType::TInfoNode) {
        TProjectInfoForm& form = *ProjectInfoForm;
        form.ProjectNameEdit->setText(QString::fromStdString(p.ProjectName));
        form.InfoMemo->setPlainText(ProjectStatistics(p));
        form.CommentsMemo->setPlainText(QString::fromStdString(p.ProjectComments));
        if (form.exec() == QDialog::Accepted) {
            p.ProjectName = form.ProjectNameEdit->text().toStdString();
            p.ProjectComments = form.CommentsMemo->toPlainText().replace("\n", "\r\n").toStdString();
            p.SetProjectHasBeenChanged({ampliko::chInfo, {}, {}, NavigatorNBTreeView});
        }
    } else if (n.NodeType == TNBNodeType::TContigNode) {
        OpenContigEditForm(n.ArrayID);
    } else if (n.NodeType == TNBNodeType::TSampleNode && p.Sample[static_cast<size_t>(n.ArrayID)].ContigID > 0) {
        OpenContigEditForm(static_cast<int>(p.Sample[static_cast<size_t>(n.ArrayID)].ContigID) - 1);
    } else if (n.NodeType == TNBNodeType::TSampleNode) {
        OpenSequenceEditForm(n.ArrayID);
    } else if (n.NodeType == TNBNodeType::TContigsNode) {
        QMessageBox::information(this, "Ampliko",
                                 "Contigs:\r\n\r\n* Contigs: " + QString::number(p.Contig.size()) +
                                     "\r\n* Assembled samples: " + QString::number(p.GetNumberOfAssembledSequences()));
    }
}

void TForm1::NavigatorRename() {
    if (Navigator->ApplyRename()) AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples, {}, {}, NavigatorNBTreeView});
}

QString TForm1::WorkFolder() const {
    if (!LastProjectFolder.isEmpty()) return LastProjectFolder;
    const auto& recent = AssemblyProject->RecentProjects;
    return recent.empty() ? QString() : QFileInfo(QString::fromStdString(recent.front())).absolutePath();
}

QString TForm1::AskSaveFile(const QString& title, const QString& filter, const QString& suffix, const QString& name) {
    const QString folder = WorkFolder();
    QFileDialog dialog(this, title, QFileInfo(name).isRelative() && !folder.isEmpty() ? QDir(folder).filePath(name) : name,
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

void TForm1::ShowStatus(const QString& text) {
    StatusReadyTimer->stop();
    StatusText->setText(text);
    // The work that follows blocks the event loop: the strip shows the text now.
    StatusText->repaint();
}

void TForm1::SetProjectChanged(bool changed) {
    ProjectChanged = changed;
    // The file's name with a mark while it has changes, before the program's own caption.
    const QString name = !ProjectFile.isEmpty() ? QFileInfo(ProjectFile).fileName()
                         : changed              ? QString::fromStdString(AssemblyProject->ProjectName)
                                                : QString();
    setWindowTitle(name.isEmpty() ? kCaption : name + (changed ? "*" : "") + " \u2013 " + kCaption);
}

void TForm1::ShowStatusBriefly(const QString& text) {
    ShowStatus(text);
    StatusReadyTimer->start(kBriefStatusMs);
}

void TForm1::ShowError(const QString& text) {
    QMessageBox::critical(this, "Ampliko", text);
}

bool TForm1::SaveProjectAs(const QString& name) {
    const QString file = AskSaveFile("Save project", "Ampliko projects (*.ampliko);;XML Files (*.xml)", "ampliko", name);
    if (file.isEmpty()) return false;
    try {
        TBusyCursor busy;
        TWorkStatus status(*this, "Saving " + file + " …");
        SaveXMLFile(*AssemblyProject, file.toStdString());
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
        return false;
    }
    ProjectFile = file;
    LastProjectFolder = QFileInfo(file).absolutePath();
    ampliko::RememberRecentProject(AssemblyProject->RecentProjects, file.toStdString());
    SetProjectChanged(false);
    ShowStatusBriefly("Saved to " + file);
    return true;
}

void TForm1::SaveProject() {
    SaveProjectAs(QString::fromStdString(AssemblyProject->ProjectName));
}

bool TForm1::SettleUnsavedChanges() {
    if (!ProjectChanged || AssemblyProject->Sample.empty()) return true;
    const auto answer = QMessageBox::question(this, "Please confirm", "Save changes to the project?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    return answer == QMessageBox::No || SaveProjectAs(QString::fromStdString(AssemblyProject->ProjectName));
}

void TForm1::SpecimensCommand() {
    TSpecimenResultArray& results = AssemblyProject->SpecimenResults;
    if (results.empty()) return SpecimenForm->Show(RunSpecimens(*AssemblyProject));
    RefreshSpecimenResults(*AssemblyProject, results);
    SpecimenForm->Show(results);
}

void TForm1::CloseResultWindows() {
    SpecimenForm->hide();
    VariantsForm->hide();
    GenomeEditingForm->hide();
}

void TForm1::NewProject() {
    if (!SettleUnsavedChanges()) return;
    CloseEditors();
    CloseResultWindows();
    AssemblyProject->Clear();
    AssemblyProject->SetProjectHasBeenChanged();
    ProjectFile.clear();
    SetProjectChanged(false);
}

void TForm1::SaveUserFilesNow() {
    if (const QStringList failures = SaveUserFiles(); !failures.isEmpty())
        QMessageBox::warning(this, "Ampliko", "These could not be saved:\n\n" + failures.join("\n"));
}

QString TForm1::AutosaveFile() const {
    return QString::fromStdString(AssemblyProject->ApplicationDataPath) + "autosave.ampliko";
}

void TForm1::EndBySignal() {
    KeepWorkBeforeEnding();
    // Straight out of every event loop: quit() would close the windows, and closing asks.
    QCoreApplication::exit(0);
}

void TForm1::KeepWorkBeforeEnding() {
    if ((ProjectChanged || StartingUp) && !AssemblyProject->Sample.empty()) try {
            SaveXMLFile(*AssemblyProject, AutosaveFile().toStdString());
            // The file the work belongs to, so the recovered copy is offered for saving there.
            const std::string origin = AutosaveFile().toStdString() + ".origin";
            if (ProjectFile.isEmpty())
                std::remove(origin.c_str());
            else
                WriteFileAtomically(origin, ProjectFile.toStdString());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ampliko: the unsaved project could not be kept: %s\n", e.what());
        }
    for (const QString& failure : SaveUserFiles()) std::fprintf(stderr, "ampliko: %s\n", qPrintable(failure));
    UserFilesSaved = true;
}

void TForm1::OfferAutosave() {
    const QString file = AutosaveFile();
    if (!QFileInfo::exists(file)) return;
    const QString when = QFileInfo(file).lastModified().toString("yyyy-MM-dd hh:mm");
    const auto answer = QMessageBox::question(this, "Ampliko",
                                              "Ampliko was ended on " + when +
                                                  " before its project was saved. A copy was kept.\n\nOpen that copy now?",
                                              QMessageBox::Yes | QMessageBox::No);
    // Only an answer goes: a question closed by a signal (log-out) or a copy that would not
    // open keeps the copy for the next start.
    const QString origin = file + ".origin";
    if (answer == QMessageBox::No) {
        QFile::remove(file);
        QFile::remove(origin);
    } else if (answer == QMessageBox::Yes) {
        const size_t before = AssemblyProject->Sample.size();
        OpenFiles({file});
        if (AssemblyProject->Sample.size() == before) return;
        // The copy is not the user's file: it takes the name of the file the work belonged to,
        // and saving asks where, starting in that file's folder.
        QString original;
        try {
            original = QString::fromStdString(ReadWholeFile(origin.toStdString()));
        } catch (const std::exception&) { // never saved: no name of its own
        }
        ProjectFile = original;
        LastProjectFolder = original.isEmpty() ? QString() : QFileInfo(original).absolutePath();
        SetProjectChanged(true);
        QFile::remove(file);
        QFile::remove(origin);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!SettleUnsavedChanges()) return event->ignore();
    UserFilesSaved = true;
    if (const QStringList failures = SaveUserFiles(); !failures.isEmpty())
        QMessageBox::warning(this, "Ampliko", "These could not be saved:\n\n" + failures.join("\n"));
    event->accept();
}

TForm1::TLoadResult TForm1::LoadFiles(const QStringList& files) {
    TBusyCursor busy;
    TWorkStatus status(*this);
    TLoadResult result;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& f = files[i];
        status.Show(QString("Loading file %1 of %2: %3").arg(i + 1).arg(files.size()).arg(QFileInfo(f).fileName()));
        try {
            const bool again = FileIsInProject(*AssemblyProject, f.toStdString());
            const std::string problem = ImportProblem(AddAnyReadableFile(*AssemblyProject, f.toStdString()));
            if (!problem.empty())
                result.Failures << f + ": " + QString::fromStdString(problem);
            else
                result.Again += again;
        } catch (const std::exception& e) {
            result.Failures << QString::fromStdString(e.what());
        }
    }
    return result;
}

void TForm1::OpenFiles(const QStringList& files) {
    // A saved project opened into an empty window is not a change that needs saving again.
    const bool wasEmpty = AssemblyProject->Sample.empty();
    const auto isProject = [](const QString& f) {
        return f.endsWith(".ampliko", Qt::CaseInsensitive) || f.endsWith(".xml", Qt::CaseInsensitive);
    };
    const bool onlyProjects = std::all_of(files.begin(), files.end(), isProject);
    const size_t before = AssemblyProject->Sample.size();
    const TLoadResult loaded = LoadFiles(files);
    const QStringList& failures = loaded.Failures;
    for (const QString& f : files)
        if (isProject(f) && QFileInfo::exists(f)) LastProjectFolder = QFileInfo(f).absolutePath();
    if (AssemblyProject->Sample.size() > kMaximumSamples) AssemblyProject->Sample.resize(kMaximumSamples);
    AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples | ampliko::chContigs});
    if (wasEmpty && onlyProjects && failures.isEmpty()) {
        if (files.size() == 1) {
            ProjectFile = QFileInfo(files.front()).absoluteFilePath();
            ampliko::RememberRecentProject(AssemblyProject->RecentProjects, ProjectFile.toStdString());
        }
        SetProjectChanged(false);
    }
    ShowStatusBriefly(LoadedText(AssemblyProject->Sample.size() - std::min(before, AssemblyProject->Sample.size()),
                                 files.size() - failures.size(), loaded.Again));
    if (!failures.isEmpty()) ShowError(failures.join("\n\n"));
}

void TForm1::UpdateRecentMenu() {
    RecentMenu->clear();
    int k = 0;
    for (const std::string& file : AssemblyProject->RecentProjects) {
        const QString path = QString::fromStdString(file);
        QAction* a = RecentMenu->addAction(QString("&%1 %2").arg(++k).arg(QFileInfo(path).fileName()));
        a->setToolTip(path);
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] { OpenRecentProject(path); });
    }
    if (k == 0) RecentMenu->addAction("(none yet)")->setEnabled(false);
}

void TForm1::OpenRecentProject(const QString& file) {
    if (!QFileInfo::exists(file)) {
        auto& recent = AssemblyProject->RecentProjects;
        recent.erase(std::remove(recent.begin(), recent.end(), file.toStdString()), recent.end());
        return ShowError("The project file \"" + file + "\" is no longer there.");
    }
    // A recent project replaces what is open, after the question about unsaved work.
    if (!AssemblyProject->Sample.empty()) {
        NewProject();
        if (!AssemblyProject->Sample.empty()) return;
    }
    OpenFiles({file});
}

void TForm1::OpenCommand() {
    const QStringList files = QFileDialog::getOpenFileNames(this, "Open", WorkFolder(), kOpenFilters);
    if (!files.isEmpty()) OpenFiles(files);
}

void TForm1::UpdatePasteMenu() {
    PasteAction->setEnabled(CanPasteAsNewSequences(QGuiApplication::clipboard()->text().toStdString()));
}

void TForm1::PasteCommand() {
    TBusyCursor busy;
    PasteAsNewSequences(*AssemblyProject, QGuiApplication::clipboard()->text().toStdString());
    AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples});
}

namespace {
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

void TForm1::UpdateExportMenu() {
    const auto& table = ExportTable();
    for (size_t k = 0; k < table.size() && k < ExportActions.size(); ++k) {
        const TExport& e = table[k];
        // A whole-project export needs a contig; the others what is chosen in the navigator.
        const auto chosen =
            static_cast<qsizetype>(e.Source == TExportSource::Project ? AssemblyProject->Contig.size() : Chosen(e.Source).size());
        ExportActions[k]->setEnabled(chosen > 0);
        if (!e.Counted.empty()) ExportActions[k]->setText(chosen == 0 ? Text(e.NoneChosen) : Text(e.Counted).arg(chosen));
    }
}

QAction* TForm1::ExportAction(std::string_view flag) const {
    const auto& table = ExportTable();
    for (size_t k = 0; k < table.size() && k < ExportActions.size(); ++k)
        if (table[k].Flag == flag) return ExportActions[k];
    return nullptr;
}

std::vector<uint32_t> TForm1::Selected(TNBNodeType type) const {
    const std::vector<int> ids = Navigator->Selected(type);
    return {ids.begin(), ids.end()};
}

std::vector<uint32_t> TForm1::Chosen(TExportSource source) const {
    if (source == TExportSource::Contigs) return Selected(TNBNodeType::TContigNode);
    if (source == TExportSource::Reads) return Selected(TNBNodeType::TSampleNode);
    return {};
}

void TForm1::Export(const TExport& e, const QString& file) {
    try {
        TBusyCursor busy;
        e.Write(*AssemblyProject, Chosen(e.Source), file.toStdString());
    } catch (const std::exception& ex) {
        return ShowError(QString::fromStdString(ex.what()));
    }
    ShowStatusBriefly("Exported to " + file + QString::fromStdString(e.Beside(file.toStdString())));
}

void TForm1::DeleteSelectedSamples() {
    Navigator->CopySelectionToSamples();
    const auto selected = std::count_if(AssemblyProject->Sample.begin(), AssemblyProject->Sample.end(),
                                        [](const TSample& s) { return s.IsSelected; });
    // The main window has no undo: reads go only when the user says so.
    if (selected == 0 ||
        !UserDialogs().Confirm(
            this, "Ampliko",
            QString("Remove %1 from the project?\n\nThis cannot be undone.").arg(Counted(static_cast<size_t>(selected), "read"))))
        return;
    AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples, RemoveSelectedSequences(*AssemblyProject)});
}

void TForm1::DissolveSelectedContigs() {
    const ampliko::TIndexMap moved = ampliko::DissolveContigs(*AssemblyProject, Navigator->Selected(TNBNodeType::TContigNode));
    AssemblyProject->SetProjectHasBeenChanged({ampliko::chEverything, {}, moved});
}

TContigEditForm* TForm1::OpenContigEditForm(int AcID) {
    return Editors->OpenContig(AcID);
}

TSingleSequenceEditForm* TForm1::OpenSequenceEditForm(int AsID) {
    return Editors->OpenSample(AsID);
}

void TForm1::CloseEditors() {
    Editors->CloseAll();
}

void TForm1::SetReference(bool on) {
    for (int id : Navigator->Selected(TNBNodeType::TSampleNode))
        AssemblyProject->Sample[static_cast<size_t>(id)].SampleType = on ? stReference : stRead;
    AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples});
}

void TForm1::LoadReferenceCommand() {
    const QString file = QFileDialog::getOpenFileName(this, "Load reference sequence", QString(),
                                                      "Sequences (*.fasta *.fa *.fas *.gb *.gbk *.embl *.txt);;All files (*)");
    if (file.isEmpty()) return;
    try {
        const size_t records = LoadReference(*AssemblyProject, file.toStdString());
        AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples});
        ShowStatusBriefly(
            QString("Loaded %1 as reference from %2").arg(Counted(records, "sequence"), QFileInfo(file).fileName()));
    } catch (const std::exception& e) {
        QMessageBox::warning(this, "Ampliko", QString::fromStdString(e.what()));
    }
}

void TForm1::VariantsCommand() {
    const TAssemblyProject& p = *AssemblyProject;
    if (std::none_of(p.Sample.begin(), p.Sample.end(), [](const TSample& s) { return s.SampleType == stReference; })) {
        QMessageBox::information(this, "Ampliko",
                                 "There is no reference sequence yet. Load one (Selection > Load reference sequence) or "
                                 "mark a sequence as reference (Selection > Define reference sequence).");
        return;
    }
    TBusyCursor busy;
    VariantsForm->Show(p, CallVariants(p));
}

void TForm1::SearchCommand() {
    SearchForm->MyAssemblyProject = AssemblyProject.get();
    SearchForm->show();
    SearchForm->raise();
}

void TForm1::ConfigurationCommand() {
    ConfiguredPeakRatio = AssemblyProject->SecondaryPeakRatio;
    ConfigurationForm->SetParameters();
    if (ConfigurationForm->exec() != QDialog::Accepted) return;
    ConfigurationForm->GetParameters();
    // Every read's second bases follow a new ratio; the contigs' mixed-base calls with them.
    if (ConfiguredPeakRatio != AssemblyProject->SecondaryPeakRatio) {
        TBusyCursor busy;
        SetSecondaryPeakRatio(*AssemblyProject, ConfiguredPeakRatio);
        AssemblyProject->SetProjectHasBeenChanged({ampliko::chBases});
    }
    ConfigurationChanged();
}

void TForm1::ConfigurationChanged() {
    // Open editors and viewers draw with the new colours at once.
    AssemblyProject->SetProjectHasBeenChanged({ampliko::chDisplay});
    SaveUserFilesNow();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) return QApplication::beep();
    QMainWindow::keyPressEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    const size_t before = AssemblyProject->Sample.size();
    const TLoadResult loaded = LoadFiles(files);
    AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples | ampliko::chContigs});
    ShowStatusBriefly(LoadedText(AssemblyProject->Sample.size() - std::min(before, AssemblyProject->Sample.size()),
                                 files.size() - loaded.Failures.size(), loaded.Again));
    if (!loaded.Failures.isEmpty()) ShowError(loaded.Failures.join("\n\n"));
}

void TForm1::AssembleCommand() {
    TAssemblyForm& form = *AssemblyForm;
    form.Fill(*AssemblyProject);
    if (form.exec() != QDialog::Accepted) return;
    try {
        form.Store(*AssemblyProject);
    } catch (const std::exception& e) {
        return ShowError(QString::fromStdString(e.what()));
    }
    const size_t contigsBefore = AssemblyProject->Contig.size(), commentsBefore = AssemblyProject->ProjectComments.size();
    size_t reads = 0;
    for (const TSample& s : AssemblyProject->Sample) reads += s.IsSelected && s.ContigID == 0;
    QElapsedTimer clock;
    clock.start();
    try {
        TWorkStatus status(*this, QString("Assembling %1 reads …").arg(reads));
        // The assemble command's steps and texts, its overlap search on every core.
        AssemblyProject->SetProjectHasBeenChanged(
            ampliko::AssembleWithReport(*AssemblyProject, false, ampliko::IndexingWorkerCount()));
    } catch (const std::bad_alloc&) {
        return ShowError("Assembling: there is not enough memory for this work on this machine.");
    } catch (const std::exception& e) {
        return ShowError(QString::fromStdString(e.what()));
    }
    ShowStatusBriefly(AssemblyStatusText(*AssemblyProject, reads, contigsBefore, commentsBefore,
                                         static_cast<double>(clock.elapsed()) / 1000.0));
    if (AssemblyProject->AssembleEachSpecimen)
        return SpecimenForm->Show(AssemblyProject->SpecimenResults, static_cast<double>(clock.elapsed()) / 1000.0);
    activateWindow();
}

void TForm1::TrimCommand() {
    TTrimForm& form = *TrimForm;
    form.Fill();
    const int result = form.exec();
    // The dialog edits the primer/vector records, whatever it ends with.
    SaveUserFilesNow();
    size_t reads = 0, mostlyClipped = 0;
    for (const TSample& s : AssemblyProject->Sample) reads += s.IsSelected && s.ContigID == 0;
    {
        TWorkStatus status(*this, QString("Trimming %1 …").arg(Counted(reads, "read")));
        if (result == TTrimForm::kUntrim) {
            UnTrimSequences(*AssemblyProject);
        } else if (result == QDialog::Accepted) {
            try {
                form.StoreSettings();
            } catch (const std::exception& e) {
                return ShowError(QString::fromStdString(e.what()));
            }
            mostlyClipped = TrimSequences(*AssemblyProject, *AssemblyProject).size();
        } else {
            return;
        }
        AssemblyProject->SetProjectHasBeenChanged({ampliko::chTrims});
    }
    QString text = (result == TTrimForm::kUntrim ? "Untrimmed " : "Trimmed ") + Counted(reads, "read");
    if (mostlyClipped > 0)
        text += QString("; quality clipping kept less than 20 % of the bases of %1 (named in Project-Info)")
                    .arg(Counted(mostlyClipped, "read"));
    ShowStatusBriefly(text);
    activateWindow();
}

QString ampliko::ManualPath(const QString& dataFolder) {
    // The installed copy where the program is installed; otherwise the one built into the program,
    // written out once per version, pictures and all, to the data folder given for the run or
    // else to the user's cache.
    const QString installed = QApplication::applicationDirPath() + "/../share/ampliko/manual.html";
    if (QFileInfo::exists(installed)) return QFileInfo(installed).canonicalFilePath();
    const QString folder =
        dataFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) : QDir::cleanPath(dataFolder);
    return WriteOutBuiltInManual(folder + "/manual-" AMPLIKO_VERSION);
}

QString ampliko::WriteOutBuiltInManual(const QString& folder) {
    const QString manual = folder + "/manual.html";
    if (QFileInfo::exists(manual)) return manual;
    // Written into a fresh folder that then takes its name, so no half-written manual is ever found.
    const QString partial = folder + ".partial";
    QDir(partial).removeRecursively();
    if (!QDir().mkpath(partial + "/images")) return {};
    QDirIterator files(":/manual", QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        if (QFileInfo(from).isDir()) continue;
        const QString to = partial + from.mid(QString(":/manual").size());
        if (!QFile::copy(from, to)) return {};
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    QDir(folder).removeRecursively();
    if (!QDir().rename(partial, folder)) return {};
    return QFileInfo::exists(manual) ? manual : QString();
}

void TForm1::HelpCommand() {
    const QString manual = ManualPath(DataFolderGiven ? QString::fromStdString(AssemblyProject->ApplicationDataPath) : QString());
    if (manual.isEmpty()) return ShowError("The user manual could not be written to the cache folder.");
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual))) ShowManualWindow(manual);
}

void TForm1::ShowManualWindow(const QString& manual) {
    // Where the desktop has no browser, the manual is shown in a window of our own.
    if (!ManualWindow) {
        ManualWindow = new QDialog(this, Qt::Window);
        ManualWindow->setWindowTitle("Ampliko - Manual");
        ManualWindow->resize(720, 800);
        FitOnScreen(*ManualWindow);
        auto* layout = new QVBoxLayout(ManualWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(ManualWindow);
        browser->setOpenExternalLinks(true);
        browser->setSource(QUrl::fromLocalFile(manual));
        layout->addWidget(browser);
    }
    ManualWindow->show();
    ManualWindow->raise();
    ManualWindow->activateWindow();
}
