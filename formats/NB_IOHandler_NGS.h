#pragma once

#include "core/NB_Types.h"

#include <cstddef>
#include <string>

// Readers of short-read text formats. Each returns how many lines it skipped because they hold
// fewer fields than its format needs; it appends one sample per usable line (or line pair).
// A quality number that is not an integer raises EFileError naming the line; the samples
// appended before it stay.
struct TSkippedLines {
    size_t Count = 0;
    const char* Format = "";
    size_t FieldsNeeded = 0;
};

TSkippedLines ReadSolidGFFFile(const std::string& AInFile, TSampleArray& samples);
TSkippedLines ReadCSFastaFile(const std::string& AInFile, TSampleArray& samples);
TSkippedLines ReadIlluminaSeqFile(const std::string& AInFile, TSampleArray& samples);
TSkippedLines ReadQseqFile(const std::string& AInFile, TSampleArray& samples);
TSkippedLines ReadIlluminaSequenceFile(const std::string& AInFile, TSampleArray& samples);
TSkippedLines ReadSAMFile(const std::string& AInFile, TSampleArray& samples);
