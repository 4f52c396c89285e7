#pragma once

#include <QTableWidgetItem>

// A read-only table cell that sorts by number where its column holds numbers; empty cells sort
// before every number.
class TSortableCell : public QTableWidgetItem {
public:
    TSortableCell(const QString& text, bool number) : QTableWidgetItem(text), Number(number) {
        setFlags(flags() & ~Qt::ItemIsEditable);
        if (number) setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        if (!Number) return QTableWidgetItem::operator<(other);
        const QString a = text(), b = other.text();
        if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && !b.isEmpty();
        return a.toDouble() < b.toDouble();
    }

private:
    bool Number;
};
