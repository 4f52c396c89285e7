/*
 * Forwards paint, resize and mouse events to callbacks; an unset one is skipped.
 */
#include "widgets/NB_PaintArea.h"

#include <QPainter>

TPaintArea::TPaintArea(QWidget* parent) : QWidget(parent) {
    // Without this, moves arrive only while a button is held.
    setMouseTracking(true);
    // Qt does not clear the background, so OnPaint must cover the area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (OnPaint) OnPaint(p);
}

void TPaintArea::resizeEvent(QResizeEvent*) {
    if (OnResize) OnResize();
}

void TPaintArea::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown) OnMouseDown(e);
}

void TPaintArea::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove) OnMouseMove(e);
}

void TPaintArea::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp) OnMouseUp(e);
}
