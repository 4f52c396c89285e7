#pragma once

#include "core/NB_Types.h"

#include <string>
#include <string_view>

namespace ampliko {
// Appends one sample with its trace data, or throws EFileError and appends nothing.
void ReadABIFFile(const std::string& AInFile, TSampleArray& samples);
// The same for a file already in memory; `file` names it in the sample and in messages.
void ReadABIFData(std::string_view data, const std::string& file, TSampleArray& samples);
} // namespace ampliko
