#pragma once

#include "commands/NB_FormatRegistry.h"
#include "core/NB_Project.h"

#include <string>
#include <string_view>

namespace ampliko {
// The format of the first test of the format table that holds for the file's name and its first
// non-empty line.
TFileFormat RecognizeFileFormat(const std::string& fileName, std::string_view firstLine);
} // namespace ampliko

// How an import ended: read, no such file, no reader takes it, or read but without a single read.
enum class TImportOutcome { Read, Missing, Unrecognized, NoReads };
inline constexpr const char* kNoReadsMessage = "the file holds no reads";
namespace ampliko {
// What to tell the user of a file that was not read, or "" (read; or not recognised, which the
// import already said).
inline std::string ImportProblem(TImportOutcome outcome) {
    if (outcome == TImportOutcome::Missing) return "no such file";
    if (outcome == TImportOutcome::NoReads) return kNoReadsMessage;
    return {};
}
} // namespace ampliko

// The message shown for a file no reader takes.
inline constexpr const char* kUnrecognizedFormatMessage = "This file format is not recoqnized!";

namespace ampliko {
// Reads a file of any format the program knows into `project`: reads are added, a project
// file's samples and contigs too.
TImportOutcome AddAnyReadableFile(TAssemblyProject& project, const std::string& AInFile);
// Whether reads of this file are in the project already, however its path is written. Loading
// it again adds its reads again; the project comments say so.
bool FileIsInProject(const TAssemblyProject& project, const std::string& file);
} // namespace ampliko
