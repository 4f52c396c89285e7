#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>

// The rendered text of a hint: exactly as wide as its widest line and as high as its lines.
struct TRenderedHint {
    QImage Image;
    int Width = 0;
    int Height = 0;
};

namespace ampliko {
// Draws the hints' small markup (B I U S FONT BR HR UL OL LI, entities, comments) wrapped at
// `wrapWidth` pixels on `background`.
TRenderedHint RenderHintHtml(int wrapWidth, const QString& text, const QColor& background);
} // namespace ampliko

enum THintDirection { hdUpRight, hdUpLeft, hdDownRight, hdDownLeft };

struct THintPlacement {
    QPoint TopLeft;
    THintDirection Direction;
};

namespace ampliko {
// Where a balloon of w × h for text `renderedHeight` high goes beside the pointer, falling back
// to the other directions when it would leave the screen.
THintPlacement PlaceHintBalloon(QPoint pointer, int w, int h, int renderedHeight, QSize screen, THintDirection preferred);

// How long a hint stays: 60 ms per character, at least three seconds.
int HintHideDelay(const QString& hint);
} // namespace ampliko

class QTimer;
class TNBCustomHTMLHint;

// The balloon: the rendered text in a rounded box with a pointer and a dotted shadow over what
// lay behind it.
class TNewHint : public QWidget {
    Q_OBJECT
public:
    explicit TNewHint(const TNBCustomHTMLHint& owner);
    void ActivateHint(QPoint pointer, const QString& AHint, QWidget* control);
    THintDirection HintDirection = hdUpRight;
    QString TheHintString;
    QImage Picture; // what the balloon shows, background included

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void PaintBalloon(const TRenderedHint& text);
    const TNBCustomHTMLHint& Owner;
};

// Takes over the tooltips of the whole application while active; inactive, plain tooltips show.
class TNBCustomHTMLHint : public QObject {
    Q_OBJECT
public:
    explicit TNBCustomHTMLHint(QObject* parent = nullptr);
    ~TNBCustomHTMLHint() override;

    THintDirection HintDirection = hdUpRight;
    QColor HintColor{240, 240, 255};
    QColor HintShadowColor{0, 0, 128};
    int HintRadius = 5;
    // Delay before a hint shows, in ms: the application's tooltip delay.
    int HintPauseTime() const { return PauseTime; }
    void SetHintPauseTime(int ms);
    // The application's delay once the balloon window exists.
    static constexpr int kBalloonHintDelay = 120;
    std::function<THintDirection(QWidget* control, THintDirection direction)> OnSelectHintDirection;

    int HintWidth() const { return Width; }
    void SetHintWidth(int width) { Width = std::min(width, 300); }
    bool HintActive() const { return Active; }
    void SetHintActive(bool active) { Active = active; }
    // "Show hints" of the program: off, no hint of any kind shows anywhere in the application.
    bool HintsShown() const { return Shown_; }
    void SetHintsShown(bool shown);
    TNewHint* Balloon() const { return Shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetApplicationHintDelay(int ms);

    int Width = 250;
    int PauseTime = 1000;
    bool Active = false;
    bool Shown_ = true;
    QTimer* HideTimer;
    TNewHint* Shown = nullptr;
};
