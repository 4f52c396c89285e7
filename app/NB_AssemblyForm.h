#pragma once

#include "core/NB_Project.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// The assembly parameters: minimum overlap, identity, matrix size and search mode.
class TAssemblyForm : public QDialog {
    Q_OBJECT
public:
    explicit TAssemblyForm(QWidget* parent = nullptr);
    void Fill(const TAssemblyProject& p);
    // Reads the fields back into the project, raising values below their minimum (8, 75, 8)
    // and writing them back into their boxes. Throws EConvertError for a field that is not a
    // number; the fields read before it are stored.
    void Store(TAssemblyProject& p);
    // What keeps "Assemble!" from closing the dialog: a field that holds no number or a value
    // beyond what its setting takes; empty when every field is fine.
    QString FieldProblem() const;

    QLineEdit* MinOverlapLengthEdit;
    QLineEdit* PercentIdentityEdit;
    QLineEdit* MatrixSizeEdit;
    QRadioButton* FullSearchRadioButton;
    QRadioButton* HeuristicSearchRadioButton;
    QComboBox* ConsensusTypeComboBox;
    QCheckBox* SameStrandFirstCheckBox;
    QCheckBox* BySpecimenCheckBox;
    QLineEdit* SpecimenPatternEdit;
    QComboBox* ConsensusEndsComboBox;
    static constexpr int kHeight = 750;     // settings and buttons, as designed
    static constexpr int kButtonStrip = 56; // the strip of buttons at the bottom

protected:
    void done(int result) override;
};
