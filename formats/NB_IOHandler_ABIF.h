#pragma once

#include "core/NB_Types.h"

#include <string>

// Appends one sample with its trace data, or throws EFileError and appends nothing.
void ReadABIFFile(const std::string& AInFile, TSampleArray& samples);
