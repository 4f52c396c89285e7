#pragma once

#include "core/NB_Project.h"

#include <string>
#include <vector>

// Project-wide commands of both programs, each returning the change it made so that whoever
// follows the project can keep up with moved and removed indices.
namespace ampliko {

// Dissolves the given contigs (in any order, duplicates ignored); where each contig went.
TIndexMap DissolveContigs(TAssemblyProject& p, std::vector<int> contigs);
// Assembles the selected unassembled samples, each specimen on its own where the project says
// so: the threaded run when `threaded`, else the plain run with its overlap search on
// `searchWorkers` threads (the same contigs either way). The contigs that existed keep their
// samples and are followed through the re-sorting.
TProjectChange AssembleSelected(TAssemblyProject& p, bool threaded, unsigned searchWorkers = 1);
// The assemble command of both programs: the report's parameter lines, the run, its time lines.
TProjectChange AssembleWithReport(TAssemblyProject& p, bool threaded, unsigned searchWorkers = 1);

// Loads every record of a file as a reference sequence (it gives variants their coordinates
// and joins no assembly); how many it held. Throws EFileError as any load does.
size_t LoadReference(TAssemblyProject& p, const std::string& file);

// A new second-peak ratio: every read's second bases found again with it, and the consensus of
// every mixed-bases contig.
void SetSecondaryPeakRatio(TAssemblyProject& p, double ratio);

// "80.0" as 80: a decimal setting with up to seven digits and no trailing zeros, as the
// dialogs show it and the report writes it.
std::string FormatDecimal(double value);

} // namespace ampliko
