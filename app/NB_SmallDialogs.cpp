#include "app/NB_SmallDialogs.h"
#include "widgets/NB_Palette.h"
#include "widgets/NB_UserDialogs.h"
#include "widgets/NB_WindowSize.h"

#include "core/NB_Project.h"
#include "core/NB_SettingLimits.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

using namespace ampliko;

QColor ampliko::ColorOfValue(int32_t v) {
    return QColor(v & 255, (v >> 8) & 255, (v >> 16) & 255);
}
int32_t ampliko::ValueOfColor(const QColor& c) {
    return c.red() | c.green() << 8 | c.blue() << 16;
}

namespace {
constexpr int kLetterCodes[4] = {8, 4, 2, 1}; // A, C, G, T
constexpr const char* kLetters[4] = {" A ", " C ", " G ", " T "};
} // namespace

TConfigurationForm::TConfigurationForm(TBaseColorTable& palette, int* qualityMargin, double* secondPeakRatio,
                                       bool* checkForUpdates, QWidget* parent)
    : QDialog(parent), Palette(palette), QualityMargin(qualityMargin), SecondPeakRatio(secondPeakRatio),
      CheckForUpdates(checkForUpdates) {
    setWindowTitle("Ampliko - Configuration");
    const int updates = checkForUpdates ? 28 : 0, ratio = secondPeakRatio ? 32 : 0;
    const int extra = (qualityMargin ? 56 : 0) + ratio + updates;
    setFixedSize(325, 122 + extra);
    if (checkForUpdates) {
        UpdatesCheckBox = new QCheckBox("Check for updates at start-up", this);
        UpdatesCheckBox->setGeometry(12, 74 + extra - updates, 300, 22);
        UpdatesCheckBox->setToolTip("<b>Check for updates at start-up</b><br>Asks the update server, when one is set, "
                                    "whether a newer release exists.");
    }
    if (qualityMargin) {
        auto* label = new QLabel("Quality consensus: ambiguity code where two bases'\nPhred sums differ by at most", this);
        label->setGeometry(12, 74, 250, 36);
        MarginSpinBox = new QSpinBox(this);
        MarginSpinBox->setRange(0, 200);
        MarginSpinBox->setGeometry(262, 80, 51, 24);
        MarginSpinBox->setToolTip("<b>Quality consensus margin</b><br>Where the summed Phred qualities of two bases in a column "
                                  "differ by no more than this, the quality consensus writes the ambiguity code of both.");
    }
    if (secondPeakRatio) {
        const int top = 74 + (qualityMargin ? 56 : 0);
        auto* label =
            new QLabel("Second peaks: a base has a second one where\nanother peak reaches this part of its height", this);
        label->setGeometry(12, top - 6, 250, 36);
        RatioSpinBox = new QDoubleSpinBox(this);
        RatioSpinBox->setRange(kLowestSecondaryPeakRatio, kHighestSecondaryPeakRatio);
        RatioSpinBox->setSingleStep(0.01);
        RatioSpinBox->setDecimals(2);
        RatioSpinBox->setGeometry(262, top, 51, 24);
        RatioSpinBox->setToolTip("<b>Second-peak ratio</b><br>A base call shows a second base (a heterozygous site, or an "
                                 "indel in one allele) where another channel's peak is at least this part of the called "
                                 "one's. Lower finds more, and more noise.");
        label->setBuddy(RatioSpinBox);
    }
    auto* title = new QLabel("Adjust nucleotide colors", this);
    title->setGeometry(12, 8, 300, 18);
    QFont letterFont("Tahoma");
    letterFont.setPixelSize(21);
    letterFont.setBold(true);
    for (int lane = 0; lane < 4; ++lane) {
        auto* letter = new QLabel(kLetters[lane], this);
        letter->setFont(letterFont);
        letter->setAlignment(Qt::AlignCenter);
        letter->setAutoFillBackground(true);
        letter->setGeometry(12 + lane * 48, 32, 40, 32);
        letter->setCursor(Qt::PointingHandCursor);
        letter->installEventFilter(this);
        Letters[static_cast<size_t>(lane)] = letter;
    }
    auto* reset = new QPushButton("&Reset", this);
    reset->setToolTip("<b>Reset</b><br>Resets all settings to default values.");
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setToolTip("Click to close this window without changing any configuration parameter.");
    auto* ok = new QPushButton("&OK", this);
    ok->setToolTip("<b>OK</b>Click to accept the changes.");
    reset->setGeometry(12, 80 + extra, 95, 30);
    cancel->setGeometry(115, 80 + extra, 95, 30);
    ok->setGeometry(218, 80 + extra, 95, 30);
    connect(reset, &QPushButton::clicked, this, &TConfigurationForm::ResetToDefaults);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    SetParameters();
}

void TConfigurationForm::ShowLetter(int lane) {
    QLabel* letter = Letters[static_cast<size_t>(lane)];
    QPalette pal = letter->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Colors[static_cast<size_t>(lane)]);
    letter->setPalette(pal);
}

void TConfigurationForm::SetParameters() {
    for (int lane = 0; lane < 4; ++lane) {
        Colors[static_cast<size_t>(lane)] = ColorOfValue(Palette[kLetterCodes[lane]]);
        ShowLetter(lane);
    }
    if (QualityMargin) MarginSpinBox->setValue(*QualityMargin);
    if (SecondPeakRatio) RatioSpinBox->setValue(*SecondPeakRatio);
    if (CheckForUpdates) UpdatesCheckBox->setChecked(*CheckForUpdates);
}

void TConfigurationForm::GetParameters() {
    for (int lane = 0; lane < 4; ++lane) Palette[kLetterCodes[lane]] = ValueOfColor(Colors[static_cast<size_t>(lane)]);
    if (QualityMargin) *QualityMargin = MarginSpinBox->value();
    if (SecondPeakRatio) *SecondPeakRatio = RatioSpinBox->value();
    if (CheckForUpdates) *CheckForUpdates = UpdatesCheckBox->isChecked();
}

// The palette goes back to its defaults at once, whether the dialog then ends with OK or not.
void TConfigurationForm::ResetToDefaults() {
    Palette = DefaultBaseColors();
    if (QualityMargin) *QualityMargin = kDefaultQualityConsensusMargin;
    if (SecondPeakRatio) *SecondPeakRatio = kDefaultSecondaryPeakRatio;
    SetParameters();
}

bool TConfigurationForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        for (int lane = 0; lane < 4; ++lane)
            if (watched == Letters[static_cast<size_t>(lane)]) {
                const QColor chosen = UserDialogs().ChooseColor(this, Colors[static_cast<size_t>(lane)]);
                if (chosen.isValid()) {
                    Colors[static_cast<size_t>(lane)] = chosen;
                    ShowLetter(lane);
                }
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

std::pair<QString, QString> ampliko::SplitVersionText(const QString& version) {
    const int dot = version.lastIndexOf('.');
    if (dot < 0) return {};
    return {"Version " + version.left(dot), "[Build " + version.mid(dot + 1) + "]"};
}

TSplashScreen::TSplashScreen(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog);
    setFixedSize(407, 245);
    Title = "Ampliko";
    std::tie(VersionLine, BuildLine) = SplitVersionText(AMPLIKO_VERSION);
}

void TSplashScreen::showEvent(QShowEvent* event) {
    // Centred on the screen, not over the narrow main window at its left edge.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) move(screen->geometry().center() - rect().center());
    // Two seconds from each showing: the window is made once and shown at start-up.
    QTimer::singleShot(2000, this, &QDialog::accept);
    QDialog::showEvent(event);
}

void TSplashScreen::mousePressEvent(QMouseEvent*) {
    accept();
}

void TSplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, colours::DarkGreen);
    background.setColorAt(1, colours::DeepGreen);
    p.fillRect(rect(), background);
    p.setPen(colours::Amber);
    QFont title = font();
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(24, 28, 360, 56), Qt::AlignLeft | Qt::AlignVCenter, Title);
    QFont line = font();
    line.setPixelSize(14);
    p.setFont(line);
    p.setPen(colours::PaleAmber);
    p.drawText(QRect(26, 92, 360, 20), Qt::AlignLeft, VersionLine);
    p.drawText(QRect(26, 112, 360, 20), Qt::AlignLeft, BuildLine);
    p.drawText(QRect(26, 150, 360, 80), Qt::AlignLeft | Qt::TextWordWrap,
               "Sequence assembly for the laboratory: reads from chromatograms, flowgrams and "
               "sequence files, trimmed, assembled and edited against their traces.");
}

TProjectInfoForm::TProjectInfoForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Project information");
    resize(824, 584);
    FitOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Project Name:"));
    ProjectNameEdit = new QLineEdit;
    QFont bold = ProjectNameEdit->font();
    bold.setBold(true);
    ProjectNameEdit->setFont(bold);
    layout->addWidget(ProjectNameEdit);
    layout->addWidget(new QLabel("Information:"));
    InfoMemo = new QPlainTextEdit;
    InfoMemo->setReadOnly(true);
    layout->addWidget(InfoMemo, 1);
    layout->addWidget(new QLabel("Add your comments:"));
    CommentsMemo = new QPlainTextEdit;
    CommentsMemo->setFont(bold);
    CommentsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    CommentsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CommentsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(CommentsMemo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("&Cancel");
    auto* ok = new QPushButton("&OK");
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
