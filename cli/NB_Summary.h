#pragma once

#include "core/NB_Project.h"

#include <string>

namespace ampliko {
// The project as one JSON object: every sample and every contig with the fields a script needs.
std::string ProjectSummaryJSON(const TAssemblyProject& project);
} // namespace ampliko
