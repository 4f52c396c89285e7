#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ampliko {
// The control characters other than tab, line feed and carriage return: XML 1.0 forbids them
// even as character references. The escapes below write them as blanks.
bool IsCharXMLCannotCarry(uint32_t cp);
bool HasCharsXMLCannotCarry(std::string_view bytes);

// UTF-8 text as ISO-8859-1 XML character data: the five special characters as entities and
// every character beyond Latin-1 as a numeric reference, so nothing is lost on the way.
std::string XMLEscapeLatin1(std::string_view utf8);

// Bytes (sample names) as ISO-8859-1 XML character data: each byte is its own character.
std::string XMLEscapeBytes(std::string_view bytes);

// What an XML parser hands back is UTF-8; byte strings return to their single bytes (characters
// beyond one byte, which a byte string cannot have held, become "?").
std::string Latin1FromUTF8(std::string_view utf8);
std::string UTF8FromLatin1(std::string_view latin1);

// Query-value URL encoding of UTF-8 text: letters, digits and "-_.~" stay, a blank becomes
// "+", every other byte "%XX". Decoding undoes it.
std::string URLEncode(std::string_view text);
std::string URLDecode(std::string_view text);
} // namespace ampliko
