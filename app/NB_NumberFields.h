#pragma once

#include <QString>

namespace ampliko {
// A decimal number typed into a dialog field, in the user's locale or with a point; throws
// EConvertError naming the text.
double DecimalFromField(const QString& text);
// A decimal setting as a field shows it: "80" for 80.0, "0.05", up to seven digits.
QString DecimalFieldText(double value);
} // namespace ampliko
