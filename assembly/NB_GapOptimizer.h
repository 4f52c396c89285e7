#pragma once

#include "assembly/NB_Consensus.h"
#include "core/NB_Project.h"

namespace ampliko {
// How uniform a column would be after adding and/or removing one base: high when one base
// dominates and few different bases are present. 0 stands for "nothing" in add and remove.
float ColumnScore(const TColumnCounts& column, uint8_t add = 0, uint8_t remove = 0);

// Where a stretch of columns holds one base and gaps in every read (a homopolymer), where each
// read puts its gaps is arbitrary, and reads joined at different times put them on different
// sides: half the columns then hold the base in some reads and a gap in others, and the
// consensus comes out a base too long or too short. Every read that holds the whole stretch gets
// its bases at the stretch's start and its gaps at its end.
void LineUpHomopolymerGaps(TAssemblyProject& project, int AcID);

// Lines up the gaps of homopolymers, then swaps gaps in contig AcID's reads with a nearby base of the same read where that makes
// the columns more uniform.
void PostAssemblyGapOptimizer(TAssemblyProject& project, int AcID);
} // namespace ampliko
