#include "editors/NB_SignalStrip.h"

#include "core/NB_SeqUtils.h"
#include "widgets/NB_Graphics.h"
#include "widgets/NB_Palette.h"

#include <QFontMetrics>
#include <QImage>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ampliko;

namespace colours = ampliko::colours;

namespace {

constexpr int kBarWidth = 10, kBarPitch = 11;
// Bit4 codes of G, A, T, C: the order of the trace lanes and the flow letters drawn.
constexpr int kCodeG = 2, kCodeA = 8, kCodeT = 1, kCodeC = 4;

// Fill of the cursor box: cream where the cursor column holds no base of the sample, light grey
// on a trimmed base, yellow on a kept one. `bases` is the number of bases the signal covers.
QColor CursorFill(const TStripView& v, long long bases) {
    const long long d = static_cast<long long>(v.BasePos) - v.Offset;
    if (d < 1 || d > bases) return colours::Cream;
    if (d < v.LeftTrimPos || d > v.RightTrimPos) return colours::TrimmedFill;
    return colours::Yellow;
}

void DrawCursorBox(QPainter& p, int w, int h, int xtick, const QColor& fill) {
    const long long x1 = Rnd(w / 2.0 - xtick / 2.0), x2 = Rnd(w / 2.0 + xtick / 2.0);
    p.setBrush(fill);
    p.setPen(QPen(colours::Amber, 1));
    // Top and bottom edges fall outside the strip.
    p.drawRect(static_cast<int>(x1), -1, static_cast<int>(x2 - x1 - 1), h + 1);
}

// The sample lies wholly outside the view: only the box and an arrow pointing to it.
bool DrawOffViewArrow(QPainter& p, int w, int h, const TStripView& v, bool leftOfView) {
    const bool rightOfView = static_cast<long long>(v.Offset) > static_cast<long long>(v.BasePos) - 1 + v.BasesInView / 2;
    if (!leftOfView && !rightOfView) return false;
    DrawCursorBox(p, w, h, v.Xtick, colours::Cream);
    if (leftOfView)
        DrawTriangle(p, 14, 0, 14, h, 4, h / 2, colours::ArrowFill, colours::ArrowLine);
    else
        DrawTriangle(p, w - 14, 0, w - 4, h / 2, w - 14, h, colours::ArrowFill, colours::ArrowLine);
    return true;
}

QColor LaneColor(const TBaseColorTable& palette, int lane, bool reverse) {
    const uint8_t code = kTraceLaneCodes[lane];
    return BaseColor(palette, reverse ? ComplementCode(code) : code);
}

// The scans shown: spacing s (scans per base, negative on the reverse strand, which mirrors the
// strip) and the first and last scan, so that the peak under the cursor sits in the middle.
struct TScanWindow {
    double s = 0;
    long long first = 0, last = -1;
};

TScanWindow ForwardWindow(const TNBWordArray& ploc, long long j, double b) {
    const long long n = static_cast<long long>(ploc.size());
    // Indices are kept inside the read: short reads have fewer bases than the view.
    auto P = [&](long long k) { return static_cast<double>(ploc[static_cast<size_t>(std::clamp(k, 0LL, n - 1))]); };
    TScanWindow w;
    if (j <= b / 2) {
        w.s = 2 * (P(Rnd(b / 2)) - P(0)) / b;
        w.first = Rnd(P(0)) + Rnd((j - 1 - b / 2) * w.s);
    } else if (j > n) {
        w.s = 2 * (P(n - 1) - P(Rnd(n - 1 - b / 2))) / b;
        w.first = Rnd(P(n - 1)) - Rnd((n - j + b / 2) * w.s);
    } else {
        if (j < n - b / 2) {
            w.s = (P(Rnd(j + b / 2)) - P(Rnd(j - b / 2))) / b;
        } else {
            const long long den = n - Rnd(j - b / 2) - 1;
            w.s = den != 0 ? (P(n - 1) - P(Rnd(j - b / 2))) / static_cast<double>(den) : 0;
        }
        w.first = Rnd(P(j - 1) - b * w.s / 2);
    }
    w.last = Rnd(w.first + (b + 1) * w.s);
    return w;
}

TScanWindow ReverseWindow(const TNBWordArray& ploc, long long j, double b) {
    const long long n = static_cast<long long>(ploc.size());
    auto P = [&](long long k) { return static_cast<double>(ploc[static_cast<size_t>(std::clamp(k, 0LL, n - 1))]); };
    TScanWindow w;
    if (j < 1) {
        w.s = -2 * (P(Rnd(b / 2)) - P(0)) / b;
        w.first = Rnd(P(0)) - Rnd((j - 1 - b / 2) * w.s);
        w.last = Rnd(w.first - b * w.s);
    } else if (j > n) {
        w.s = -2 * (P(n - 1) - P(Rnd(n - 1 - b / 2))) / b;
        w.first = Rnd(P(n - 1)) - Rnd((j - n - b / 2) * w.s);
        w.last = Rnd(w.first - (b + 1) * w.s);
    } else {
        if (Rnd(j - 1 - b / 2) < 0)
            w.s = -2 * (P(Rnd(b / 2)) - P(0)) / b;
        else
            w.s = -2 * (P(j - 1) - P(Rnd(j - 1 - b / 2))) / b;
        w.last = Rnd(P(j - 1) - b * w.s / 2);
        w.first = Rnd(w.last + b * w.s);
    }
    return w;
}

// One lane as a polyline, scaled to the strip height by its own maximum in the window; `sb` is
// the window's width in scans (negative on the reverse strand).
void DrawLane(QPainter& p, const TNBWordArray& lane, const TScanWindow& win, long long lead, double sb, bool reverse, int w,
              int h, const QColor& colour) {
    const long long last = std::min<long long>(win.last, static_cast<long long>(lane.size()) - 1);
    if (win.first > last) return;
    double m = 1;
    for (long long i = win.first; i <= last; ++i)
        if (lane[static_cast<size_t>(i)] > m) m = static_cast<double>(Rnd(1.1 * lane[static_cast<size_t>(i)]));
    thread_local std::vector<QPoint> line;
    line.clear();
    for (long long i = win.first; i <= last; ++i) {
        const double x = (reverse ? w : 0) + static_cast<double>(i - win.first + lead) / sb * w;
        const double y = h - Rnd(lane[static_cast<size_t>(i)] / m * h) - 1;
        line.emplace_back(static_cast<int>(Rnd(x)), static_cast<int>(y));
    }
    DropHiddenPoints(line);
    // A cosmetic pen: one device pixel wide at any pixel ratio, drawn without the stroker that a
    // scaled pen needs (the same pixels at ratio 1).
    p.setPen(QPen(colour, 0));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line.data(), static_cast<int>(line.size()));
}

// A light veil over the columns of trimmed bases, so the kept part of a trace stands out. The
// cursor box keeps its own fill, which already tells a trimmed base.
void GreyTrimmedEnds(QPainter& p, int w, int h, const TStripView& v) {
    const long long x1 = Rnd(w / 2.0 - v.Xtick / 2.0), x2 = Rnd(w / 2.0 + v.Xtick / 2.0);
    p.save();
    p.setClipRegion(QRegion(0, 0, w, h).subtracted(QRect(static_cast<int>(x1), 0, static_cast<int>(x2 - x1), h)),
                    Qt::IntersectClip);
    // Column of base d is centred at w/2 + (d + Offset - BasePos) * Xtick.
    auto left = [&](long long d) {
        return static_cast<long long>(Rnd(w / 2.0 + static_cast<double>(d + v.Offset - v.BasePos) * v.Xtick - v.Xtick / 2.0));
    };
    const long long keptFrom = std::clamp<long long>(left(v.LeftTrimPos), 0, w);
    const long long keptTo = std::clamp<long long>(left(static_cast<long long>(v.RightTrimPos) + 1), 0, w);
    if (keptFrom > 0) p.fillRect(0, 0, static_cast<int>(keptFrom), h, colours::TrimmedVeil);
    if (keptTo < w) p.fillRect(static_cast<int>(keptTo), 0, static_cast<int>(w - keptTo), h, colours::TrimmedVeil);
    p.restore();
}

void DrawTraceStrip(QPainter& p, int w, int h, const TTraceDataObject& t, const TStripView& v, const TBaseColorTable& palette) {
    const long long n = static_cast<long long>(t.PLOC.size());
    const long long pos = v.BasePos, off = v.Offset, half = v.BasesInView / 2;
    const bool leftOfView = v.IsRevComp ? n + off < pos - half : n + off < pos - half + 1;
    if (DrawOffViewArrow(p, w, h, v, leftOfView)) return;
    DrawCursorBox(p, w, h, v.Xtick, CursorFill(v, n));
    if (n == 0 || v.BasesInView == 0) return;
    const double b = v.BasesInView;
    const long long j = v.IsRevComp ? n + 1 - (pos - off) : pos - off;
    TScanWindow win = v.IsRevComp ? ReverseWindow(t.PLOC, j, b) : ForwardWindow(t.PLOC, j, b);
    const double sb = win.s * b;
    // A spacing that cannot be measured (peaks all at one scan) gives no curves.
    if (!std::isfinite(sb) || sb == 0) return;
    const long long lead = win.first < 0 ? -win.first : 0;
    win.first = std::max(win.first, 0LL);
    win.last = std::min<long long>(win.last, static_cast<long long>(t.ProcTrace[0].size()) - 1);
    for (int lane = 0; lane < 4; ++lane)
        DrawLane(p, t.ProcTrace[static_cast<size_t>(lane)], win, lead, sb, v.IsRevComp, w, h,
                 LaneColor(palette, lane, v.IsRevComp));
    GreyTrimmedEnds(p, w, h, v);
}

QColor FlowColor(const TBaseColorTable& palette, char flow, bool reverse, const QColor& previous) {
    switch (flow) {
    case 'G':
        return BaseColor(palette, reverse ? kCodeC : kCodeG);
    case 'A':
        return BaseColor(palette, reverse ? kCodeT : kCodeA);
    case 'T':
        return BaseColor(palette, reverse ? kCodeA : kCodeT);
    case 'C':
        return BaseColor(palette, reverse ? kCodeG : kCodeC);
    default:
        return previous;
    }
}

void DrawFlowgramStrip(QPainter& p, int w, int h, const TFlowgramDataObject& f, const TStripView& v,
                       const TBaseColorTable& palette) {
    const long long nb = static_cast<long long>(f.FlowIndex.size()), nf = static_cast<long long>(f.FlowgramValues.size());
    const long long pos = v.BasePos, off = v.Offset, half = v.BasesInView / 2;
    if (DrawOffViewArrow(p, w, h, v, nf + off < pos - half + 1)) return;
    const double r = w / static_cast<double>(kBarPitch);
    const long long j = v.IsRevComp ? nb + off - pos + 1 : pos - off;
    long long firstFlow = 0, lastFlow = 16, shift = 0;
    if (j < 1) {
        shift = w / 2 - kBarPitch * j;
    } else {
        if (nb == 0) return DrawCursorBox(p, w, h, v.Xtick, colours::Cream);
        const double flow = f.FlowIndex[static_cast<size_t>(std::min(j, nb) - 1)];
        firstFlow = Rnd(flow - r / 2);
        lastFlow = Rnd(flow + r / 2);
        shift = j > nb ? Rnd(-(flow - r / 2 - nb + j) * kBarPitch) : Rnd(-(flow - r / 2) * kBarPitch);
    }
    DrawCursorBox(p, w, h, v.Xtick, CursorFill(v, nb));
    firstFlow = std::max(firstFlow, 0LL);
    lastFlow = std::min(lastFlow, nf - 1);
    double m = 0;
    for (long long i = firstFlow; i <= lastFlow; ++i) m = std::max<double>(m, f.FlowgramValues[static_cast<size_t>(i)]);
    const int baseline = h - QFontMetrics(p.font()).height();
    QColor colour(Qt::black);
    for (long long i = firstFlow; i <= lastFlow; ++i) {
        const long long x1 = v.IsRevComp ? w - kBarPitch * i - shift - 6 : kBarPitch * i + shift + 6;
        const long long left = v.IsRevComp ? x1 - kBarWidth : x1;
        // An all-zero window draws bars of no height.
        const long long top = m > 0 ? baseline - Rnd(f.FlowgramValues[static_cast<size_t>(i)] * baseline / m) : baseline;
        const char flow = static_cast<size_t>(i) < f.FlowChars.size() ? f.FlowChars[static_cast<size_t>(i)] : '\0';
        colour = FlowColor(palette, flow, v.IsRevComp, colour);
        p.fillRect(QRect(static_cast<int>(left), static_cast<int>(top), kBarWidth, static_cast<int>(baseline - top)), colour);
        const char letter = v.IsRevComp ? ComplementLetter(flow) : flow;
        p.setPen(colour);
        p.drawText(QRect(static_cast<int>(left) - 10, baseline, kBarWidth + 20, h - baseline), Qt::AlignHCenter | Qt::AlignTop,
                   QString(QChar(letter ? letter : '-')));
    }
}
} // namespace

TStripView ampliko::PrepareStripView(const TSample& sample, int actualBasePos, unsigned basesInView, int xtick) {
    long long c = actualBasePos, l = sample.LeftTrim, r = sample.RightTrim, gaps = 0;
    const long long length = static_cast<long long>(sample.SSSeq.size());
    if (static_cast<long long>(sample.Offset) < c) {
        const long long m = std::min(length, c - sample.Offset - 1);
        for (long long i = 1; i <= length; ++i) {
            if ((static_cast<uint8_t>(sample.SSSeq[static_cast<size_t>(i - 1)]) & 0x0F) != 0) continue;
            if (i <= m) --c;
            if (i <= sample.LeftTrim) --l;
            if (i <= sample.RightTrim) --r;
            ++gaps;
        }
    }
    TStripView v;
    v.BasePos = static_cast<int>(c);
    v.BasesInView = basesInView;
    v.LeftTrimPos = static_cast<unsigned>(std::max(l, 0LL));
    v.RightTrimPos = static_cast<unsigned>(std::max(r, 0LL));
    v.SeqLen = static_cast<unsigned>(length - gaps);
    v.Offset = sample.Offset;
    v.IsRevComp = sample.IsReverseComplementary;
    v.Xtick = xtick;
    return v;
}

void ampliko::DrawSignal(QPainter& canvas, const QRect& rect, const TDataObject& signal, const TStripView& view,
                         const TBaseColorTable& palette) {
    const int w = rect.width(), h = rect.height();
    if (w <= 0 || h <= 0) return;
    // Painted straight into the target, moved to the strip's corner and clipped to it: the
    // widget's backing store already keeps a redraw from flickering.
    canvas.save();
    canvas.translate(rect.topLeft());
    canvas.setClipRect(0, 0, w, h, Qt::IntersectClip);
    DrawHeaderGradient(canvas, QRect(0, 0, w, h));
    if (const auto* trace = dynamic_cast<const TTraceDataObject*>(&signal))
        DrawTraceStrip(canvas, w, h, *trace, view, palette);
    else if (const auto* flowgram = dynamic_cast<const TFlowgramDataObject*>(&signal))
        DrawFlowgramStrip(canvas, w, h, *flowgram, view, palette);
    canvas.restore();
}

// Fewer points for the same picture: a run of points in one pixel column keeps its first, its
// lowest, its highest and its last point, whose vertical strokes cover the same pixels (but for
// the odd stroke end the rasteriser leaves out), and a run along one pixel row keeps its ends.
// Zoomed out, many scans share a column; between peaks a trace runs flat along its baseline.
void ampliko::DropHiddenPoints(std::vector<QPoint>& line) {
    size_t n = 0;
    for (size_t i = 0; i < line.size();) {
        size_t j = i;
        while (j + 1 < line.size() && line[j + 1].x() == line[i].x()) ++j;
        if (j - i >= 3) {
            size_t low = i, high = i;
            for (size_t k = i; k <= j; ++k) {
                if (line[k].y() < line[low].y()) low = k;
                if (line[k].y() > line[high].y()) high = k;
            }
            // In their order, each once: a repeated point would be a stroke of no length.
            size_t kept[4] = {i, std::min(low, high), std::max(low, high), j};
            const size_t count = static_cast<size_t>(std::unique(kept, kept + 4) - kept);
            for (size_t k = 0; k < count; ++k) line[n++] = line[kept[k]];
        } else {
            for (size_t k = i; k <= j; ++k) line[n++] = line[k];
        }
        i = j + 1;
    }
    line.resize(n);
    // Points inside a straight run along one pixel row: flat baselines between the peaks.
    n = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const bool inside = n > 0 && i + 1 < line.size() && line[n - 1].y() == line[i].y() && line[i + 1].y() == line[i].y() &&
                            (line[n - 1].x() <= line[i].x()) == (line[i].x() <= line[i + 1].x());
        if (!inside) line[n++] = line[i];
    }
    line.resize(n);
}
