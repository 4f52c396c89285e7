#pragma once

#include "core/NB_Types.h"

#include <string>
#include <string_view>

namespace ampliko {
// The program's own Base64: digits, then upper-case, then lower-case letters, "+" and "/";
// no padding. Project files and undo snapshots are written with it.
std::string Base64Encode(std::string_view bytes);
// Stops at the first character outside the alphabet and returns what it has so far.
std::string Base64Decode(std::string_view text);
// The index of the first character that is not a digit of the code, or npos.
size_t FirstNonBase64(std::string_view text);

// Word arrays travel as two bytes per word, high byte first.
std::string PackWords(const TNBWordArray& words);
TNBWordArray UnpackWords(std::string_view bytes);
} // namespace ampliko
