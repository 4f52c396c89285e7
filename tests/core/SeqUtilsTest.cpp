/*
 * Pins down the byte format of sequences and the helpers that convert it. A base is a four-bit
 * code, A 8, C 4, G 2, T 1, with ambiguity letters as sums of these; a stored byte holds the
 * source base in its low nibble and the edited base in its high one.
 */
#include "core/NB_SeqUtils.h"
#include "support/TestSupport.h"

using namespace ampliko;

using testsupport::Codes;

namespace {
// Takes ints because values such as 0x84 do not fit a signed char in a braced list.
std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}
} // namespace

TEST(SeqUtils, LetterCodeConversions) {
    EXPECT_EQ(LettersToCodes("acgtn"), Bytes({8, 4, 2, 1, 15}));
    EXPECT_EQ(LettersToCodes("AC-GX"), Bytes({8, 4, 0, 2, 0}));
    EXPECT_EQ(LetterToCode('U'), 16);
    EXPECT_EQ(LetterToCode('a'), 0) << "LetterToCode itself is case-sensitive";
    EXPECT_EQ(CodesToLetters(Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})), "-TGKCYSBAWRDMHVN");
    // Every letter of the code order survives the round trip.
    EXPECT_EQ(CodesToLetters(LettersToCodes("TGKCYSBAWRDMHVN")), "TGKCYSBAWRDMHVN");
    // U is 16, one bit above the low nibble. Copying the low nibble upwards therefore leaves 0, a
    // gap.
    std::string u = LettersToCodes("U");
    InitEditNibbles(u);
    EXPECT_EQ(u, Bytes({0})) << "U becomes a gap once the nibbles are set";
    // Positions count from 1, which leaves 0 free for "not found".
    EXPECT_EQ(CharPos('G', "TGKC"), 2);
    EXPECT_EQ(CharPos('Z', "TGKC"), 0);
}

TEST(SeqUtils, NibblesAndComplements) {
    // The first argument fills the low nibble and the second the high one: 4 and 0 give 0x04.
    EXPECT_EQ(CombineNibbles(Bytes({8, 4}), Bytes({8, 0})), Bytes({0x88, 0x04}));
    EXPECT_EQ(ComplementByte(0x84), 0x12);
    EXPECT_EQ(SourceNibbles(Bytes({0x84})), Bytes({4}));
    EXPECT_EQ(EditNibbles(Bytes({0x84})), Bytes({8}));
    std::string s = Bytes({0x84, 0xF3});
    InitEditNibbles(s);
    EXPECT_EQ(s, Bytes({0x44, 0x33}));
    EXPECT_EQ(ReverseComplementLetters("AAGN"), "NCTT");
    // A lower-case letter is unknown here and turns into a dash.
    EXPECT_EQ(ReverseComplementLetters("ACgT"), "A-GT");
    EXPECT_EQ(ReverseComplementCodes(Bytes({0x18, 0x04})), Bytes({2, 1})) << "the high nibble is dropped";
    const std::string seq = testsupport::Seq("ACGTNRYKMSWBDHV-");
    EXPECT_EQ(ReverseComplementBytes(ReverseComplementBytes(seq)), seq);
    EXPECT_EQ(SequenceLetters(ReverseComplementBytes(testsupport::Seq("AACGTR"))), "YACGTT");
    EXPECT_EQ(RemoveGapBytes(Bytes({1, 0, 2, 0})), Bytes({1, 2}));
    EXPECT_EQ(RemoveDashes("A-C--G"), "ACG");
    EXPECT_EQ(ReverseString("abc"), "cba");
}

TEST(SeqUtils, KmerDigitComplementsToThree) {
    EXPECT_EQ(KmerDigit(0x08), 0) << "a gap counts as T";
    EXPECT_EQ(KmerDigit(0xF0), 0) << "so does an ambiguity";
    for (uint8_t code : {1, 2, 4, 8}) {
        // The digit comes from the high nibble, so the code is shifted there. An ambiguity is left
        // out because it and its complement both give 0.
        const uint8_t b = static_cast<uint8_t>(code << 4);
        EXPECT_EQ(KmerDigit(b) + KmerDigit(ComplementByte(b)), 3);
    }
}

TEST(SeqUtils, DecodeColorSpace) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A digit says how to step from the previous base: 0 keeps it, so T0123 runs T, T, G, A, T. An
    // unreadable step makes the rest N.
    for (const Case& c : {Case{"T0123", "TTGAT"}, Case{"A", "A"}, Case{"", ""}, Case{"G0.12", "GGNNN"}, Case{"X0123", "NNNNN"},
                          Case{"C3210", "CGACC"}})
        EXPECT_EQ(DecodeColorSpace(c.in), c.out) << c.in;
}
