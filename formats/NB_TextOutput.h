#pragma once

#include <string>
#include <string_view>

namespace ampliko {
// Writes an export file whole or not at all: BGZF compressed (read by gunzip, zcat and every
// tool that takes .gz) when the name ends in .gz, plain otherwise. Throws EFileError.
void WriteExportFile(const std::string& path, std::string_view content);
} // namespace ampliko
