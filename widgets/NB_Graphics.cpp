/*
 * Painting helpers over QPainter: palette lookup, colour gradients and small shapes. Gradients are
 * built from one-pixel strips; the header variant renders through DrawGradient into a cached image
 * and afterwards only copies it. The triangle and ellipse set their own pen and brush between save
 * and restore, while the arrow uses what the caller has set.
 */
#include "widgets/NB_Graphics.h"

#include <QPaintDevice>
#include <QPolygon>

#include "widgets/NB_Palette.h"

#include <algorithm>
#include <cmath>
#include <deque>

using namespace ampliko;

// Entries hold red in the lowest byte, so 0x00FF8000 gives red 0, green 128, blue 255. The mask
// wraps the code into 0 to 15: 17 reads entry 1.
QColor ampliko::BaseColor(const TBaseColorTable& palette, int code) {
    const int32_t v = palette[static_cast<size_t>(code & 15)];
    return QColor(v & 255, (v >> 8) & 255, (v >> 16) & 255);
}

void ampliko::DrawGradient(QPainter& canvas, const QRect& rect, bool horizontal, const std::vector<QColor>& colours,
                           int highIndex) {
    // highIndex is the index of the last colour used, so the vector needs at least highIndex + 1
    // entries.
    if (highIndex < 1 || static_cast<int>(colours.size()) <= highIndex) throw EGradientColors();
    const int N = highIndex;
    const int L = horizontal ? rect.width() : rect.height();
    const int seg = static_cast<int>(std::nearbyint(static_cast<double>(L) / N));
    // One-pixel strips filled rather than lines stroked: the same pixels at a fraction of the
    // cost, which every row of the editors pays on every paint.
    for (int k = 0; k < N; ++k) {
        // The last segment takes what rounding left: 10 pixels in 3 segments give seg 3, and the
        // last one covers offsets 6 to 9. Earlier segments run one pixel into the next, where both
        // have the same colour.
        const int len = k == N - 1 ? L - k * seg - 1 : seg;
        const QColor& from = colours[static_cast<size_t>(k)];
        const QColor& to = colours[static_cast<size_t>(k) + 1];
        for (int t = 0; t <= len; ++t) {
            // With len 0 there is one strip and nothing to divide by.
            auto mix = [&](int a, int b) { return len > 0 ? static_cast<int>(a + (b - a) * static_cast<double>(t) / len) : a; };
            const QColor colour(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
            const int offset = k * seg + t;
            if (horizontal)
                canvas.fillRect(QRect(rect.left() + offset, rect.top(), 1, rect.height()), colour);
            else
                canvas.fillRect(QRect(rect.left(), rect.top() + offset, rect.width(), 1), colour);
        }
    }
}

void ampliko::DrawHeaderGradient(QPainter& canvas, const QRect& rect) {
    // Drawn once per size and pixel ratio, then copied: rows of the editors all start from it.
    // Only the sizes in use are kept: resizing a window passes through many widths.
    struct TPicture {
        int Width, Height;
        qreal Ratio;
        QImage Image;
    };
    constexpr size_t kKept = 16;
    thread_local std::deque<TPicture> cache;
    const qreal ratio = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
    auto it = std::find_if(cache.begin(), cache.end(), [&](const TPicture& p) {
        return p.Width == rect.width() && p.Height == rect.height() && p.Ratio == ratio;
    });
    if (it == cache.end()) {
        // Sized in device pixels: 100 by 20 at ratio 2 gives a 200 by 40 image, which p still
        // addresses as 100 by 20.
        QImage image(QSize(rect.width(), rect.height()) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        QPainter p(&image);
        DrawGradient(p, QRect(0, 0, rect.width(), rect.height()), false, {colours::HeaderTop, colours::HeaderBottom}, 1);
        // The painter must let go of the image before it is moved into the cache.
        p.end();
        // Hits do not reorder the deque, so the picture rendered longest ago leaves first.
        if (cache.size() == kKept) cache.pop_back();
        cache.push_front({rect.width(), rect.height(), ratio, std::move(image)});
        it = cache.begin();
    }
    canvas.drawImage(rect.topLeft(), it->Image);
}

void ampliko::DrawTriangle(QPainter& canvas, int x1, int y1, int x2, int y2, int x3, int y3, const QColor& fill,
                           const QColor& line) {
    canvas.save();
    canvas.setBrush(fill);
    canvas.setPen(line);
    canvas.drawPolygon(QPolygon({QPoint(x1, y1), QPoint(x2, y2), QPoint(x3, y3)}));
    canvas.restore();
}

void ampliko::DrawEllipse(QPainter& canvas, int x1, int y1, int x2, int y2, const QColor& fill, const QColor& line) {
    canvas.save();
    canvas.setBrush(fill);
    canvas.setPen(line);
    // QRect counts its corner point as inside, so the minus 1 makes the rectangle x2 - x1 wide: 0
    // to 10 gives 10.
    canvas.drawEllipse(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
    canvas.restore();
}

void ampliko::DrawArrow(QPainter& canvas, int xFrom, int top, int xTo, int bottom, int shaftWidth, int headLength,
                        bool pointsRight) {
    const int mid = static_cast<int>(std::nearbyint((top + bottom) / 2.0));
    // Integer halves: a shaftWidth of 5 puts the edges 2 above and 2 below mid.
    const int yA = mid - shaftWidth / 2, yB = mid + shaftWidth / 2;
    QPolygon arrow;
    if (pointsRight)
        arrow << QPoint(xFrom, yA) << QPoint(xTo - headLength, yA) << QPoint(xTo - headLength, top) << QPoint(xTo, mid)
              << QPoint(xTo - headLength, bottom) << QPoint(xTo - headLength, yB) << QPoint(xFrom, yB);
    else
        arrow << QPoint(xFrom, mid) << QPoint(xFrom + headLength, top) << QPoint(xFrom + headLength, yA) << QPoint(xTo, yA)
              << QPoint(xTo, yB) << QPoint(xFrom + headLength, yB) << QPoint(xFrom + headLength, bottom);
    canvas.drawPolygon(arrow);
}
