/*
 * Runs a genome-editing analysis on reads of the project and shows the outcome as text, two
 * painted pictures and a table. Fill lists the usable reads and remembers the project, so it must
 * run before Analyse, and the project must stay alive as long as Analyse may be called. Analyse
 * checks the inputs, hands the chosen samples to AnalyseEditing, and passes the outcome to
 * ShowResult, which spreads it over the label, the two picture widgets and the table. The outcome
 * is then kept in Last, from which TableText builds the clipboard text.
 */
#include "app/NB_GenomeEditingForm.h"

#include "core/NB_DataObjects.h"
#include "core/NB_Project.h"
#include "editing/NB_EditingExport.h"
#include "widgets/NB_SortableCell.h"
#include "widgets/NB_WindowSize.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace ampliko;

namespace {
// ShowResult fills its rows in this order and treats the columns from index 2 on differently, so a
// new column has to be added in both places.
const QStringList kHeaders{"Kind", "Change or edit", "Share or percent", "Position", "p-value"};
// Indexed by lane number in the trace picture, and by the same order for the base letters under
// the peaks.
const QColor kLaneColours[4] = {QColor(0x1a, 0x9c, 0x1a), QColor(0x1f, 0x4f, 0xd8), QColor(0x20, 0x20, 0x20),
                                QColor(0xd6, 0x20, 0x20)}; // A C G T

QString Percent(double v) {
    return QString::number(v, 'f', 1);
}

// The two labels are tested before the frameshift flag, so a donor allele stays blue even when it
// also shifts the frame.
QColor AlleleColour(const TEditingAllele& a) {
    if (a.Change == "wt") return QColor(0x9e, 0x9e, 0x9e);
    if (a.Change == "donor") return QColor(0x2c, 0x7f, 0xb8);
    return a.Frameshift ? QColor(0xd7, 0x30, 0x1f) : QColor(0xfd, 0xae, 0x61);
}
} // namespace

TEditingSpectrum::TEditingSpectrum(QWidget* parent) : QWidget(parent) {
    setMinimumSize(180, 100);
    setToolTip("<b>Allele shares</b><br>Each allele's part of the edited trace beyond the cut, as the fit found it: "
               "grey the wild type, red knock-out alleles (frameshift or 21 bases or more), orange in-frame ones, "
               "blue the donor's sequence.");
}

// Replaces the whole set and schedules a repaint; an empty list leaves just the axis.
void TEditingSpectrum::SetAlleles(std::vector<TEditingAllele> alleles) {
    Alleles = std::move(alleles);
    update();
}

void TEditingSpectrum::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics(font());
    // Room on the left for the widest axis label, and below the plot for two lines of text per
    // bar: the change and its share.
    const int left = metrics.horizontalAdvance("100%") + 6, bottom = 2 * metrics.height() + 4, top = 6;
    const int plot = height() - top - bottom;
    painter.setPen(palette().color(QPalette::Mid));
    for (int pct : {0, 50, 100}) {
        // Multiplying before dividing keeps the integer result right, as 50 / 100 alone would be
        // 0. With a plot of 100 pixels and top at 6, the lines for 0, 50 and 100 % lie at 106, 56
        // and 6.
        const int y = top + plot - plot * pct / 100;
        painter.drawLine(left, y, width() - 4, y);
        painter.drawText(2, y + metrics.ascent() / 2, QString("%1%").arg(pct));
    }
    // At most the first 12 alleles in the order given get a bar; the table in the dialog lists
    // them all.
    const size_t shown = std::min<size_t>(Alleles.size(), 12);
    // Also keeps the slot width below from dividing by zero.
    if (shown == 0) return;
    const double slot = static_cast<double>(width() - left - 6) / static_cast<double>(shown);
    for (size_t i = 0; i < shown; ++i) {
        const TEditingAllele& a = Alleles[i];
        // A share outside 0 to 100 is cut to that range, so a bar cannot leave the plot or get a
        // negative height.
        const int h = static_cast<int>(plot * std::clamp(a.SharePct, 0.0, 100.0) / 100);
        // Each position comes from the unrounded slot width, so rounding does not add up along the
        // row. With a slot of 25.5 the first three bars start at left + 2, + 27 and + 53, each 21
        // wide. The minimum of 2 keeps bars visible in a narrow widget.
        const int x = left + static_cast<int>(slot * static_cast<double>(i)) + 2, w = std::max(2, static_cast<int>(slot) - 4);
        painter.fillRect(x, top + plot - h, w, h, AlleleColour(a));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(x - 2, top + plot + 2, w + 4, metrics.height()), Qt::AlignHCenter,
                         QString::fromStdString(a.Change));
        painter.drawText(QRect(x - 2, top + plot + 2 + metrics.height(), w + 4, metrics.height()), Qt::AlignHCenter,
                         Percent(a.SharePct));
    }
}

TEditingTraces::TEditingTraces(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 100);
    setToolTip("<b>Traces at the cut</b><br>The control above, the edited trace below, each around the cut (the dashed "
               "line). Where the edited trace's peaks part into several, its alleles differ.");
}

// Two empty windows clear the picture down to its labels, which is how ShowResult uses it after a
// failed analysis.
void TEditingTraces::SetTraces(TTraceWindow control, TTraceWindow edited) {
    Control = std::move(control);
    Edited = std::move(edited);
    update();
}

void TEditingTraces::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int strip = height() / 2;
    int y = 0;
    // The pairs hold pointers to the two windows, so a repaint does not copy the trace data.
    for (const auto& [w, label] : {std::pair{&Control, QString("Control")}, std::pair{&Edited, QString("Edited")}}) {
        const size_t scans = w->Lanes[0].size();
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(2, y + metrics.ascent(), label);
        // Two scans are the least that can be drawn, since xOf divides by scans - 1.
        if (scans >= 2) {
            // One scale for the four lanes keeps their peaks comparable within a strip; the
            // control and the edited trace are scaled separately. Starting at 1 avoids a division
            // by zero when the signal is flat at 0.
            uint16_t highest = 1;
            for (const auto& lane : w->Lanes)
                for (uint16_t v : lane) highest = std::max(highest, v);
            // One text line is kept above the plot for the label and one below for the bases. With
            // a strip of 100 and text 15 high, the plot is 100 - 30 - 2 = 68 pixels.
            const int top = y + metrics.height(), h = strip - 2 * metrics.height() - 2;
            // Maps the first scan to the left edge and the last to the right one: with 101 scans
            // in a width of 501, scan 50 lands at x = 250.
            const auto xOf = [&](double scan) { return scan / static_cast<double>(scans - 1) * (width() - 1); };
            for (size_t lane = 0; lane < 4; ++lane) {
                // The scan count comes from the first lane; a lane of another length is left out,
                // so the index below stays in range.
                if (w->Lanes[lane].size() != scans) continue;
                QPainterPath path;
                for (size_t i = 0; i < scans; ++i) {
                    const QPointF point(xOf(static_cast<double>(i)), top + h - h * w->Lanes[lane][i] / double(highest));
                    // The path has to begin with a move, or Qt would draw a line from the point
                    // (0, 0) to the first scan.
                    i == 0 ? path.moveTo(point) : path.lineTo(point);
                }
                painter.setPen(QPen(kLaneColours[lane], 1));
                painter.drawPath(path);
            }
            // Stops at the shorter of the two lists, so a call without a peak position is not
            // drawn.
            for (size_t i = 0; i < w->Peaks.size() && i < w->Calls.size(); ++i) {
                const char c = w->Calls[i];
                // T shares the last colour with any letter other than A, C and G, such as N.
                painter.setPen(kLaneColours[c == 'A' ? 0 : c == 'C' ? 1 : c == 'G' ? 2 : 3]);
                painter.drawText(
                    QPointF(xOf(w->Peaks[i]) - metrics.horizontalAdvance(QChar(c)) / 2.0, top + h + metrics.ascent()),
                    QString(QChar(c)));
            }
            // A negative CutScan draws no line.
            if (w->CutScan >= 0) {
                painter.setPen(QPen(QColor(0xc0, 0x80, 0x00), 1.5, Qt::DashLine));
                painter.drawLine(QPointF(xOf(w->CutScan), top), QPointF(xOf(w->CutScan), top + h));
            }
        }
        // Outside the test for scans, so the edited trace keeps the lower half even when the
        // control is empty.
        y += strip;
    }
}

TGenomeEditingForm::TGenomeEditingForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Ampliko - Genome editing");
    resize(900, 640);
    FitOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The input widgets are created without a parent; they pass to the dialog when their layout is
    // added to its main layout, and are deleted with it.
    EditedBox = new QComboBox;
    EditedBox->setToolTip("<b>Edited trace</b><br>The chromatogram of the edited cell pool or clone.");
    ControlBox = new QComboBox;
    ControlBox->setToolTip("<b>Control</b><br>An unedited trace of the same amplicon. Without one only base edits are read, "
                           "against the noise of the edited trace's own peaks away from the guide.");
    GuideEdit = new QLineEdit;
    GuideEdit->setPlaceholderText("protospacer, 17 to 23 bases; two guides with ; between");
    GuideEdit->setToolTip("<b>Guide</b><br>The guide's protospacer as it reads 5' to 3' (either strand of the control); "
                          "SpCas9 cuts 3 bases from its 3' end, before the NGG PAM.");
    DonorEdit = new QLineEdit;
    DonorEdit->setPlaceholderText("optional: knock-in template with homology arms");
    BaseEditsBox = new QCheckBox("Read base edits in the guide (C>T, A>G, ...) also with a control");
    form->addRow("&Edited trace:", EditedBox);
    form->addRow("&Control:", ControlBox);
    form->addRow("&Guide:", GuideEdit);
    form->addRow("&Donor:", DonorEdit);
    form->addRow("", BaseEditsBox);
    layout->addLayout(form);
    Summary = new QLabel("Choose the edited trace, its control and the guide, then Analyse.");
    Summary->setWordWrap(true);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Summary);
    auto* pictures = new QHBoxLayout;
    Spectrum = new TEditingSpectrum;
    Traces = new TEditingTraces;
    pictures->addWidget(Spectrum, 2);
    pictures->addWidget(Traces, 3);
    layout->addLayout(pictures, 1);
    Table = new QTableWidget(0, static_cast<int>(kHeaders.size()), this);
    Table->setHorizontalHeaderLabels(kHeaders);
    Table->verticalHeader()->hide();
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(Table, 1);
    auto* buttons = new QHBoxLayout;
    AnalyseButton = new QPushButton("&Analyse");
    // As the default button it also answers Enter typed in the guide or donor field.
    AnalyseButton->setDefault(true);
    CopyButton = new QPushButton("C&opy table");
    CopyButton->setToolTip("<b>Copy table</b><br>Puts the results on the clipboard as tab-separated text, one line per "
                           "allele and per base edit, for a spreadsheet.");
    CopyButton->setEnabled(false);
    auto* close = new QPushButton("&Close");
    buttons->addStretch();
    buttons->addWidget(AnalyseButton);
    buttons->addWidget(CopyButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The returned bool can be dropped here, because Analyse puts the reason for a failure in the
    // summary.
    connect(AnalyseButton, &QPushButton::clicked, this, [this] { Analyse(); });
    connect(CopyButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(TableText()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TGenomeEditingForm::Fill(const TAssemblyProject& p) {
    Project = &p;
    // The names must be read before the lists are cleared, as the choices are found again by name.
    const QString edited = EditedBox->currentText(), control = ControlBox->currentText();
    EditedBox->clear();
    ControlBox->clear();
    // The -1 marks the entry without a sample; Analyse turns a negative number into a null
    // control.
    ControlBox->addItem("(none: base edits only)", -1);
    for (size_t i = 0; i < p.Sample.size(); ++i) {
        const TSample& s = p.Sample[i];
        const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
        // Passes over references and other non-reads, samples without trace data, and traces with
        // no called peak positions.
        if (s.SampleType != stRead || !t || t->PLOC.empty()) continue;
        // The sample's index travels with the entry because skipped samples shift the rows: if
        // only samples 0 and 2 qualify, rows 0 and 1 here carry 0 and 2.
        EditedBox->addItem(QString::fromStdString(s.Name), static_cast<int>(i));
        ControlBox->addItem(QString::fromStdString(s.Name), static_cast<int>(i));
    }
    if (const int k = EditedBox->findText(edited); k >= 0) EditedBox->setCurrentIndex(k);
    // With no earlier control to restore and at least two reads, a read other than the edited one
    // is proposed: row 2 if the edited trace is the first read, otherwise row 1. A single read
    // leaves the control at none.
    if (const int k = ControlBox->findText(control); k >= 0)
        ControlBox->setCurrentIndex(k);
    else if (ControlBox->count() > 2)
        ControlBox->setCurrentIndex(EditedBox->currentIndex() == 0 ? 2 : 1);
    AnalyseButton->setEnabled(EditedBox->count() > 0);
    if (EditedBox->count() == 0) Summary->setText("The project holds no read with a chromatogram to read an edit from.");
}

// An input refused before the analysis leaves the table, the pictures and Last from the previous
// run in place; only the summary changes.
bool TGenomeEditingForm::Analyse() {
    if (!Project || EditedBox->currentIndex() < 0) return false;
    TEditingSettings settings;
    // Empty parts are skipped, so a trailing semicolon does no harm and an empty field ends as "no
    // guide" below.
    for (const QString& part : GuideEdit->text().split(';', Qt::SkipEmptyParts)) {
        const std::string guide = GuideLetters(part.toStdString());
        if (guide.size() < static_cast<size_t>(kShortestGuide) || guide.size() > static_cast<size_t>(kLongestGuide)) {
            Summary->setText(
                QString("The guide \"%1\" is not a protospacer of 17 to 23 bases (A, C, G, T).").arg(part.trimmed()));
            return false;
        }
        settings.Guides.push_back(guide);
    }
    if (settings.Guides.empty() || settings.Guides.size() > 2) {
        Summary->setText("Give one guide, or two with ; between.");
        return false;
    }
    settings.Donor = GuideLetters(DonorEdit->text().toStdString());
    // The typed text decides whether a donor was meant: a blank field is fine, but text that
    // yields fewer than 20 bases is refused and not silently ignored.
    if (!DonorEdit->text().trimmed().isEmpty() && settings.Donor.size() < 20) {
        Summary->setText("The donor is not a sequence of 20 bases or more (A, C, G, T).");
        return false;
    }
    settings.BaseEdits = BaseEditsBox->isChecked();
    // The project may have changed since the lists were filled: a read is taken by its name.
    const auto stillThere = [&](const QComboBox* box) {
        // The bounds are tested before the sample is read. A sample now at this index under
        // another name counts as changed too.
        const int i = box->currentData().toInt();
        return i < 0 || (static_cast<size_t>(i) < Project->Sample.size() &&
                         QString::fromStdString(Project->Sample[static_cast<size_t>(i)].Name) == box->currentText());
    };
    if (!stillThere(EditedBox) || !stillThere(ControlBox)) {
        // Refilled before the message is set, because Fill can write to the same label.
        Fill(*Project);
        Summary->setText("The project's reads have changed: choose the traces again.");
        return false;
    }
    const TSample& edited = Project->Sample[static_cast<size_t>(EditedBox->currentData().toInt())];
    const int controlIndex = ControlBox->currentData().toInt();
    const TSample* control = controlIndex >= 0 ? &Project->Sample[static_cast<size_t>(controlIndex)] : nullptr;
    // The first reference in the project is used, or none.
    const auto ref = std::find_if(Project->Sample.begin(), Project->Sample.end(),
                                  [](const TSample& s) { return s.SampleType == stReference; });
    TEditingOutcome outcome = AnalyseEditing(edited, control, ref == Project->Sample.end() ? nullptr : &*ref, settings);
    TEditingRow row;
    row.Trace = edited.Name;
    row.Result = std::move(outcome.Result);
    row.Error = std::move(outcome.Error);
    // Shown before the move, which leaves row without its contents. A failed analysis is kept in
    // Last as well.
    ShowResult(row);
    Last = std::move(row);
    return Last->Result.has_value();
}

void TGenomeEditingForm::ShowResult(const TEditingRow& row) {
    CopyButton->setEnabled(row.Result.has_value());
    // With sorting on, the table could move a row as soon as one of its cells is set, and the
    // remaining cells would land in another row.
    Table->setSortingEnabled(false);
    Table->setRowCount(0);
    if (!row.Result) {
        Summary->setText("Could not read the edit: " + QString::fromStdString(row.Error) + ".");
        Spectrum->SetAlleles({});
        Traces->SetTraces({}, {});
        return;
    }
    const TEditingResult& r = *row.Result;
    QString genotype = QString::fromStdString(r.Genotype);
    if (!genotype.isEmpty() && genotype[0].isLower()) genotype[0] = genotype[0].toUpper();
    // The values go in with a single arg call, so a percent sign and digit inside the genotype
    // text would not be taken for a place marker.
    QString text = r.HasSpectrum ? QString("Editing efficiency %1 %, knock-out %2 %, knock-in %3 % (R² %4). %5.")
                                       .arg(Percent(r.EfficiencyPct), Percent(r.KnockoutPct), Percent(r.KnockinPct),
                                            QString::number(r.RSquared, 'f', 3), genotype)
                                 : QString("Base edits against the noise of the edited trace (no control).");
    for (const std::string& note : r.Notes) text += "\n" + QString::fromStdString(note);
    Summary->setText(text);
    Spectrum->SetAlleles(r.Alleles);
    Traces->SetTraces(r.ControlTrace, r.EditedTrace);
    // The rows must exist first, since setItem does not add any.
    Table->setRowCount(static_cast<int>(r.Alleles.size() + r.BaseEdits.size()));
    int line = 0;
    auto put = [&](const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c) Table->setItem(line, c, new TSortableCell(cells[c], c >= 2));
        ++line;
    };
    // Alleles have no position or p-value; the blanks keep the row at five cells.
    for (const TEditingAllele& a : r.Alleles) put({"allele", QString::fromStdString(a.Change), Percent(a.SharePct), "", ""});
    // A C changed to T at position 6 reads "C>T at guide position 6". The p-value keeps three
    // significant digits, so 0.000123456 shows as 0.000123.
    for (const TBaseEdit& e : r.BaseEdits)
        put({"base edit", QString("%1>%2 at guide position %3").arg(QChar(e.From)).arg(QChar(e.To)).arg(e.GuidePosition),
             Percent(e.Percent), QString::number(e.Position), QString::number(e.PValue, 'g', 3)});
    Table->setSortingEnabled(true);
    Table->resizeColumnsToContents();
}

// Built from Last and not from the cells, so sorting the table does not affect the copied text.
// Empty before the first analysis.
QString TGenomeEditingForm::TableText() const {
    return Last ? QString::fromStdString(EditingTSV({*Last})) : QString();
}
