#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ampliko {
// Fields of the text cut at every separator; n separators give n + 1 fields, empty ones kept.
std::vector<std::string> SplitString(char separator, std::string_view text);
// The same into a reused list of views (no copies): for readers of millions of lines.
void SplitFields(char separator, std::string_view text, std::vector<std::string_view>& fields);

// The text between the first start marker and the next end marker after it ("" without start).
std::string ExtractBetween(std::string_view start, std::string_view end, std::string_view text);

// Blank-separated numbers become one byte each (value modulo 256); text without a blank is
// returned as it is. Throws EConvertError for a number that is not an integer.
std::string QualityNumbersToChars(std::string_view text);
} // namespace ampliko
