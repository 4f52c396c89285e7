#pragma once

#include "core/NB_Project.h"

#include <string>
#include <vector>

namespace ampliko {
// What is wrong with the links between samples and contigs, the gap bytes, quality strings and
// trims; empty when the project is consistent. Reads as a file gives them may hold gap bytes
// (characters no base stands for); `readsAsRead` allows that outside contigs.
std::vector<std::string> ProjectInvariantViolations(const TAssemblyProject& project, bool readsAsRead = false);
} // namespace ampliko
