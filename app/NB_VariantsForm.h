#pragma once

#include "variants/NB_ReferenceVariants.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QTableWidget;
class TAssemblyProject;

// Where each contig differs from its reference, one row per variant: sortable by any column; a
// double click opens the contig at the variant's column (a read genotyped on its own at its
// position); the list can be saved as TSV or VCF.
class TVariantsForm : public QDialog {
    Q_OBJECT
public:
    explicit TVariantsForm(QWidget* parent = nullptr);
    void Show(const TAssemblyProject& p, const ampliko::TVariantCall& call);
    // Writes the list shown as TSV, as VCF when the name ends in .vcf, the alleles as FASTA when it
    // ends in .fasta.
    void Save(const QString& file);

    QTableWidget* Table;
    QLabel* Summary;
    // Both alleles of every read with a heterozygous indel; hidden when there is none.
    QLabel* AlleleHeading;
    QTableWidget* AlleleTable;
    // Opens a contig (0-based) at a column; set by the main window.
    std::function<void(int contig, int64_t column)> OpenContigAt;
    // Opens a read (0-based sample) genotyped on its own at a position; set by the main window.
    std::function<void(int read, int64_t position)> OpenReadAt;

private:
    // Where to save, with the ending of the kind chosen; "" when cancelled.
    QString AskFile();
    void ShowAlleles(const TAssemblyProject& p, const ampliko::TVariantCall& call);

    std::vector<ampliko::TVariant> Variants;
    std::string Tsv, Vcf, Fasta;
};
