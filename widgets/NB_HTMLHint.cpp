/*
 * Replaces Qt's tooltips with balloons that show a small HTML-like markup. An application-wide
 * event filter catches the tooltip event and hands the widget's text to the balloon window, which
 * renders it through the layout class, picks a place beside the pointer, composes one picture and
 * shows it. Painting the window afterwards only copies that picture. Text must be rendered before
 * placing, because the size decides the direction, and the direction must be known before the
 * picture is composed. The filter object owns the balloon and the timer that hides it.
 */
#include "widgets/NB_HTMLHint.h"
#include "widgets/NB_Palette.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <cmath>
#include <vector>

using namespace ampliko;

namespace {

// A run of text in one font and colour. X counts from the start of the word until PlaceWord adds
// the line's width, and from the left edge of the image after that.
struct TFragment {
    QString Text;
    QFont Font;
    QColor Color;
    int X = 0;
};

// Y is the top of the line within the whole text. A line without fragments is only vertical space,
// with or without a rule.
struct TLine {
    std::vector<TFragment> Fragments;
    int Y = 0;
    int Height = 0;
    QColor Rule; // a grey line through the middle (HR gap), or invalid
};

// The style hint lets Qt choose another sans-serif face where Arial is not found.
QFont BaseFont(int points) {
    QFont f("Arial");
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    return f;
}

// Keys keep the ampersand but not the semicolon, and are compared with case, since &Auml and &auml
// differ.
constexpr std::pair<const char*, char16_t> kEntities[] = {
    {"&amp", u'&'},        {"&lt", u'<'},        {"&gt", u'>'},        {"&quot", u'"'},      {"&Auml", u'\u00C4'},
    {"&auml", u'\u00E4'},  {"&Ouml", u'\u00D6'}, {"&ouml", u'\u00F6'}, {"&Uuml", u'\u00DC'}, {"&uuml", u'\u00FC'},
    {"&szlig", u'\u00DF'}, {"&para", u'\u00B6'}, {"&sect", u'\u00A7'}, {"&copy", u'\u00A9'}, {"&bull", u'\u2022'}};

// Lays the markup out as lines of fragments, then paints them.
class THintLayout {
public:
    THintLayout(int wrap) : Wrap(wrap), Font(BaseFont(8)) {}

    // Text collects in Word and reaches a line only through PlaceWord, so a word can wrap as a
    // whole even when its style changes in the middle. A change of font or colour starts a new
    // fragment at the width reached so far.
    void AddChar(QChar c) {
        QFontMetrics m(Font);
        if (Word.empty() || Word.back().Font != Font || Word.back().Color != Color)
            Word.push_back({QString(), Font, Color, WordWidth});
        Word.back().Text += c;
        WordWidth += m.horizontalAdvance(c);
        WordHeight = std::max(WordHeight, m.height());
    }

    void PlaceWord() {
        if (Line.Fragments.empty() && LineWidth == 0) LineWidth = Indent;
        // Wraps only if the word would fit on a line of its own. With Wrap 250 and 200 pixels
        // used, a word of 60 starts a new line, but one of 300 stays where it is and makes the
        // hint wider than Wrap.
        if (LineWidth + WordWidth > Wrap && WordWidth < Wrap && !Line.Fragments.empty()) EndLine();
        for (auto& f : Word) {
            f.X += LineWidth;
            Line.Fragments.push_back(f);
        }
        LineWidth += WordWidth;
        Line.Height = std::max(Line.Height, WordHeight);
        Word.clear();
        WordWidth = WordHeight = 0;
    }

    // Closes the current line and stores it. It does not place the pending word, so callers run
    // PlaceWord first. A line without text, as from two BR in a row, gets half the height of the
    // current font.
    void EndLine() {
        if (Line.Fragments.empty()) Line.Height = QFontMetrics(Font).height() / 2;
        Widest = std::max(Widest, LineWidth);
        Line.Y = Y;
        Y += Line.Height;
        Lines.push_back(std::move(Line));
        // The moved-from line must be reset before the next word is added to it.
        Line = TLine{};
        LineWidth = Indent;
    }

    // Goes straight into Lines at the current Y, so the line being filled must have been ended
    // before, or the gap would land above it.
    void Gap(int height, bool rule) {
        TLine gap;
        gap.Y = Y;
        gap.Height = height;
        if (rule) gap.Rule = colours::FaintRule;
        Y += height;
        Lines.push_back(gap);
    }

    int TextHeight() const { return QFontMetrics(Font).height(); }

    // Expects the name in upper case and without brackets. The match is exact, so an unknown tag,
    // or one with attributes, changes nothing. Style tags leave the pending word open; tags that
    // break the line place it first.
    void Tag(const QString& tag) {
        if (tag == "B")
            Font.setBold(true);
        else if (tag == "/B")
            Font.setBold(false);
        else if (tag == "I")
            Font.setItalic(true);
        else if (tag == "/I")
            Font.setItalic(false);
        else if (tag == "U")
            Font.setUnderline(true);
        else if (tag == "/U")
            Font.setUnderline(false);
        else if (tag == "S")
            Font.setStrikeOut(true);
        else if (tag == "/S")
            Font.setStrikeOut(false);
        else if (tag == "FONT") {
            // Replaces the whole font, so bold, italic, underline and strike-out set earlier end
            // here, and again at /FONT.
            Font = BaseFont(12);
            Color = colours::HintHeading;
        } else if (tag == "/FONT") {
            Font = BaseFont(8);
            Color = Qt::black;
        } else if (tag == "BR" || tag == "/LI") {
            PlaceWord();
            EndLine();
        } else if (tag == "HR") {
            PlaceWord();
            EndLine();
            Gap(TextHeight(), true);
        } else if (tag == "UL" || tag == "OL") {
            // The indent changes before EndLine, because EndLine starts the following line at it.
            Indent += 10;
            PlaceWord();
            EndLine();
            // A fifth of the text height, rounded: 14 pixels give 2.8, so 3.
            Gap(static_cast<int>(std::lround(0.2 * TextHeight())), false);
        } else if (tag == "/UL" || tag == "/OL") {
            Indent -= 10;
            PlaceWord();
            EndLine();
        } else if (tag == "LI") {
            PlaceWord();
            // The bullet and its space stay in Word without being placed, so in "<LI>Item" they
            // cannot be separated from "Item" by a wrap. Items of OL get the same bullet.
            AddChar(QChar(0x2022));
            AddChar(' ');
        }
    }

    // Flushes the pending word and line, then draws all lines into one image. Meant as the last
    // call on a layout, since the flush adds to Lines each time.
    TRenderedHint Paint(const QColor& background) {
        PlaceWord();
        EndLine();
        TRenderedHint r;
        r.Width = Widest;
        // Text below 800 pixels is cut off, as the lines there fall outside the image.
        r.Height = std::min(Y, 800);
        // At least one pixel each way, because a QImage of size zero is null and cannot be painted
        // on.
        r.Image = QImage(QSize(std::max(r.Width, 1), std::max(r.Height, 1)), QImage::Format_ARGB32_Premultiplied);
        r.Image.fill(background);
        QPainter p(&r.Image);
        for (const TLine& line : Lines) {
            if (line.Rule.isValid()) {
                p.setPen(line.Rule);
                // Drawn to the full Wrap; the image cuts it at the widest line when the text is
                // narrower.
                p.drawLine(0, line.Y + line.Height / 2, Wrap, line.Y + line.Height / 2);
            }
            for (const TFragment& f : line.Fragments) {
                // drawText wants the baseline: in a line at Y 0 and 20 high, a font 12 high with
                // ascent 10 has it at 18, so small and large fonts share the bottom edge.
                QFontMetrics m(f.Font);
                p.setFont(f.Font);
                p.setPen(f.Color);
                // Bottom-aligned in the line.
                p.drawText(QPoint(f.X, line.Y + line.Height - m.height() + m.ascent()), f.Text);
            }
        }
        return r;
    }

private:
    int Wrap;
    QFont Font;
    QColor Color = Qt::black;
    // The word not yet placed; its width and height grow with AddChar and return to 0 in
    // PlaceWord.
    std::vector<TFragment> Word;
    int WordWidth = 0, WordHeight = 0;
    TLine Line;
    int LineWidth = 0;
    int Indent = 0;
    int Widest = 0;
    // Top of the next line to be stored, and after the last one the height of the whole text.
    int Y = 0;
    std::vector<TLine> Lines;
};

// Only these separate words; a tab is drawn like any other character.
bool IsWhite(QChar c) {
    return c == ' ' || c == '\r' || c == '\n';
}

} // namespace

TRenderedHint ampliko::RenderHintHtml(int wrapWidth, const QString& source, const QColor& background) {
    // The added space gives even an empty source one line of text height.
    const QString text = source + ' ';
    THintLayout layout(wrapWidth);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsWhite(c)) {
            // The space belongs to the word before it and counts in its width when PlaceWord
            // decides on wrapping. Further white space is skipped, so a run counts as one space.
            layout.AddChar(' ');
            layout.PlaceWord();
            while (i + 1 < text.size() && IsWhite(text[i + 1])) ++i;
        } else if (c == '<' && text.mid(i + 1, 3) == "!--") {
            // Comments are tested before tags, because a tag would already end at the first '>'
            // inside one. The index stops on the final '>' for the loop to step past; an unclosed
            // comment swallows the rest.
            const qsizetype end = text.indexOf("-->", i + 4);
            i = end < 0 ? text.size() : end + 2;
        } else if (c == '<') {
            const qsizetype end = text.indexOf('>', i + 1);
            // Without a closing '>' the rest of the text becomes the name, which ends in the added
            // space, matches no tag and is dropped.
            const QString tag = text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1).toUpper();
            layout.Tag(tag);
            i = end < 0 ? text.size() : end;
        } else if (c == '&') {
            const qsizetype semicolon = text.indexOf(';', i);
            bool matched = false;
            // The limit keeps a plain ampersand from pairing with a distant semicolon; the longest
            // name, &szlig, has its semicolon 6 places on.
            if (semicolon > i && semicolon - i <= 8) {
                const QString name = text.mid(i, semicolon - i);
                for (const auto& [entity, character] : kEntities)
                    if (name == QLatin1String(entity)) {
                        layout.AddChar(QChar(character));
                        i = semicolon;
                        matched = true;
                        break;
                    }
            }
            // Only the ampersand is drawn here; the characters after it are then read as usual.
            if (!matched) layout.AddChar('&');
        } else {
            layout.AddChar(c);
            // Placing the word after a hyphen allows a line break there, with the hyphen kept on
            // the upper line.
            if (c == '-') layout.PlaceWord();
        }
    }
    return layout.Paint(background);
}

// Checks the width before the height, and moves to the mirrored direction on the axis that does
// not fit. With the pointer at (950, 300), w 100, renderedHeight 40 and a 1000 by 800 screen,
// hdUpRight would reach 1050, so hdUpLeft is tried and fits at (856, 233).
THintPlacement ampliko::PlaceHintBalloon(QPoint pointer, int w, int h, int renderedHeight, QSize screen,
                                         THintDirection preferred) {
    const int Hu = renderedHeight + 25, Hd = renderedHeight + 34;
    const int px = pointer.x(), py = pointer.y();
    (void)h;
    THintDirection d = preferred;
    QPoint at;
    // Follow the fall-backs; four steps visit every direction that could fit.
    for (int step = 0; step < 4; ++step) {
        THintDirection next = d;
        switch (d) {
        case hdUpRight:
            at = {px, py - 2 - Hu};
            if (px + w > screen.width())
                next = hdUpLeft;
            else if (at.y() < 0)
                next = hdDownRight;
            break;
        case hdUpLeft:
            // The 6 pixels bring the tip, drawn at w - 6 by PaintBalloon, to the pointer's x.
            at = {px - w + 6, py - 2 - Hu};
            if (at.x() < 0)
                next = hdUpRight;
            else if (at.y() < 0)
                next = hdDownLeft;
            break;
        case hdDownRight:
            at = {px, py + 6};
            if (px + w > screen.width())
                next = hdDownLeft;
            else if (py + 6 + Hd > screen.height())
                next = hdUpRight;
            break;
        case hdDownLeft:
            at = {px - w + 6, py + 6};
            if (at.x() < 0)
                next = hdDownRight;
            else if (py + 6 + Hd > screen.height())
                next = hdUpLeft;
            break;
        }
        // No change means the direction fits. A balloon too wide for both sides would swing
        // between left and right, so the step count ends the search.
        if (next == d) return {at, d};
        d = next;
    }
    // Fits nowhere whole: keep the last direction and stay on the screen.
    at.setX(std::clamp(at.x(), 0, std::max(0, screen.width() - w)));
    // The inner max keeps the upper bound from falling below 0, which clamp requires; a balloon
    // higher than the screen starts at its top.
    at.setY(std::clamp(at.y(), 0, std::max(0, screen.height() - h)));
    return {at, d};
}

// The length includes markup. 100 characters give 6000 ms; up to 50 the minimum applies.
int ampliko::HintHideDelay(const QString& hint) {
    return std::max(3000, 60 * static_cast<int>(hint.size()));
}

// Has no parent widget, so its owner deletes it. The owner is kept by reference and must outlive
// the window.
TNewHint::TNewHint(const TNBCustomHTMLHint& owner) : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), Owner(owner) {
    // Keeps the keyboard focus in the window being worked in.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TNewHint::ActivateHint(QPoint pointer, const QString& AHint, QWidget* control) {
    TheHintString = AHint;
    const TRenderedHint text = RenderHintHtml(Owner.HintWidth(), AHint, Owner.HintColor);
    THintDirection preferred = Owner.HintDirection;
    // The callback replaces only the preference; the placement may still fall back to another
    // direction.
    if (Owner.OnSelectHintDirection) preferred = Owner.OnSelectHintDirection(control, preferred);
    const int w = text.Width + 16;
    // A balloon below the pointer needs 29 pixels more than one above it.
    const int hUp = text.Height + 20, hDown = text.Height + 20 + 29;
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1920, 1080);
    THintPlacement place = PlaceHintBalloon(pointer, w, hUp, text.Height, screenSize, preferred);
    HintDirection = place.Direction;
    const bool down = HintDirection == hdDownRight || HintDirection == hdDownLeft;
    const int h = down ? hDown : hUp;
    setGeometry(QRect(place.TopLeft, QSize(w, h)));
    // What the screen shows behind the balloon, where the platform lets us see it.
    Picture = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    Picture.fill(Qt::white);
    if (screen && QGuiApplication::platformName() != "offscreen") {
        // A grab that is null or of another size, as with scaled screens, is not used, and the
        // white fill stays as the background.
        const QPixmap behind = screen->grabWindow(0, place.TopLeft.x(), place.TopLeft.y(), w, h);
        if (!behind.isNull() && behind.size() == QSize(w, h))
            Picture = behind.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    PaintBalloon(text);
    show();
    raise();
    update();
}

// Takes its size from Picture and its shape from HintDirection, so both must be set before. The
// shadow is drawn first, then the box and pointer cover its inner part, and the text comes last.
void TNewHint::PaintBalloon(const TRenderedHint& text) {
    const int w = Picture.width(), h = Picture.height(), r = Owner.HintRadius;
    const bool down = HintDirection == hdDownRight || HintDirection == hdDownLeft;
    // Top of the box: below the pointer the first 15 rows belong to the tip.
    const int t = down ? 15 : 0;
    const int y0 = down ? 23 : 8, e = down ? 2 : 8;
    QPainterPath shadowBox;
    shadowBox.addRoundedRect(QRectF(10, y0, w - 10, h - e - y0), r - 1, r - 1);
    QPainterPath shadowPointer;
    if (!down) {
        const bool left = HintDirection == hdUpLeft;
        QPolygonF tri;
        if (left)
            tri << QPointF(w - 33, h - 15) << QPointF(w - 11, h - 15) << QPointF(w - 6, h);
        else
            tri << QPointF(12, h - 15) << QPointF(25, h - 15) << QPointF(12, h);
        shadowPointer.addPolygon(tri);
    }
    auto dot = [&](int x, int y) {
        // Sets every other pixel like a chessboard, so the background shows through: (3, 5) is
        // set, (3, 4) is not. The bounds check is needed because the loops run up to and including
        // w.
        if (x < 0 || y < 0 || x >= w || y >= h || (x % 2) != (y % 2)) return;
        if (shadowBox.contains(QPointF(x + 0.5, y + 0.5)) || shadowPointer.contains(QPointF(x + 0.5, y + 0.5)))
            Picture.setPixelColor(x, y, Owner.HintShadowColor);
    };
    const int rows = down ? h - 30 : h - 21;
    for (int x = w - 14; x <= w; ++x)
        for (int y = y0; y < y0 + rows; ++y) dot(x, y);
    for (int x = 10; x < w; ++x)
        for (int y = down ? h - 8 : h - 14; y <= (down ? h - 2 : h - 9); ++y) dot(x, y);
    if (!down)
        for (int x = 0; x < w; ++x)
            for (int y = h - 15; y < h; ++y)
                if (shadowPointer.contains(QPointF(x + 0.5, y + 0.5))) dot(x, y);

    QPainter p(&Picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Owner.HintColor);
    // The half pixel centres the one-pixel outline on the pixel grid when antialiased. The 6
    // pixels left free on the right show the shadow.
    p.drawRoundedRect(QRectF(0.5, t + 0.5, w - 6, (down ? h - 8 : h - 14) - t), r, r);
    QPointF a, b, tip;
    switch (HintDirection) {
    case hdUpRight:
        a = {10, h - 15.0};
        b = {20, h - 15.0};
        tip = {0, h - 1.0};
        break;
    case hdUpLeft:
        a = {w - 26.0, h - 15.0};
        b = {w - 16.0, h - 15.0};
        tip = {w - 6.0, h - 1.0};
        break;
    case hdDownRight:
        a = {10, 15};
        b = {20, 15};
        tip = {0, 0};
        break;
    case hdDownLeft:
        a = {w - 26.0, 15};
        b = {w - 16.0, 15};
        tip = {w - 6.0, 0};
        break;
    }
    // Filled without a pen, so that only the two sides get a black line and not the base.
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF() << a << b << tip);
    p.setPen(Qt::black);
    p.drawLine(a, tip);
    p.drawLine(b, tip);
    p.setPen(Owner.HintColor); // the pointer opens into the balloon
    p.drawLine(a, b);
    p.drawImage(5, 3 + t, text.Image);
}

void TNewHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Picture);
}

namespace {
// The application's tooltip delay comes from its style; this proxy answers with the hints' own.
class THintDelayStyle : public QProxyStyle {
public:
    explicit THintDelayStyle(int ms) : Delay(ms) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Other style questions go on to the underlying style.
        if (hint == SH_ToolTip_WakeUpDelay) return Delay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    int Delay;
};
} // namespace

// Needs an existing QApplication, as it installs a filter on it and sets its style. The balloon is
// created only at the first hint, hence the check in the timer's handler.
TNBCustomHTMLHint::TNBCustomHTMLHint(QObject* parent) : QObject(parent), HideTimer(new QTimer(this)) {
    HideTimer->setSingleShot(true);
    connect(HideTimer, &QTimer::timeout, this, [this] {
        if (Shown) Shown->hide();
    });
    qApp->installEventFilter(this);
    SetHintPauseTime(PauseTime);
}

// Also replaces the short delay that eventFilter sets once a balloon exists.
void TNBCustomHTMLHint::SetHintPauseTime(int ms) {
    PauseTime = ms;
    SetApplicationHintDelay(ms);
}

void TNBCustomHTMLHint::SetApplicationHintDelay(int ms) {
    // An installed proxy is changed in place, which spares the widgets a new style. Otherwise
    // QApplication takes ownership of the new one.
    if (auto* style = dynamic_cast<THintDelayStyle*>(QApplication::style()))
        style->Delay = ms;
    else
        QApplication::setStyle(new THintDelayStyle(ms));
}

TNBCustomHTMLHint::~TNBCustomHTMLHint() {
    delete Shown;
}

// Shown_ is the switch, Shown the balloon window. Turning hints off also removes a balloon or
// plain tooltip that is on the screen.
void TNBCustomHTMLHint::SetHintsShown(bool shown) {
    Shown_ = shown;
    if (shown) return;
    if (Shown) Shown->hide();
    QToolTip::hideText();
}

// Returning true stops the event, so Qt shows no tooltip of its own. The switch for all hints is
// tested first, because it also holds while the balloons are inactive.
bool TNBCustomHTMLHint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && !Shown_) return true; // the program's hints are off
    if (!Active || event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* control = qobject_cast<QWidget*>(watched);
    // A widget without a text lets the event pass, and Qt can then offer it to the parent widget,
    // which comes through here again.
    if (!control || control->toolTip().isEmpty()) return QObject::eventFilter(watched, event);
    if (!Shown) {
        Shown = new TNewHint(*this);
        // Once a balloon has shown, the next ones follow quickly as the pointer moves on.
        SetApplicationHintDelay(kBalloonHintDelay);
    }
    const QPoint pointer = static_cast<QHelpEvent*>(event)->globalPos();
    Shown->ActivateHint(pointer, control->toolTip(), control);
    // One timer for the balloon: a new hint gets its whole time, not what is left of the last one's.
    HideTimer->start(HintHideDelay(control->toolTip()));
    return true;
}
