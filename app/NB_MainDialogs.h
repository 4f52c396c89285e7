#pragma once

class QWidget;
class TAssemblyForm;
class TAssemblyProject;
class TConfigurationForm;
class TEditorRegistry;
class TGenomeEditingForm;
class TProjectInfoForm;
class TSearchForm;
class TSpecimenResultsForm;
class TSplashScreen;
class TTrimForm;
class TVariantsForm;

// The main window's dialogs and result windows, created once with the window (in this order)
// and reused; those that show a place of the project open it in an editor.
struct TMainDialogs {
    // `peakRatio` and `checkForUpdates` are what the configuration dialog edits of the second-peak
    // ratio and of the update check.
    void Create(QWidget& window, TAssemblyProject& project, TEditorRegistry& editors, double& peakRatio, bool& checkForUpdates);

    TAssemblyForm* Assembly = nullptr;
    TSpecimenResultsForm* Specimens = nullptr;
    TVariantsForm* Variants = nullptr;
    TGenomeEditingForm* GenomeEditing = nullptr;
    TTrimForm* Trim = nullptr;
    TSearchForm* Search = nullptr;
    TSplashScreen* Splash = nullptr;
    TConfigurationForm* Configuration = nullptr;
    TProjectInfoForm* ProjectInfo = nullptr;
};
