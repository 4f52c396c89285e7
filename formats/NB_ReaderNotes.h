#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What a text reader could not use as it stood, told to the user once after the import.
struct TReaderNotes {
    size_t SkippedLines = 0; // lines with fewer fields than the format needs
    const char* Format = "";
    size_t FieldsNeeded = 0;
    size_t DamagedRecords = 0;        // records whose quality does not match their bases
    std::vector<std::string> Remarks; // values taken otherwise than written, each said once
};
