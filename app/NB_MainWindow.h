#pragma once

#include "app/NB_GuiHost.h"
#include "app/NB_Navigator.h"
#include "commands/NB_ExportTable.h"
#include "core/NB_Project.h"
#include "updater/NB_UpdateClient.h"
#include "widgets/NB_HTMLHint.h"
#include "widgets/NB_TreeView.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class TAssemblyForm;
class TContigEditForm;
class TSingleSequenceEditForm;
class TConfigurationForm;
class TEditorRegistry;
class TSpecimenResultsForm;
class TProjectInfoForm;
class TSearchForm;
class TSplashScreen;
class TTrimForm;
class TGenomeEditingForm;
class TVariantsForm;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;

namespace ampliko {
// Where the user manual lies: the installed copy, else the program's own written out to
// `dataFolder` when the run was given one, or to the user's cache ("" when that cannot be
// written).
QString ManualPath(const QString& dataFolder = {});
// Writes the manual built into the program, with its pictures, into `folder` unless it is there
// already; its path, or "" when it could not be written.
QString WriteOutBuiltInManual(const QString& folder);
// The statistics of the project-information dialog.
QString ProjectStatistics(const TAssemblyProject& p);
// The status line after an assembly of `reads` reads that began with `contigsBefore` contigs and
// `commentsBefore` characters of project comments: what it made, or that it was cancelled and
// what it kept.
QString AssemblyStatusText(const TAssemblyProject& p, size_t reads, size_t contigsBefore, size_t commentsBefore, double seconds);
} // namespace ampliko

// The main window: the project navigator and every command that works on the whole project.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const std::string& dataPath = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up when the window first shows: settings reset, command line, trimming, assembly.
    void FirstShow(const QStringList& arguments);
    // The program is asked to end (log-out, kill): nothing is asked, the per-user files are
    // written and an unsaved project is kept as an autosave copy the next start offers back.
    void EndBySignal();
    // What ending unasked keeps: the per-user files, and the unsaved project as an autosave copy.
    void KeepWorkBeforeEnding();
    QString AutosaveFile() const;
    // The update settings of the configuration file (options of one run may override them).
    TUpdateSettings UpdateSettings() const;
    // Asks the update server in the background when one is set and the check is on; a newer
    // release opens the updater window. Without a server no request is made at all.
    void StartUpdateCheck(const TUpdateSettings& settings);
    QPointer<TMyOwnThread> UpdateThread;
    // A release put these files into the data folder: the program reads them again, so that
    // its own copies, written at quit, do not replace them.
    void ReadInstalledDataFiles(const QStringList& files);
    void UpdateNavigator();
    void UpdateCommandStates();
    // Loads files as the Open command does; the files that fail are listed in one message,
    // each with its reason, after the others have loaded.
    void OpenFiles(const QStringList& files);
    void UpdateExportMenu();
    // Writes an export of the export table from what the navigator has chosen.
    void Export(const ampliko::TExport& e, const QString& file);
    // The Export menu's item of a batch option's export.
    QAction* ExportAction(std::string_view flag) const;
    void UpdatePasteMenu();
    void DeleteSelectedSamples();
    void DissolveSelectedContigs();
    void SetReference(bool on);
    // Loads a file's records as reference sequences; lists every contig's variants against them.
    void LoadReferenceCommand();
    void VariantsCommand();
    // Shows the specimen table of the project as it stands (one specimen per contig and per
    // unjoined read when it was not assembled by specimen), from which the report is saved.
    void SpecimensCommand();
    // New and Open start another project: the result windows of the last one close.
    void CloseResultWindows();
    // The configuration was changed: every open window redraws with it.
    void ConfigurationChanged();
    // Brings the open editor of the contig to the front, or opens one.
    TContigEditForm* OpenContigEditForm(int AcID);
    TSingleSequenceEditForm* OpenSequenceEditForm(int AsID);
    // Closes every open editor (before the project is cleared).
    void CloseEditors();

    TAssemblyProject& Project() { return *AssemblyProject; }
    // Whether closing would ask to save; MarkSaved clears it as a save does.
    bool HasUnsavedChanges() const { return ProjectChanged; }
    void MarkSaved() { SetProjectChanged(false); }
    // Whether the project has unsaved changes; the caption shows it with the project's file.
    void SetProjectChanged(bool changed);
    // The Project menu's list of project files last saved or opened (kept in the configuration).
    void UpdateRecentMenu();
    void OpenRecentProject(const QString& file);
    QMenu* RecentMenu = nullptr;
    QString ProjectFile;  // the file the project was last saved to or opened from
    bool DataFolderGiven; // the run keeps its per-user files in a folder of its own (--data-dir)
    // The folder of the project file last opened or saved (this run, else the newest of the
    // recent projects): save and open dialogs start there.
    QString WorkFolder() const;
    QString LastProjectFolder;
    // The status strip: what the program is doing now; a result shown for a few seconds; both
    // give way to "Ready".
    void ShowStatus(const QString& text);
    void ShowStatusBriefly(const QString& text);
    QLabel* StatusText = nullptr;
    TNBTreeView* NavigatorNBTreeView = nullptr;
    QLabel* NavigatorHeader = nullptr;
    QAction* MnuShowHelpHints = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* DissolveAction = nullptr;
    QAction* TrimAction = nullptr;
    QAction* AssembleAction = nullptr;
    QAction* SaveAction = nullptr;
    QAction* NewAction = nullptr;
    // The Project menu's New and Save follow the toolbar's rule (nothing to save or clear: off).
    QAction* NewMenuAction = nullptr;
    QAction* SaveMenuAction = nullptr;
    QAction* SearchAction = nullptr;
    // The Export menu's items, one per entry of the export table, in its order.
    std::vector<QAction*> ExportActions;
    QAction* PasteAction = nullptr;
    QMenu* SelectionMenu = nullptr;
    TNBCustomHTMLHint* RichHints = nullptr;
    // The dialogs, created once with the window (in this order) and reused.
    TAssemblyForm* AssemblyForm = nullptr;
    TVariantsForm* VariantsForm = nullptr;
    TGenomeEditingForm* GenomeEditingForm = nullptr;
    // The configuration dialog's second-peak ratio, applied to the reads when it changes.
    double ConfiguredPeakRatio = kDefaultSecondaryPeakRatio;
    TTrimForm* TrimForm = nullptr;
    TSearchForm* SearchForm = nullptr;
    TSplashScreen* SplashScreen = nullptr;
    TConfigurationForm* ConfigurationForm = nullptr;
    TSpecimenResultsForm* SpecimenForm = nullptr;
    TProjectInfoForm* ProjectInfoForm = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Closing with changes not yet saved asks first (Yes saves, Cancel keeps the window open).
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildToolBar();
    void BuildMenus();
    void BuildConsensusEndsMenu(QMenu* menu);
    QWidget* BuildNavigatorPanel();
    void NavigatorDoubleClick();
    void NavigatorRename();
    void NewProject();
    void SaveProject();
    void OpenCommand();
    // Reads each file in turn; a file that fails does not keep the others from loading.
    // Returns the failures, each naming its file and the reason.
    // Loads the files; the messages of those that failed, and how many were in the project
    // already (loaded again).
    struct TLoadResult {
        QStringList Failures;
        qsizetype Again = 0;
    };
    TLoadResult LoadFiles(const QStringList& files);
    void PasteCommand();
    void ConfigurationCommand();
    void AssembleCommand();
    void TrimCommand();
    void HelpCommand();
    void SearchCommand();
    void ShowManualWindow(const QString& manual);
    void ShowError(const QString& text);
    QStringList SaveUserFiles();
    // Writes the per-user files now (they changed); failures are shown.
    void SaveUserFilesNow();
    // Offers back a project kept when the program was last ended unasked.
    void OfferAutosave();
    std::vector<uint32_t> Selected(TNBNodeType type) const;
    std::vector<uint32_t> Chosen(ampliko::TExportSource source) const;
    QString AskSaveFile(const QString& title, const QString& filter, const QString& suffix, const QString& name);
    // Changes not saved yet: asks whether to save them (Yes saves first); false when the user
    // cancels or the save fails. Nothing to ask about: true at once.
    bool SettleUnsavedChanges();
    // The save dialog, then the project written under the busy cursor; false when cancelled or failed.
    bool SaveProjectAs(const QString& name);

    TGuiHost Host;
    std::unique_ptr<TAssemblyProject> AssemblyProject;
    std::unique_ptr<TEditorRegistry> Editors;
    std::unique_ptr<TNavigator> Navigator;
    QLineEdit* SearchEdit = nullptr;
    // Set by every rebuild after a change, cleared when the project is saved or cleared.
    bool ProjectChanged = false;
    bool StartingUp = false;
    QTimer* StatusReadyTimer = nullptr;
    bool UserFilesSaved = false;
    QDialog* ManualWindow = nullptr;
};
