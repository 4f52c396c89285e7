#pragma once

#include "assembly/NB_Consensus.h"
#include "core/NB_Project.h"

namespace ampliko {
// How uniform a column would be after adding and/or removing one base: high when one base
// dominates and few different bases are present. 0 stands for "nothing" in add and remove.
float ColumnScore(const TColumnCounts& column, uint8_t add = 0, uint8_t remove = 0);

// Swaps gaps in contig AcID's reads with a nearby base of the same read where that makes the
// columns more uniform.
void PostAssemblyGapOptimizer(TAssemblyProject& project, int AcID);
} // namespace ampliko
