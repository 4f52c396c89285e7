#include "app/NB_StatusStrip.h"

#include "widgets/NB_Palette.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

namespace {
const QString kReady = "Ready";
constexpr int kBriefStatusMs = 5000;
} // namespace

TStatusStrip::TStatusStrip(QMainWindow& window) : QObject(&window) {
    namespace colours = ampliko::colours;
    auto* bar = new QStatusBar(&window);
    bar->setStyleSheet("QStatusBar { background: " + colours::Css(colours::DarkGreen) +
                       "; } QStatusBar QLabel { color: " + colours::Css(colours::Amber) + "; }");
    // A permanent label: menu hovering clears a status bar's passing messages.
    Label = new QLabel(kReady);
    bar->addWidget(Label);
    window.setStatusBar(bar);
    ReadyTimer = new QTimer(this);
    ReadyTimer->setSingleShot(true);
    connect(ReadyTimer, &QTimer::timeout, this, &TStatusStrip::ShowReady);
}

void TStatusStrip::Show(const QString& text) {
    ReadyTimer->stop();
    Label->setText(text);
    // The work that follows blocks the event loop: the strip shows the text now.
    Label->repaint();
}

void TStatusStrip::ShowBriefly(const QString& text) {
    Show(text);
    ReadyTimer->start(kBriefStatusMs);
}

void TStatusStrip::ShowReady() {
    Show(kReady);
}
