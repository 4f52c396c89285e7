#pragma once

#include "core/NB_Host.h"
#include "core/NB_Types.h"

#include <string>
#include <string_view>

namespace ampliko {
// Appends one sample per read. A damaged read raises EFileError naming the file and the read;
// the reads before it stay appended.
void ReadSFFFile(const std::string& AInFile, TSampleArray& samples, TProjectHost& host);
void ReadSFFData(std::string_view data, const std::string& file, TSampleArray& samples, TProjectHost& host);
} // namespace ampliko

inline constexpr const char* kSFFFormatCodeMessage =
    "Error: This software does not support SFF files with a (format_code > 1). "
    "Please send the file to the Ampliko developers so that it can be supported.";
