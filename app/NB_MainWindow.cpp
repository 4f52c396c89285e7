#include "app/NB_MainWindow.h"

#include "app/NB_AssemblyForm.h"
#include "app/NB_GenomeEditingForm.h"
#include "app/NB_Manual.h"
#include "app/NB_ProjectFiles.h"
#include "app/NB_SearchForm.h"
#include "app/NB_SmallDialogs.h"
#include "app/NB_SpecimenForm.h"
#include "app/NB_StatusStrip.h"
#include "app/NB_StatusTexts.h"
#include "app/NB_TrimForm.h"
#include "app/NB_VariantsForm.h"
#include "assembly/NB_Assembler.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_Specimens.h"
#include "commands/NB_CommandLine.h"
#include "commands/NB_ImportDispatcher.h"
#include "commands/NB_ProjectCommands.h"
#include "core/NB_FileIO.h"
#include "core/NB_Quality.h"
#include "editors/NB_ContigEditForm.h"
#include "editors/NB_EditorRegistry.h"
#include "editors/NB_SequenceEditForm.h"
#include "formats/NB_Paste.h"
#include "persistence/NB_ConfigurationFile.h"
#include "persistence/NB_VectorPrimerDatabase.h"
#include "report/NB_RunReport.h"
#include "trimming/NB_Trimming.h"
#include "undo/NB_UndoManager.h"
#include "variants/NB_ReferenceVariants.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_UserDialogs.h"
#include "widgets/NB_WindowSize.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>

#include <cstdio>
#include <functional>

using namespace ampliko;

namespace colours = ampliko::colours;

TForm1::TForm1(const std::string& dataPath, QWidget* parent)
    : QMainWindow(parent), Host(this), DataFolderGiven(!dataPath.empty()) {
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
    if (dataPath.empty()) MoveLegacyUserFilesToDefaultFolders();
    AssemblyProject = std::make_unique<TAssemblyProject>(&Host, dataPath);
    ReadCreateVectorPrimerDB(*AssemblyProject);
    Editors = std::make_unique<TEditorRegistry>(*AssemblyProject, Preferences, this);
    Widgets.Build(*this);
    Status = new TStatusStrip(*this);
    ProjectFiles = new TProjectFiles(*AssemblyProject, Preferences.RecentProjects, *this, *Status);
    connect(ProjectFiles, &TProjectFiles::ProjectClosing, this, [this] {
        CloseEditors();
        CloseResultWindows();
    });
    Dialogs.Create(*this, *AssemblyProject, *Editors, ConfiguredPeakRatio, Preferences.CheckForUpdatesAtStartup);
    Dialogs.Specimens->RefreshResults = [this] { SpecimensCommand(); };
    UpdateCheck = std::make_unique<TUpdateCheck>(*AssemblyProject, Preferences, *this);
    ConnectCommands();
    ConnectNavigator();
    ConnectConsensusEndsMenu();
    // Told of changes once the navigator and the windows it updates are there.
    AssemblyProject->Observers.Subscribe([this](const ampliko::TProjectChange& change) {
        if (change.What == ampliko::chDisplay) return;
        ProjectFiles->SetChanged(true);
        FollowSpecimenResults(AssemblyProject->SpecimenResults, change);
        if (change.What & (ampliko::chSamples | ampliko::chTrims | ampliko::chBases | ampliko::chContigs))
            Dialogs.Specimens->MarkStale();
        // A rename in the navigator is shown there already.
        if (change.Origin != Widgets.NavigatorNBTreeView) UpdateNavigator();
    });
    TUndoManager::RemoveFoldersOfEndedRuns(TUndoManager::DefaultHistoryRoot(*AssemblyProject));
    try {
        ReadXMLConfigFile(*AssemblyProject, Preferences);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
    UpdateCommandStates();
}

TForm1::~TForm1() {
    UpdateCheck.reset(); // the check must not keep a quitting program alive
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
    attempt("Configuration", [this] { SaveXMLConfigFile(*AssemblyProject, Preferences); });
    return failures;
}

void TForm1::ConnectCommands() {
    const TMainWindowUi& ui = Widgets;
    TProjectFiles* files = ProjectFiles;
    for (QAction* a : {ui.NewAction, ui.NewMenuAction}) connect(a, &QAction::triggered, files, &TProjectFiles::NewProject);
    for (QAction* a : {ui.OpenAction, ui.OpenMenuAction}) connect(a, &QAction::triggered, files, &TProjectFiles::OpenCommand);
    for (QAction* a : {ui.SaveAction, ui.SaveMenuAction}) connect(a, &QAction::triggered, files, &TProjectFiles::SaveProject);
    connect(ui.RecentMenu, &QMenu::aboutToShow, files, [ui, files] { files->UpdateRecentMenu(*ui.RecentMenu); });
    connect(ui.TrimAction, &QAction::triggered, this, &TForm1::TrimCommand);
    connect(ui.AssembleAction, &QAction::triggered, this, &TForm1::AssembleCommand);
    connect(ui.SearchAction, &QAction::triggered, this, &TForm1::SearchCommand);
    for (QAction* a : {ui.HelpAction, ui.ManualAction}) connect(a, &QAction::triggered, this, &TForm1::HelpCommand);
    connect(ui.ConfigurationAction, &QAction::triggered, this, &TForm1::ConfigurationCommand);
    connect(ui.ExitAction, &QAction::triggered, this, &QWidget::close);
    connect(ui.PasteAction, &QAction::triggered, this, &TForm1::PasteCommand);
    connect(ui.EditMenu, &QMenu::aboutToShow, this, &TForm1::UpdatePasteMenu);
    connect(ui.DefineReferenceAction, &QAction::triggered, this, [this] { SetReference(true); });
    connect(ui.UndefineReferenceAction, &QAction::triggered, this, [this] { SetReference(false); });
    connect(ui.LoadReferenceAction, &QAction::triggered, this, &TForm1::LoadReferenceCommand);
    connect(ui.VariantsAction, &QAction::triggered, this, &TForm1::VariantsCommand);
    connect(ui.SpecimensAction, &QAction::triggered, this, &TForm1::SpecimensCommand);
    connect(ui.GenomeEditingAction, &QAction::triggered, this, &TForm1::GenomeEditingCommand);
    connect(ui.ExportMenu, &QMenu::aboutToShow, this, &TForm1::UpdateExportMenu);
    const auto& table = ExportTable();
    for (size_t k = 0; k < table.size(); ++k)
        connect(ui.ExportActions[k], &QAction::triggered, this, [this, &e = table[k]] {
            const QString file = ProjectFiles->AskSaveFile(QString::fromUtf8(e.DialogTitle), QString::fromUtf8(e.Filter),
                                                           QString::fromUtf8(e.Suffix), QString());
            if (!file.isEmpty()) Export(e, file);
        });
    connect(ui.MnuShowHelpHints, &QAction::toggled, this, [this](bool on) { RichHints->SetHintsShown(on); });
}

void TForm1::ConnectNavigator() {
    const TMainWindowUi& ui = Widgets;
    TNBTreeView* tree = ui.NavigatorNBTreeView;
    QLineEdit* find = ui.SearchEdit;
    connect(ui.FindFirstButton, &QToolButton::clicked, this, [tree, find] { tree->FindFirstNode(find->text()); });
    connect(find, &QLineEdit::returnPressed, this, [tree, find] { tree->FindFirstNode(find->text()); });
    connect(ui.FindPrevButton, &QToolButton::clicked, this, [tree, find] { tree->FindPrevNode(find->text()); });
    connect(ui.FindNextButton, &QToolButton::clicked, this, [tree, find] { tree->FindNextNode(find->text()); });
    connect(ui.FindLastButton, &QToolButton::clicked, this, [tree, find] { tree->FindLastNode(find->text()); });
    connect(ui.CollapseButton, &QToolButton::clicked, this, [tree] { tree->FullCollapse(); });
    connect(ui.ExpandButton, &QToolButton::clicked, this, [tree] { tree->FullExpand(); });
    connect(ui.DissolveAction, &QAction::triggered, this, &TForm1::DissolveSelectedContigs);
    connect(ui.DeleteAction, &QAction::triggered, this, &TForm1::DeleteSelectedSamples);
    Navigator = std::make_unique<TNavigator>(*tree, *AssemblyProject);
    connect(tree, &TNBTreeView::SelectionChanged, this, [this] {
        Navigator->CopySelectionToSamples();
        UpdateCommandStates();
    });
    connect(tree, &TNBTreeView::DoubleClicked, this, &TForm1::NavigatorDoubleClick);
    // Enter opens what the focus row shows, as a double click does; Delete removes the selected
    // reads after the same question as the button.
    connect(tree, &TNBTreeView::KeyPressed, this, [this](QKeyEvent* event) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) NavigatorDoubleClick();
        if (event->key() == Qt::Key_Delete && Widgets.DeleteAction->isEnabled()) Widgets.DeleteAction->trigger();
    });
    connect(tree, &TNBTreeView::NodeRenamed, this, &TForm1::NavigatorRename);
}

void TForm1::ConnectConsensusEndsMenu() {
    const TMainWindowUi& ui = Widgets;
    connect(ui.ConsensusEndsMenu, &QMenu::aboutToShow, this, [this, ui] {
        const TConsensusEnds& ends = AssemblyProject->ConsensusEnds;
        for (QAction* a : ui.ConsensusEndsGroup->actions()) a->setChecked(a->data().toInt() == static_cast<int>(ends.Kind));
        ui.ConsensusQualityAction->setText(ends.Kind == TConsensusEndsKind::Quality
                                               ? QString("Columns of consensus quality at least %1 ...").arg(ends.MinQuality)
                                               : QString("Columns of consensus quality at least ..."));
    });
    connect(ui.ConsensusEndsGroup, &QActionGroup::triggered, this, [this](QAction* a) {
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

void TForm1::FirstShow(const QStringList& arguments) {
    // Until the start-up flow has told the project's followers, what it loads counts as unsaved.
    ProjectFiles->SetStartingUp(true);
    if (arguments.isEmpty()) {
        Dialogs.Splash->exec();
    }
    ProjectFiles->OfferAutosave();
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
    if (AssemblyProject->Sample.empty() && AssemblyProject->Contig.empty()) ProjectFiles->SetChanged(false);
    ProjectFiles->SetStartingUp(false);
    // After the flow, which trims what it loads: files opened this way are left as they are.
    if (!files.isEmpty()) OpenFiles(files);
}

void TForm1::UpdateNavigator() {
    Widgets.NavigatorHeader->setText("  Navigator [" + QString::number(AssemblyProject->Contig.size()) + " contigs]");
    Navigator->Rebuild();
    UpdateCommandStates();
}

void TForm1::UpdateCommandStates() {
    for (QAction* a : {Widgets.DeleteAction, Widgets.DissolveAction, Widgets.TrimAction, Widgets.AssembleAction})
        a->setEnabled(false);
    if (Widgets.NavigatorNBTreeView->Nodes().empty()) return;
    const bool any = !AssemblyProject->Sample.empty();
    for (QAction* a :
         {Widgets.SaveAction, Widgets.NewAction, Widgets.SaveMenuAction, Widgets.NewMenuAction, Widgets.SearchAction})
        a->setEnabled(any);
    Widgets.SelectionMenu->setEnabled(any);
    if (!any) return;
    int unassembled = 0;
    for (int id : Navigator->Selected(TNBNodeType::TSampleNode))
        unassembled += AssemblyProject->Sample[static_cast<size_t>(id)].ContigID == 0;
    Widgets.DeleteAction->setEnabled(unassembled > 0);
    Widgets.TrimAction->setEnabled(unassembled > 0);
    Widgets.DissolveAction->setEnabled(!Navigator->Selected(TNBNodeType::TContigNode).empty());
    Widgets.AssembleAction->setEnabled(unassembled >= 2);
}

void TForm1::NavigatorDoubleClick() {
    const TNBNodeData n = Navigator->SelectedNode();
    TAssemblyProject& p = *AssemblyProject;
    if (n.NodeType == TNBNodeType::TInfoNode) {
        TProjectInfoForm& form = *Dialogs.ProjectInfo;
        form.ProjectNameEdit->setText(QString::fromStdString(p.ProjectName));
        form.InfoMemo->setPlainText(ProjectStatistics(p));
        form.CommentsMemo->setPlainText(QString::fromStdString(p.ProjectComments));
        if (form.exec() == QDialog::Accepted) {
            p.ProjectName = form.ProjectNameEdit->text().toStdString();
            p.ProjectComments = form.CommentsMemo->toPlainText().replace("\n", "\r\n").toStdString();
            p.SetProjectHasBeenChanged({ampliko::chInfo, {}, {}, Widgets.NavigatorNBTreeView});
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
    if (Navigator->ApplyRename())
        AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples, {}, {}, Widgets.NavigatorNBTreeView});
}

void TForm1::SpecimensCommand() {
    TSpecimenResultArray& results = AssemblyProject->SpecimenResults;
    if (results.empty()) return Dialogs.Specimens->Show(RunSpecimens(*AssemblyProject));
    RefreshSpecimenResults(*AssemblyProject, results);
    Dialogs.Specimens->Show(results);
}

void TForm1::SaveUserFilesNow() {
    if (const QStringList failures = SaveUserFiles(); !failures.isEmpty())
        QMessageBox::warning(this, "Ampliko", "These could not be saved:\n\n" + failures.join("\n"));
}

void TForm1::UpdatePasteMenu() {
    Widgets.PasteAction->setEnabled(CanPasteAsNewSequences(QGuiApplication::clipboard()->text().toStdString()));
}

void TForm1::PasteCommand() {
    TBusyCursor busy;
    PasteAsNewSequences(*AssemblyProject, QGuiApplication::clipboard()->text().toStdString());
    AssemblyProject->SetProjectHasBeenChanged({ampliko::chSamples});
}

void TForm1::UpdateExportMenu() {
    const auto& table = ExportTable();
    for (size_t k = 0; k < table.size() && k < Widgets.ExportActions.size(); ++k) {
        const TExport& e = table[k];
        // A whole-project export needs a contig; the others what is chosen in the navigator.
        const auto chosen =
            static_cast<qsizetype>(e.Source == TExportSource::Project ? AssemblyProject->Contig.size() : Chosen(e.Source).size());
        Widgets.ExportActions[k]->setEnabled(chosen > 0);
        if (!e.Counted.empty())
            Widgets.ExportActions[k]->setText(chosen == 0 ? QString::fromUtf8(e.NoneChosen)
                                                          : QString::fromUtf8(e.Counted).arg(chosen));
    }
}

QAction* TForm1::ExportAction(std::string_view flag) const {
    const auto& table = ExportTable();
    for (size_t k = 0; k < table.size() && k < Widgets.ExportActions.size(); ++k)
        if (table[k].Flag == flag) return Widgets.ExportActions[k];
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
    Status->ShowBriefly("Exported to " + file + QString::fromStdString(e.Beside(file.toStdString())));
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
        Status->ShowBriefly(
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
    Dialogs.Variants->Show(p, CallVariants(p));
}

void TForm1::SearchCommand() {
    Dialogs.Search->MyAssemblyProject = AssemblyProject.get();
    Dialogs.Search->show();
    Dialogs.Search->raise();
}

void TForm1::ConfigurationCommand() {
    ConfiguredPeakRatio = AssemblyProject->SecondaryPeakRatio;
    Dialogs.Configuration->SetParameters();
    if (Dialogs.Configuration->exec() != QDialog::Accepted) return;
    Dialogs.Configuration->GetParameters();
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

void TForm1::AssembleCommand() {
    TAssemblyForm& form = *Dialogs.Assembly;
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
        TWorkStatus status(*Status, QString("Assembling %1 reads …").arg(reads));
        // The assemble command's steps and texts, its overlap search on every core.
        AssemblyProject->SetProjectHasBeenChanged(
            ampliko::AssembleWithReport(*AssemblyProject, false, ampliko::IndexingWorkerCount()));
    } catch (const std::bad_alloc&) {
        return ShowError("Assembling: there is not enough memory for this work on this machine.");
    } catch (const std::exception& e) {
        return ShowError(QString::fromStdString(e.what()));
    }
    Status->ShowBriefly(AssemblyStatusText(*AssemblyProject, reads, contigsBefore, commentsBefore,
                                           static_cast<double>(clock.elapsed()) / 1000.0));
    if (AssemblyProject->AssembleEachSpecimen)
        return Dialogs.Specimens->Show(AssemblyProject->SpecimenResults, static_cast<double>(clock.elapsed()) / 1000.0);
    activateWindow();
}

void TForm1::TrimCommand() {
    TTrimForm& form = *Dialogs.Trim;
    form.Fill();
    const int result = form.exec();
    // The dialog edits the primer/vector records, whatever it ends with.
    SaveUserFilesNow();
    size_t reads = 0, mostlyClipped = 0;
    for (const TSample& s : AssemblyProject->Sample) reads += s.IsSelected && s.ContigID == 0;
    {
        TWorkStatus status(*Status, QString("Trimming %1 …").arg(Counted(reads, "read")));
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
    Status->ShowBriefly(text);
    activateWindow();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) return QApplication::beep();
    QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!ProjectFiles->SettleUnsavedChanges()) return event->ignore();
    UserFilesSaved = true;
    SaveUserFilesNow();
    event->accept();
}

void TForm1::EndBySignal() {
    KeepWorkBeforeEnding();
    // Straight out of every event loop: quit() would close the windows, and closing asks.
    QCoreApplication::exit(0);
}

void TForm1::KeepWorkBeforeEnding() {
    ProjectFiles->KeepUnsavedWork();
    for (const QString& failure : SaveUserFiles()) std::fprintf(stderr, "ampliko: %s\n", qPrintable(failure));
    UserFilesSaved = true;
}

void TForm1::OpenFiles(const QStringList& files) {
    ProjectFiles->OpenFiles(files);
}

bool TForm1::HasUnsavedChanges() const {
    return ProjectFiles->HasUnsavedChanges();
}

void TForm1::MarkSaved() {
    ProjectFiles->SetChanged(false);
}

QLabel* TForm1::StatusText() const {
    return Status->TextLabel();
}

void TForm1::ShowError(const QString& text) {
    QMessageBox::critical(this, "Ampliko", text);
}

void TForm1::HelpCommand() {
    if (!ShowManual(*this, DataFolderGiven ? QString::fromStdString(AssemblyProject->ApplicationDataPath) : QString()))
        ShowError("The user manual could not be written to the cache folder.");
}

void TForm1::GenomeEditingCommand() {
    Dialogs.GenomeEditing->Fill(*AssemblyProject);
    Dialogs.GenomeEditing->show();
    Dialogs.GenomeEditing->raise();
}

void TForm1::CloseResultWindows() {
    Dialogs.Specimens->hide();
    Dialogs.Variants->hide();
    Dialogs.GenomeEditing->hide();
}
