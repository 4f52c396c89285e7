#include "widgets/NB_ProgressForm.h"
#include "widgets/NB_Palette.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <cmath>

using namespace ampliko;

QString ampliko::FormatProgressElapsed(uint64_t ms) {
    return QString::asprintf("%dh : %dm : %ds", static_cast<int>(ms / 3600000), static_cast<int>((ms % 3600000) / 60000),
                             static_cast<int>((ms % 60000) / 1000));
}

QString ampliko::FormatProgressPercent(float percent) {
    return QString::asprintf("%2.1f", static_cast<double>(percent)) + " %";
}

namespace {
// The picture at the left: a strand of bases running down, in the base colours.
QPixmap ProgressPicture() {
    QPixmap pixmap(106, 139);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bases[4] = {QColor(0, 192, 0), QColor(0, 0, 255), QColor(0, 0, 0), QColor(255, 0, 0)};
    for (int i = 0; i < 12; ++i) {
        const double phase = i * 0.55;
        const int y = 10 + i * 10;
        const int x1 = 53 + static_cast<int>(30 * std::sin(phase)), x2 = 53 - static_cast<int>(30 * std::sin(phase));
        p.setPen(QPen(colours::PaleGrey, 2));
        p.drawLine(x1, y, x2, y);
        p.setPen(Qt::NoPen);
        p.setBrush(bases[i % 4]);
        p.drawEllipse(QPoint(x1, y), 4, 4);
        p.setBrush(bases[(i + 2) % 4]);
        p.drawEllipse(QPoint(x2, y), 4, 4);
    }
    return pixmap;
}
} // namespace

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Progress");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(393, 175);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setGeometry(4, 4, 385, 167);
    auto* picture = new QLabel(this);
    picture->setPixmap(ProgressPicture());
    picture->setGeometry(10, 18, 106, 139);

    StepLabel = new QLabel("Current Step", this);
    QFont bold = StepLabel->font();
    bold.setBold(true);
    bold.setUnderline(true);
    StepLabel->setFont(bold);
    StepLabel->setGeometry(128, 12, 255, 20);
    PercentLabel = new QLabel(this);
    PercentLabel->setGeometry(128, 34, 255, 20);
    CommentLabel = new QLabel(this);
    CommentLabel->setWordWrap(true);
    CommentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CommentLabel->setGeometry(128, 56, 229, 47);

    auto* cancel = CancelButton = new QPushButton("&Cancel", this);
    QFont buttonFont("Arial");
    buttonFont.setPixelSize(21);
    buttonFont.setBold(true);
    cancel->setFont(buttonFont);
    cancel->setFlat(true);
    cancel->setGeometry(246, 114, 122, 47);
    connect(cancel, &QPushButton::clicked, this, &TProgressForm::Cancel);
    StartTime = std::chrono::steady_clock::now();
}

void TProgressForm::CreateAndShow() {
    StartTime = std::chrono::steady_clock::now();
    Cancelled = false;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

bool TProgressForm::ShowProgessCheckCancelAction(const QString& AStepDescription, float APercent, const QString& AComment) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - StartTime);
    setWindowTitle("Elapsed Time: " + FormatProgressElapsed(static_cast<uint64_t>(ms.count())));
    StepLabel->setText(AStepDescription);
    PercentLabel->setText(FormatProgressPercent(APercent));
    CommentLabel->setText(AComment);
    QApplication::processEvents();
    return Cancelled;
}

void TProgressForm::HideCancelButton() {
    CancelButton->hide();
}

void TProgressForm::ResumeAfterCancel() {
    Cancelled = false;
    show();
}

void TProgressForm::Cancel() {
    Cancelled = true;
    hide();
}
