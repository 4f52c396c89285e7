#pragma once

// The project file: samples, contigs and settings as XML.

#include "core/NB_Project.h"

#include <string>

namespace ampliko {
// Writes the whole project; the file is replaced only once it is complete.
void SaveXMLFile(const TAssemblyProject& project, const std::string& AInFile);
// Adds the samples and contigs of a project file to `project`.
void AddXMLFile(TAssemblyProject& project, const std::string& AInFile);
} // namespace ampliko
