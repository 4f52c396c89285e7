/*
 * Shows the result of a variant call as a sortable table, with a second table for the two alleles
 * of reads that carry a heterozygous indel. Show copies the variants and renders the TSV, VCF and
 * FASTA texts at once, so a later Save or double click needs neither the project nor the call
 * again. Sorting moves the rows, so each cell of the variant table carries the index of its
 * variant in the copied list. Double clicks leave the dialog through two callbacks, which may be
 * unset.
 */
#include "app/NB_VariantsForm.h"

#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "variants/NB_VariantExport.h"
#include "widgets/NB_SortableCell.h"
#include "widgets/NB_UserDialogs.h"
#include "widgets/NB_WindowSize.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace ampliko;

namespace {
// The order here is shared with the field list in Show, and the numeric columns there are chosen
// by index. A column added or moved must be changed in all three places.
const QStringList kHeaders{"Contig or read", "Reference", "Position", "Ref",   "Alt",   "Genotype", "Zygosity",     "Strands",
                           "Quality",        "Depth F",   "Depth R",  "Alt F", "Alt R", "HGVS",     "Coding change"};
// ShowAlleles fills its fields in this order and also picks numeric columns, and the one with the
// tool tip, by index.
const QStringList kAlleleHeaders{"Read", "Allele", "Share %", "Change", "Bases", "Sequence"};
} // namespace

TVariantsForm::TVariantsForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Ampliko - Variants");
    resize(980, 420);
    FitOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    Summary = new QLabel;
    Summary->setWordWrap(true);
    layout->addWidget(Summary);
    Table = new QTableWidget(0, static_cast<int>(kHeaders.size()), this);
    Table->setHorizontalHeaderLabels(kHeaders);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->hide();
    Table->setToolTip("<b>Variants</b><br>Position is on the reference (1-based; an indel's is the base before it, as in "
                      "VCF). Heterozygous bases need both strands' traces to show the same two peaks (Strands says "
                      "which); Alt F and Alt R count the reads showing the other allele. Coding change names the codon and amino "
                      "acids a change alters in the coding regions (CDS) of a GenBank or EMBL reference.");
    layout->addWidget(Table, 1);
    AlleleHeading = new QLabel("Both alleles of each read whose trace shows a heterozygous indel, decomposed from its "
                               "trace past the place where they part:");
    AlleleHeading->setWordWrap(true);
    layout->addWidget(AlleleHeading);
    AlleleTable = new QTableWidget(0, static_cast<int>(kAlleleHeaders.size()), this);
    AlleleTable->setHorizontalHeaderLabels(kAlleleHeaders);
    AlleleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    AlleleTable->verticalHeader()->hide();
    AlleleTable->setToolTip("<b>Alleles</b><br>Share is the allele's part of the trace's signal where the two alleles "
                            "differ; Change counts the bases it has more (+) or fewer (-) than the reference's allele.");
    layout->addWidget(AlleleTable, 0);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("&Save ...");
    save->setToolTip("<b>Save</b><br>Saves the list as tab-separated text (.tsv) or as VCF 4.2 (.vcf), or the alleles "
                     "as FASTA (.fasta).");
    auto* close = new QPushButton("&Close");
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] {
        if (const QString file = AskFile(); !file.isEmpty()) Save(file);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The clicked row is a position on screen, which after sorting no longer equals the index into
    // Variants. The index is therefore read from the first cell of the row.
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem* cell = Table->item(row, 0);
        if (!cell) return;
        const TVariant& v = Variants[static_cast<size_t>(cell->data(Qt::UserRole).toInt())];
        // A Read of 0 or more marks a variant of a read outside any contig, and ContigColumn is
        // then passed on as the position in that read. A negative Read means the variant belongs
        // to a contig.
        if (v.Read >= 0 && OpenReadAt) OpenReadAt(v.Read, v.ContigColumn);
        if (v.Read < 0 && OpenContigAt) OpenContigAt(v.Contig, v.ContigColumn);
    });
}

// Can be called again on the same dialog: the variants, saved texts, summary and both tables are
// all replaced.
void TVariantsForm::Show(const TAssemblyProject& p, const TVariantCall& call) {
    Variants = call.Variants;
    Tsv = VariantsTSV(p, call);
    Vcf = VariantsVCF(p, call);
    Fasta = AllelesFASTA(p, call);
    ShowAlleles(p, call);
    size_t placed = 0, het = 0;
    // A placement with a negative Reference found no reference; it counts in the total of the
    // summary but not among the placed ones.
    for (const TReferencePlacement& place : call.Placements) placed += place.Reference >= 0;
    for (const TVariant& v : Variants) het += v.Heterozygous;
    QString text = QString("%1 against the reference in %2 of %3 contigs and reads, %4 of them heterozygous. Double-click "
                           "a row to review it in its contig or read.")
                       .arg(Variants.size() == 1 ? QString("1 variant") : QString("%1 variants").arg(Variants.size()))
                       .arg(placed)
                       .arg(call.Placements.size())
                       .arg(het);
    if (const std::string why = WhyNothingWasAligned(p, call); !why.empty())
        text += "\nNo variants could be called: " + QString::fromStdString(why) + ".";
    if (const auto alone = ReadsGenotypedAlone(p, call); !alone.empty()) {
        QStringList names;
        for (const std::string& name : alone) names << QString::fromStdString(name);
        text += "\nGenotyped on its own (in no contig): " + names.join(", ") + ".";
    }
    for (const std::string& note : call.Notes) text += "\n" + QString::fromStdString(note);
    Summary->setText(text);
    // Sorting must be off while cells are set. Otherwise setting a cell in the sort column could
    // move its row at once, and the remaining cells of that variant would land in another row.
    Table->setSortingEnabled(false);
    Table->setRowCount(static_cast<int>(Variants.size()));
    for (int row = 0; row < static_cast<int>(Variants.size()); ++row) {
        const TVariant& v = Variants[static_cast<size_t>(row)];
        // One entry per header, in header order. Strands stays empty for a homozygous variant, as
        // the one-or-both question is asked only of heterozygous ones.
        const QStringList fields{QString::fromStdString(PlacementName(p, v.Contig, v.Read)),
                                 QString::fromStdString(p.Sample[static_cast<size_t>(v.Reference)].Name),
                                 QString::number(v.Position),
                                 QString::fromStdString(v.Ref),
                                 QString::fromStdString(v.Alt),
                                 QString::fromStdString(v.Genotype()),
                                 v.Heterozygous ? "het" : "hom",
                                 v.Heterozygous ? (v.OneStrand ? "one" : "both") : "",
                                 QString::number(v.Quality),
                                 QString::number(v.DepthForward),
                                 QString::number(v.DepthReverse),
                                 QString::number(v.AltForward),
                                 QString::number(v.AltReverse),
                                 QString::fromStdString(v.Hgvs),
                                 QString::fromStdString(v.Coding)};
        for (int column = 0; column < fields.size(); ++column) {
            // Position (2) and Quality through Alt R (8 to 12) are flagged as numbers, so that 9
            // can sort before 10; as text, "10" would come first.
            const bool number = column == 2 || (column >= 8 && column <= 12);
            auto* cell = new TSortableCell(fields[column], number);
            cell->setData(Qt::UserRole, row); // the variant behind the row, kept through sorting
            Table->setItem(row, column, cell);
        }
    }
    // Switching sorting back on also sorts the new rows by the column the header currently marks.
    Table->setSortingEnabled(true);
    Table->resizeColumnsToContents();
    show();
    raise();
}

// Each read takes two neighbouring rows, First as allele 1 and Second as allele 2, so 3 reads give
// 6 rows. Sorting is off during the fill for the same reason as in Show.
void TVariantsForm::ShowAlleles(const TAssemblyProject& p, const TVariantCall& call) {
    AlleleTable->setSortingEnabled(false);
    AlleleTable->setRowCount(static_cast<int>(2 * call.Alleles.size()));
    int row = 0;
    for (const TReadAlleles& a : call.Alleles) {
        int k = 0;
        for (const TReadAlleles::TAllele* allele : {&a.First, &a.Second}) {
            const QString sequence = QString::fromStdString(allele->Letters);
            // Share is a fraction shown as a whole percentage: 0.437 becomes "44". A gain gets an
            // explicit sign, so a Change of 3 reads "+3", while -2 and 0 are printed as they are.
            // A sequence of 75 letters shows its first 60 and an ellipsis, but Bases still says
            // 75.
            const QStringList fields{QString::fromStdString(p.Sample[static_cast<size_t>(a.Read)].Name),
                                     QString::number(++k),
                                     QString::number(100 * allele->Share, 'f', 0),
                                     allele->Change > 0 ? QString("+%1").arg(allele->Change) : QString::number(allele->Change),
                                     QString::number(sequence.size()),
                                     sequence.size() > 60 ? sequence.left(60) + "…" : sequence};
            for (int column = 0; column < fields.size(); ++column)
                AlleleTable->setItem(row, column, new TSortableCell(fields[column], column >= 1 && column <= 4));
            // The tool tip holds the uncut sequence. The cell can be fetched by row only because
            // sorting is still off and the row has not moved.
            AlleleTable->item(row, 5)->setToolTip(sequence);
            ++row;
        }
    }
    AlleleTable->setSortingEnabled(true);
    AlleleTable->resizeColumnsToContents();
    AlleleHeading->setVisible(!call.Alleles.empty());
    AlleleTable->setVisible(!call.Alleles.empty());
}

// The ending alone selects the text, in either letter case; a name with any other ending gets the
// TSV. A write error is shown as a warning and does not reach the caller.
void TVariantsForm::Save(const QString& file) {
    try {
        WriteFileAtomically(file.toStdString(), file.endsWith(".vcf", Qt::CaseInsensitive)     ? Vcf
                                                : file.endsWith(".fasta", Qt::CaseInsensitive) ? Fasta
                                                                                               : Tsv);
    } catch (const std::exception& e) {
        UserDialogs().Warn(this, QString::fromStdString(e.what()));
    }
}

QString TVariantsForm::AskFile() {
    QString chosen;
    const QString file = UserDialogs().AskSaveFile(this, "Save variants",
                                                   "Tab-separated (*.tsv);;VCF (*.vcf);;Alleles as FASTA (*.fasta)", &chosen);
    // A cancelled dialog gives an empty name, which is returned unchanged. A known ending typed by
    // the user wins over the filter: "list.vcf" stays as it is even with the TSV filter chosen.
    for (const char* ending : {".tsv", ".vcf", ".fasta"})
        if (file.isEmpty() || file.endsWith(ending, Qt::CaseInsensitive)) return file;
    // Any other name has the filter's ending appended, not replaced: "run1" with the VCF filter
    // becomes "run1.vcf", and "run1.txt" with the FASTA filter becomes "run1.txt.fasta". An
    // unrecognised filter falls back to ".tsv", matching the default in Save.
    return file + (chosen.contains("*.vcf") ? ".vcf" : chosen.contains("*.fasta") ? ".fasta" : ".tsv");
}
