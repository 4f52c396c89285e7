#pragma once

#include "core/NB_Host.h"
#include "core/NB_Types.h"

#include <string>
#include <string_view>

namespace ampliko {
// Appends one sample with its trace data; none when the file has no bases (the host is told).
// Throws EFileError for a damaged file or a layout it cannot locate, appending nothing.
void ReadSCFFile(const std::string& AInFile, TSampleArray& samples, TProjectHost& host);
void ReadSCFData(std::string_view data, const std::string& file, TSampleArray& samples, TProjectHost& host);
} // namespace ampliko

inline constexpr const char* kSCFOneByteV3Message =
    "Error: SCF-Files of format 3.0 with a byte-depth of 1 are not read by this software. "
    "Please send the file to the Ampliko developers so that it can be supported.";
