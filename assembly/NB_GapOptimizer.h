#pragma once

#include "assembly/NB_Consensus.h"

// How uniform a column would be after adding and/or removing one base: high when one base
// dominates and few different bases are present. 0 stands for "nothing" in add and remove.
float ColumnScore(const TColumnCounts& column, uint8_t add = 0, uint8_t remove = 0);
