/*
 * Lets an owner handle painting and mouse input through callbacks instead of a subclass.
 */
#pragma once

#include <QWidget>

#include <functional>

// A widget the editor paints into and reads the pointer from.
class TPaintArea : public QWidget {
    Q_OBJECT
public:
    explicit TPaintArea(QWidget* parent = nullptr);
    // The painter is valid only during the call; it ends with the paint event.
    std::function<void(QPainter&)> OnPaint;
    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};
