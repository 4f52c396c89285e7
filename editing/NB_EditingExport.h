#pragma once

// The results of a genome-editing run as files: JSON (a list with one object per edited trace)
// and TSV (one line per allele and per base edit, each with its trace's name). A trace whose
// analysis failed stands in both with its reason.

#include "editing/NB_GenomeEditing.h"

#include <string>
#include <vector>

namespace ampliko {
struct TEditingRow {
    std::string Trace; // the edited trace's name
    std::string Well;  // "" outside a plate
    std::string Specimen;
    std::optional<TEditingResult> Result;
    std::string Error;
};

// Keys sorted, figures with two decimals (p-values with four significant digits), LF line ends.
std::string EditingJSON(const std::vector<TEditingRow>& rows);
std::string EditingTSV(const std::vector<TEditingRow>& rows);
// By the file's ending: .json, else TSV. Written the safe way.
void WriteEditingFile(const std::vector<TEditingRow>& rows, const std::string& path);
} // namespace ampliko
