#pragma once

#include "core/NB_Types.h"

#include <string>

namespace ampliko {
// One sample per entry with a sequence section; several entries per file.
void ReadGenBankFile(const std::string& AInFile, TSampleArray& samples);
void ReadEMBLFile(const std::string& AInFile, TSampleArray& samples);
} // namespace ampliko
