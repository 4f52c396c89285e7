/*
 * Converts sequences between letters, Bit4 codes and two-nibble bytes, mostly through tables built
 * at compile time. A code has one bit per base (T 1, G 2, C 4, A 8), so ambiguity codes are sums
 * of bases and 0 is a gap. The tables depend on the order of the letter strings below, and
 * complementing works on the same bits.
 */
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <array>

using namespace ampliko;

namespace {

// A letter's index plus one is its code: K is third, so 3, which is G 2 plus T 1. U comes last and
// gets 16, outside a nibble.
constexpr std::string_view kCodeOrder = "TGKCYSBAWRDMHVNU";
constexpr std::string_view kLetterOrder = "-TGKCYSBAWRDMHVNU";

constexpr std::array<uint8_t, 256> MakeLetterCodes(bool upperCaseFirst) {
    std::array<uint8_t, 256> t{};
    for (size_t i = 0; i < kCodeOrder.size(); ++i) {
        auto c = static_cast<unsigned char>(kCodeOrder[i]);
        t[c] = static_cast<uint8_t>(i + 1);
        // Only this table also takes lower case; letters in neither table keep code 0.
        if (upperCaseFirst) t[c + ('a' - 'A')] = static_cast<uint8_t>(i + 1);
    }
    return t;
}
constexpr auto kLetterCode = MakeLetterCodes(false);
constexpr auto kFoldedLetterCode = MakeLetterCodes(true);

// Complementing mirrors the four bits, swapping A with T and C with G: R is 10 (1010) and becomes
// 5 (0101), which is Y.
constexpr std::array<uint8_t, 16> kCodeComplement = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

constexpr std::array<uint8_t, 256> MakeByteComplements() {
    std::array<uint8_t, 256> t{};
    // Each nibble is complemented in its own place, so an edited base keeps its differing source:
    // 0x82 becomes 0x14.
    for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(kCodeComplement[b >> 4] << 4 | kCodeComplement[b & 15]);
    return t;
}
constexpr auto kByteComplement = MakeByteComplements();

constexpr std::array<char, 256> MakeLetterComplements() {
    std::array<char, 256> t{};
    // Characters not listed below, lower case and U among them, complement to a dash.
    for (auto& c : t) c = '-';
    constexpr std::string_view from = "TGKCYSBAWRDMHVN";
    constexpr std::string_view to = "ACMGRSVTWYHKDBN";
    for (size_t i = 0; i < from.size(); ++i) t[static_cast<unsigned char>(from[i])] = to[i];
    return t;
}
constexpr auto kLetterComplement = MakeLetterComplements();

uint8_t U8(char c) {
    return static_cast<uint8_t>(c);
}

} // namespace

int ampliko::CharPos(char c, std::string_view s) {
    auto p = s.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

uint8_t ampliko::LetterToCode(char letter) {
    return kLetterCode[U8(letter)];
}

char ampliko::CodeToLetter(uint8_t code) {
    // The leading dash makes the code itself the index; 16 still gives U, and anything higher a
    // dash.
    return code < kLetterOrder.size() ? kLetterOrder[code] : '-';
}

std::string ampliko::LettersToCodes(std::string_view letters) {
    std::string out(letters.size(), '\0');
    for (size_t i = 0; i < letters.size(); ++i) out[i] = static_cast<char>(kFoldedLetterCode[U8(letters[i])]);
    return out;
}

std::string ampliko::CodesToLetters(std::string_view codes) {
    std::string out(codes.size(), '-');
    for (size_t i = 0; i < codes.size(); ++i) out[i] = CodeToLetter(U8(codes[i]));
    return out;
}

void ampliko::InitEditNibbles(std::string& bytes) {
    // Multiplying by 17 copies the low nibble into the high one, so 8 becomes 0x88. Any earlier
    // edit is overwritten by the source base.
    for (auto& b : bytes) b = static_cast<char>((U8(b) & 15) * 17);
}

std::string ampliko::SourceNibbles(std::string_view bytes) {
    std::string out(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<char>(U8(bytes[i]) & 15);
    return out;
}

std::string ampliko::EditNibbles(std::string_view bytes) {
    std::string out(bytes.size(), '\0');
    // The byte is made unsigned first; a negative char would shift in sign bits and give a wrong
    // code.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<char>(U8(bytes[i]) >> 4);
    return out;
}

std::string ampliko::CombineNibbles(std::string_view sourceCodes, std::string_view editCodes) {
    // Where one input is shorter, its missing nibbles are 0.
    std::string out(std::max(sourceCodes.size(), editCodes.size()), '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned s = i < sourceCodes.size() ? U8(sourceCodes[i]) : 0;
        unsigned e = i < editCodes.size() ? U8(editCodes[i]) : 0;
        // Source 2 and edit 8 make 0x82. Codes must stay within 15, since a larger source value
        // would spill into the edit nibble.
        out[i] = static_cast<char>(s + 16 * e);
    }
    return out;
}

uint8_t ampliko::ComplementCode(uint8_t code) {
    return kCodeComplement[code & 15];
}

uint8_t ampliko::ComplementByte(uint8_t b) {
    return kByteComplement[b];
}

std::string ampliko::ReverseComplementBytes(std::string_view bytes) {
    std::string out(bytes.size(), '\0');
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) out[n - 1 - i] = static_cast<char>(kByteComplement[U8(bytes[i])]);
    return out;
}

std::string ampliko::ReverseComplementCodes(std::string_view codes) {
    std::string out(codes.size(), '\0');
    const size_t n = codes.size();
    for (size_t i = 0; i < n; ++i) out[n - 1 - i] = static_cast<char>(ComplementCode(U8(codes[i])));
    return out;
}

char ampliko::ComplementLetter(char letter) {
    return kLetterComplement[U8(letter)];
}

std::string ampliko::ReverseComplementLetters(std::string_view letters) {
    std::string out(letters.size(), '-');
    const size_t n = letters.size();
    for (size_t i = 0; i < n; ++i) out[n - 1 - i] = ComplementLetter(letters[i]);
    return out;
}

std::string ampliko::ReverseString(std::string_view s) {
    return std::string(s.rbegin(), s.rend());
}

std::string ampliko::RemoveGapBytes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\0') out += c;
    return out;
}

std::string ampliko::RemoveDashes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '-') out += c;
    return out;
}

std::string ampliko::DecodeColorSpace(std::string_view read) {
    constexpr std::string_view bases = "ACGT";
    std::string out(read);
    if (read.size() <= 1) return out;
    // A first base or a colour outside the table (a missing call such as '.') makes the
    // rest of the read unknown: the chain of colours cannot be followed past it.
    int prev = CharPos(read[0], bases) - 1;
    // Here prev is the index of the last decoded base, or -1 once the chain is broken, after which
    // each position becomes N.
    for (size_t i = 0; i < read.size(); ++i) {
        if (prev < 0) {
            out[i] = 'N';
            continue;
        }
        // The first character is a base, not a colour, and stays as it is.
        if (i == 0) continue;
        char colour = read[i];
        if (colour < '0' || colour > '3') {
            prev = -1;
            out[i] = 'N';
            continue;
        }
        // A colour is the XOR of two neighbouring base indexes, so it turns the previous base into
        // the next: "A012" decodes to "AACT", and "A1.2" to "ACNN".
        prev ^= colour - '0';
        out[i] = bases[static_cast<size_t>(prev)];
    }
    return out;
}

std::string ampliko::EncodeSequence(std::string_view letters) {
    std::string out(letters.size(), '\0');
    // The mask turns U's 16 into 0, stored as a gap; unmasked, 16 * 17 would wrap to 0x10, a T
    // with no source base.
    for (size_t i = 0; i < letters.size(); ++i) out[i] = static_cast<char>((kFoldedLetterCode[U8(letters[i])] & 15) * 17);
    return out;
}

std::string ampliko::SequenceLetters(std::string_view bytes) {
    std::string out(bytes.size(), '-');
    // A high nibble is at most 15, so the index stays inside the table.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = kLetterOrder[U8(bytes[i]) >> 4];
    return out;
}

bool ampliko::IsIUPACLetter(char c) {
    uint8_t code = kLetterCode[U8(c)];
    // The upper bound shuts out U with its 16; lower case and dashes fail with 0.
    return code >= 1 && code <= 15;
}
