#pragma once

#include "core/NB_Settings.h"

#include <QSize>

class QDialog;
class QScreen;
class QWidget;

namespace ampliko {
// The size a window opens at: the one remembered for its kind (else `fallback`), no larger than
// the free part of the screen it opens on, so its edges and buttons stay reachable.
QSize FittedWindowSize(const TWindowSize& remembered, QSize fallback, const QScreen* screen);
// Makes a window no larger than the free part of its screen (frame included).
void FitOnScreen(QWidget& window);
// Puts a dialog's content, laid out by hand at `content` size, into a scroll area, and makes the
// dialog as large as the content where the screen has room, else as large as the screen allows:
// on a low screen or at a large scale its buttons can still be reached. A `footer` (a strip of
// buttons, as wide as the content) stays below the scroll area, always in view.
void ScrollWhenTooLarge(QDialog& dialog, QSize content, QWidget* footer = nullptr);
// Remembers a shown window's size for the next window of its kind.
void RememberWindowSize(const QWidget& window, TWindowSize& remembered);
} // namespace ampliko
