#pragma once

// The configuration file: the user's preferences kept from one run to the next.

#include "core/NB_Project.h"

#include <string>

namespace ampliko {
// Reads or writes the preferences of `project` and the desktop program's own; an empty name
// means the default file in the project's configuration folder.
void ReadXMLConfigFile(TAssemblyProject& project, TProgramPreferences& program, const std::string& AFilename = {});
void SaveXMLConfigFile(const TAssemblyProject& project, const TProgramPreferences& program, const std::string& AFilename = {});
} // namespace ampliko
