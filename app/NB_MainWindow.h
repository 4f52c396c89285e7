#pragma once

#include "app/NB_GuiHost.h"
#include "app/NB_MainDialogs.h"
#include "app/NB_MainWindowUi.h"
#include "app/NB_Navigator.h"
#include "app/NB_UpdateCheck.h"
#include "commands/NB_ExportTable.h"
#include "core/NB_Project.h"
#include "widgets/NB_HTMLHint.h"
#include "widgets/NB_TreeView.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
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
class TProjectFiles;
class TStatusStrip;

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
    TUpdateCheck& Updates() { return *UpdateCheck; }
    void UpdateNavigator();
    void UpdateCommandStates();
    // Loads files as the Open command does (see TProjectFiles::OpenFiles).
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
    TProjectFiles& Files() { return *ProjectFiles; }
    TProgramPreferences& ProgramPreferences() { return Preferences; }
    // Whether closing would ask to save; MarkSaved clears it as a save does.
    bool HasUnsavedChanges() const;
    void MarkSaved();
    const TMainWindowUi& Ui() const { return Widgets; }
    QLabel* StatusText() const;
    TSpecimenResultsForm* SpecimenForm() const { return Dialogs.Specimens; }
    TVariantsForm* VariantsForm() const { return Dialogs.Variants; }
    TSearchForm* SearchForm() const { return Dialogs.Search; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Closing with changes not yet saved asks first (Yes saves, Cancel keeps the window open).
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectCommands();
    void ConnectNavigator();
    void ConnectConsensusEndsMenu();
    void NavigatorDoubleClick();
    void NavigatorRename();
    void PasteCommand();
    void ConfigurationCommand();
    void AssembleCommand();
    void TrimCommand();
    void HelpCommand();
    void SearchCommand();
    void GenomeEditingCommand();
    void ShowError(const QString& text);
    QStringList SaveUserFiles();
    // Writes the per-user files now (they changed); failures are shown.
    void SaveUserFilesNow();
    std::vector<uint32_t> Selected(TNBNodeType type) const;
    std::vector<uint32_t> Chosen(ampliko::TExportSource source) const;

    TGuiHost Host;
    bool DataFolderGiven; // the run keeps its per-user files in a folder of its own (--data-dir)
    std::unique_ptr<TAssemblyProject> AssemblyProject;
    // The program's own preferences, kept in the configuration file with the project's.
    TProgramPreferences Preferences;
    std::unique_ptr<TEditorRegistry> Editors;
    std::unique_ptr<TUpdateCheck> UpdateCheck;
    TMainWindowUi Widgets;
    TStatusStrip* Status = nullptr;
    TProjectFiles* ProjectFiles = nullptr;
    std::unique_ptr<TNavigator> Navigator;
    TNBCustomHTMLHint* RichHints = nullptr;
    TMainDialogs Dialogs;
    // The configuration dialog's second-peak ratio, applied to the reads when it changes.
    double ConfiguredPeakRatio = kDefaultSecondaryPeakRatio;
    bool UserFilesSaved = false;
};
