/*
 * Creates the program's dialogs as children of the main window and wires their callbacks to the
 * editors. A click in a result table thus reaches the registry, which opens an editor, and the
 * editor then moves to the position.
 */
#include "app/NB_MainDialogs.h"

#include "app/NB_AssemblyForm.h"
#include "app/NB_GenomeEditingForm.h"
#include "app/NB_SearchForm.h"
#include "app/NB_SmallDialogs.h"
#include "app/NB_SpecimenForm.h"
#include "app/NB_TrimForm.h"
#include "app/NB_VariantsForm.h"
#include "assembly/NB_Specimens.h"
#include "commands/NB_ReportCommands.h"
#include "editors/NB_ContigEditForm.h"
#include "editors/NB_EditorRegistry.h"
#include "editors/NB_SequenceEditForm.h"

using namespace ampliko;

// The callbacks and some dialogs keep references or pointers to these arguments, so the project,
// the registry and both settings must outlive the dialogs.
void TMainDialogs::Create(QWidget& window, TAssemblyProject& project, TEditorRegistry& editors, double& peakRatio,
                          bool& checkForUpdates) {
    Assembly = new TAssemblyForm(&window);
    Specimens = new TSpecimenResultsForm(&window);
    Variants = new TVariantsForm(&window);
    GenomeEditing = new TGenomeEditingForm(&window);
    Variants->OpenContigAt = [&editors](int contig, int64_t column) {
        // A column of 0 or less opens the contig without moving the cursor.
        if (TContigEditForm* editor = editors.OpenContig(contig); editor && column > 0)
            editor->MoveCursorTo(static_cast<int>(column));
    };
    Variants->OpenReadAt = [&editors](int read, int64_t position) {
        if (TSingleSequenceEditForm* viewer = editors.OpenSample(read); viewer && position > 0)
            viewer->ShowPosition(static_cast<int>(position));
    };
    // The specimen table counts positions in the consensus, as the editor's ruler does.
    Specimens->OpenContigAt = [&project, &editors](int contig, int64_t position) {
        // Adding the contig's Offset turns a consensus position into an editor column: offset 12
        // and position 5 give column 17.
        if (TContigEditForm* editor = editors.OpenContig(contig); editor && position > 0)
            editor->MoveCursorTo(static_cast<int>(project.Contig[static_cast<size_t>(contig)].Offset + position));
    };
    // The report describes the contigs as they are, edits included.
    Specimens->WriteReport = [&project](const TReportFiles& files, std::optional<double> seconds) {
        // Refreshed first, so the reports written next use current specimen results.
        RefreshSpecimenResults(project, project.SpecimenResults);
        WriteRunReports(project, files, seconds);
    };
    Trim = new TTrimForm(project, &window);
    Search = new TSearchForm(&window);
    Search->OpenContigEditorAt = [&project, &editors](int sample, int column, const QString& motif) {
        const TSample& s = project.Sample[static_cast<size_t>(sample)];
        // ContigID counts from 1, with 0 for a sample in no contig, while OpenContig counts from
        // 0: ID 3 opens contig 2.
        if (s.ContigID == 0) return;
        if (TContigEditForm* editor = editors.OpenContig(static_cast<int>(s.ContigID) - 1))
            editor->ShowMotifAt(sample, column, motif);
    };
    Search->OpenSequenceEditorAt = [&editors](int sample, int position) {
        if (TSingleSequenceEditForm* viewer = editors.OpenSample(sample)) viewer->ShowPosition(position);
    };
    Splash = new TSplashScreen(&window);
    // Takes addresses, so the form can work on the caller's own variables.
    Configuration =
        new TConfigurationForm(project.BaseColors, &project.QualityConsensusMargin, &peakRatio, &checkForUpdates, &window);
    ProjectInfo = new TProjectInfoForm(&window);
}
