/*
 * Runs the trimming dialog and the editor for a single primer or vector record. TTrimForm works on
 * the caller's project by reference: Fill() copies the settings into the controls, done() lets
 * Trim close the dialog only when FieldProblem() finds nothing, and StoreSettings() writes the
 * controls back. The records behave differently: selecting, adding, editing, deleting and
 * searching change ClippingRecord at once, and Cancel itself does not undo that. The tree's nodes
 * hold indexes into ClippingRecord, so a change to its length or order must be followed by
 * RebuildClippingTree().
 */
#include "app/NB_TrimForm.h"

#include "app/NB_NumberFields.h"
#include "trimming/NB_VectorFinder.h"

#include "core/NB_Errors.h"
#include "core/NB_SeqUtils.h"
#include "core/NB_SettingLimits.h"
#include "widgets/NB_Icons.h"
#include "widgets/NB_TreeView.h"
#include "widgets/NB_UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

using namespace ampliko;

namespace {
// The hint of each form of score-based clipping, in the order of the forms' table.
const char* HintOf(TQualityScoreForm form) {
    switch (form) {
    case TQualityScoreForm::Percent:
        return "<b>Share of the quality values</b><br>The Phred qualities that make up this percentage of a read's best "
               "values decide where it is clipped.";
    case TQualityScoreForm::ErrorProbability:
        return "<b>Cut-off error probability</b><br>Keeps the stretch of each read where the bases' error probabilities "
               "(from their Phred qualities) stay furthest below this value; 0.05 is usual.";
    // The Phred form has no case of its own; a form added to the enum would show this text until
    // it gets one.
    default:
        return "<b>Minimum average quality value</b><br>Those sequence regions are clipped where the average Phred quality "
               "drops below this value (20 means one error in 100 bases), whatever file the reads came from.";
    }
}

// The form the list's item stands for.
const TQualityScoreFormInfo& FormAt(int index) {
    // The index is clamped because a combo box reports -1 when nothing is selected; -1 gives the
    // first form and an index past the end gives the last. The table must hold at least one form,
    // since the upper bound would otherwise fall below the lower one.
    const auto& forms = QualityScoreForms();
    return forms[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(forms.size()) - 1))];
}

bool Contains(const std::string& a, const std::string& b) {
    return a.find(b) != std::string::npos;
}

// Removes the characters the database file cannot take in these fields on every change, typed,
// pasted or loaded, keeping the caret.
void KeepPlainText(QLineEdit* edit) {
    // textChanged also fires for setText(), unlike textEdited, so texts put in by Load() are
    // filtered as well.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        QString clean = text;
        int caret = edit->cursorPosition();
        // Walks from the end so that a removal does not shift the characters still to be looked
        // at. Each removal left of the caret moves it back by one: in a"b with the caret at 3, the
        // quote at 1 goes and the caret lands at 2, still behind the b.
        for (int i = static_cast<int>(clean.size()) - 1; i >= 0; --i)
            if (QString("\"&'<>").contains(clean[i])) {
                clean.remove(i, 1);
                if (i < caret) --caret;
            }
        if (clean != text) {
            // setText() fires textChanged again and so re-enters this handler. The second pass
            // finds nothing to remove and skips this branch, which ends the recursion.
            edit->setText(clean);
            edit->setCursorPosition(caret);
        }
    });
}

// Lowers the case first, then drops everything but the four bases, including spaces, line breaks,
// digits, gaps and ambiguity letters: "ACG tN-7" becomes "acgt".
QString SequenceLettersOnly(const QString& text) {
    QString out;
    for (QChar c : text.toLower())
        if (c == 'a' || c == 'c' || c == 'g' || c == 't') out += c;
    return out;
}
} // namespace

// Changes the project's records but no view of them; a caller that shows the records has to
// rebuild its tree afterwards, as FindNewVectorMotifs() does.
QString ampliko::AddFoundMotifs(TAssemblyProject& p, const TVectormerItemArray& motifs, const QString& date) {
    int present = 0;
    for (size_t k = 0; k < motifs.size(); ++k) {
        const std::string& motif = motifs[k].Motif;
        int holders = 0;
        // Containment is tested both ways. With ACGTAC on record, the shorter motif GTAC counts as
        // held, and so does the longer TACGTACG.
        for (const auto& r : p.ClippingRecord)
            if (Contains(motif, r.cs_sequence) || Contains(r.cs_sequence, motif)) ++holders;
        if (holders > 0) {
            // Counts records, not motifs: one motif that matches two records adds 2 to the number
            // in the message.
            present += holders;
            continue;
        }
        TClippingRecord r;
        r.cs_selected = true;
        r.cs_type = "primer";
        // The number is the motif's place in the finder's result, not a count of additions. If the
        // first motif is already on record and the second is not, the new record is still called
        // "New motif #2".
        r.cs_name = ("New motif #" + QString::number(k + 1) + " - " + date).toStdString();
        r.cs_sequence = motif;
        // Pushed inside the loop, so later motifs are compared with this record too: if one motif
        // of the result contains another, only the earlier of the two is added.
        p.ClippingRecord.push_back(r);
    }
    if (motifs.empty()) return "No new vector motifs were found.";
    QString message =
        motifs.size() == 1 ? QString("1 new motif was found.") : QString::number(motifs.size()) + " new motifs were found.";
    if (present > 0) message += "\n" + QString::number(present) + " were already present in the vector-primer-database.";
    return message;
}

// Builds the empty editor; Load() must fill it before each use, because the fields otherwise still
// show the previous record. The dialog ends with Accepted from Save(), Rejected from Cancel or
// kRemove, and leaves it to the caller to act on the record.
TEditPrimerVectorForm::TEditPrimerVectorForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Edit primer/vector");
    auto* form = new QFormLayout;
    NameEdit = new QLineEdit;
    NameEdit->setToolTip("Enter a name for this primer or vector.");
    TypeComboBox = new QComboBox;
    TypeComboBox->addItems({"primer", "vector"});
    TypeComboBox->setToolTip("Select the category.<br><i>Note:</i><br>Vectors are pseudo-circularized, i.e. 50 bases of "
                             "one end of the linear sequence are added to the other.");
    ReferencesMemo = new QPlainTextEdit;
    CompanyEdit = new QLineEdit;
    VersionEdit = new QLineEdit;
    KitNameEdit = new QLineEdit;
    CommentsMemo = new QPlainTextEdit;
    SequenceMemo = new QPlainTextEdit;
    SequenceMemo->setToolTip("Enter or paste the sequence from the clipboard.");
    for (QLineEdit* e : {NameEdit, CompanyEdit, VersionEdit, KitNameEdit}) KeepPlainText(e);
    // Cleans the sequence after each change, pasted text included. Text that is clean already
    // returns early, which leaves the caret alone during normal typing; only a real replacement
    // sends it to the end.
    connect(SequenceMemo, &QPlainTextEdit::textChanged, this, [this] {
        const QString clean = SequenceLettersOnly(SequenceMemo->toPlainText());
        if (clean == SequenceMemo->toPlainText()) return;
        // Without the blocker, setPlainText() would fire textChanged and run this handler a second
        // time from within itself.
        const QSignalBlocker block(SequenceMemo);
        SequenceMemo->setPlainText(clean);
        SequenceMemo->moveCursor(QTextCursor::End);
    });
    form->addRow("Name", NameEdit);
    form->addRow("Type", TypeComboBox);
    form->addRow("References", ReferencesMemo);
    form->addRow("Company", CompanyEdit);
    form->addRow("Version", VersionEdit);
    form->addRow("Kitname", KitNameEdit);
    form->addRow("Comments", CommentsMemo);
    form->addRow("Sequence", SequenceMemo);
    auto* buttons = new QHBoxLayout;
    auto* remove = new QPushButton("&Remove");
    remove->setToolTip("<b>Remove</b><br>Removes this primer or vector from the database.");
    DeleteSpeedButton = remove;
    auto* cancel = new QPushButton("&Cancel");
    auto* save = new QPushButton("&Save");
    save->setToolTip("<b>Save</b><br>Adds the new primer or vector to the database.");
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    // kRemove is a result of its own, beside Accepted and Rejected, so the caller can tell removal
    // from saving. Nothing is deleted here; EditRecord() erases the record when it sees this
    // value.
    connect(remove, &QPushButton::clicked, this, [this] { done(kRemove); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &TEditPrimerVectorForm::Save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// Puts every field in anew, so nothing of the record edited before is left over. `existing` only
// decides whether Remove is offered: a record that is still being made has nothing to remove.
void TEditPrimerVectorForm::Load(const TClippingRecord& r, bool existing) {
    NameEdit->setText(QString::fromStdString(r.cs_name));
    // The box knows just two types, so a type other than "vector", including the empty one of a
    // new record, shows as "primer" and is saved as such.
    TypeComboBox->setCurrentText(r.cs_type == "vector" ? "vector" : "primer");
    ReferencesMemo->setPlainText(QString::fromStdString(r.cs_references));
    CompanyEdit->setText(QString::fromStdString(r.cs_company));
    VersionEdit->setText(QString::fromStdString(r.cs_version));
    KitNameEdit->setText(QString::fromStdString(r.cs_kitname));
    CommentsMemo->setPlainText(QString::fromStdString(r.cs_comment));
    // Records keep sequences as codes while the editor shows letters; StoreInto() makes the
    // opposite conversion, and the two must stay a pair.
    SequenceMemo->setPlainText(QString::fromStdString(CodesToLetters(r.cs_sequence)));
    DeleteSpeedButton->setVisible(existing);
}

// Writes only what the editor shows. cs_selected is not touched, so editing a record keeps its
// selection, and AddRecord() has to set the flag itself.
void TEditPrimerVectorForm::StoreInto(TClippingRecord& r) const {
    r.cs_name = NameEdit->text().toStdString();
    r.cs_type = TypeComboBox->currentText().toStdString();
    r.cs_references = ReferencesMemo->toPlainText().toStdString();
    r.cs_company = CompanyEdit->text().toStdString();
    r.cs_version = VersionEdit->text().toStdString();
    r.cs_kitname = KitNameEdit->text().toStdString();
    r.cs_comment = CommentsMemo->toPlainText().toStdString();
    r.cs_sequence = LettersToCodes(SequenceMemo->toPlainText().toStdString());
}

// The sequence box has been filtered by then, so a text without a single base letter counts as
// empty here. Only accept() ends the dialog; each message returns to the open editor with the
// input kept.
void TEditPrimerVectorForm::Save() {
    if (NameEdit->text().isEmpty()) return UserDialogs().Inform(this, "Please enter a name");
    if (SequenceMemo->toPlainText().isEmpty()) return UserDialogs().Inform(this, "Please enter a sequence");
    accept();
}

// Builds the controls and their connections without reading the settings. The numbers written into
// the fields here are starting texts that Fill() replaces, so Fill() has to run before the dialog
// is shown.
TTrimForm::TTrimForm(TAssemblyProject& project, QWidget* parent) : QDialog(parent), MyAssemblyProject(project) {
    setWindowTitle("Ampliko - Clipping/Trimming");
    // Made once with the trimming dialog and refilled for each record.
    EditPrimerVectorForm = new TEditPrimerVectorForm(this);

    auto* layout = new QVBoxLayout(this);
    auto edit = [](const QString& text, const QString& hint) {
        auto* e = new QLineEdit(text);
        e->setToolTip(hint);
        e->setMaximumWidth(70);
        return e;
    };
    // Puts the widgets side by side and adds a stretch, which keeps them at the left when the
    // window widens. Adding the row to `layout` also makes them children of the dialog.
    auto row = [&](std::initializer_list<QWidget*> widgets) {
        auto* h = new QHBoxLayout;
        for (QWidget* w : widgets) h->addWidget(w);
        h->addStretch();
        layout->addLayout(h);
    };
    VectorClippingCheckBox = new QCheckBox("Vector/primer clipping:");
    layout->addWidget(VectorClippingCheckBox);
    PrimerClippingMinMatchPercentEdit =
        edit("85", "<b>Minimum % identity</b><br>Specifies the minimum %-identiy between a "
                   "primer and a sample sequence required for clipping.<br>85 finds real primer sites; "
                   "near 50 a primer matches inside good sequence by chance and cuts it.");
    row({new QLabel("Primer clipping minimum identity:"), PrimerClippingMinMatchPercentEdit, new QLabel("%")});
    VectorClippingMinLCSLengthEdit =
        edit("10", "<b>Minimum LCS length</b><br>Specifies the minimum number of consequitive "
                   "matches between a vector and a sample sequence required for clipping.<br>16 finds vector "
                   "ends; at 8 a whole vector shares a run with most reads by chance.");
    row({new QLabel("Vector clipping minimum LCS length:"), VectorClippingMinLCSLengthEdit, new QLabel("nucleotides")});
    auto* find = new QPushButton("&Find new vector motifs");
    find->setToolTip("<b>Find putative vector/primer motifs</b><br>Identifies putative vector motifs in a random subset of the "
                     "project by comparing samples exhibiting a minimum overlap but a low overall percent idendity.");
    auto* add = new QPushButton("&Add new primer/vector");
    add->setToolTip("Add a new primer or vector motif.");
    row({find, add});
    layout->addWidget(new QLabel("Known vector/primer motifs:"));
    auto* treePanel = new QWidget;
    treePanel->setMinimumHeight(160);
    auto* treeLayout = new QGridLayout(treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    NoMotifsLabel = new QLabel("* No vectors or primers are defined! *");
    NoMotifsLabel->setAlignment(Qt::AlignCenter);
    ClippingTreeView = new TNBTreeView;
    // The mask takes caption editing out of the tree's options; a name is changed through
    // EditRecord(), where the text filter and the duplicate warning apply.
    ClippingTreeView->Options = 63 & ~TAllowCaptionEdit;
    ClippingTreeView->ImageList = NavigatorImages();
    ClippingTreeView->UseSystemPalette();
    ClippingTreeView->setToolTip("<b>Primers/vectors</b><br>Check/uncheck primers and vectors used for trimming (multi-select "
                                 "with CTRL pressed).<br>Double-click to edit a primer or vector.");
    // Label and tree share one grid cell. RebuildClippingTree() shows exactly one of them,
    // depending on whether there are records.
    treeLayout->addWidget(NoMotifsLabel, 0, 0);
    treeLayout->addWidget(ClippingTreeView, 0, 0);
    layout->addWidget(treePanel, 1);

    ProbabilityClippingCheckBox = new QCheckBox("Score-based clipping (probability values/quality values):");
    layout->addWidget(ProbabilityClippingCheckBox);
    ComboBox1 = new QComboBox;
    // Items follow the order of the forms' table, so an item's index can be given to FormAt().
    // FieldProblem() also compares this index with fixed positions and must be adapted when the
    // table is reordered.
    for (const TQualityScoreFormInfo& f : QualityScoreForms()) ComboBox1->addItem(f.Caption);
    ProbabilityClippingValueEdit = edit("20", HintOf(FormAt(0).Form));
    // Wide enough for an error probability such as 0.005 at any font size.
    ProbabilityClippingValueEdit->setMaximumWidth(QWIDGETSIZE_MAX);
    // The width is measured from a sample text in the field's own font, plus 24 pixels for frame
    // and margins; this replaces the limit of 70 that edit() sets.
    ProbabilityClippingValueEdit->setMinimumWidth(ProbabilityClippingValueEdit->fontMetrics().horizontalAdvance("0.0005") + 24);
    ScoreUnitLabel = new QLabel(FormAt(0).Unit);
    row({new QLabel("Clip to regions with"), ComboBox1, ProbabilityClippingValueEdit, ScoreUnitLabel});
    // Each form has its own value: a Phred quality, a percentage or an error probability.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        const TQualityScoreFormInfo& form = FormAt(index);
        ScoreUnitLabel->setText(form.Unit);
        ProbabilityClippingValueEdit->setToolTip(HintOf(form.Form));
        const bool mott = form.Form == TQualityScoreForm::ErrorProbability;
        QString value = ProbabilityClippingValueEdit->text();
        // Phred quality and percentage share one project setting, the error probability has
        // another. Only a switch between these two groups fetches the value from the project, and
        // whatever was typed but not stored is then dropped. A switch from Phred to percentage
        // keeps the typed number, unless the check below replaces it.
        if (mott != ShowsErrorProbability)
            value = mott ? DecimalFieldText(MyAssemblyProject.ErrorProbabilityClippingValue)
                         : QString::number(MyAssemblyProject.ProbabilityClippingValue);
        // A value that is another form's starting value was never chosen for this form: a
        // Phred 20 read as 20 % of the qualities would clip far too little.
        for (const TQualityScoreFormInfo& other : QualityScoreForms())
            if (&other != &form && value == other.Default) value = form.Default;
        ProbabilityClippingValueEdit->setText(value);
        // Updated last, because the comparison above needs to know what the box held before this
        // change.
        ShowsErrorProbability = mott;
    });
    SeqQualityClippingCheckBox = new QCheckBox("Sequence quality clipping (estimate from local diversity):");
    layout->addWidget(SeqQualityClippingCheckBox);
    QualityClippingScanWidthEdit = edit("20", "<b>Scan width</b><br>Specifies the widht of the sliding scan mask.");
    row({new QLabel("Use a scan width of"), QualityClippingScanWidthEdit, new QLabel("bases.")});
    LengthClippingCheckBox = new QCheckBox("Maximum length clipping:");
    layout->addWidget(LengthClippingCheckBox);
    MaximumLengthClippingValueEdit =
        edit("500", "<b>Maximum length</b><br>Sequences are clipped to this length if they are longer.");
    row({new QLabel("Trim to a maximum length of"), MaximumLengthClippingValueEdit, new QLabel("bases.")});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("&Cancel");
    cancel->setToolTip("<b>Cancel</b><br>Close this window.");
    auto* untrim = new QPushButton("&Untrim");
    untrim->setToolTip("<b>Untrim</b><br>Removes any clipping/trimming of the sequences.");
    auto* trim = new QPushButton("&Trim");
    trim->setToolTip("<b>Trim!</b><br>Starts clipping of the sequences with the above parameters.");
    for (QPushButton* b : {cancel, untrim, trim}) buttons->addWidget(b);
    layout->addLayout(buttons);
    // Enter runs Trim, whichever button was pressed last (a button takes Enter only when it is
    // the default).
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    // findChildren() searches all levels, so the loop above also reaches the buttons of
    // EditPrimerVectorForm, a child of this dialog. It has to run after the rows are laid out,
    // since the buttons become children only then.
    trim->setDefault(true);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(untrim, &QPushButton::clicked, this, [this] { done(kUntrim); });
    connect(trim, &QPushButton::clicked, this, &QDialog::accept);
    connect(find, &QPushButton::clicked, this, &TTrimForm::FindNewVectorMotifs);
    connect(add, &QPushButton::clicked, this, &TTrimForm::AddRecord);
    connect(ClippingTreeView, &TNBTreeView::SelectionChanged, this, &TTrimForm::CopyTreeSelection);
    // The headings "Primer" and "Vector" carry the ArrayID -1, which EditRecord() turns away, so a
    // double-click on a heading opens nothing.
    connect(ClippingTreeView, &TNBTreeView::DoubleClicked, this, [this] {
        const TNBTreeView& t = *ClippingTreeView;
        if (t.SelectedNode() >= 0) EditRecord(t.Item(t.SelectedNode()).Data.ArrayID);
    });
    connect(ClippingTreeView, &TNBTreeView::KeyPressed, this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) DeleteSelectedRecords();
    });
}

// Brings all controls in line with the project and discards what was typed. Call it before each
// showing of the dialog; StoreSettings() is its counterpart.
void TTrimForm::Fill() {
    const TAssemblyProject& p = MyAssemblyProject;
    PrimerClippingMinMatchPercentEdit->setText(DecimalFieldText(p.PrimerClippingMinMatchPercent));
    VectorClippingMinLCSLengthEdit->setText(QString::number(p.VectorClippingMinLCSLength));
    QualityClippingScanWidthEdit->setText(QString::number(p.QualityClippingScanWidth));
    MaximumLengthClippingValueEdit->setText(QString::number(p.MaximumLengthClippingValue));
    VectorClippingCheckBox->setChecked(p.DoVectorClipping);
    ProbabilityClippingCheckBox->setChecked(p.DoQualityScoreClipping);
    SeqQualityClippingCheckBox->setChecked(p.DoSequenceQualityClipping);
    LengthClippingCheckBox->setChecked(p.DoLengthClipping);
    // The form is set before its value. A changed index runs the combo box handler, which rewrites
    // the value box and updates ShowsErrorProbability; the setText() after it then puts in the
    // stored threshold. In the other order the handler could replace that threshold with a
    // default.
    ComboBox1->setCurrentText(InfoOf(p.QualityScoreClippingType).Caption);
    ProbabilityClippingValueEdit->setText(p.QualityScoreClippingType == TQualityScoreForm::ErrorProbability
                                              ? DecimalFieldText(p.ErrorProbabilityClippingValue)
                                              : QString::number(p.ProbabilityClippingValue));
    RebuildClippingTree();
}

// Meant to run after FieldProblem() has returned empty. The settings are written one by one, so an
// exception at a later field leaves the earlier ones, and all the check boxes, already stored.
void TTrimForm::StoreSettings() {
    TAssemblyProject& p = MyAssemblyProject;
    p.DoVectorClipping = VectorClippingCheckBox->isChecked();
    p.DoQualityScoreClipping = ProbabilityClippingCheckBox->isChecked();
    p.DoSequenceQualityClipping = SeqQualityClippingCheckBox->isChecked();
    p.DoLengthClipping = LengthClippingCheckBox->isChecked();
    p.QualityScoreClippingType = FormAt(ComboBox1->currentIndex()).Form;
    auto integer = [](QLineEdit* e) { return StrToInt(e->text().trimmed().toStdString()); };
    p.PrimerClippingMinMatchPercent = static_cast<float>(DecimalFromField(PrimerClippingMinMatchPercentEdit->text()));
    p.VectorClippingMinLCSLength = integer(VectorClippingMinLCSLengthEdit);
    // Raises small widths to 10 before the conversion to unsigned: 5 is stored as 10, and a
    // negative entry also becomes 10 instead of a huge number.
    p.QualityClippingScanWidth = static_cast<uint32_t>(std::max(integer(QualityClippingScanWidthEdit), 10));
    p.MaximumLengthClippingValue = static_cast<uint32_t>(integer(MaximumLengthClippingValueEdit));
    // Only the chosen form's threshold is written, so the other one keeps its stored value and
    // comes back when the user switches forms.
    if (p.QualityScoreClippingType == TQualityScoreForm::ErrorProbability)
        p.ErrorProbabilityClippingValue = DecimalFromField(ProbabilityClippingValueEdit->text());
    else
        p.ProbabilityClippingValue = integer(ProbabilityClippingValueEdit);
}

// Checks the fields from top to bottom and reports the first problem only. Fields are checked even
// when their check box is off, because StoreSettings() reads them all regardless.
QString TTrimForm::FieldProblem() const {
    struct TField {
        QLineEdit* Edit;
        TSettingRange Range;
        bool Decimal;
    };
    // Positions in the combo box, and so in the forms' table: 1 is the percentage and 2 the error
    // probability. Any other position is checked as a Phred value.
    const bool mott = ComboBox1->currentIndex() == 2, percent = ComboBox1->currentIndex() == 1;
    const TField fields[] = {
        {PrimerClippingMinMatchPercentEdit, kPrimerMatchPercentRange, true},
        {VectorClippingMinLCSLengthEdit, kVectorMinRunRange, false},
        {QualityClippingScanWidthEdit, {kQualityScanWidthRange.What, INT32_MIN, kQualityScanWidthRange.High}, false},
        {MaximumLengthClippingValueEdit, kMaximumLengthRange, false},
        {ProbabilityClippingValueEdit, percent ? kPercentThresholdRange : kPhredThresholdRange, mott},
    };
    for (const TField& f : fields) {
        double v = 0;
        try {
            // Whole numbers are held in a double too, which represents every 32-bit integer
            // exactly, so one comparison serves both kinds of field.
            v = f.Decimal ? DecimalFromField(f.Edit->text()) : StrToInt(f.Edit->text().trimmed().toStdString());
        } catch (const EConvertError& e) {
            return QString::fromStdString(e.what());
        }
        // The range in this field's row is not consulted for an error probability, whose limits
        // are open: 0 and 1 themselves are refused. Written as a negation, the test refuses a NaN
        // as well.
        if (f.Edit == ProbabilityClippingValueEdit && mott) {
            if (!(v > 0 && v < 1)) return "The cut-off error probability takes a number above 0 and below 1, such as 0.05.";
        } else if (v < static_cast<double>(f.Range.Low) || v > static_cast<double>(f.Range.High)) {
            // The scan width is raised to 10 when stored; only its top is refused.
            return QString::fromStdString(f.Range.Describe()) + ".";
        }
    }
    return {};
}

// QDialog's accept() and reject() both end here, so Trim is checked whether it came from the
// button or from Enter. Cancel and kUntrim pass without a check: a bad number must not keep the
// user from leaving. Returning before QDialog::done() keeps the dialog open with the fields as
// typed.
void TTrimForm::done(int result) {
    if (result == Accepted)
        if (const QString problem = FieldProblem(); !problem.isEmpty()) return UserDialogs().Inform(this, problem);
    QDialog::done(result);
}

// Rebuilds the tree from the records, one heading per type with its records below. It must run
// after every insertion, removal or reordering, because the old nodes would point to the wrong
// records or past the end.
void TTrimForm::RebuildClippingTree() {
    const auto& records = MyAssemblyProject.ClippingRecord;
    TNBTreeView& t = *ClippingTreeView;
    t.Clear();
    t.BeginUpdate();
    for (const char* type : {"primer", "vector"}) {
        // The conversion to std::string makes this a comparison of the text; comparing the bare
        // pointers would not be reliable.
        const int top = t.AddNode(std::string(type) == "primer" ? "Primer" : "Vector", -1, 1);
        t.EditNode(top, [&](TNBTreeNode& n) { n.Data.ArrayID = -1; });
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].cs_type != type) continue;
            const int node = t.AddNode(QString::fromStdString(records[i].cs_name), top, 2);
            // The node remembers the record's place in the whole array, not within its group: if
            // records 0 and 2 are primers and 1 is a vector, the primer nodes hold 0 and 2.
            t.EditNode(node, [&](TNBTreeNode& n) { n.Data.ArrayID = static_cast<int>(i); });
            t.SetSelected(node, records[i].cs_selected);
        }
    }
    t.EndUpdate();
    t.setVisible(!records.empty());
    NoMotifsLabel->setVisible(records.empty());
}

// Carries the tree's selection into the records as soon as it changes, so clipping and the tree
// agree without a separate save step. Relies on the ArrayIDs set by the last rebuild.
void TTrimForm::CopyTreeSelection() {
    bool any = false;
    for (const auto& n : ClippingTreeView->Nodes()) {
        if (n.Data.ArrayID < 0) continue;
        MyAssemblyProject.ClippingRecord[static_cast<size_t>(n.Data.ArrayID)].cs_selected = n.IsSelected;
        any = any || n.IsSelected;
    }
    // Vector clipping follows the selection: choosing a record switches it on, and clearing the
    // last one switches it off. The user can still change the box afterwards, until the next
    // change of selection.
    VectorClippingCheckBox->setChecked(any);
    ClippingTreeView->setFocus();
}

// Reached through Delete or Backspace in the tree. The headings are skipped by their negative
// ArrayID, so a selected heading alone removes nothing.
void TTrimForm::DeleteSelectedRecords() {
    if (!UserDialogs().Confirm(this, "Deleting primer/vector", "Do you really want to delete the selected nodes?")) return;
    // The survivors are copied into a new array, since erasing in place would shift the indexes
    // the remaining nodes still hold. The array then takes the order of the tree's nodes.
    TClippingRecordArray kept;
    for (const auto& n : ClippingTreeView->Nodes())
        if (n.Data.ArrayID >= 0 && !n.IsSelected)
            kept.push_back(MyAssemblyProject.ClippingRecord[static_cast<size_t>(n.Data.ArrayID)]);
    MyAssemblyProject.ClippingRecord = std::move(kept);
    RebuildClippingTree();
}

// The record is made only after the editor was accepted, so a cancelled editor leaves the project
// as it was.
void TTrimForm::AddRecord() {
    TEditPrimerVectorForm& editor = *EditPrimerVectorForm;
    editor.Load(TClippingRecord{}, false);
    if (UserDialogs().Run(editor) != QDialog::Accepted) return;
    TClippingRecord r;
    editor.StoreInto(r);
    // A new record takes part in clipping at once. The rebuild below reads this flag to select its
    // node.
    r.cs_selected = true;
    MyAssemblyProject.ClippingRecord.push_back(r);
    RebuildClippingTree();
    WarnOfDuplicateName(MyAssemblyProject.ClippingRecord.size() - 1);
}

// Informs only and changes nothing. The record at `index` is left out of the comparison, as it
// would match itself, and the first match ends the search, so several duplicates still give one
// message.
void TTrimForm::WarnOfDuplicateName(size_t index) {
    const auto& records = MyAssemblyProject.ClippingRecord;
    const std::string& name = records[index].cs_name;
    for (size_t k = 0; k < records.size(); ++k)
        if (k != index && records[k].cs_name == name)
            return UserDialogs().Inform(
                this, QString("The database holds another record named \"%1\". Choosing that name (as the batch "
                              "tool's -tpn does) uses both; give this one a name of its own to tell them apart.")
                          .arg(QString::fromStdString(name)));
}

// Opens the editor on a copy of the record's fields; the record changes only if the user saves.
// `index` is a place in ClippingRecord, as kept in a node's ArrayID.
void TTrimForm::EditRecord(int index) {
    auto& records = MyAssemblyProject.ClippingRecord;
    if (index < 0 || static_cast<size_t>(index) >= records.size()) return;
    TEditPrimerVectorForm& editor = *EditPrimerVectorForm;
    editor.Load(records[static_cast<size_t>(index)], true);
    const int result = UserDialogs().Run(editor);
    if (result == QDialog::Accepted)
        editor.StoreInto(records[static_cast<size_t>(index)]);
    else if (result == TEditPrimerVectorForm::kRemove)
        records.erase(records.begin() + index);
    else
        return;
    // Needed after saving because name or type may have changed, and after a removal because later
    // records move up: with record 2 erased, the former 3 is now 2. Cancel has returned before
    // this.
    RebuildClippingTree();
    // After a removal `index` names the following record or none at all, so the name check is made
    // only for a saved one.
    if (result == QDialog::Accepted) WarnOfDuplicateName(static_cast<size_t>(index));
}

// Searches the project, adds what was found, tells the user and only then refreshes the tree. New
// records are appended, so the ArrayIDs of the old nodes stay valid until the rebuild.
void TTrimForm::FindNewVectorMotifs() {
    // The controls stay disabled until the message is closed, so the records cannot be edited from
    // this dialog during the search.
    setEnabled(false);
    TVectormerItemArray motifs;
    Bit4FindPutativeVectors(MyAssemblyProject, motifs);
    const QString message = AddFoundMotifs(MyAssemblyProject, motifs, QDate::currentDate().toString("yyyy-MM-dd"));
    UserDialogs().Inform(this, message);
    setEnabled(true);
    setFocus();
    RebuildClippingTree();
}
