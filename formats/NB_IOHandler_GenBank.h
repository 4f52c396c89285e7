#pragma once

#include "formats/NB_ReaderNotes.h"

#include "core/NB_Types.h"

#include <string>

namespace ampliko {
// One sample per entry with a sequence section; several entries per file.
TReaderNotes ReadGenBankFile(const std::string& AInFile, TSampleArray& samples);
TReaderNotes ReadEMBLFile(const std::string& AInFile, TSampleArray& samples);
} // namespace ampliko
