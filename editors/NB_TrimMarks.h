#pragma once

#include "core/NB_Project.h"

#include <QString>

// Setting a sample's trim ends with the mouse, shared by the contig editor and the sequence viewer.

enum class TTrimMark { None, Left, Right };

namespace ampliko {
// The trim mark under x, in a sequence area whose cursor column is drawn at `centre`.
TTrimMark TrimMarkAt(const TSample& s, int x, int centre, int actualBasePos, int xtick);
QString TrimMarkHint(TTrimMark mark);
} // namespace ampliko
