#include "app/NB_Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kGreen(0, 80, 0), kAmber(255, 190, 0), kCream(255, 251, 240);

QPixmap Canvas(int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    return p;
}

// A read: a bar with an arrow head in the reading direction; trimmed ends greyed.
QPixmap SampleImage(bool reverse, bool trimmed, bool reference) {
    QPixmap pixmap = Canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = reference ? kAmber : kGreen;
    QPainterPath arrow;
    if (!reverse) {
        arrow.moveTo(1, 6);
        arrow.lineTo(10, 6);
        arrow.lineTo(10, 3);
        arrow.lineTo(15, 8);
        arrow.lineTo(10, 13);
        arrow.lineTo(10, 10);
        arrow.lineTo(1, 10);
    } else {
        arrow.moveTo(15, 6);
        arrow.lineTo(6, 6);
        arrow.lineTo(6, 3);
        arrow.lineTo(1, 8);
        arrow.lineTo(6, 13);
        arrow.lineTo(6, 10);
        arrow.lineTo(15, 10);
    }
    arrow.closeSubpath();
    p.fillPath(arrow, body);
    if (trimmed) {
        p.fillRect(reverse ? 12 : 1, 6, 3, 4, QColor(190, 190, 190));
    }
    return pixmap;
}
} // namespace

std::vector<QPixmap> NavigatorImages() {
    std::vector<QPixmap> images;
    {
        QPixmap contig = Canvas(16);
        QPainter p(&contig);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRect(1, 3, 14, 3);
        p.setBrush(kAmber);
        p.drawRect(4, 7, 11, 3);
        p.setBrush(kGreen);
        p.drawRect(1, 11, 9, 3);
        images.push_back(contig);
    }
    {
        QPixmap loose = Canvas(16);
        QPainter p(&loose);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRect(1, 3, 6, 3);
        p.drawRect(9, 7, 6, 3);
        p.drawRect(3, 11, 6, 3);
        images.push_back(loose);
    }
    for (bool reverse : {false, true})
        for (bool trimmed : {false, true}) images.push_back(SampleImage(reverse, trimmed, false));
    {
        QPixmap info = Canvas(16);
        QPainter p(&info);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(kAmber);
        p.setPen(kGreen);
        p.drawEllipse(1, 1, 14, 14);
        p.setPen(QPen(kGreen, 2));
        p.drawLine(8, 7, 8, 12);
        p.drawPoint(8, 4);
        images.push_back(info);
    }
    for (bool reverse : {false, true})
        for (bool trimmed : {false, true}) images.push_back(SampleImage(reverse, trimmed, true));
    return images;
}

QIcon Glyph(TGlyph glyph, int size) {
    QPixmap pixmap = Canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kCream);
    auto arrowHead = [&](QPointF tip, double dx) {
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF() << tip << QPointF(tip.x() - dx, tip.y() - 6) << QPointF(tip.x() - dx, tip.y() + 6));
        p.setBrush(kCream);
    };
    switch (glyph) {
    case TGlyph::New:
        p.drawRect(8, 4, 16, 24);
        p.setPen(QPen(kAmber, 3));
        p.drawLine(20, 8, 28, 8);
        p.drawLine(24, 4, 24, 12);
        break;
    case TGlyph::Open:
        p.drawRect(4, 10, 24, 16);
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF() << QPointF(4, 26) << QPointF(9, 14) << QPointF(30, 14) << QPointF(26, 26));
        break;
    case TGlyph::Save:
        p.drawRect(5, 5, 22, 22);
        p.setBrush(kAmber);
        p.drawRect(10, 5, 12, 8);
        p.drawRect(9, 18, 14, 9);
        break;
    case TGlyph::Trim:
        p.drawLine(4, 16, 28, 16);
        p.setPen(QPen(kAmber, 3));
        p.drawLine(9, 9, 9, 23);
        p.drawLine(23, 9, 23, 23);
        break;
    case TGlyph::Assemble:
        p.drawLine(4, 10, 20, 10);
        p.drawLine(12, 16, 28, 16);
        p.setPen(QPen(kAmber, 3));
        p.drawLine(4, 24, 28, 24);
        break;
    case TGlyph::Search:
        p.drawEllipse(6, 6, 14, 14);
        p.setPen(QPen(kAmber, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(18, 18, 27, 27);
        break;
    case TGlyph::Help:
        p.setBrush(kAmber);
        p.drawEllipse(4, 4, 24, 24);
        p.setFont(QFont("Sans", 16, QFont::Bold));
        p.drawText(QRectF(4, 4, 24, 24), Qt::AlignCenter, "?");
        break;
    case TGlyph::FindFirst:
    case TGlyph::FindPrev:
        p.drawLine(10, 16, 26, 16);
        arrowHead(QPointF(6, 16), -8);
        if (glyph == TGlyph::FindFirst) p.drawLine(4, 8, 4, 24);
        break;
    case TGlyph::FindNext:
    case TGlyph::FindLast:
        p.drawLine(6, 16, 22, 16);
        arrowHead(QPointF(26, 16), 8);
        if (glyph == TGlyph::FindLast) p.drawLine(28, 8, 28, 24);
        break;
    case TGlyph::Collapse:
    case TGlyph::Expand:
        p.drawRect(6, 6, 20, 20);
        p.drawLine(10, 16, 22, 16);
        if (glyph == TGlyph::Expand) p.drawLine(16, 10, 16, 22);
        break;
    case TGlyph::Dissolve:
        p.drawLine(4, 10, 16, 10);
        p.drawLine(16, 22, 28, 22);
        p.setPen(QPen(kAmber, 3));
        p.drawLine(20, 8, 26, 14);
        break;
    case TGlyph::Delete:
        p.setPen(QPen(QColor(190, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 8, 24, 24);
        p.drawLine(24, 8, 8, 24);
        break;
    }
    return QIcon(pixmap);
}
