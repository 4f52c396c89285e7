#pragma once

#include "core/NB_Types.h"
#include "formats/NB_ReaderNotes.h"

#include <cstddef>
#include <string>

// Readers of short-read text formats. Each returns how many lines it skipped because they hold
// fewer fields than its format needs; it appends one sample per usable line (or line pair).
// A quality number that is not an integer raises EFileError naming the line; the samples
// appended before it stay.

namespace ampliko {
TReaderNotes ReadSolidGFFFile(const std::string& AInFile, TSampleArray& samples);
TReaderNotes ReadCSFastaFile(const std::string& AInFile, TSampleArray& samples);
TReaderNotes ReadIlluminaSeqFile(const std::string& AInFile, TSampleArray& samples);
TReaderNotes ReadQseqFile(const std::string& AInFile, TSampleArray& samples);
TReaderNotes ReadIlluminaSequenceFile(const std::string& AInFile, TSampleArray& samples);
TReaderNotes ReadSAMFile(const std::string& AInFile, TSampleArray& samples);
} // namespace ampliko
