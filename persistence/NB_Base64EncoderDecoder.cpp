/*
 * Turns bytes into six-bit text digits and back, and packs 16-bit words into bytes. Encoder and
 * decoder both carry unfinished bits from one step to the next in an accumulator. The decoder and
 * FirstNonBase64 share one lookup table, so they agree on where valid text ends.
 */
#include "persistence/NB_Base64EncoderDecoder.h"

#include <array>

using namespace ampliko;

namespace {
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

constexpr std::array<int8_t, 256> MakeValues() {
    std::array<int8_t, 256> v{};
    for (auto& x : v) x = -1;
    for (size_t i = 0; i < kDigits.size(); ++i) v[static_cast<unsigned char>(kDigits[i])] = static_cast<int8_t>(i);
    return v;
}
// Built at compile time; -1 marks a byte that is no digit.
constexpr auto kValues = MakeValues();
} // namespace

std::string ampliko::Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char b : bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits > 5) {
            bits -= 6;
            out += kDigits[(acc >> bits) & 63];
        }
        acc &= (1u << bits) - 1;
    }
    // One or two left-over bytes end in a digit filled up with zero bits: the byte 255 gives 63
    // and then 3 << 4 = 48, written "/m".
    if (bits > 0) out += kDigits[(acc << (6 - bits)) & 63];
    return out;
}

std::string ampliko::Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : text) {
        const int v = kValues[c];
        if (v < 0) break;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        if (bits + 6 >= 8) {
            // Six bits are held back and six come in, or fewer held: eight go out and two fewer
            // remain. Filler bits left at the end are dropped.
            bits -= 2;
            out += static_cast<char>((acc >> bits) & 255);
            acc &= (1u << bits) - 1;
        } else {
            bits += 6;
        }
    }
    return out;
}

size_t ampliko::FirstNonBase64(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (kValues[static_cast<unsigned char>(text[i])] < 0) return i;
    return std::string_view::npos;
}

std::string ampliko::PackWords(const TNBWordArray& words) {
    std::string out(words.size() * 2, '\0');
    for (size_t i = 0; i < words.size(); ++i) {
        out[2 * i] = static_cast<char>(words[i] >> 8);
        out[2 * i + 1] = static_cast<char>(words[i] & 255);
    }
    return out;
}

TNBWordArray ampliko::UnpackWords(std::string_view bytes) {
    // An odd last byte is ignored.
    TNBWordArray words(bytes.size() / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] =
            static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) << 8 | static_cast<unsigned char>(bytes[2 * i + 1]));
    return words;
}
