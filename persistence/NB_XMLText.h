#pragma once

#include <string>
#include <string_view>

// UTF-8 text as ISO-8859-1 XML character data: the five special characters as entities and
// every character beyond Latin-1 as a numeric reference, so nothing is lost on the way.
std::string XMLEscapeLatin1(std::string_view utf8);
