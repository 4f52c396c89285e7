#include "editors/NB_ACGTSelector.h"

#include "widgets/NB_Graphics.h"
#include "widgets/NB_Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace ampliko;

namespace colours = ampliko::colours;

namespace {} // namespace

TACGTSelectorControl::TACGTSelectorControl(const TBaseColorTable& palette, QWidget* parent) : QWidget(parent) {
    for (size_t k = 0; k < 4; ++k) ACGTBaseColor[k] = BaseColor(palette, ACGTBaseVal[k]);
    ACGTBaseColor[4] = QColor(0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
}

void TACGTSelectorControl::SetState(uint8_t ANewStateValue) {
    FActualState = ANewStateValue;
    if (OnChange) OnChange(*this);
    update();
}

void TACGTSelectorControl::Changed(bool clicked) {
    if (OnChange) OnChange(*this);
    if (clicked && OnClick) OnClick(*this);
    update();
}

void TACGTSelectorControl::ChooseCell(int k, bool ctrl) {
    if (k < 0 || k > 4) return;
    const uint8_t v = ACGTBaseVal[static_cast<size_t>(k)];
    if (!ctrl)
        FActualState = v;
    else if (FActualState & v)
        FActualState = static_cast<uint8_t>(FActualState - v);
    else
        FActualState = static_cast<uint8_t>(FActualState + v);
    Changed(true);
}

void TACGTSelectorControl::mousePressEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    const int cellWidth = (width() - 2 * Margin) / 5;
    if (cellWidth <= 0 || x <= Margin || x >= width() - Margin) return;
    const int k = (x - Margin) / cellWidth;
    if (k <= 4) ChooseCell(k, event->modifiers() & Qt::ControlModifier);
}

void TACGTSelectorControl::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) OnKeyDown(*this, event);
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Space:
    case Qt::Key_Delete:
    case Qt::Key_Minus:
        FActualState = 0;
        return Changed(true);
    case Qt::Key_A:
        return ChooseCell(0, event->modifiers() & Qt::ControlModifier);
    case Qt::Key_C:
        return ChooseCell(1, event->modifiers() & Qt::ControlModifier);
    case Qt::Key_G:
        return ChooseCell(2, event->modifiers() & Qt::ControlModifier);
    case Qt::Key_T:
        return ChooseCell(3, event->modifiers() & Qt::ControlModifier);
    default:
        QWidget::keyPressEvent(event);
    }
}

void TACGTSelectorControl::keyReleaseEvent(QKeyEvent* event) {
    if (OnKeyUp) OnKeyUp(*this, event);
    QWidget::keyReleaseEvent(event);
}

void TACGTSelectorControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont font = p.font();
    font.setPixelSize(std::max(1, height() - 2 * Margin));
    p.setFont(font);
    const int w = (width() - 2 * Margin) / 5;
    for (int k = 0; k < 5; ++k) {
        const QRect cell(QPoint(Margin + w * k + Padding / 2, Margin),
                         QPoint(Margin + w * (k + 1) - Padding / 2 - 1, height() - Margin - 1));
        const bool lit = (ACGTBaseVal[static_cast<size_t>(k)] & FActualState) != 0;
        const QColor fill = lit ? colours::White : palette().color(QPalette::Window);
        const QColor topLeft = lit ? colours::White : colours::Shade, bottomRight = lit ? colours::Shade : colours::White;
        if (ShowType == 0) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(cell);
            p.setBrush(Qt::NoBrush);
            p.setPen(topLeft);
            p.drawArc(cell, 45 * 16, 180 * 16);
            p.setPen(bottomRight);
            p.drawArc(cell, 225 * 16, 180 * 16);
            p.setRenderHint(QPainter::Antialiasing, false);
        } else {
            p.fillRect(cell, fill);
            p.setPen(topLeft);
            p.drawLine(cell.topLeft(), cell.topRight());
            p.drawLine(cell.topLeft(), cell.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
        }
        p.setPen(lit ? ACGTBaseColor[static_cast<size_t>(k)] : colours::LightGrey);
        p.drawText(cell, Qt::AlignCenter, QString(QChar(ACGTBaseChar[static_cast<size_t>(k)])));
    }
}
