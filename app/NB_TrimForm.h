#pragma once

#include "core/NB_Project.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TNBTreeView;

namespace ampliko {
// Adds the motifs the vector finder returned as new primer records, unless a record already
// holds them (or is held by them); returns the message for the user, also when none came back.
QString AddFoundMotifs(TAssemblyProject& p, const TVectormerItemArray& motifs, const QString& date);
} // namespace ampliko

// One primer or vector record.
class TEditPrimerVectorForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRemove = 99;
    explicit TEditPrimerVectorForm(QWidget* parent = nullptr);
    void Load(const TClippingRecord& r, bool existing);
    void StoreInto(TClippingRecord& r) const;
    // Refuses an empty name or sequence with a message; then the editor stays open.
    void Save();

    QLineEdit *NameEdit, *CompanyEdit, *VersionEdit, *KitNameEdit;
    QComboBox* TypeComboBox;
    QPlainTextEdit *ReferencesMemo, *CommentsMemo, *SequenceMemo;
    QWidget* DeleteSpeedButton;
};

// The trimming parameters, the records taking part in clipping, the database and the search
// for new vector motifs. Ends with Trim (Accepted), Untrim (kUntrim) or Cancel.
class TTrimForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kUntrim = 2;
    TTrimForm(TAssemblyProject& project, QWidget* parent = nullptr);
    void Fill();
    // Stores the controls into the settings in the order the dialog reads them; throws
    // EConvertError at the first field that is not a number.
    void StoreSettings();
    // What keeps Trim from closing the dialog: a field that holds no number or a value its
    // setting cannot take; empty when every field is fine.
    QString FieldProblem() const;
    void RebuildClippingTree();
    void DeleteSelectedRecords();
    void FindNewVectorMotifs();
    void EditRecord(int index);
    void AddRecord();

    QCheckBox *VectorClippingCheckBox, *ProbabilityClippingCheckBox, *SeqQualityClippingCheckBox, *LengthClippingCheckBox;
    QLineEdit *PrimerClippingMinMatchPercentEdit, *VectorClippingMinLCSLengthEdit, *ProbabilityClippingValueEdit,
        *QualityClippingScanWidthEdit, *MaximumLengthClippingValueEdit;
    QComboBox* ComboBox1;
    QLabel* ScoreUnitLabel;
    TNBTreeView* ClippingTreeView;
    QLabel* NoMotifsLabel;
    TEditPrimerVectorForm* EditPrimerVectorForm;

protected:
    void done(int result) override;

private:
    // A record may share its name with another (the database allows it), but the user is told.
    void WarnOfDuplicateName(size_t index);
    void CopyTreeSelection();
    bool ShowsErrorProbability = false; // the value box holds the mott form's probability
    TAssemblyProject& MyAssemblyProject;
};
