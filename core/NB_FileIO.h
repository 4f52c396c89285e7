#pragma once

#include <string>
#include <string_view>

// Writes the whole content to a temporary file beside `path` and renames it over `path` only
// when complete, so a failure never destroys the previous file. Throws EFileError.
void WriteFileAtomically(const std::string& path, std::string_view content);

// The whole file as bytes. Throws EFileError.
std::string ReadWholeFile(const std::string& path);

bool FileExists(const std::string& path);

// File name without folder, and its extension with the dot ("" when there is none).
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);
// File name without folder and extension.
std::string ExtractFileBaseName(const std::string& path);

std::string LowerCaseASCII(std::string_view s);
