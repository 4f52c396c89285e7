#pragma once

#include "core/NB_Types.h"

#include <QDialog>

#include <functional>

class QTableWidget;

// A table file's name with the extension of the chosen type (".csv" for comma-separated, else
// ".tsv") when it ends in neither.
QString WithTableExtension(const QString& file, const QString& chosenFilter);

// The results of an assembly by specimen, one row per specimen: sortable by any column; a double
// click opens the specimen's contig at its first conflict; the table can be saved as TSV or CSV.
class TSpecimenResultsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSpecimenResultsForm(QWidget* parent = nullptr);
    void Show(const TSpecimenResultArray& results);
    void Export(const QString& file);

    QTableWidget* Table;
    // Opens a contig (0-based) at a column (0: its start); set by the main window.
    std::function<void(int contig, int64_t column)> OpenContigAt;
    // Where to save; replaceable in tests.
    std::function<QString()> AskExportFile;
    std::function<void(const QString&)> ShowMessage;

private:
    void OpenRow(int row);
    TSpecimenResultArray Results;
};
