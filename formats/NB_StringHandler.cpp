/*
 * Cuts and converts pieces of text. SplitFields yields views into the caller's text, which must
 * outlive them, and SplitString copies those views into strings of its own.
 */
#include "formats/NB_StringHandler.h"

#include "core/NB_Errors.h"

using namespace ampliko;

std::vector<std::string> ampliko::SplitString(char separator, std::string_view text) {
    std::vector<std::string_view> views;
    SplitFields(separator, text, views);
    return std::vector<std::string>(views.begin(), views.end());
}

void ampliko::SplitFields(char separator, std::string_view text, std::vector<std::string_view>& fields) {
    // The vector is emptied but can keep its capacity for the next line. Empty fields count:
    // "a,,b" gives three, and empty text gives one.
    fields.clear();
    size_t start = 0;
    for (;;) {
        const size_t next = text.find(separator, start);
        if (next == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return;
        }
        fields.push_back(text.substr(start, next - start));
        start = next + 1;
    }
}

std::string ampliko::ExtractBetween(std::string_view start, std::string_view end, std::string_view text) {
    // The appended end marker lets a value run to the end of the text: "a=12" between "=" and ";"
    // gives "12".
    const std::string extended = std::string(text) + std::string(end);
    const size_t at = extended.find(start);
    if (at == std::string::npos) return {};
    const size_t valueStart = at + start.size();
    // The end marker is looked for from one character after the value's start.
    const size_t stop = extended.find(end, valueStart + 1 > extended.size() ? extended.size() : valueStart + 1);
    if (stop == std::string::npos || stop < valueStart) return {};
    return extended.substr(valueStart, stop - valueStart);
}

std::string ampliko::QualityNumbersToChars(std::string_view text) {
    // Text without a blank is taken as quality characters already.
    if (text.find(' ') == std::string_view::npos) return std::string(text);
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) blank = text.size();
        const std::string_view piece = text.substr(start, blank - start);
        // Repeated blanks give empty pieces, which are passed over: "30  40" becomes two
        // characters, with codes 30 and 40.
        if (!piece.empty()) out += static_cast<char>(StrToInt(std::string(piece)) & 255);
        start = blank + 1;
    }
    return out;
}
