#include "persistence/NB_XMLText.h"

namespace {
// Next code point of UTF-8 text; a byte that does not start a valid sequence stands for
// itself (Latin-1), so stray bytes survive too.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
        const uint32_t cp = (b0 & 0x1Fu) << 6 | bits(1);
        i += 2;
        return cp;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        const uint32_t cp = (b0 & 0x0Fu) << 12 | bits(1) << 6 | bits(2);
        i += 3;
        return cp;
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        const uint32_t cp = (b0 & 0x07u) << 18 | bits(1) << 12 | bits(2) << 6 | bits(3);
        i += 4;
        return cp;
    }
    ++i;
    return b0;
}
} // namespace

std::string XMLEscapeLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = NextCodePoint(utf8, i);
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (cp < 0x100)
                out += static_cast<char>(cp);
            else
                out += "&#" + std::to_string(cp) + ";";
        }
    }
    return out;
}
