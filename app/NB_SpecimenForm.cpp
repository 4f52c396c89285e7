#include "app/NB_SpecimenForm.h"
#include "widgets/NB_SortableCell.h"
#include "widgets/NB_WindowSize.h"

#include "assembly/NB_Specimens.h"
#include "core/NB_FileIO.h"
#include "report/NB_SpecimenColumns.h"
#include "widgets/NB_UserDialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace ampliko;

namespace {
QStringList Headers() {
    QStringList headers;
    for (const TSpecimenColumn& c : SpecimenColumns())
        headers << QString::fromUtf8(c.Header.data(), static_cast<qsizetype>(c.Header.size()));
    return headers;
}

int ColumnOf(std::string_view key) {
    const auto& columns = SpecimenColumns();
    return static_cast<int>(&SpecimenColumn(key) - columns.data());
}
} // namespace

TSpecimenResultsForm::TSpecimenResultsForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Ampliko - Specimens");
    resize(900, 420);
    FitOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("One row per specimen. Double-click a row to review its contig at the first conflict."));
    Table = new QTableWidget(0, static_cast<int>(SpecimenColumns().size()), this);
    Table->setHorizontalHeaderLabels(Headers());
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    // The verdict comes right after the name, in view on any screen; the saved table keeps its
    // column order.
    Table->horizontalHeader()->moveSection(ColumnOf("status"), 1);
    Table->setToolTip("<b>Specimens</b><br>Mean Q and Lowest Q are the consensus quality (Phred); Conflicts are columns "
                      "where the reads call different bases and their qualities do not settle it.");
    layout->addWidget(Table, 1);
    StaleNote = new QWidget;
    auto* stale = new QHBoxLayout(StaleNote);
    stale->setContentsMargins(0, 0, 0, 0);
    stale->addWidget(new QLabel("The project has changed since this table was made."));
    auto* refresh = new QPushButton("Re&fresh");
    refresh->setToolTip("<b>Refresh</b><br>Computes the table again from the contigs as they are now.");
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (RefreshResults) RefreshResults();
    });
    stale->addWidget(refresh);
    stale->addStretch();
    StaleNote->hide();
    layout->addWidget(StaleNote);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("Save &table ...");
    save->setToolTip("<b>Save table</b><br>Saves the table as tab-separated (.tsv) or comma-separated (.csv) text.");
    auto* report = new QPushButton("Save &report ...");
    report->setToolTip("<b>Save report</b><br>Saves the run's report as one HTML page (plate map, figures per specimen and "
                       "read, plots, traces at conflicts, settings) with its JSON twin beside it, and opens it in your browser.");
    auto* close = new QPushButton("&Close");
    buttons->addStretch();
    buttons->addWidget(report);
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(report, &QPushButton::clicked, this, [this] {
        QString file = UserDialogs().AskSaveFile(this, "Save report", "Web page (*.html)", nullptr);
        if (file.isEmpty()) return;
        if (!file.endsWith(".html", Qt::CaseInsensitive) && !file.endsWith(".htm", Qt::CaseInsensitive)) file += ".html";
        SaveReport(file);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        QString chosen;
        const QString file =
            UserDialogs().AskSaveFile(this, "Save specimen table", "Tab-separated (*.tsv);;Comma-separated (*.csv)", &chosen);
        if (!file.isEmpty()) Export(WithTableExtension(file, chosen));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenRow(row); });
    Table->installEventFilter(this);
}

bool TSpecimenResultsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Table->currentRow() >= 0) {
            OpenRow(Table->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString ampliko::WithTableExtension(const QString& file, const QString& chosenFilter) {
    if (file.endsWith(".tsv", Qt::CaseInsensitive) || file.endsWith(".csv", Qt::CaseInsensitive)) return file;
    return file + (chosenFilter.contains("*.csv") ? ".csv" : ".tsv");
}

void TSpecimenResultsForm::Show(const TSpecimenResultArray& results, std::optional<double> seconds) {
    Results = results;
    if (seconds) Seconds = seconds;
    StaleNote->hide();
    Table->setSortingEnabled(false);
    Table->setRowCount(static_cast<int>(results.size()));
    for (int row = 0; row < static_cast<int>(results.size()); ++row) {
        const auto& columns = SpecimenColumns();
        for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
            const TSpecimenColumn& c = columns[static_cast<size_t>(column)];
            auto* cell = new TSortableCell(QString::fromStdString(c.Cell(results[static_cast<size_t>(row)]).Text), c.IsNumber());
            // The row's place in the results, kept through sorting.
            cell->setData(Qt::UserRole, row);
            Table->setItem(row, column, cell);
        }
    }
    Table->setSortingEnabled(true);
    Table->sortByColumn(0, Qt::AscendingOrder); // by specimen, A to Z
    Table->resizeColumnsToContents();
    show();
    raise();
}

void TSpecimenResultsForm::OpenRow(int row) {
    const QTableWidgetItem* cell = Table->item(row, 0);
    if (!cell || !OpenContigAt) return;
    const TSpecimenResult& r = Results[static_cast<size_t>(cell->data(Qt::UserRole).toInt())];
    if (r.Contig >= 0) OpenContigAt(r.Contig, r.FirstConflict);
}

void TSpecimenResultsForm::Export(const QString& file) {
    const char separator = file.endsWith(".csv", Qt::CaseInsensitive) ? ',' : '\t';
    try {
        WriteFileAtomically(file.toStdString(), SpecimenTableText(Results, separator));
    } catch (const std::exception& e) {
        UserDialogs().Warn(this, QString::fromStdString(e.what()));
    }
}

void TSpecimenResultsForm::SaveReport(const QString& file) {
    if (!WriteReport) return;
    try {
        const std::string html = file.toStdString();
        WriteReport({html, ReportJsonFileBeside(html), {}}, Seconds);
    } catch (const std::exception& e) {
        return UserDialogs().Warn(this, QString::fromStdString(e.what()));
    }
    UserDialogs().OpenInBrowser(file);
}

void TSpecimenResultsForm::MarkStale() {
    StaleNote->show();
}

bool TSpecimenResultsForm::IsStale() const {
    return !StaleNote->isHidden();
}
