#pragma once

#include "commands/NB_ReportCommands.h"
#include "core/NB_Types.h"

#include <QDialog>

#include <functional>
#include <optional>

class QTableWidget;

namespace ampliko {
// A table file's name with the extension of the chosen type (".csv" for comma-separated, else
// ".tsv") when it ends in neither.
QString WithTableExtension(const QString& file, const QString& chosenFilter);
} // namespace ampliko

// The results of an assembly by specimen, one row per specimen: sortable by any column; a double
// click opens the specimen's contig at its first conflict; the table can be saved as TSV or CSV,
// and the run's report as HTML with its JSON twin, opened in the user's browser.
class TSpecimenResultsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSpecimenResultsForm(QWidget* parent = nullptr);
    // `seconds`: how long the assembly took, for the report.
    void Show(const TSpecimenResultArray& results, std::optional<double> seconds = std::nullopt);
    void Export(const QString& file);
    // Writes the report to `file` (.html) and its JSON twin beside it, then opens the page.
    void SaveReport(const QString& file);
    // The project changed after the table was made: say so and offer to refresh it.
    void MarkStale();
    bool IsStale() const;

    QTableWidget* Table;
    // Opens a contig (0-based) at a position of its consensus (0: its start); set by the main
    // window.
    std::function<void(int contig, int64_t position)> OpenContigAt;
    // Writes the report of the project as it stands to the files; set by the main window.
    std::function<void(const ampliko::TReportFiles& files, std::optional<double> seconds)> WriteReport;
    // Recomputes the results from the project as it stands and shows them; set by the main window.
    std::function<void()> RefreshResults;

protected:
    // Enter on a row opens its contig, as a double click does, instead of closing the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenRow(int row);
    TSpecimenResultArray Results;
    std::optional<double> Seconds;
    QWidget* StaleNote = nullptr;
};
