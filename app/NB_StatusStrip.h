#pragma once

#include <QApplication>
#include <QObject>
#include <QString>

class QLabel;
class QMainWindow;
class QTimer;

// The main window's status strip: what the program is doing now, or a result shown for a few
// seconds; both give way to "Ready".
class TStatusStrip : public QObject {
    Q_OBJECT
public:
    // Puts the strip at the foot of `window`.
    explicit TStatusStrip(QMainWindow& window);
    void Show(const QString& text);
    void ShowBriefly(const QString& text);
    void ShowReady();
    QLabel* TextLabel() const { return Label; }

private:
    QLabel* Label;
    QTimer* ReadyTimer;
};

// What the window is doing, in its status strip for the length of a scope; then "Ready".
class TWorkStatus {
public:
    explicit TWorkStatus(TStatusStrip& strip, const QString& text = {}) : Strip(strip) {
        if (!text.isEmpty()) Show(text);
    }
    ~TWorkStatus() { Strip.ShowReady(); }
    TWorkStatus(const TWorkStatus&) = delete;
    TWorkStatus& operator=(const TWorkStatus&) = delete;
    void Show(const QString& text) { Strip.Show(text); }

private:
    TStatusStrip& Strip;
};

// The hourglass for the length of a scope, restored however the scope is left.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
