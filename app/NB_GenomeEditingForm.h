#pragma once

#include "editing/NB_EditingExport.h"

#include <QDialog>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TAssemblyProject;

// The allele shares of an editing result as bars: the wild type grey, knock-out alleles red,
// in-frame ones orange, the donor blue.
class TEditingSpectrum : public QWidget {
public:
    explicit TEditingSpectrum(QWidget* parent = nullptr);
    void SetAlleles(std::vector<ampliko::TEditingAllele> alleles);
    QSize sizeHint() const override { return {360, 170}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<ampliko::TEditingAllele> Alleles;
};

// The control's and the edited trace's channels around the cut, the cut as a dashed line.
class TEditingTraces : public QWidget {
public:
    explicit TEditingTraces(QWidget* parent = nullptr);
    void SetTraces(ampliko::TTraceWindow control, ampliko::TTraceWindow edited);
    QSize sizeHint() const override { return {520, 170}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ampliko::TTraceWindow Control, Edited;
};

// How well a genome edit worked: an edited trace read against its control and guide. Shows the
// allele spectrum, both traces at the cut and a table of alleles and base edits, which Copy
// puts on the clipboard as tab-separated text.
class TGenomeEditingForm : public QDialog {
    Q_OBJECT
public:
    explicit TGenomeEditingForm(QWidget* parent = nullptr);
    // Lists the project's reads with a chromatogram; keeps the choices where they still exist.
    void Fill(const TAssemblyProject& p);
    // Reads the choices and analyses; false (the reason shown) when it could not.
    bool Analyse();
    // The table as tab-separated text, as Copy puts it on the clipboard.
    QString TableText() const;

    QComboBox* EditedBox;
    QComboBox* ControlBox;
    QLineEdit* GuideEdit;
    QLineEdit* DonorEdit;
    QCheckBox* BaseEditsBox;
    QPushButton* AnalyseButton;
    QPushButton* CopyButton;
    QLabel* Summary;
    TEditingSpectrum* Spectrum;
    TEditingTraces* Traces;
    QTableWidget* Table;

private:
    void ShowResult(const ampliko::TEditingRow& row);

    const TAssemblyProject* Project = nullptr;
    std::optional<ampliko::TEditingRow> Last;
};
