#pragma once

#include "core/NB_Project.h"

namespace testsupport {
// The forward and reverse chromatograms of one real specimen (Achl_ACHLO006-09 of the shared
// data), loaded and assembled by specimen into one contig.
void AssembleRealPair(TAssemblyProject& p);
} // namespace testsupport
