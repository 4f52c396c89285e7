/*
 * Converts between dialog text and decimals; input is tried in the system locale, then in the C
 * locale, and rejected only when both fail.
 */
#include "app/NB_NumberFields.h"

#include "commands/NB_ProjectCommands.h"
#include "core/NB_Errors.h"

#include <QLocale>

double ampliko::DecimalFromField(const QString& text) {
    bool ok = false;
    double v = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok) v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) throw EConvertError(text.toStdString());
    return v;
}

QString ampliko::DecimalFieldText(double value) {
    return QString::fromStdString(FormatDecimal(value));
}
