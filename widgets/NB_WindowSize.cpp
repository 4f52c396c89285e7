/*
 * Keeps windows within the free area of their screen, less an allowance for the frame. Sizes are
 * clamped when a window opens or is refitted, and a dialog too large for the screen gets its
 * children moved into a scroll area.
 */
#include "widgets/NB_WindowSize.h"

#include <QDialog>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Room for a window's frame and title bar, which its size does not count.
const QSize kFrame(16, 48);

QSize FreeRoom(const QWidget& window) {
    const QScreen* screen = window.screen();
    // Without a screen the result is Qt's largest widget size, so bounding by it changes nothing.
    return screen ? screen->availableGeometry().size() - kFrame : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}
} // namespace

QSize ampliko::FittedWindowSize(const TWindowSize& remembered, QSize fallback, const QScreen* screen) {
    QSize size = remembered.Width > 0 && remembered.Height > 0 ? QSize(remembered.Width, remembered.Height) : fallback;
    if (screen) size = size.boundedTo(screen->availableGeometry().size() - kFrame);
    // The minimum comes last and wins: a remembered 100x900 with 1350x680 of room becomes 320x680.
    return size.expandedTo(QSize(320, 200));
}

void ampliko::RememberWindowSize(const QWidget& window, TWindowSize& remembered) {
    // A maximized or full-screen size is skipped, or the next window would open that large.
    if (window.isVisible() && !window.isMaximized() && !window.isFullScreen()) remembered = {window.width(), window.height()};
}

void ampliko::FitOnScreen(QWidget& window) {
    window.resize(window.size().boundedTo(FreeRoom(window)));
}

void ampliko::ScrollWhenTooLarge(QDialog& dialog, QSize content, QWidget* footer) {
    auto* inner = new QWidget;
    inner->setFixedSize(content);
    inner->setAutoFillBackground(true);
    inner->setPalette(dialog.palette());
    inner->setFont(dialog.font()); // the content keeps the dialog's font, as it was laid out in
    // Only direct children move; deeper widgets follow their parents.
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child != footer) child->setParent(inner);
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(inner);
    area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(area, 1);
    if (footer) {
        footer->setFixedHeight(footer->height());
        layout->addWidget(footer);
    }
    const QSize room = FreeRoom(dialog);
    // Where the content is cut, a scroll bar takes room beside or below it.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize size = content;
    if (footer) {
        size.rheight() += footer->height();
        dialog.setMinimumHeight(std::min(room.height(), footer->height() + 3 * bar));
    }
    // Height goes first, as the added width may itself overflow. With content 800x900, footer 50,
    // bar 16 and room 1000x700, the maximum is 816x950 and the dialog opens at 816x700.
    if (size.height() > room.height()) size.rwidth() += bar;
    if (size.width() > room.width()) size.rheight() += bar;
    dialog.setMaximumSize(size);
    dialog.resize(size.boundedTo(room));
}
