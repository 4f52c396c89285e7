#include "editors/NB_ContigRows.h"

#include "core/NB_GeneticCodes.h"
#include "core/NB_Quality.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "editors/NB_SignalStrip.h"
#include "widgets/NB_Graphics.h"
#include "widgets/NB_Palette.h"

#include <QFontMetrics>
#include <QImage>
#include <QPolygon>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace ampliko;

namespace colours = ampliko::colours;

namespace {

// The columns a row considers and the sample positions drawn in them.
struct TRowSpan {
    long long first = 0, last = 0, startIdx = 1, endIdx = 0;
    bool inView = false;
};

TRowSpan SpanOf(const TRowView& v, long long o, long long n) {
    TRowSpan r;
    r.first = v.ActualBasePos - static_cast<long long>(v.BasesInView / 2) - 1;
    r.last = r.first + v.BasesInView + 1;
    r.inView = o < r.last && r.first < o + n;
    r.startIdx = o < r.first ? r.first - o : 1;
    r.endIdx = o + n < r.last ? n : r.last - o;
    return r;
}

// Letters and short labels laid out once per font: a prepared text skips the shaping every
// drawText does.
struct TLetterRun {
    QStaticText Text;
    int Advance = 0;
};

class TLetterRuns {
public:
    explicit TLetterRuns(const QFont& font) : Font(font), Metrics(font) {}
    const TLetterRun& Of(QChar letter) {
        auto it = Letters.find(letter.unicode());
        if (it == Letters.end()) it = Letters.emplace(letter.unicode(), Prepared(QString(letter))).first;
        return it->second;
    }
    const TLetterRun& Of(const QString& label) {
        auto it = Labels.find(label);
        if (it == Labels.end()) it = Labels.emplace(label, Prepared(label)).first;
        return it->second;
    }

private:
    TLetterRun Prepared(const QString& text) const {
        TLetterRun run{QStaticText(text), Metrics.horizontalAdvance(text)};
        run.Text.setTextFormat(Qt::PlainText);
        run.Text.setPerformanceHint(QStaticText::AggressiveCaching);
        run.Text.prepare(QTransform(), Font);
        return run;
    }

    QFont Font;
    QFontMetrics Metrics;
    std::unordered_map<char16_t, TLetterRun> Letters;
    std::unordered_map<QString, TLetterRun> Labels;
};

// The prepared letters of a font, kept for the life of the thread.
TLetterRuns& LetterRunsOf(const QFont& font) {
    thread_local std::unordered_map<QString, std::unique_ptr<TLetterRuns>> cache;
    auto& runs = cache[font.key()];
    if (!runs) runs = std::make_unique<TLetterRuns>(font);
    return *runs;
}

// A row painted straight into the target: moved to the row's corner and clipped to it, so what
// a row draws cannot spill into its neighbours. The widget's backing store already keeps a
// redraw from flickering; a picture of its own per row only cost an allocation and a copy.
class TRowCanvas {
public:
    TRowCanvas(QPainter& target, const QRect& row, const TRowView& v)
        : P(target), Width(std::max(1, row.width())), Height(std::max(1, row.height())), View(v), Metrics(v.Font) {
        P.save();
        P.translate(row.topLeft());
        P.setClipRect(0, 0, Width, Height, Qt::IntersectClip);
        SetFont(v.Font);
        DrawHeaderGradient(P, Area());
    }
    ~TRowCanvas() { P.restore(); }
    TRowCanvas(const TRowCanvas&) = delete;
    TRowCanvas& operator=(const TRowCanvas&) = delete;

    int W() const { return Width; }
    int H() const { return Height; }
    QRect Area() const { return QRect(0, 0, Width, Height); }
    int Cx() const { return static_cast<int>(Rnd(W() / 2.0)); }
    int X(long long column) const { return static_cast<int>(Cx() + (column - View.ActualBasePos) * View.Xtick); }
    int TextHeight() const { return Metrics.height(); }
    void SetFont(const QFont& font) {
        P.setFont(font);
        Letters = &LetterRunsOf(font);
    }

    void CursorBox(const QColor& fill) {
        const int x1 = Cx() - View.Xtick / 2, x2 = Cx() + View.Xtick / 2;
        P.setBrush(fill);
        P.setPen(colours::Amber);
        P.drawRect(x1, -1, x2 - x1 - 1, H() + 1);
    }
    void OffViewArrow(bool right) {
        if (right)
            DrawTriangle(P, W() - 14, 0, W() - 4, H() / 2, W() - 14, H(), colours::ArrowFill, colours::ArrowLine);
        else
            DrawTriangle(P, 14, 0, 4, H() / 2, 14, H(), colours::ArrowFill, colours::ArrowLine);
    }
    // A label whose left end is at `left` and top at `top`.
    void Label(const QString& text, int left, int top, const QColor& colour) {
        P.setPen(colour);
        P.drawStaticText(left, top, Letters->Of(text).Text);
    }
    // A letter centred on a column, its top at `top`.
    void Letter(QChar letter, int centreX, int top, const QColor& colour) {
        P.setPen(colour);
        const TLetterRun& run = Letters->Of(letter);
        P.drawStaticText(centreX - run.Advance / 2, top, run.Text);
    }

    QPainter& P;
    int Width, Height;
    const TRowView& View;
    QFontMetrics Metrics; // of the view's font
    TLetterRuns* Letters = nullptr;
};

// Box of a sample or quality row: yellow on a kept position, grey on a trimmed one, cream where
// the cursor column holds no position drawn; an arrow instead of content when out of view.
bool SampleFrame(TRowCanvas& c, const TSample& s, const TRowSpan& span) {
    c.CursorBox(colours::Cream);
    const long long o = s.Offset, n = static_cast<long long>(s.SSSeq.size());
    if (!span.inView) {
        if (o >= span.last) c.OffViewArrow(true);
        if (span.first >= o + n) c.OffViewArrow(false);
        return false;
    }
    const long long p = c.View.ActualBasePos - o;
    if (p >= span.startIdx && p <= span.endIdx && p >= 1 && p <= n)
        c.CursorBox(p >= s.LeftTrim && p <= s.RightTrim ? colours::Yellow : colours::TrimmedFill);
    return true;
}

void DrawMotifMarks(TRowCanvas& c, const TSample& s, const TRowSpan& span, const QString& motif, const QColor& band,
                    const QColor& arrow, bool pointsRight) {
    for (const TRowMotifMatch& m :
         FindMotifMatches(s.SSSeq, motif, static_cast<int>(span.startIdx), static_cast<int>(span.endIdx))) {
        const int x1 = c.X(m.First + static_cast<long long>(s.Offset)) - c.View.Xtick / 2;
        const int x2 = c.X(m.Last + static_cast<long long>(s.Offset)) + c.View.Xtick / 2;
        c.P.fillRect(QRect(QPoint(x1, 0), QPoint(x2 - 1, c.H() - 1)), band);
        c.P.setPen(Qt::NoPen);
        c.P.setBrush(arrow);
        DrawArrow(c.P, x1, 0, x2, 6, 2, 4, pointsRight);
    }
}

void DrawAnnotationBrackets(TRowCanvas& c, const TSample& s) {
    for (const TAnnotation& a : VisibleAnnotations(s, c.View, c.W())) {
        const QColor colour(a.Color & 0xFF, (a.Color >> 8) & 0xFF, (a.Color >> 16) & 0xFF);
        const int x = a.Pos, wd = a.Length;
        c.P.setPen(colour);
        c.P.drawLine(x + 1, 2, x + 1, 5);
        c.P.drawPoint(x + 2, 1);
        c.P.drawLine(x + 3, 0, x + wd - 2, 0);
        c.P.drawPoint(x + wd - 2, 1);
        c.P.drawLine(x + wd - 1, 2, x + wd - 1, 5);
    }
}

// The editor font at half its size, for the original letter of an edited base.
QFont HalfSizeFont(QFont font) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max<qreal>(1, std::round(font.pointSizeF() * 0.5)));
    else
        font.setPixelSize(std::max(1, static_cast<int>(Rnd(font.pixelSize() * 0.5))));
    return font;
}

void DrawBase(TRowCanvas& c, char byte, bool kept, int x, int y, const QColor& consensusMismatch) {
    const uint8_t current = CurrentCode(byte), original = OriginalCode(byte);
    const int half = c.View.Xtick / 2, h = c.H();
    auto letter = [&](uint8_t code) { return kept ? CodeLetter(code) : CodeLetter(code).toLower(); };
    if (consensusMismatch.isValid()) c.P.fillRect(QRect(x - half, h - 2, 2 * half, 2), consensusMismatch);
    if (current == original) {
        c.Letter(letter(current), x, y, kept ? BaseColor(c.View.Palette, current) : colours::PaleGrey);
        return;
    }
    const int th = c.TextHeight();
    const QFont small = HalfSizeFont(c.View.Font);
    c.SetFont(small);
    c.P.setPen(kept ? BaseColor(c.View.Palette, original) : colours::PaleGrey);
    const QFontMetrics smallMetrics(small);
    c.P.drawText(x - half, h - smallMetrics.height() + smallMetrics.ascent(), QString(letter(original)));
    c.SetFont(c.View.Font);
    const QPolygon tag({QPoint(x + half, 2), QPoint(x + half, h - th / 3 - 1), QPoint(x + 1, h - th / 3 - 1),
                        QPoint(x - half + 1, h - th / 2 - 2), QPoint(x - half + 1, 2)});
    c.P.setBrush(kept ? colours::EditTag : colours::TrimmedEditTag);
    c.P.setPen(kept ? colours::EditTagFrame : colours::TrimmedEditTagFrame);
    c.P.drawPolygon(tag);
    c.Letter(letter(current), x + 1, y, kept ? BaseColor(c.View.Palette, current) : colours::TrimGrey);
}
} // namespace

QChar ampliko::CodeLetter(int code) {
    return QChar(code >= 0 && code <= 16 ? CodeToLetter(static_cast<uint8_t>(code)) : '-');
}

std::vector<TRowMotifMatch> ampliko::FindMotifMatches(const std::string& sequence, const QString& motif, int startIdx,
                                                      int endIdx) {
    std::vector<TRowMotifMatch> matches;
    const std::string element = LettersToCodes(motif.toStdString());
    const int n = static_cast<int>(sequence.size()), length = static_cast<int>(element.size());
    if (length == 0) return matches;
    auto byteAt = [&](int p) { return static_cast<uint8_t>(sequence[static_cast<size_t>(p - 1)]); };
    for (int i = std::max(1, startIdx - length); i <= std::min(endIdx, n); ++i) {
        if (byteAt(i) == 0) continue;
        int p = i, e = 0;
        while (e < length && p <= n) {
            const uint8_t b = byteAt(p);
            if (b == 0) { // a gap inside the match is stepped over
                ++p;
                continue;
            }
            const uint8_t m = element[static_cast<size_t>(e)];
            if (!((m & b) || (m & (b >> 4)))) break;
            ++e;
            ++p;
        }
        if (e == length) matches.push_back({i, p - 1});
    }
    return matches;
}

TAnnotationArray ampliko::VisibleAnnotations(const TSample& s, const TRowView& v, int width) {
    // Positions of the bases as sequenced, in the read's original orientation.
    std::vector<long long> basePos;
    const long long n = static_cast<long long>(s.SSSeq.size());
    if (!s.IsReverseComplementary) {
        for (long long p = 1; p <= n; ++p)
            if (OriginalCode(s.SSSeq[static_cast<size_t>(p - 1)])) basePos.push_back(p);
    } else {
        for (long long p = n; p >= 1; --p)
            if (OriginalCode(s.SSSeq[static_cast<size_t>(p - 1)])) basePos.push_back(p);
    }
    const long long bases = static_cast<long long>(basePos.size()), o = s.Offset;
    auto positionOf = [&](long long base) { return basePos[static_cast<size_t>(base - 1)]; };
    const long long first = v.ActualBasePos <= static_cast<long long>(v.BasesInView / 2)
                                ? 0
                                : v.ActualBasePos - static_cast<long long>(v.BasesInView / 2) - 1;
    TAnnotationArray visible;
    for (const TAnnotation& a : s.Annotation) {
        const long long firstBase = a.Pos, lastBase = static_cast<long long>(a.Pos) + a.Length - 1;
        if (firstBase < 1 || a.Length < 1 || lastBase > bases) continue;
        long long start, end;
        if (!s.IsReverseComplementary) {
            start = firstBase == 1 ? 1 : positionOf(firstBase - 1) + 1;
            end = positionOf(lastBase);
        } else {
            start = positionOf(lastBase);
            end = positionOf(firstBase);
        }
        const long long w = end - start + 1;
        if (start + w < first - o || start > first + v.BasesInView + 1 - o) continue;
        TAnnotation shown = a;
        shown.Pos = static_cast<int32_t>(Rnd(width / 2.0) + (start + o - v.ActualBasePos) * v.Xtick - v.Xtick / 2);
        shown.Length = static_cast<int32_t>(w * v.Xtick);
        visible.push_back(shown);
    }
    return visible;
}

void ampliko::DrawScale(QPainter& target, const QRect& row, const TContig& contig, const TRowView& v) {
    TRowCanvas c(target, row, v);
    QPainter& p = c.P;
    const int y0 = c.H() - 8, th = c.TextHeight();
    p.setPen(colours::Green);
    p.drawLine(0, y0, c.W(), y0);
    const long long offset = contig.Offset;
    const long long from = Rnd(v.ActualBasePos - v.BasesInView / 2.0) - offset;
    const long long to = Rnd(v.ActualBasePos + v.BasesInView / 2.0) - offset;
    const QFontMetrics metrics(p.font());
    for (long long i = from; i <= to; ++i) {
        const int x = static_cast<int>(Rnd(c.W() / 2.0 + (i + offset - v.ActualBasePos) * v.Xtick));
        if (i % 10 == 0) {
            p.setPen(colours::DarkGreen);
            p.drawText(x - v.Xtick / 4, metrics.ascent(), QString::number(i));
            DrawEllipse(p, x - 4, y0 - 4, x + 4, y0 + 4, colours::Green, colours::DarkGreen);
        } else if (i % 5 == 0) {
            DrawEllipse(p, x - 2, y0 - 2, x + 2, y0 + 2, colours::Green, colours::DarkGreen);
        } else {
            p.setPen(colours::DarkGreen);
            p.drawLine(x, y0 - 2, x, y0 + 2);
        }
    }
    // The cursor's marker and its consensus position.
    const int x = c.Cx();
    const QString label = QString::number(v.ActualBasePos - offset);
    DrawTriangle(p, x, y0 - 4, x - 3, y0 - 11, x + 3, y0 - 11, colours::Green, colours::DarkGreen);
    p.setBrush(colours::Yellow);
    p.setPen(colours::Amber);
    p.drawRoundedRect(QRect(QPoint(x - v.Xtick / 2, 0), QPoint(x + v.Xtick / 4 + metrics.horizontalAdvance(label) - 1, th - 1)),
                      2.5, 2.5);
    p.setPen(Qt::red);
    p.drawText(x - v.Xtick / 4, metrics.ascent(), label);
}

namespace {
// A base call with a second peak: the second base in small letters under the call, at the
// cell's right, and an amber mark along the cell's top.
void DrawSecondBase(TRowCanvas& c, int x, uint8_t second, const TRowView& v) {
    const QFont small = HalfSizeFont(v.Font);
    const QFontMetrics metrics(small);
    const int half = v.Xtick / 2;
    c.P.fillRect(QRect(x - half + 1, 0, 2 * half - 2, 2), colours::Amber);
    c.P.setFont(small);
    c.P.setPen(BaseColor(v.Palette, second));
    const QString letter(CodeLetter(second));
    c.P.drawText(x + half - metrics.horizontalAdvance(letter) - 1, c.H() - metrics.descent() - 1, letter);
    c.P.setFont(v.Font);
}

// Calls each kept position of the span that has a second base.
template <class Draw> void EachSecondBase(const TSample& s, const TRowSpan& span, Draw draw) {
    if (s.SecondaryCalls.empty()) return;
    const std::string seconds = SecondaryCodesAsShown(s);
    for (long long p = span.startIdx; p <= span.endIdx; ++p)
        if (const auto code = static_cast<uint8_t>(seconds[static_cast<size_t>(p - 1)]); code != 0) draw(p, code);
}
} // namespace

void ampliko::DrawConsensus(QPainter& target, const QRect& row, const TContig& contig, const TRowView& v, const TSpan& kept) {
    TRowCanvas c(target, row, v);
    c.CursorBox(colours::Yellow);
    const TRowSpan span = SpanOf(v, contig.Offset, static_cast<long long>(contig.Consensus.size()));
    if (!span.inView) {
        c.P.setPen(colours::LightGrey);
        const int ascent = QFontMetrics(c.P.font()).ascent();
        if (contig.Offset >= span.last) c.P.drawText(c.W() - 2 * v.Xtick, ascent, ">>");
        if (span.first >= contig.Offset + static_cast<long long>(contig.Consensus.size())) c.P.drawText(0, ascent, "<<");
        return;
    }
    const int y = static_cast<int>(Rnd(c.H() / 2.0 - c.TextHeight() / 2.0));
    QFont underlined = v.Font;
    underlined.setUnderline(true);
    for (long long p = span.endIdx; p >= span.startIdx; --p) {
        const uint8_t code = static_cast<uint8_t>(contig.Consensus[static_cast<size_t>(p - 1)]) & 0x0F;
        const uint8_t state = static_cast<size_t>(p) < contig.BaseState.size() ? contig.BaseState[static_cast<size_t>(p)] : 0;
        QChar letter = CodeLetter(code);
        c.SetFont((state & bsEdited) ? underlined : v.Font);
        if (!(state & bsEdited) && (state & bsConflict)) letter = letter.toLower();
        c.Letter(letter, c.X(p + contig.Offset), y, BaseColor(v.Palette, code));
    }
    // Ends the consensus-ends choice leaves out of exports lie under the veil of trimmed bases.
    const long long n = static_cast<long long>(contig.Consensus.size());
    auto veil = [&](long long from, long long to) { // consensus positions, inclusive
        if (from > to) return;
        const int x1 = c.X(from + contig.Offset) - v.Xtick / 2, x2 = c.X(to + contig.Offset) + v.Xtick / 2;
        c.P.fillRect(QRect(QPoint(std::max(x1, 0), 0), QPoint(std::min(x2, c.W()) - 1, c.H() - 1)), colours::TrimmedVeil);
    };
    if (kept.Last < kept.First) return veil(1, n);
    veil(1, std::min<long long>(kept.First - 1, n));
    if (kept.Last < n) veil(std::max<long long>(kept.Last + 1, 1), n);
}

void ampliko::DrawSampleRow(QPainter& target, const QRect& row, const TSample& s, const TContig& contig, const TRowView& v) {
    TRowCanvas c(target, row, v);
    const long long o = s.Offset, n = static_cast<long long>(s.SSSeq.size());
    const TRowSpan span = SpanOf(v, o, n);
    if (!SampleFrame(c, s, span)) return;
    if (!v.SearchText.isEmpty()) {
        const QString motif = v.SearchText.toUpper();
        const QString reverse = QString::fromStdString(ReverseComplementLetters(motif.toStdString()));
        DrawMotifMarks(c, s, span, motif, colours::ForwardBand, colours::ForwardStrand, true);
        DrawMotifMarks(c, s, span, reverse, colours::ReverseBand, colours::ReverseStrand, false);
    }
    if (v.ShowAnnotations) DrawAnnotationBrackets(c, s);
    const int y = static_cast<int>(Rnd(c.H() / 2.0 - c.TextHeight() / 2.0)) - 1;
    const long long consensusLength = static_cast<long long>(contig.Consensus.size());
    for (long long p = span.endIdx; p >= span.startIdx; --p) {
        const char byte = s.SSSeq[static_cast<size_t>(p - 1)];
        const bool kept = p >= s.LeftTrim && p <= s.RightTrim;
        const long long cp = p + o - contig.Offset;
        const uint8_t consensus = cp >= 1 && cp <= consensusLength
                                      ? static_cast<uint8_t>(contig.Consensus[static_cast<size_t>(cp - 1)]) & 0x0F
                                      : CurrentCode(byte);
        DrawBase(c, byte, kept, c.X(p + o), y, kept && CurrentCode(byte) != consensus ? colours::Mismatch : QColor());
    }
    EachSecondBase(s, span, [&](long long p, uint8_t second) { DrawSecondBase(c, c.X(p + o), second, v); });
    c.P.setPen(colours::TrimGrey);
    const int left = c.Cx() + static_cast<int>((s.LeftTrim + o - v.ActualBasePos) * v.Xtick) - v.Xtick / 2;
    const int right = c.Cx() + static_cast<int>((s.RightTrim + o - v.ActualBasePos + 1) * v.Xtick) - v.Xtick / 2;
    c.P.drawLine(left, 5, left, c.H() - 1);
    c.P.drawLine(right, 5, right, c.H() - 1);
}

void ampliko::DrawTranslation(QPainter& target, const QRect& area, const TContig& contig, const TRowView& v, int framesToShow,
                              const std::string& aminoAcid) {
    if (area.height() <= 0 || framesToShow == 0) return;
    TRowCanvas c(target, area, v);
    c.P.fillRect(c.Area(), colours::TranslationBackground);
    const long long length = static_cast<long long>(contig.Consensus.size());
    const TRowSpan span = SpanOf(v, contig.Offset, length);
    const int ascent = QFontMetrics(c.P.font()).ascent(), th = c.TextHeight();
    if (!span.inView) {
        c.P.setPen(colours::LightGrey);
        if (contig.Offset >= span.last) c.P.drawText(c.W() - 2 * v.Xtick, ascent, ">>");
        if (span.first >= contig.Offset + length) c.P.drawText(0, ascent, "<<");
        return;
    }
    // The row of each frame: its rank among the frames shown.
    int row[4] = {0, 0, 0, 0}, rows = 0;
    for (int f = 1; f <= 3; ++f)
        if (framesToShow & (1 << (f - 1))) row[f] = ++rows;
    c.P.setPen(colours::DimText);
    for (const TFrameLetter& l : TranslateFrames(contig.Consensus, contig.Offset, span.startIdx, span.endIdx, aminoAcid))
        if (row[l.Frame]) c.Letter(QChar(l.Letter), c.X(l.Column), (row[l.Frame] - 1) * th, colours::DimText);
}

void ampliko::DrawViewerSequenceRow(QPainter& target, const QRect& row, const TSample& s, const TRowView& v) {
    TRowCanvas c(target, row, v);
    const long long o = s.Offset, n = static_cast<long long>(s.SSSeq.size());
    const TRowSpan span = SpanOf(v, o, n);
    if (!SampleFrame(c, s, span)) return;
    DrawAnnotationBrackets(c, s);
    const int h = c.H(), half = v.Xtick / 2;
    const int y = static_cast<int>(Rnd(h / 2.0 - c.TextHeight() / 2.0));
    QFont underlined = v.Font;
    underlined.setUnderline(true);
    const QFont small = HalfSizeFont(v.Font);
    const QFontMetrics smallMetrics(small);
    for (long long p = span.endIdx; p >= span.startIdx; --p) {
        const char byte = s.SSSeq[static_cast<size_t>(p - 1)];
        const uint8_t current = CurrentCode(byte), original = OriginalCode(byte);
        const bool kept = p >= s.LeftTrim && p <= s.RightTrim, edited = current != original;
        const int x = c.X(p + o);
        c.SetFont(edited ? underlined : v.Font);
        c.Letter(kept ? CodeLetter(current) : CodeLetter(current).toLower(), x, y,
                 kept ? BaseColor(v.Palette, current) : colours::PaleGrey);
        c.SetFont(v.Font);
        if (!edited || !kept) continue;
        const int sh = smallMetrics.height();
        c.P.setPen(colours::RuleGrey);
        c.P.setBrush(Qt::white);
        c.P.drawEllipse(QRect(x - half, h - sh, sh, sh));
        c.P.setFont(small);
        c.P.setPen(BaseColor(v.Palette, original));
        const int w = smallMetrics.horizontalAdvance(CodeLetter(original));
        c.P.drawText(x - half + sh / 2 - w / 2, h - sh + smallMetrics.ascent(), QString(CodeLetter(original)));
        c.P.setFont(v.Font);
    }
    EachSecondBase(s, span, [&](long long p, uint8_t second) { DrawSecondBase(c, c.X(p + o), second, v); });
    c.P.setPen(colours::TrimGrey);
    const int xl = c.Cx() + static_cast<int>((s.LeftTrim + o - v.ActualBasePos) * v.Xtick) - half;
    const int xr = c.Cx() + static_cast<int>((s.RightTrim + o - v.ActualBasePos + 1) * v.Xtick) - half;
    c.P.drawLine(xl - 1, 1, xl + 1, h - 1);
    c.P.drawLine(xr + 1, 1, xr - 1, h - 1);
}

namespace {
// Quality bars of the positions first..last (value of position p at column p + offset), on a
// scale up to `top`, with grid lines every 10 and labels where they have room.
template <class Value>
void DrawQualityBars(TRowCanvas& c, long long first, long long last, long long offset, int top, Value value) {
    const int m = top / 10 * 10 + 15, h = c.H(), th = c.TextHeight();
    c.P.setPen(colours::LightGrey);
    for (int q = 10; q <= 60; q += 10) c.P.drawLine(0, h - q * h / m, c.W(), h - q * h / m);
    // Bars lie side by side without overlapping: their frames go in one call, their insides in
    // one call per colour, the pixels a one-pixel outline and its brush give.
    std::vector<QRect> frames;
    std::vector<std::pair<QRgb, QRect>> insides;
    c.P.setPen(colours::TrimGrey);
    for (long long p = last; p >= first; --p) {
        const int q = value(p);
        const int x = c.X(p + offset);
        const QColor fill(0x78, 4 * std::min(q, 63), 0x78); // greener up to Q63, never wrapping back
        const int x1 = x - c.View.Xtick / 2 + 1, x2 = x + c.View.Xtick / 2 - 1, y1 = h - q * h / m;
        const int width = x2 - x1 - 1, height = h - y1 - 1;
        if (width < 1 || height < 1) { // what a stroked outline gives for a bar without inside
            c.P.setBrush(fill);
            c.P.drawRect(x1, y1, width, height);
            continue;
        }
        frames.emplace_back(x1, y1, width + 1, height + 1);
        insides.emplace_back(fill.rgb(), QRect(x1 + 1, y1 + 1, width - 1, height - 1));
    }
    c.P.setPen(Qt::NoPen);
    c.P.setBrush(colours::TrimGrey);
    c.P.drawRects(frames.data(), static_cast<int>(frames.size()));
    std::stable_sort(insides.begin(), insides.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < insides.size();) {
        size_t j = i;
        frames.clear();
        for (; j < insides.size() && insides[j].first == insides[i].first; ++j) frames.push_back(insides[j].second);
        c.P.setBrush(QColor::fromRgb(insides[i].first));
        c.P.drawRects(frames.data(), static_cast<int>(frames.size()));
        i = j;
    }
    // Every label needs a text line of room: in a low row only every second or third is written.
    const int spacing = std::max(1, 10 * h / m), step = 10 * ((th + spacing - 1) / spacing);
    for (int q = step; q <= 60; q += step) {
        const int y = h - q * h / m;
        if (y - th / 2 - 1 < 0) break;
        const QString label = QString::number(q);
        c.Label(label, 4, y - th / 2 - 1, Qt::white);
        c.Label(label, 5, y - th / 2, colours::DimText);
    }
}
} // namespace

void ampliko::DrawQualityRow(QPainter& target, const QRect& row, const TSample& s, const TRowView& v) {
    TRowCanvas c(target, row, v);
    const long long o = s.Offset, n = static_cast<long long>(s.SSSeq.size());
    const TRowSpan span = SpanOf(v, o, n);
    if (!SampleFrame(c, s, span)) return;
    // Phred values, whatever the file's encoding: FASTQ reads look like chromatograms.
    int top = 0;
    for (size_t i = 0; i < s.QualityScores.size(); ++i) top = std::max(top, PhredAt(s, i));
    const long long last = std::min(span.endIdx, static_cast<long long>(s.QualityScores.size()));
    DrawQualityBars(c, span.startIdx, last, o, top, [&s](long long p) { return PhredAt(s, static_cast<size_t>(p - 1)); });
}

void ampliko::DrawAlleleRow(QPainter& target, const QRect& row, const TSample& s, const std::map<int64_t, char>& letters,
                            const TRowView& v) {
    TRowCanvas c(target, row, v);
    c.CursorBox(colours::Cream);
    const TRowSpan span = SpanOf(v, s.Offset, static_cast<long long>(s.SSSeq.size()));
    if (!span.inView) return;
    const int y = static_cast<int>(Rnd(c.H() / 2.0 - c.TextHeight() / 2.0)) - 1;
    for (auto it = letters.lower_bound(span.first); it != letters.end() && it->first <= span.last; ++it) {
        const uint8_t code = LetterToCode(it->second);
        c.Letter(QChar(it->second), c.X(it->first), y, it->second == 'N' ? colours::PaleGrey : BaseColor(v.Palette, code));
    }
}

void ampliko::DrawConsensusQualityRow(QPainter& target, const QRect& row, const TContig& contig, const std::string& quality,
                                      long long firstPosition, const TRowView& v) {
    TRowCanvas c(target, row, v);
    c.CursorBox(colours::Yellow);
    const long long last = firstPosition + static_cast<long long>(quality.size()) - 1;
    DrawQualityBars(c, firstPosition, last, contig.Offset, kHighestPhred,
                    [&](long long p) { return static_cast<uint8_t>(quality[static_cast<size_t>(p - firstPosition)]); });
}

TConsensusSpan ampliko::ConsensusSpanInView(const TContig& contig, const TRowView& v) {
    const TRowSpan span = SpanOf(v, contig.Offset, static_cast<long long>(contig.Consensus.size()));
    if (!span.inView) return {};
    return {span.startIdx, span.endIdx};
}

void ampliko::DrawTraceRow(QPainter& target, const QRect& row, const TSample& s, const TRowView& v) {
    if (!s.SignalData) return;
    DrawSignal(target, row, *s.SignalData, PrepareStripView(s, v.ActualBasePos, v.BasesInView, v.Xtick), v.Palette);
}
