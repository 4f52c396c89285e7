#pragma once

#include "core/NB_Colors.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace ampliko {
// The base palette as colours; the engine's table (read from and written to the configuration
// file) is the one source, so every drawing uses the palette as it stands.
QColor BaseColor(const TBaseColorTable& palette, int code);

// Nearest pixel, ties to even; a value that is not a number counts as 0. Inline: drawing calls it
// for every point of every trace.
inline long long Rnd(double x) {
    if (!std::isfinite(x)) return 0;
    return std::llrint(std::clamp(x, -1e15, 1e15));
}
} // namespace ampliko

class EGradientColors : public std::invalid_argument {
public:
    EGradientColors() : std::invalid_argument("Es müssen mindestens zwei Farben angegeben werden.") {}
};

namespace ampliko {
// Each routine leaves the painter's pen and brush as it found them.
void DrawGradient(QPainter& canvas, const QRect& rect, bool horizontal, const std::vector<QColor>& colours, int highIndex);
// The editors' row background (DrawGradient from the header top to the header bottom colour,
// vertical), drawn once per size and pixel ratio and copied after.
void DrawHeaderGradient(QPainter& canvas, const QRect& rect);
void DrawTriangle(QPainter& canvas, int x1, int y1, int x2, int y2, int x3, int y3, const QColor& fill, const QColor& line);
void DrawEllipse(QPainter& canvas, int x1, int y1, int x2, int y2, const QColor& fill, const QColor& line);
// A block arrow in the painter's current brush and pen.
void DrawArrow(QPainter& canvas, int xFrom, int top, int xTo, int bottom, int shaftWidth, int headLength, bool pointsRight);
} // namespace ampliko
