#pragma once

#include "core/NB_Project.h"

#include <string>
#include <vector>

namespace ampliko {
// What is wrong with the links between samples and contigs, the gap bytes, quality strings and
// trims; empty when the project is consistent. For tests and debug builds.
std::vector<std::string> ProjectInvariantViolations(const TAssemblyProject& project);
} // namespace ampliko
