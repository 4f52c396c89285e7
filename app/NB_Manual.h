#pragma once

// The user manual: where it lies, and showing it.

#include <QString>

class QWidget;

namespace ampliko {
// Where the user manual lies: the installed copy, else the program's own written out to
// `dataFolder` when the run was given one, or to the user's cache ("" when that cannot be
// written).
QString ManualPath(const QString& dataFolder = {});
// Writes the manual built into the program, with its pictures, into `folder` unless it is there
// already; its path, or "" when it could not be written.
QString WriteOutBuiltInManual(const QString& folder);
// Shows the manual in the desktop's browser, else in a window of `owner`'s; false when the
// manual could not be written out.
bool ShowManual(QWidget& owner, const QString& dataFolder);
} // namespace ampliko
