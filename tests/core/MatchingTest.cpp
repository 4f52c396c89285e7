/*
 * Checks motif search, approximate matching, common subsequence lengths and block alignment on
 * sequences held as bit codes, one bit per base, where two codes match if they share a bit.
 * Hand-made cases pin down exact positions, which are 1-based. Random cases compare the fast
 * functions with slow references defined here, NaiveLCS and ReferenceLongestCommonMotif, or check
 * rules that any result must keep. The generators have fixed seeds, so a failing round can be
 * repeated, but adding or removing a draw changes the data of the later ones.
 */
#include "core/NB_Matching.h"
#include "core/NB_SeqUtils.h"
#include "support/TestSupport.h"

#include <random>

using namespace ampliko;

using testsupport::Codes;

namespace {
std::string RandomCodes(std::mt19937& rng, size_t n, bool ambiguities = false) {
    std::string s(n, '\0');
    // Without ambiguities each code has exactly one of the four low bits set; with them it runs
    // from 0, which shares a bit with nothing, to 15, which matches every base.
    for (auto& c : s) c = static_cast<char>(ambiguities ? rng() % 16 : (1 << (rng() % 4)));
    return s;
}

// The textbook recurrence, to check the word-parallel version against.
template <class Match> int NaiveLCS(std::string a, std::string b, Match match) {
    // Odd lengths are padded as the tested functions do it, and this can change the result. The
    // pads 1 and 2 never match each other, but a pad can match a real code: {2} against {2, 1}
    // becomes {2, 1} against {2, 1} and gives 2, not 1. The strings are taken by value, so the
    // caller's stay unpadded.
    if (a.size() % 2) a += '\x01';
    if (b.size() % 2) b += '\x02';
    std::vector<std::vector<int>> L(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            L[i][j] = std::max({L[i - 1][j], L[i][j - 1], L[i - 1][j - 1] + (match(a[i - 1], b[j - 1]) ? 1 : 0)});
    return L[a.size()][b.size()];
}

// The plain seed-and-extend search, walked in full for every seed: the reference the indexed
// search must agree with.
uint8_t RefByteAt(std::string_view s, long pos) {
    // Positions count from 1. Outside the string the result is 0, which matches nothing, so the
    // extension loops stop at either end.
    return pos >= 1 && pos <= static_cast<long>(s.size()) ? static_cast<uint8_t>(s[pos - 1]) : 0;
}
bool RefMatches(uint8_t a, uint8_t b) {
    return (a & b) != 0;
}
std::string_view RefSubString(std::string_view s, long start, long count) {
    if (start < 1) start = 1;
    if (count <= 0 || start > static_cast<long>(s.size())) return {};
    return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

// Takes seeds from the shorter string, looks up the first exact copy of each in the longer one,
// and extends it both ways by shared bits. A backward search reverses both strings, runs the same
// loop and converts the positions at the end. IndexedMotifSearchAgreesWithPlainSearch demands
// identical positions as well as lengths, so the seed steps and the handling of ties are part of
// the expected result.
TMotifMatch ReferenceLongestCommonMotif(std::string_view S1, std::string_view S2, int minLength, bool forward, bool keepN) {
    if (minLength < 0) minLength = 1;
    const bool swapped = S2.size() > S1.size();
    const std::string_view longer = swapped ? S2 : S1;
    const std::string_view shorter = swapped ? S1 : S2;

    std::string L;
    L.reserve(longer.size() + 2);
    // The end markers 0x10 and 0x20 share no bit with each other or with a base code, so no run
    // can extend past the end of either string.
    L.append(1, '\x10').append(longer).append(1, '\x10');
    std::string H;
    H.reserve(shorter.size() + 2);
    H.append(1, '\x20').append(shorter).append(1, '\x20');
    if (!forward) {
        std::reverse(L.begin(), L.end());
        std::reverse(H.begin(), H.end());
    }
    // Code 128 shares no bit with anything in L, so an N in the shorter string ends a run. L is
    // left alone, so an N there can still extend one.
    if (!keepN) std::replace(H.begin(), H.end(), '\x0f', static_cast<char>(128));

    const long nL = static_cast<long>(L.size());
    const long nH = static_cast<long>(H.size());
    const std::string_view Lv(L);
    long best = minLength;
    // f is the seed length and g the step between seeds: a minimum of 10 starts with seeds of 5
    // codes, 3 apart. h is the seed's position in H and begins at 2, behind the end marker.
    long f = std::max(1, minLength / 2);
    long g = std::max(1, minLength / 3);
    long h = 2;
    long bestQ = 0, bestH = 0;
    bool found = false;
    do {
        const std::string_view seed = RefSubString(H, h, f);
        // The seed must be equal code for code; overlap of ambiguous codes counts only in the
        // extension.
        const size_t pos = seed.empty() ? std::string_view::npos : Lv.find(seed);
        if (pos != std::string_view::npos) {
            long q = static_cast<long>(pos) + 1;
            long i = static_cast<long>(seed.size());
            while (RefMatches(RefByteAt(L, q + i), RefByteAt(H, h + i))) ++i;
            long left = 0;
            while (RefMatches(RefByteAt(L, q - 1), RefByteAt(H, h - 1))) {
                --q;
                // This moves h itself, so the next step starts from the left end of the extended
                // run, not from the seed.
                --h;
                ++left;
            }
            // With >=, a run of exactly the minimum length counts, and of equally long runs the
            // last one found wins.
            if (i + left >= best) {
                best = i + left;
                bestQ = q;
                bestH = h;
                found = true;
            }
            // Each hit lengthens the seed and widens the step, so after a first hit 5 and 3 become
            // 6 and 4. A seed that is not found changes neither.
            ++f;
            g = (2 * f) / 3;
        }
        h += g;
    } while (h <= nH - best + g);

    TMotifMatch r;
    if (!found) return r;
    if (!forward) {
        // Turns a start in the reversed string into one in the original. With nL 12, a run of 4 at
        // 3 covers 3 to 6 reversed, which is 7 to 10 forward: 12 - 3 - 4 + 2 = 7.
        bestQ = nL - bestQ - best + 2;
        bestH = nH - bestH - best + 2;
    }
    // bestQ belongs to the longer string, so after a swap the two go back to the caller's order.
    if (swapped) std::swap(bestQ, bestH);
    // Subtracting 1 takes off the leading end marker and leaves a 1-based position.
    r.Start1 = static_cast<int>(bestQ - 1);
    r.Start2 = static_cast<int>(bestH - 1);
    r.Length = static_cast<int>(best);
    return r;
}

} // namespace

TEST(Matching, FindLongestCommonMotif) {
    const std::string s = Codes("ACGTTGCAACGTAGCTAGCA");
    TMotifMatch m = FindLongestCommonMotif(s, s, 10, true, false);
    EXPECT_EQ(m.Start1, 1);
    EXPECT_EQ(m.Start2, 1);
    EXPECT_EQ(m.Length, 20);

    m = FindLongestCommonMotif(Codes("AAAAAAAAAAAA"), Codes("CCCCCCCCCCCC"), 5, true, false);
    EXPECT_EQ(m.Length, 0);
    EXPECT_EQ(m.Start1, -1);
    EXPECT_EQ(m.Start2, -1);

    // The motif sits inside a longer second string: positions refer to the caller's order.
    const std::string motif = Codes("GATTACAGATTACACCGG");
    const std::string a = Codes("TT") + motif + Codes("T");
    const std::string b = Codes("CCCCCCCC") + motif + Codes("CCCCCC");
    for (bool forward : {true, false}) {
        m = FindLongestCommonMotif(a, b, 8, forward, false);
        EXPECT_EQ(m.Length, static_cast<int>(motif.size())) << forward;
        EXPECT_EQ(m.Start1, 3) << forward;
        EXPECT_EQ(m.Start2, 9) << forward;
    }
}

TEST(Matching, NInShorterStringBreaksMotifButMatchesInLonger) {
    const std::string withN = Codes("ACGTACGTAANCGTACGTAC");
    const std::string plain = Codes("TTTTTACGTACGTAAGCGTACGTACTTTT");
    TMotifMatch m = FindLongestCommonMotif(plain, withN, 6, true, false);
    // Ten codes stand before the N and nine after it, so the left part wins.
    EXPECT_EQ(m.Length, 10) << "the N of the shorter string ends the run";
    m = FindLongestCommonMotif(plain, withN, 6, true, true);
    EXPECT_EQ(m.Length, 20) << "kept, N matches like any base";
    // N in the longer string extends a seed found around it.
    const std::string longN = Codes("TTTTTACGTACGTAANCGTACGTACTTTT");
    const std::string shortPlain = Codes("ACGTACGTAAGCGTACGTAC");
    m = FindLongestCommonMotif(longN, shortPlain, 6, true, false);
    EXPECT_EQ(m.Length, 20);
}

TEST(Matching, IndexedMotifSearchAgreesWithPlainSearch) {
    std::mt19937 rng(21);
    auto mutate = [&](std::string s, int changes) {
        for (int k = 0; k < changes && !s.empty(); ++k) s[rng() % s.size()] = static_cast<char>(rng() % 16);
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        // Low-complexity and ambiguous sequences, gaps, repeats and both orders of length.
        const bool repetitive = round % 3 == 0;
        std::string base = RandomCodes(rng, 50 + rng() % 700, round % 5 == 0);
        if (repetitive)
            for (auto& c : base) c = static_cast<char>(1 << (rng() % 2));
        const size_t from = rng() % (base.size() / 2), len = 20 + rng() % (base.size() - from);
        // The length is cut to what is left of base after from; up to five codes are then
        // overwritten at random.
        std::string other = mutate(base.substr(from, std::min(len, base.size() - from)), static_cast<int>(rng() % 6));
        if (round % 2) std::swap(base, other);
        // Ranges from -2 to 87, so negative and zero minimums are covered too.
        const int minimum = static_cast<int>(rng() % 90) - 2;
        for (bool forward : {true, false})
            for (bool keepN : {true, false}) {
                const TMotifMatch want = ReferenceLongestCommonMotif(base, other, minimum, forward, keepN);
                const TMotifMatch got = FindLongestCommonMotif(base, other, minimum, forward, keepN);
                ASSERT_EQ(got.Length, want.Length) << round;
                ASSERT_EQ(got.Start1, want.Start1) << round;
                ASSERT_EQ(got.Start2, want.Start2) << round;
            }
    }
}

TEST(Matching, FindApproximateMatch) {
    // At position 3, ACGT meets ACGA and three codes agree, which is enough for 3 but not for the
    // 4 asked for below.
    auto r = FindApproximateMatch(Codes("ACGT"), Codes("TTACGATT"), 3);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Start, 3);
    EXPECT_FALSE(FindApproximateMatch(Codes("ACGT"), Codes("TTACGATT"), 4).Found);
    EXPECT_FALSE(FindApproximateMatch(Codes("ACGTACGT"), Codes("ACG"), 0).Found);
    EXPECT_FALSE(FindApproximateMatch(Codes("N"), Codes("A"), 1).Found) << "codes must be equal";
}

TEST(Matching, LCSLengths) {
    EXPECT_EQ(LCSLengthBit4("", Codes("ACGT")), 0);
    EXPECT_EQ(LCSLengthBit4(Codes("ACG"), Codes("ANG")), 3);
    EXPECT_EQ(LCSLength(Codes("ACG"), Codes("ANG")), 2) << "N equals no base; padding bytes 1 and 2 differ";
    std::mt19937 rng(7);
    // Lengths from 0 to 149 include empty strings and odd ones, which need the padding.
    for (int round = 0; round < 60; ++round) {
        const std::string a = RandomCodes(rng, rng() % 150, true);
        const std::string b = RandomCodes(rng, rng() % 150, true);
        EXPECT_EQ(LCSLengthBit4(a, b), NaiveLCS(a, b, [](char x, char y) { return (x & y) != 0; }));
        EXPECT_EQ(LCSLength(a, b), NaiveLCS(a, b, [](char x, char y) { return x == y; }));
    }
}

TEST(Matching, OverlapIdentity) {
    std::mt19937 rng(11);
    const std::string ref = RandomCodes(rng, 400);
    // A holds codes 1 to 300 of ref and B codes 151 to 400, so they share 150 codes, starting at
    // 151 in A and 1 in B.
    const std::string A = ref.substr(0, 300), B = ref.substr(150, 250);
    TOverlapIdentity r = OverlapIdentity(A, B, 20);
    EXPECT_FLOAT_EQ(r.Identity, 100.0f);
    EXPECT_EQ(r.StartA, 151);
    EXPECT_EQ(r.StartB, 1);
    EXPECT_EQ(r.OverlapLength, 150u);

    std::string Bmut = B;
    // Three changes in 150 shared codes are 2 percent, and they leave unbroken stretches well over
    // the minimum of 20.
    for (int p : {20, 60, 100}) Bmut[p] = static_cast<char>(ComplementCode(Bmut[p]));
    r = OverlapIdentity(A, Bmut, 20);
    EXPECT_LT(r.Identity, 100.0f);
    EXPECT_GT(r.Identity, 95.0f);

    r = OverlapIdentity(A, RandomCodes(rng, 200), 40);
    EXPECT_EQ(r.Identity, 0.0f) << "no motif of the minimum length";
}

TEST(Matching, ShiftingMatrixAlignSkipsAnInsertion) {
    std::mt19937 rng(3);
    const std::string X = RandomCodes(rng, 20);
    std::string Y = X.substr(0, 10) + Codes("A") + X.substr(10);
    // If the inserted code equalled X[10], the first block would run on to 11 codes and the
    // expected blocks would be wrong.
    if (Y[10] == X[10]) Y[10] = static_cast<char>(ComplementCode(X[10])); // make it an insertion
    TSequenceDiagonalArray blocks;
    ShiftingMatrixAlign(X, Y, 1, 20, 1, 21, true, 8, blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], (TSequenceDiagonal{1, 1, 10, false}));
    // Position 11 of Y, the inserted code, lies in neither block.
    EXPECT_EQ(blocks[1], (TSequenceDiagonal{11, 12, 10, false}));
}

TEST(Matching, ShiftingMatrixAlignNeverSkipsMoreThanTheMatrix) {
    std::mt19937 rng(5);
    for (int round = 0; round < 30; ++round) {
        const std::string X = RandomCodes(rng, 60 + rng() % 60);
        std::string Y = X;
        for (int k = 0; k < 6; ++k) { // scattered indels
            // Y cannot run empty: it starts with at least 60 codes, and six erasures of at most 3
            // leave 42 or more.
            size_t p = rng() % Y.size();
            if (rng() % 2)
                Y.erase(p, 1 + rng() % 3);
            else
                Y.insert(p, RandomCodes(rng, 1 + rng() % 3));
        }
        for (bool forward : {true, false}) {
            TSequenceDiagonalArray b;
            ShiftingMatrixAlign(X, Y, 1, static_cast<int>(X.size()), 1, static_cast<int>(Y.size()), forward, 8, b);
            for (size_t i = 0; i < b.size(); ++i) {
                for (int k = 0; k < b[i].l; ++k) ASSERT_NE(X[b[i].p1 - 1 + k] & Y[b[i].p2 - 1 + k], 0) << "blocks match";
                if (i == 0) continue;
                // Blocks come in ascending order without overlap in both strings, also when the
                // alignment runs backward.
                EXPECT_GE(b[i].p1, b[i - 1].p1 + b[i - 1].l);
                EXPECT_GE(b[i].p2, b[i - 1].p2 + b[i - 1].l);
                // The gap is the next start less the end of the previous block: after a block at 1
                // of length 10, a start at 11 is a gap of 0. The limit of 7 is one below the
                // matrix size of 8.
                EXPECT_LE(b[i].p1 - (b[i - 1].p1 + b[i - 1].l), 7);
                EXPECT_LE(b[i].p2 - (b[i - 1].p2 + b[i - 1].l), 7);
            }
        }
    }
}

TEST(Matching, AlignByDiagonals) {
    std::mt19937 rng(9);
    const std::string S1 = RandomCodes(rng, 200);
    std::string S2 = S1.substr(20, 80) + S1.substr(102, 80); // a 2-code deletion
    TDiagonalAlignment r = AlignByDiagonals(S1, S2, 20, 80.0f, 8);
    // Fatal, because front() and back() below need a block to exist.
    ASSERT_GE(r.Diagonals.size(), 2u);
    EXPECT_GT(r.Identity, 95.0f);
    // S2 begins 20 codes into S1, so the offset is 20 at first and 22 behind the two deleted
    // codes.
    EXPECT_EQ(r.Diagonals.front().p1 - r.Diagonals.front().p2, 20);
    EXPECT_EQ(r.Diagonals.back().p1 - r.Diagonals.back().p2, 22);

    // Below the minimum identity the blocks are dropped but the identity is still told.
    const std::string noisy = S1.substr(0, 60) + RandomCodes(rng, 140);
    r = AlignByDiagonals(S1, noisy, 20, 99.0f, 8);
    EXPECT_TRUE(r.Diagonals.empty());
    EXPECT_GT(r.Identity, 0.0f);
    EXPECT_LT(r.Identity, 99.0f);
}
