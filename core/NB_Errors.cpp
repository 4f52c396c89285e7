/*
 * Parses a whole text as a decimal int and throws EConvertError for empty, partly numeric or
 * out-of-range text.
 */
#include "core/NB_Errors.h"

#include <charconv>

using namespace ampliko;

int ampliko::StrToInt(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus but no plus, so the plus is skipped here and "+-5" refused.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') throw EConvertError(text);
    }
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || ptr != last) throw EConvertError(text);
    return value;
}
