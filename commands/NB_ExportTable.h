#pragma once

// The exports of both programs, one table: the batch tool's options and the main window's
// Export menu are made from it, so an export is added in one place.

#include "core/NB_Project.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ampliko {
// What an export is made of: the contigs or reads chosen (in the batch tool every one), or the
// whole project.
enum class TExportSource { Contigs, Reads, Project };

struct TExport {
    std::string_view Flag;    // the batch tool's option, which takes the file
    std::string_view Help;    // what the option writes, as the batch tool's help says it
    std::string_view Caption; // the menu item's caption
    // The caption when nothing is chosen, and with how many are ("%1" stands for the number);
    // empty: the caption stays.
    std::string_view NoneChosen, Counted;
    std::string_view DialogTitle, Filter, Suffix; // the save dialog's
    TExportSource Source;
    void (*Write)(const TAssemblyProject& p, const std::vector<uint32_t>& chosen, const std::string& file);
    // What the status line adds after the file's name ("" for nothing).
    std::string (*Beside)(const std::string& file);
};

// In the order the menu lists them and the batch tool writes them.
const std::vector<TExport>& ExportTable();
// The export of a batch option; null for another option.
const TExport* ExportOf(std::string_view flag);
// Every contig with a consensus, every read, or nothing for a whole-project export: what the
// batch tool exports.
std::vector<uint32_t> EverythingFor(const TAssemblyProject& p, TExportSource source);
} // namespace ampliko
