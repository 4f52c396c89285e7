#include "app/NB_AssemblyForm.h"

#include "app/NB_NumberFields.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_WindowSize.h"

#include "commands/NB_ProjectCommands.h"
#include "core/NB_Errors.h"
#include "core/NB_NameRule.h"
#include "core/NB_SettingLimits.h"
#include "widgets/NB_UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using namespace ampliko;

namespace {
// The size is part of the style: a style sheet does not take its font from the dialog.
const QString kOrange = "color: " + colours::Css(colours::Amber) + "; font-size: 11px;";

QLabel* Text(QWidget* parent, const QString& text, int x, int y, int w, bool bold = false, bool wrap = false) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(kOrange + (bold ? " font-weight: bold;" : ""));
    label->setWordWrap(wrap);
    label->move(x, y);
    // A wrapped text takes the lines its font needs, whatever font the system gives.
    label->ensurePolished();
    label->resize(w, wrap ? std::max(56, label->heightForWidth(w)) : 20);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QString ConsensusTypeText(int index) {
    switch (index) {
    case 1:
        return "Strict consensus: a base only where every read agrees; a gap column shows as a gap.";
    case 2:
        return "Quality consensus: at each column the base whose reads add up to the highest Phred quality (20 means one "
               "error in 100 bases); an ambiguity code only where two bases come close.";
    case 3:
        return "Mixed bases consensus: the quality consensus, with a two-base code (R, Y, ...) where the traces of both "
               "strands show the same two peaks (a heterozygous base).";
    default:
        return "Majority rule consensus: at each column the base most reads call; an ambiguity code where two tie.";
    }
}

QLineEdit* Edit(QWidget* parent, int x, int y) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(x, y, 52, 21);
    edit->setStyleSheet("QLineEdit { background: " + colours::Css(colours::Cream) + "; color: black; }");
    return edit;
}

} // namespace

TAssemblyForm::TAssemblyForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Ampliko - Assembly");
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::DarkGreen);
    setPalette(pal);

    int top = 0;
    Text(this, "Minimum overlap diagonal length", 11, top + 11, 460, true);
    MinOverlapLengthEdit = Edit(this, 34, top + 34);
    Text(this, "bases [8 bases or higher].", 92, top + 33, 360);
    Text(this, "An identical motif with at least this length must be present between a pair of sequences.", 92, top + 60, 380,
         false, true);
    top += 94;
    Text(this, "Minimum %-identity of complete overlapping fragment", 11, top + 11, 460, true);
    PercentIdentityEdit = Edit(this, 34, top + 34);
    Text(this, "% [75% or higher].", 92, top + 33, 360);
    auto* percentText = Text(this,
                             "The \"Minimal %-Identity\" is calculated from the whole overlapping regions of two sequences. "
                             "The 'free' overhanging ends are not considered. For sequences determined using Next Generation "
                             "Sequencing techniques a value above 95% is recommended. For other sequences a value of 85% could "
                             "be a good idea.",
                             92, top + 60, 380, false, true);
    percentText->resize(392, std::max(68, percentText->heightForWidth(392) + 2));
    // A font that needs more lines pushes the settings below down.
    top += 119 + std::max(0, percentText->height() - 68);
    Text(this, "Maximum number of consecutive gaps to insert", 11, top + 11, 460, true);
    MatrixSizeEdit = Edit(this, 34, top + 33);
    Text(this, "gaps [8 or higher].", 92, top + 33, 360);
    Text(this,
         "Defines how many consecutive gaps might be introduced while assembling two sequences. This is the matrix size of a "
         "shifting matrix.",
         92, top + 56, 380, false, true);
    top += 96;
    Text(this, "Search parameters", 11, top + 11, 460, true);
    FullSearchRadioButton = new QRadioButton("Full search", this);
    FullSearchRadioButton->setGeometry(75, top + 33, 200, 20);
    FullSearchRadioButton->setStyleSheet(kOrange);
    Text(this, "Searches the complete sequences. This algorithm is slower but exact.", 92, top + 56, 380, false, true);
    HeuristicSearchRadioButton = new QRadioButton("Fast search", this);
    HeuristicSearchRadioButton->setGeometry(75, top + 89, 200, 20);
    HeuristicSearchRadioButton->setStyleSheet(kOrange);
    HeuristicSearchRadioButton->setChecked(true);
    Text(this,
         "Searches only every k-th k-tuple of new sequences for possible overlaps with existing sequences. The sample order may "
         "influence the result.",
         92, top + 108, 380, false, true);
    top += 147;
    Text(this, "Contigs", 11, top + 11, 460, true);
    ConsensusTypeComboBox = new QComboBox(this);
    ConsensusTypeComboBox->addItems(
        {"Majority rule consensus", "Strict consensus", "Quality consensus", "Mixed bases consensus"});
    ConsensusTypeComboBox->setGeometry(34, top + 33, 200, 22);
    Text(this, "of new contigs.", 242, top + 34, 200);
    // The explanation follows the rule chosen.
    QLabel* consensusText = Text(this, ConsensusTypeText(0), 92, top + 58, 380, false, true);
    connect(ConsensusTypeComboBox, &QComboBox::currentIndexChanged, consensusText,
            [consensusText](int index) { consensusText->setText(ConsensusTypeText(index)); });
    SameStrandFirstCheckBox = new QCheckBox("Join same-strand overlaps first", this);
    SameStrandFirstCheckBox->setGeometry(34, top + 100, 400, 20);
    SameStrandFirstCheckBox->setStyleSheet(kOrange);
    top += 126;
    Text(this, "Specimens", 11, top + 11, 460, true);
    BySpecimenCheckBox = new QCheckBox("Assemble each specimen separately", this);
    BySpecimenCheckBox->setGeometry(34, top + 33, 400, 20);
    BySpecimenCheckBox->setStyleSheet(kOrange);
    BySpecimenCheckBox->setToolTip("<b>Assemble each specimen separately</b><br>The reads of each specimen (for example the "
                                   "forward and reverse read of a well) are assembled on their own, so related specimens "
                                   "never merge; a table of the specimens follows.");
    SpecimenPatternEdit = new QLineEdit(this);
    SpecimenPatternEdit->setGeometry(34, top + 58, 420, 21);
    SpecimenPatternEdit->setStyleSheet("QLineEdit { background: " + colours::Css(colours::Cream) + "; color: black; }");
    SpecimenPatternEdit->setPlaceholderText("Rule: name + _F/_R, -fwd/-rev, _1_F ... or a primer name");
    SpecimenPatternEdit->setToolTip("<b>Specimen rule</b><br>A regular expression whose first group ( ) names the specimen "
                                    "in a read's name. Empty: the name without a trailing direction tag (_F, _R, -fwd, "
                                    "-rev, .forward, _1_F ...) or primer name. Reads the rule does not fit form a "
                                    "specimen of their own.");
    Text(this, "Consensus kept:", 34, top + 87, 130);
    ConsensusEndsComboBox = new QComboBox(this);
    ConsensusEndsComboBox->addItems({"Whole consensus", "Columns read at least twice", "Columns read on both strands",
                                     "Columns of consensus quality 20 or more"});
    ConsensusEndsComboBox->setGeometry(154, top + 84, 300, 22);
    ConsensusEndsComboBox->setToolTip("<b>Consensus kept</b><br>The part of each consensus that is exported and counted in "
                                      "the specimen table: from the first to the last column that meets the choice. "
                                      "Barcodes usually keep the part read on both strands.");

    // The buttons keep their flat look, with a frame where the focus or the pointer is, and
    // stay in view below the settings, which scroll on a small screen.
    auto* footer = new QWidget(this);
    footer->resize(487, kButtonStrip);
    auto button = [&](const QString& text, int x) {
        auto* b = new QPushButton(text, footer);
        b->setGeometry(x, kButtonStrip - 48, 149, 44);
        b->setFlat(true);
        b->setStyleSheet("QPushButton { color: " + colours::Css(colours::Amber) +
                         "; font-weight: bold; border: 1px solid transparent; }"
                         " QPushButton:hover, QPushButton:focus { border: 1px solid " +
                         colours::Css(colours::Amber) + "; }");
        return b;
    };
    connect(button("&Assemble!", 487 - 2 * 153), &QPushButton::clicked, this, &QDialog::accept);
    connect(button("&Cancel", 487 - 153), &QPushButton::clicked, this, &QDialog::reject);
    const int settingsEnd = ConsensusEndsComboBox->geometry().bottom() + 12;
    ScrollWhenTooLarge(*this, QSize(487, std::max(kHeight - kButtonStrip, settingsEnd)), footer);
}

QString TAssemblyForm::FieldProblem() const {
    struct TField {
        QLineEdit* Edit;
        const TSettingRange& Range;
    };
    for (const TField& f : {TField{MinOverlapLengthEdit, kMinOverlapRange}, TField{PercentIdentityEdit, kMinMatchPercentRange},
                            TField{MatrixSizeEdit, kMatrixSizeRange}}) {
        double v = 0;
        try {
            v = f.Edit == PercentIdentityEdit ? DecimalFromField(f.Edit->text())
                                              : StrToInt(f.Edit->text().trimmed().toStdString());
        } catch (const EConvertError& e) {
            return QString::fromStdString(e.what());
        }
        // Values below the minimum are raised when stored; only those beyond the top are refused.
        if (v > static_cast<double>(f.Range.High)) return QString::fromStdString(f.Range.Describe()) + ".";
    }
    const std::string pattern = SpecimenPatternEdit->text().trimmed().toStdString();
    if (BySpecimenCheckBox->isChecked() && !pattern.empty())
        if (const std::string problem = SpecimenRuleProblem(pattern); !problem.empty())
            return "The specimen rule " + QString::fromStdString(problem) + ".";
    return {};
}

void TAssemblyForm::done(int result) {
    if (result == Accepted)
        if (const QString problem = FieldProblem(); !problem.isEmpty()) return UserDialogs().Warn(this, problem);
    QDialog::done(result);
}

void TAssemblyForm::Fill(const TAssemblyProject& p) {
    MinOverlapLengthEdit->setText(QString::number(p.MinOverlap));
    PercentIdentityEdit->setText(DecimalFieldText(p.MinMatchPercent));
    MatrixSizeEdit->setText(QString::number(p.MatrixSize));
    (p.Do_Fast_Search ? HeuristicSearchRadioButton : FullSearchRadioButton)->setChecked(true);
    ConsensusTypeComboBox->setCurrentIndex(std::clamp<int>(p.NewContigConsensusType, ctMajorityRule, ctMixedBases));
    SameStrandFirstCheckBox->setChecked(p.JoinSameStrandFirst);
    BySpecimenCheckBox->setChecked(p.AssembleEachSpecimen);
    SpecimenPatternEdit->setText(QString::fromStdString(p.SpecimenPattern));
    ConsensusEndsComboBox->setItemText(3, QString("Columns of consensus quality %1 or more").arg(p.ConsensusEnds.MinQuality));
    ConsensusEndsComboBox->setCurrentIndex(static_cast<int>(p.ConsensusEnds.Kind));
}

void TAssemblyForm::Store(TAssemblyProject& p) {
    int overlap = StrToInt(MinOverlapLengthEdit->text().trimmed().toStdString());
    if (overlap < kDialogLeastMinOverlap) MinOverlapLengthEdit->setText(QString::number(overlap = kDialogLeastMinOverlap));
    p.MinOverlap = static_cast<uint32_t>(overlap);
    double percent = DecimalFromField(PercentIdentityEdit->text());
    if (percent < kDialogLeastMinMatchPercent)
        PercentIdentityEdit->setText(QString::number(percent = kDialogLeastMinMatchPercent));
    p.MinMatchPercent = static_cast<float>(percent);
    int matrix = static_cast<uint16_t>(StrToInt(MatrixSizeEdit->text().trimmed().toStdString()));
    if (matrix < kDialogLeastMatrixSize) MatrixSizeEdit->setText(QString::number(matrix = kDialogLeastMatrixSize));
    p.MatrixSize = static_cast<uint16_t>(matrix);
    p.Do_Fast_Search = HeuristicSearchRadioButton->isChecked();
    p.NewContigConsensusType = ConsensusTypeComboBox->currentIndex();
    p.JoinSameStrandFirst = SameStrandFirstCheckBox->isChecked();
    p.AssembleEachSpecimen = BySpecimenCheckBox->isChecked();
    p.SpecimenPattern = SpecimenPatternEdit->text().trimmed().toStdString();
    p.ConsensusEnds.Kind = static_cast<TConsensusEndsKind>(std::max(ConsensusEndsComboBox->currentIndex(), 0));
}
