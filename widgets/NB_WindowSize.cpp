#include "widgets/NB_WindowSize.h"

#include <QScreen>
#include <QWidget>

QSize ampliko::FittedWindowSize(const TWindowSize& remembered, QSize fallback, const QScreen* screen) {
    QSize size = remembered.Width > 0 && remembered.Height > 0 ? QSize(remembered.Width, remembered.Height) : fallback;
    // Room for the window's frame and title bar, which the size does not count.
    if (screen) size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    return size.expandedTo(QSize(320, 200));
}

void ampliko::RememberWindowSize(const QWidget& window, TWindowSize& remembered) {
    if (window.isVisible() && !window.isMaximized() && !window.isFullScreen()) remembered = {window.width(), window.height()};
}
