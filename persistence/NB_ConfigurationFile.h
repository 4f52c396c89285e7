#pragma once

// The configuration file: the user's preferences kept from one run to the next.

#include "core/NB_Project.h"

#include <string>

namespace ampliko {
// Reads or writes the preferences of `project`; an empty name means the default file in the
// configuration folder.
void ReadXMLConfigFile(TAssemblyProject& project, const std::string& AFilename = {});
void SaveXMLConfigFile(const TAssemblyProject& project, const std::string& AFilename = {});
} // namespace ampliko
