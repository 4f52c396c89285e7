#pragma once

#include "core/NB_Colors.h"

#include <QDialog>
#include <QString>

#include <functional>

#include <array>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ampliko {
QColor ColorOfValue(int32_t bbggrr);
int32_t ValueOfColor(const QColor& c);
} // namespace ampliko

// The four nucleotide colours of the palette: A, C, G and T.
class QSpinBox;
class QDoubleSpinBox;

class TConfigurationForm : public QDialog {
    Q_OBJECT
public:
    // `qualityMargin`: the quality consensus margin, `secondPeakRatio`: the height a second peak
    // needs, `checkForUpdates`: whether the program asks for newer releases at start-up; each
    // shown and stored where given.
    explicit TConfigurationForm(TBaseColorTable& palette, int* qualityMargin = nullptr, double* secondPeakRatio = nullptr,
                                bool* checkForUpdates = nullptr, QWidget* parent = nullptr);
    void SetParameters();
    void GetParameters();
    QColor LetterColor(int lane) const { return Colors[static_cast<size_t>(lane)]; }
    void ResetToDefaults();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLetter(int lane);
    TBaseColorTable& Palette;
    int* QualityMargin;
    double* SecondPeakRatio;
    bool* CheckForUpdates;
    QSpinBox* MarginSpinBox = nullptr;

public:
    QDoubleSpinBox* RatioSpinBox = nullptr;

private:
public:
    QCheckBox* UpdatesCheckBox = nullptr;

private:
    std::array<QLabel*, 4> Letters{};
    std::array<QColor, 4> Colors;
};

namespace ampliko {
// "1.0.2.345" → ("Version 1.0.2", "[Build 345]"); no dot → two empty texts.
std::pair<QString, QString> SplitVersionText(const QString& version);
} // namespace ampliko

// The start-up window: title, version and build; closes on a click or after two seconds.
class TSplashScreen : public QDialog {
    Q_OBJECT
public:
    explicit TSplashScreen(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString Title, VersionLine, BuildLine;
};

// Project name and comments, with the statistics the main window fills in.
class TProjectInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TProjectInfoForm(QWidget* parent = nullptr);
    QLineEdit* ProjectNameEdit;
    QPlainTextEdit* InfoMemo;
    QPlainTextEdit* CommentsMemo;
};
