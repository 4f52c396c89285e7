#include "core/NB_Matching.h"

#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ampliko;

namespace {

uint8_t U8(char c) {
    return static_cast<uint8_t>(c);
}

// Byte at a 1-based position; 0 (matches nothing) outside the string.
uint8_t ByteAt(std::string_view s, long pos) {
    return pos >= 1 && pos <= static_cast<long>(s.size()) ? U8(s[pos - 1]) : 0;
}

bool Matches(uint8_t a, uint8_t b) {
    return (a & b) != 0;
}

// Whether eight bytes match pair by pair as equal codes that are not gaps: runs are measured
// eight at a time, and byte by byte where a pair differs (an ambiguity code may still match).
bool SameCodes(const char* x, const char* y) {
    uint64_t wx, wy;
    std::memcpy(&wx, x, 8);
    std::memcpy(&wy, y, 8);
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    return wx == wy && ((wx - kOnes) & ~wx & kHighs) == 0;
}

// Copy(s, start, count) of 1-based strings: clamped to what the string has.
std::string_view SubString(std::string_view s, long start, long count) {
    if (start < 1) start = 1;
    if (count <= 0 || start > static_cast<long>(s.size())) return {};
    return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

// Bit-parallel longest common subsequence: one machine word carries 64 cells of a DP row.
// The recurrence holds for any per-cell match relation, so it serves both equality and the
// Bit4 AND test. Odd-length strings get their padding byte (1 for a, 2 for b) as the rules
// want; the scratch arrays are kept per thread, so the assembler's inner loop allocates nothing.
template <class Match> int LCSBitParallel(std::string_view a0, std::string_view b0, Match match) {
    const size_t na = a0.size() + a0.size() % 2, nb = b0.size() + b0.size() % 2;
    if (na == 0 || nb == 0) return 0;
    auto aAt = [&](size_t i) { return i < a0.size() ? U8(a0[i]) : uint8_t{1}; };
    auto bAt = [&](size_t j) { return j < b0.size() ? U8(b0[j]) : uint8_t{2}; };
    const size_t words = (na + 63) / 64;
    thread_local std::vector<uint64_t> masks, v;
    std::array<int, 256> slot;
    slot.fill(-1);
    int slots = 0;
    masks.clear();
    for (size_t j = 0; j < nb; ++j) {
        const uint8_t cb = bAt(j);
        if (slot[cb] >= 0) continue;
        slot[cb] = slots++;
        masks.resize(static_cast<size_t>(slots) * words, 0);
        uint64_t* m = &masks[(static_cast<size_t>(slots) - 1) * words];
        for (size_t i = 0; i < na; ++i)
            if (match(aAt(i), cb)) m[i / 64] |= uint64_t{1} << (i % 64);
    }
    v.assign(words, ~uint64_t{0});
    for (size_t j = 0; j < nb; ++j) {
        const uint64_t* m = &masks[static_cast<size_t>(slot[bAt(j)]) * words];
        uint64_t carry = 0;
        for (size_t w = 0; w < words; ++w) {
            const uint64_t u = v[w] & m[w];
            const uint64_t t = v[w] + u;
            const uint64_t sum = t + carry;
            carry = (t < v[w] || sum < t) ? 1 : 0;
            v[w] = sum | (v[w] & ~m[w]);
        }
    }
    size_t ones = 0;
    for (uint64_t w : v) ones += static_cast<size_t>(std::popcount(w));
    return static_cast<int>(words * 64 - ones);
}

} // namespace

namespace {
// Chains of the positions of a string with the same first four bytes, in increasing order.
struct TSeedTable {
    std::string Indexed; // the string the chains were built for
    std::vector<int32_t> Head, Next;
    int Shift = 32;
};

// Working strings and tables of the motif search, kept per thread so that repeated searches
// allocate nothing. Two tables are kept: the trimming searches every read against a vector and
// its reverse complement in turn, the assembler one read against many.
struct TMotifScratch {
    std::string L, H;
    std::array<TSeedTable, 2> Tables;
    size_t LastUsed = 0;
};

// First occurrence of a seed in the padded longer string. Seeds of four bytes or more are
// looked up through a table of chains of positions with the same first four bytes (in
// increasing order, so the first that matches in full is the first occurrence); the table is
// found or built only when such a seed is first asked for.
class TSeedFinder {
public:
    TSeedFinder(std::string_view text, TMotifScratch& scratch) : Text(text), Scratch(scratch) {}

    size_t Find(std::string_view seed) {
        if (seed.size() < kKeyBytes) return Text.find(seed);
        if (!T) T = &TableFor();
        for (int32_t p = T->Head[Hash(seed.data())]; p >= 0; p = T->Next[static_cast<size_t>(p)])
            if (static_cast<size_t>(p) + seed.size() <= Text.size() && SameBytes(Text.data() + p, seed.data(), seed.size()))
                return static_cast<size_t>(p);
        return std::string_view::npos;
    }

private:
    static constexpr size_t kKeyBytes = 4;
    // Most positions of a chain differ within their first eight bytes: those are compared here
    // rather than in a library call.
    static bool SameBytes(const char* x, const char* y, size_t n) {
        if (n >= 8) {
            uint64_t wx, wy;
            std::memcpy(&wx, x, 8);
            std::memcpy(&wy, y, 8);
            if (wx != wy) return false;
        }
        return std::memcmp(x, y, n) == 0;
    }
    uint32_t Hash(const char* p) const {
        uint32_t k;
        std::memcpy(&k, p, sizeof k);
        return (k * 2654435761u) >> T->Shift;
    }
    TSeedTable& TableFor() {
        for (size_t t = 0; t < Scratch.Tables.size(); ++t)
            if (Scratch.Tables[t].Indexed == Text) {
                Scratch.LastUsed = t;
                return Scratch.Tables[t];
            }
        Scratch.LastUsed = 1 - Scratch.LastUsed;
        TSeedTable& table = Scratch.Tables[Scratch.LastUsed];
        T = &table;
        table.Shift = 32;
        size_t buckets = 1;
        while (buckets < Text.size() && table.Shift > 12) buckets <<= 1, --table.Shift;
        table.Head.assign(buckets, -1);
        table.Next.assign(Text.size(), -1);
        for (size_t p = Text.size() >= kKeyBytes ? Text.size() - kKeyBytes + 1 : 0; p-- > 0;) {
            const uint32_t b = Hash(Text.data() + p);
            table.Next[p] = table.Head[b];
            table.Head[b] = static_cast<int32_t>(p);
        }
        table.Indexed.assign(Text);
        return table;
    }

    std::string_view Text;
    TMotifScratch& Scratch;
    TSeedTable* T = nullptr;
};
} // namespace

TMotifMatch ampliko::FindLongestCommonMotif(std::string_view S1, std::string_view S2, int minLength, bool forward, bool keepN) {
    if (minLength < 0) minLength = 1;
    const bool swapped = S2.size() > S1.size();
    const std::string_view longer = swapped ? S2 : S1;
    const std::string_view shorter = swapped ? S1 : S2;

    thread_local TMotifScratch scratch;
    std::string& L = scratch.L;
    L.assign(1, '\x10').append(longer).append(1, '\x10');
    std::string& H = scratch.H;
    H.assign(1, '\x20').append(shorter).append(1, '\x20');
    if (!forward) {
        std::reverse(L.begin(), L.end());
        std::reverse(H.begin(), H.end());
    }
    if (!keepN) std::replace(H.begin(), H.end(), '\x0f', static_cast<char>(128));

    const long nL = static_cast<long>(L.size());
    const long nH = static_cast<long>(H.size());
    TSeedFinder finder(L, scratch);
    long best = minLength;
    long f = std::max(1, minLength / 2);
    long g = std::max(1, minLength / 3);
    long h = 2;
    long bestQ = 0, bestH = 0;
    bool found = false;
    // The last run measured whose pairs all match: a later seed found inside it on the same
    // diagonal extends to exactly the same ends, so it need not be walked again.
    long runDiagonal = 0, runFirst = 1, runLast = 0;
    do {
        const std::string_view seed = SubString(H, h, f);
        const size_t pos = seed.empty() ? std::string_view::npos : finder.Find(seed);
        if (pos != std::string_view::npos) {
            long q = static_cast<long>(pos) + 1;
            long total;
            const long seedLast = h + static_cast<long>(seed.size()) - 1;
            if (q - h == runDiagonal && h >= runFirst && seedLast <= runLast) {
                q -= h - runFirst;
                h = runFirst;
                total = runLast - runFirst + 1;
            } else {
                long i = static_cast<long>(seed.size());
                while (q + i + 7 <= nL && h + i + 7 <= nH && SameCodes(L.data() + q + i - 1, H.data() + h + i - 1)) i += 8;
                while (Matches(ByteAt(L, q + i), ByteAt(H, h + i))) ++i;
                long left = 0;
                while (q > 8 && h > 8 && SameCodes(L.data() + q - 9, H.data() + h - 9)) {
                    q -= 8;
                    h -= 8;
                    left += 8;
                }
                while (Matches(ByteAt(L, q - 1), ByteAt(H, h - 1))) {
                    --q;
                    --h;
                    ++left;
                }
                total = i + left;
                // Equal seed bytes match unless they are gaps; only an all-matching run is kept.
                if (seed.find('\0') == std::string_view::npos) {
                    runDiagonal = q - h;
                    runFirst = h;
                    runLast = h + total - 1;
                }
            }
            if (total >= best) {
                best = total;
                bestQ = q;
                bestH = h;
                found = true;
            }
            ++f;
            g = (2 * f) / 3;
        }
        h += g;
    } while (h <= nH - best + g);

    TMotifMatch r;
    if (!found) return r;
    if (!forward) {
        bestQ = nL - bestQ - best + 2;
        bestH = nH - bestH - best + 2;
    }
    if (swapped) std::swap(bestQ, bestH);
    r.Start1 = static_cast<int>(bestQ - 1);
    r.Start2 = static_cast<int>(bestH - 1);
    r.Length = static_cast<int>(best);
    return r;
}

TApproximateMatch ampliko::FindApproximateMatch(std::string_view pattern, std::string_view text, int minEqual) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    TApproximateMatch r;
    if (pattern.size() > text.size()) return r;
    for (size_t off = 0; off + pattern.size() <= text.size(); ++off) {
        int equal = 0;
        for (size_t i = 0; i < pattern.size(); ++i)
            if (upper(pattern[i]) == upper(text[off + i])) ++equal;
        if (equal >= minEqual) {
            r.Found = true;
            r.Start = static_cast<int>(off) + 1;
            return r;
        }
    }
    return r;
}

int ampliko::LCSLength(std::string_view a, std::string_view b) {
    return LCSBitParallel(a, b, [](uint8_t x, uint8_t y) { return x == y; });
}

int ampliko::LCSLengthBit4(std::string_view a, std::string_view b) {
    return LCSBitParallel(a, b, Matches);
}

TOverlapIdentity ampliko::OverlapIdentity(std::string_view A, std::string_view B, int minMotifLength) {
    TOverlapIdentity r;
    const TMotifMatch motif = FindLongestCommonMotif(A, B, minMotifLength, true, false);
    r.MotifLength = motif.Length;
    r.StartA = motif.Start1;
    r.StartB = motif.Start2;
    if (motif.Length == 0 || static_cast<uint32_t>(motif.Length) < static_cast<uint32_t>(minMotifLength)) return r;

    const long pA = motif.Start1, pB = motif.Start2, m = motif.Length;
    const long lenA = static_cast<long>(A.size()), lenB = static_cast<long>(B.size());
    long overlap = m;
    long matches = m;

    // Left flanks: equally long pieces ending just before the motif, without gap bytes.
    thread_local std::string leftA, leftB;
    auto withoutGaps = [](std::string& out, std::string_view piece) {
        out.clear();
        for (char c : piece)
            if (c != '\0') out += c;
    };
    const bool aHasLongerLeftFlank = pA > pB;
    if (aHasLongerLeftFlank) {
        withoutGaps(leftA, SubString(A, pA - pB + 1, pB - 1));
        withoutGaps(leftB, SubString(B, 1, pB - 1));
    } else {
        withoutGaps(leftA, SubString(A, 1, pA - 1));
        withoutGaps(leftB, SubString(B, pB - pA + 1, pA - 1));
    }
    matches += LCSLengthBit4(leftA, leftB);
    overlap += static_cast<long>(aHasLongerLeftFlank ? leftB.size() : leftA.size());

    // Right flanks: eight extra bytes on the longer side let indels near the end still count.
    const long rA = lenA - pA, rB = lenB - pB;
    std::string_view rightA, rightB;
    if (rA > rB) {
        rightA = SubString(A, pA + m, rB - m + 8);
        rightB = SubString(B, pB + m, lenB);
        overlap += lenB - pB - m + 1;
    } else {
        rightA = SubString(A, pA + m, lenA);
        rightB = SubString(B, pB + m, rA - m + 8);
        overlap += lenA - pA - m + 1;
    }
    matches += LCSLengthBit4(rightA, rightB);

    r.OverlapLength = static_cast<uint32_t>(overlap);
    r.Identity = overlap > 0 ? static_cast<float>(matches) / static_cast<float>(overlap) * 100.0f : 0.0f;
    return r;
}

namespace {

// The n x n window of the shifting-matrix alignment over two guarded flanks.
class TShiftingWindow {
public:
    TShiftingWindow(std::string x, std::string y, int n)
        : X(std::move(x)), Y(std::move(y)), N(n), M(static_cast<size_t>(n) * n), ColMax(static_cast<size_t>(n)),
          RowMax(static_cast<size_t>(n)) {}

    // Length of the run of matching pairs from X position px and Y position py (1-based;
    // position 0 is the empty position before the first window and matches nothing).
    long Run(long px, long py) const {
        long k = 0;
        while (Matches(ByteAt(X, px + k), ByteAt(Y, py + k))) ++k;
        return k;
    }

    void Fill(long u, long v) {
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                long value;
                if (i == N - 1 || j == N - 1)
                    value = Run(u + i, v + j);
                else
                    value = Matches(ByteAt(X, u + i), ByteAt(Y, v + j)) ? 1 : 0;
                At(i, j) = value;
            }
        // Maximum-match sums without gap penalties: each cell adds the best of the column
        // below-right and the row below-right. ColMax[j] holds max M[k][j] for k > i.
        for (int j = 0; j < N; ++j) ColMax[j] = At(N - 1, j);
        for (int i = N - 2; i >= 0; --i) {
            // RowMax[j] = max M[i+1][k] for k >= j
            RowMax[N - 1] = At(i + 1, N - 1);
            for (int j = N - 2; j >= 0; --j) RowMax[j] = std::max(RowMax[j + 1], At(i + 1, j));
            for (int j = N - 2; j >= 0; --j) At(i, j) += std::max(ColMax[j + 1], RowMax[j + 1]);
            for (int j = 0; j < N; ++j) ColMax[j] = std::max(ColMax[j], At(i, j));
        }
    }

    long& At(int i, int j) { return M[static_cast<size_t>(i) * N + j]; }

private:
    std::string X, Y;
    int N;
    std::vector<long> M;
    std::vector<long> ColMax, RowMax;
};

} // namespace

void ampliko::ShiftingMatrixAlign(std::string_view S1, std::string_view S2, int start1, int length1, int start2, int length2,
                                  bool forward, int n, TSequenceDiagonalArray& result) {
    if (n <= 0 || length1 <= 0 || length2 <= 0) return;
    std::string X(SubString(S1, start1, length1));
    std::string Y(SubString(S2, start2, length2));
    if (!forward) {
        std::reverse(X.begin(), X.end());
        std::reverse(Y.begin(), Y.end());
    }
    const long LX = static_cast<long>(X.size()), LY = static_cast<long>(Y.size());
    X.append(static_cast<size_t>(n) + 1, '\x10');
    Y.append(static_cast<size_t>(n) + 1, '\x20');
    TShiftingWindow window(std::move(X), std::move(Y), n);

    TSequenceDiagonalArray blocks;
    long u = 0, v = 0;
    for (;;) {
        window.Fill(u, v);
        int r = 0, c = 0, bestRow = 0, bestCol = 0;
        long run = 0;
        for (;;) {
            long t = window.At(r, c);
            bestRow = r;
            bestCol = c;
            for (int j = c + 1; j < n; ++j)
                if (window.At(r, j) > t) t = window.At(r, j), bestRow = r, bestCol = j;
            for (int i = r; i < n; ++i)
                if (window.At(i, c) > t) t = window.At(i, c), bestRow = i, bestCol = c;
            if (t == 0) break;
            run = window.Run(u + bestRow, v + bestCol);
            if (run >= 1) break;
            if (++r >= n || ++c >= n) break;
        }
        if (run < 1) break;
        blocks.push_back(
            {static_cast<int32_t>(u + bestRow), static_cast<int32_t>(v + bestCol), static_cast<int32_t>(run), false});
        u += bestRow + run;
        v += bestCol + run;
        if (!(u + bestRow < LX && v + bestCol < LY)) break;
    }

    if (forward) {
        for (const auto& b : blocks) result.push_back({start1 + b.p1 - 1, start2 + b.p2 - 1, b.l, false});
    } else {
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            result.push_back({static_cast<int32_t>(start1 + LX - it->p1 - it->l + 1),
                              static_cast<int32_t>(start2 + LY - it->p2 - it->l + 1), it->l, false});
    }
}

TDiagonalAlignment ampliko::AlignByDiagonals(std::string_view S1, std::string_view S2, int minMotifLength,
                                             float minIdentityPercent, int matrixSize) {
    TDiagonalAlignment r;
    const TMotifMatch motif = FindLongestCommonMotif(S1, S2, 2, true, false);
    if (motif.Length == 0 || static_cast<uint32_t>(motif.Length) < static_cast<uint32_t>(minMotifLength)) return r;
    const int p1 = motif.Start1, p2 = motif.Start2, m = motif.Length;
    const int len1 = static_cast<int>(S1.size()), len2 = static_cast<int>(S2.size());
    if (p1 > 1 && p2 > 1) ShiftingMatrixAlign(S1, S2, 1, p1 - 1, 1, p2 - 1, false, matrixSize, r.Diagonals);
    r.Diagonals.push_back({p1, p2, m, false});
    if (len1 - (p1 + m - 1) >= 1 && len2 - (p2 + m - 1) >= 1)
        ShiftingMatrixAlign(S1, S2, p1 + m, len1 - p1 - m + 1, p2 + m, len2 - p2 - m + 1, true, matrixSize, r.Diagonals);
    long sum = 0;
    for (const auto& d : r.Diagonals) sum += d.l;
    const auto& first = r.Diagonals.front();
    const auto& last = r.Diagonals.back();
    const long span = last.p1 + last.l - first.p1;
    r.Identity = span > 0 ? static_cast<float>(sum) / static_cast<float>(span) * 100.0f : 0.0f;
    if (minIdentityPercent > r.Identity) r.Diagonals.clear();
    return r;
}

TAlignedOverlap ampliko::AlignedOverlap(std::string_view S1, std::string_view S2, const TSequenceDiagonalArray& blocks,
                                        const std::function<void(int64_t, int64_t)>& visit) {
    TAlignedOverlap r;
    if (blocks.empty()) return r;
    const int64_t L1 = static_cast<int64_t>(S1.size()), L2 = static_cast<int64_t>(S2.size());
    auto agree = [&](int64_t p1, int64_t p2) { // 1-based
        const auto a = static_cast<uint8_t>(S1[p1 - 1]), b = static_cast<uint8_t>(S2[p2 - 1]);
        return (a & b) != 0 && a != 15 && b != 15;
    };
    // `n` pairs facing each other from (p1, p2) on.
    auto facing = [&](int64_t p1, int64_t p2, int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            if (p1 + i < 1 || p1 + i > L1 || p2 + i < 1 || p2 + i > L2) continue;
            if (agree(p1 + i, p2 + i)) ++r.Matches;
            if (visit) visit(p1 + i, p2 + i);
        }
        r.Columns += std::max<int64_t>(n, 0);
    };
    const TSequenceDiagonal& f = blocks.front();
    const int64_t lead = std::min(f.p1, f.p2) - 1;
    facing(f.p1 - lead, f.p2 - lead, lead);
    for (size_t k = 0; k < blocks.size(); ++k) {
        const TSequenceDiagonal& b = blocks[k];
        facing(b.p1, b.p2, b.l);
        if (k + 1 == blocks.size()) break;
        const TSequenceDiagonal& next = blocks[k + 1];
        const int64_t d1 = next.p1 - (b.p1 + b.l), d2 = next.p2 - (b.p2 + b.l);
        facing(b.p1 + b.l, b.p2 + b.l, std::min(d1, d2));
        r.Columns += std::abs(d1 - d2);
    }
    const TSequenceDiagonal& e = blocks.back();
    facing(e.p1 + e.l, e.p2 + e.l, std::min(L1 - (e.p1 + e.l - 1), L2 - (e.p2 + e.l - 1)));
    return r;
}
