#pragma once

// Genome editing as both programs run it: edited traces and their controls found among the
// project's reads (by the file they came from or by name), the plate's sample sheet read for
// them, and each pair analysed.

#include "core/NB_Project.h"
#include "editing/NB_EditingExport.h"

#include <string>
#include <vector>

namespace ampliko {
struct TEditingRequest {
    std::string Edited, Control; // a path, a file name, a name without extension or a read name
    TEditingSettings Settings;
};

// The read loaded from `file` (the same path, else the same file name, its name without the
// extension, or the read's name); null when there is none.
const TSample* FindReadByFile(const TAssemblyProject& p, const std::string& file);

// Every read whose line of the sample sheet names a guide, with its control and donor; the
// rest of the settings from `base`.
std::vector<TEditingRequest> EditingRequestsOfSheet(const TAssemblyProject& p, const TEditingSettings& base);

// One row per request, in order; the project's reference (if any) numbers the positions.
std::vector<TEditingRow> RunEditing(const TAssemblyProject& p, const std::vector<TEditingRequest>& requests);
} // namespace ampliko
