#pragma once

#include "core/NB_Project.h"

#include <vector>

// Project-wide commands of the windows, each returning the change it made so that whoever
// follows the project can keep up with moved and removed indices.
namespace ampliko {

// Dissolves the given contigs (in any order, duplicates ignored); where each contig went.
TIndexMap DissolveContigs(TAssemblyProject& p, std::vector<int> contigs);
// Assembles the selected unassembled samples, each specimen on its own where the project says
// so. The contigs that existed keep their samples and are followed through the re-sorting.
TProjectChange AssembleSelected(TAssemblyProject& p);

} // namespace ampliko
