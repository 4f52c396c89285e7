#pragma once

#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Project.h"

#include <functional>
#include <string>
#include <vector>

struct TLoadedFile {
    std::string File;
    TImportOutcome Outcome;
    std::string Error; // why a file could not be read to its end (reads before the damage stay)
};

struct TCommandLineResult {
    bool Assemble = false; // -a was given
    std::vector<TLoadedFile> Files;
    std::vector<std::string> UnknownClippingRecords; // -tpn/-tvn names the database lacks
};

namespace ampliko {
// The trimming and assembly settings every start begins with, whatever the constructor or the
// configuration file left. ProbabilityClippingValue keeps its value.
void ResetTrimmingAndAssemblySettings(TAssemblyProject& project);

// Processes the arguments in rounds (the program name is not among them). Throws
// EUsageError for an option without its value or with a value that is not an integer or lies
// outside what the setting takes, and lets reader errors through; either ends the processing
// where it stands. A clipping record name the database lacks is told to the user.
// With `readPastFileErrors` (the batch tool) a file that cannot be read to its end is listed
// with its error and the next option is processed.
TCommandLineResult ApplyCommandLineOptions(TAssemblyProject& project, const std::vector<std::string>& args,
                                           bool readPastFileErrors = false);
// Whether a standard option is followed by a value (-f FILE, -amo N, ...).
bool OptionTakesValue(const std::string& option);

// What happens when the main window first shows, shared by the GUI and the batch tool: reset
// the settings, let the caller adjust them (`afterReset`), apply the options, trim the
// selected samples and assemble them with -a. Errors end the flow before trimming.
// `threaded` picks the threaded assembly run.
TCommandLineResult RunBatchFlow(TAssemblyProject& project, const std::vector<std::string>& args,
                                const std::function<void(TAssemblyProject&)>& afterReset = {}, bool threaded = false,
                                bool readPastFileErrors = false);
} // namespace ampliko
