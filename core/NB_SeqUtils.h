#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions between letter strings (IUPAC letters), code strings (one Bit4 code per byte)
// and sequence-byte strings (edit nibble high, source nibble low). Positions are 1-based.

namespace ampliko {
// 1-based position of the first occurrence of c in s, 0 if absent.
int CharPos(char c, std::string_view s);

uint8_t LetterToCode(char letter);
char CodeToLetter(uint8_t code);
// Letters of either case to codes; anything else (and "U") gives a code that matches no base,
// which is how typed motifs are read too.
std::string LettersToCodes(std::string_view letters);
std::string CodesToLetters(std::string_view codes);

void InitEditNibbles(std::string& bytes);
std::string SourceNibbles(std::string_view bytes);
std::string EditNibbles(std::string_view bytes);
std::string CombineNibbles(std::string_view sourceCodes, std::string_view editCodes);

uint8_t ComplementCode(uint8_t code);
uint8_t ComplementByte(uint8_t b);
std::string ReverseComplementBytes(std::string_view bytes);
std::string ReverseComplementCodes(std::string_view codes);
char ComplementLetter(char letter);
std::string ReverseComplementLetters(std::string_view letters);
std::string ReverseString(std::string_view s);
std::string RemoveGapBytes(std::string_view s);
std::string RemoveDashes(std::string_view s);

// 2-bit base digit of the edit nibble for k-mer keys; complement digit = 3 - digit.
inline uint8_t KmerDigit(uint8_t b) {
    switch (b >> 4) {
    case 2:
        return 1; // G
    case 4:
        return 2; // C
    case 8:
        return 3; // A
    default:
        return 0; // T, gaps and ambiguities
    }
}

std::string DecodeColorSpace(std::string_view read);

// Letters to sequence bytes with both nibbles equal: how readers and pastes store a read.
std::string EncodeSequence(std::string_view letters);
// Edit-nibble letters of sequence bytes: how writers and copies show a read.
std::string SequenceLetters(std::string_view bytes);

// Letters of the code order ("TGKCYSBAWRDMHVN"): the only characters the plain-text reader keeps.
bool IsIUPACLetter(char c);
} // namespace ampliko
