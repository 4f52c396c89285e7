#pragma once

#include "core/NB_Settings.h"

#include <QSize>

class QScreen;
class QWidget;

namespace ampliko {
// The size a window opens at: the one remembered for its kind (else `fallback`), no larger than
// the free part of the screen it opens on, so its edges and buttons stay reachable.
QSize FittedWindowSize(const TWindowSize& remembered, QSize fallback, const QScreen* screen);
// Remembers a shown window's size for the next window of its kind.
void RememberWindowSize(const QWidget& window, TWindowSize& remembered);
} // namespace ampliko
