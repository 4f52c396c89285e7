#pragma once

// Text for the report's HTML and SVG, which are UTF-8.

#include <cstdio>
#include <string>
#include <string_view>

namespace ampliko {
// The five special characters as entities; control characters, which XML cannot carry, as blanks.
inline std::string MarkupEscaped(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? ' ' : c;
        }
    }
    return out;
}

// A number with a fixed count of decimals, the same text on every machine.
inline std::string FixedText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
} // namespace ampliko
