/*
 * Narrows the clear range of sequence reads, the span from LeftTrim to RightTrim, in stages that
 * each start from the trims the previous one left. TrimSequences brings the trims of the selected
 * samples into range, then runs primer/vector, quality, diversity and length clipping in that
 * order, as far as the settings switch them on. RunStage walks the samples and handles cancelling,
 * while ClipAndAnnotate records how a step moved the trims. The clipping functions know nothing of
 * the project: they take plain code or quality strings and change the two trims through
 * references.
 */
#include "trimming/NB_Trimming.h"

#include "core/NB_Matching.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

using namespace ampliko;

namespace {
// Round half to even, as the percentage thresholds are defined.
long RoundHalfEven(double x) {
    // nearbyint follows the current rounding mode, by default to nearest even: 10.5 becomes 10 and
    // 13.5 becomes 14.
    return static_cast<long>(std::nearbyint(x));
}

int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Copy of m codes from a 1-based position; a position below 1 counts as 1.
std::string_view CopyCodes(std::string_view s, long from, long m) {
    // Raising the start does not shorten m: from = -5 with m = 40 still yields the first 40 codes.
    if (from < 1) from = 1;
    if (m <= 0 || from > static_cast<long>(s.size())) return {};
    return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(m));
}
} // namespace

// Tries the reverse complement only when the primer is not found as given. A forward hit can only
// raise LeftTrim and a reverse hit only lower RightTrim, so calls for several primers add up.
void ampliko::ClipPrimer(std::string_view R, std::string_view primer, float minMatchPercent, uint32_t& LeftTrim,
                         uint32_t& RightTrim) {
    const size_t b = std::min(primer.size(), R.size());
    if (b == 0) return;
    // Based on the compared length, not the full primer: at 75 %, 14 codes need 10 matches and 18
    // need 14.
    const int needed = static_cast<int>(RoundHalfEven(static_cast<double>(minMatchPercent) / 100.0 * static_cast<double>(b)));
    // If the read is shorter than the primer, the primer's last b codes are used, the end next to
    // the insert.
    std::string P(primer.substr(primer.size() - b));
    if (auto hit = FindApproximateMatch(P, R, needed); hit.Found) {
        const auto left = static_cast<uint32_t>(hit.Start + b);
        if (left > LeftTrim) LeftTrim = left;
        return;
    }
    P = ReverseComplementCodes(P);
    if (auto hit = FindApproximateMatch(P, R, needed); hit.Found) {
        const auto right = static_cast<uint32_t>(hit.Start);
        if (right < RightTrim) RightTrim = right;
    }
}

namespace {
// A vector written twice (circular vectors: runs across the origin) on both strands, kept per
// thread for the next read: every read of a run is searched against the same vector.
struct TCircularVector {
    std::string Vector, Forward, Reverse;
};
// The reference points into this thread's single cache entry, so it holds good until the same
// thread asks for another vector.
const TCircularVector& CircularVector(std::string_view vector) {
    thread_local TCircularVector v;
    if (v.Vector != vector || v.Forward.empty()) {
        v.Vector.assign(vector);
        v.Forward = v.Vector + v.Vector;
        v.Reverse = ReverseComplementCodes(v.Forward);
    }
    return v;
}
} // namespace

// Finds the longest run shared by the read and either vector strand, then looks for a second run
// on each side of it and decides from both where the insert lies. Without a first run the trims
// stay as they are. p and a are 1-based positions in the read, q in the matched strand.
void ampliko::ClipVector(std::string_view R, std::string_view vector, int64_t minRunLength, uint32_t& LeftTrim,
                         uint32_t& RightTrim) {
    const int L = ClampToInt(minRunLength);
    const TCircularVector& circular = CircularVector(vector);
    std::string_view W = circular.Forward;
    TMotifMatch hit = FindLongestCommonMotif(R, W, L, true, false);
    const TMotifMatch hitRc = FindLongestCommonMotif(R, circular.Reverse, L, true, false);
    // The forward strand wins a tie. W must switch together with hit, because hit.Start2 is a
    // position in the strand that matched.
    if (hitRc.Length > hit.Length) {
        hit = hitRc;
        W = circular.Reverse;
    }
    if (hit.Length == 0) return;
    const long n = static_cast<long>(R.size());
    const long p = hit.Start1, q = hit.Start2, len = hit.Length;
    // The second run is sought in a stretch of 4 * L vector codes near the first: for L = 15 that
    // is 60 codes, starting 30 before q for the left side and right behind the first run for the
    // right side.
    const long m = 4L * L;

    // A second hit on the other side of the insert.
    const std::string_view leftR = p > 20 ? R.substr(0, static_cast<size_t>(p - 20)) : std::string_view();
    TMotifMatch left = FindLongestCommonMotif(leftR, CopyCodes(W, q - 2L * L, m), L, true, false);
    long a = left.Start1, l2 = left.Length;
    const std::string_view rightR = CopyCodes(R, p + len + 20, n);
    TMotifMatch right = FindLongestCommonMotif(rightR, CopyCodes(W, q + len, m), L, true, false);
    if (right.Length > l2) {
        // Turns a position in rightR back into one in the read; position 1 of rightR is p + len +
        // 20.
        a = right.Start1 + p + len + 19;
        l2 = right.Length;
    }

    if (l2 == 0) {
        // With n = 500, p = 30 and len = 40 the run is near the start and LeftTrim becomes 70;
        // with p = 450 and len = 30 it is near the end and RightTrim becomes 449.
        if (p > kLoneVectorHitReach && n - p - len > kLoneVectorHitReach) return;
        // A lone run starting within the first 20 bases clips the left even in a very short read,
        // since clipping the right would keep at most 19 bases.
        if (p > n - p - len && p > 20)
            RightTrim = static_cast<uint32_t>(p - 1);
        else
            LeftTrim = static_cast<uint32_t>(p + len);
    } else if (a < p) {
        // The insert lies between the two runs: a = 30, l2 = 50 and p = 700 give 80 to 699. The
        // other branch is the mirror image.
        LeftTrim = static_cast<uint32_t>(a + l2);
        RightTrim = static_cast<uint32_t>(p - 1);
    } else {
        LeftTrim = static_cast<uint32_t>(p + len);
        RightTrim = static_cast<uint32_t>(a - 1);
    }
}

namespace {
// The window functions and scan limits derive from this value, but ClipByQualityScores writes the
// factor 21 out, so the two must change together.
constexpr long kHalfWindow = 10; // windows of 21 quality values

// Sums of the 21 values around k for k = 10 ... n - 11; 0 elsewhere.
std::vector<int64_t> WindowSums(std::string_view q) {
    // Needs at least 21 values, as the first sum reads q[0] to q[20] unchecked;
    // ClipByQualityScores returns early for shorter reads.
    const long n = static_cast<long>(q.size());
    std::vector<int64_t> S(static_cast<size_t>(n), 0);
    int64_t sum = 0;
    for (long k = 0; k < 2 * kHalfWindow + 1; ++k) sum += static_cast<uint8_t>(q[k]);
    for (long k = kHalfWindow; k <= n - kHalfWindow - 1; ++k) {
        if (k > kHalfWindow)
            sum += static_cast<int64_t>(static_cast<uint8_t>(q[k + kHalfWindow])) - static_cast<uint8_t>(q[k - kHalfWindow - 1]);
        S[k] = sum;
    }
    return S;
}

// Replaces each full-window sum by the mean of the 21 sums around it, so the scale stays the same.
// The zeros at the outer ten positions take part and lower the results near the ends: with quality
// 30 throughout a long read, the middle stays at 630 while S[10] falls to 330.
void SmoothWindowSums(std::vector<int64_t>& S) {
    const long n = static_cast<long>(S.size());
    const std::vector<int64_t> before = S;
    int64_t sum = 0;
    for (long k = 0; k < 2 * kHalfWindow + 1; ++k) sum += before[k];
    for (long k = kHalfWindow; k <= n - kHalfWindow - 1; ++k) {
        if (k > kHalfWindow) sum += before[k + kHalfWindow] - before[k - kHalfWindow - 1];
        S[k] = sum / (2 * kHalfWindow + 1);
    }
}

// The lowest quality value d such that the values >= d make up `percent` of the read.
int PercentThresholdQuality(const std::array<long, 256>& histogram, long n, int64_t percent) {
    // For 200 values and 75 % the target is 150: with 120 values of 40 and 50 of 30, the count
    // reaches 120 at 40 and 170 at 30, so 30 is returned. The fallback after the loop needs a
    // target above n, hence a percentage above 100.
    const long target = RoundHalfEven(static_cast<double>(n) * static_cast<double>(percent) / 100.0);
    long sum = 0;
    for (int v = 255; v >= 0; --v) {
        sum += histogram[v];
        if (sum >= target) return v;
    }
    return 50;
}

std::string QualityClipReport(std::string_view q, const std::vector<int64_t>& S, int64_t M, long m,
                              const std::array<long, 256>& histogram) {
    std::string r = "MaxScoreSum=" + std::to_string(M) + "\r\nMaxScorePos=" + std::to_string(m) + "\r\nPos\tQV\tScoreSum\r\n";
    for (size_t k = 0; k < q.size(); ++k)
        r += std::to_string(k) + "\t" + std::to_string(static_cast<uint8_t>(q[k])) + "\t" + std::to_string(S[k]) + "\t\r\n";
    r += "QVFreq=" + std::to_string(m) + "\r\n";
    for (int v = 0; v < 256; ++v) r += std::to_string(v) + "\t" + std::to_string(histogram[v]) + "\t\r\n";
    return r;
}
} // namespace

// Walks outwards from the window with the highest sum until one falls below the threshold on each
// side; a side without such a window keeps its trim. If even the best window is too low, the
// absolute form keeps a short piece around it: m = 100 in a long read gives 89 to 111.
std::string ampliko::ClipByQualityScores(std::string_view q, int64_t threshold, bool percentForm, uint32_t& LeftTrim,
                                         uint32_t& RightTrim) {
    const long n = static_cast<long>(q.size());
    // The first window needs 21 values; the absolute form asks for more than 25.
    if (n <= (percentForm ? 2 * kHalfWindow : 25)) return {};
    std::vector<int64_t> S = WindowSums(q);
    int64_t M = S[kHalfWindow];
    long m = kHalfWindow;
    for (long k = kHalfWindow + 1; k <= n - kHalfWindow - 1; ++k)
        if (S[k] > M) M = S[k], m = k;

    std::array<long, 256> histogram{};
    // Sums are compared with 21 times the quality, so a threshold of 20 means T = 420.
    int64_t T = 21 * threshold;
    if (percentForm) {
        for (char c : q) ++histogram[static_cast<uint8_t>(c)];
        // Here the setting is a share of the read and must first become a quality value. The peak
        // was found on the raw sums; the scans below use the smoothed ones.
        T = 21 * static_cast<int64_t>(PercentThresholdQuality(histogram, n, threshold));
        SmoothWindowSums(S);
    }
    for (long k = m - 1; k >= kHalfWindow; --k)
        if (S[k] < T) {
            // A failing window at k = 50 sets LeftTrim to 40; one at k = 10 gives 0, which
            // TrimSequences raises to 1.
            LeftTrim = static_cast<uint32_t>(k - kHalfWindow);
            break;
        }
    for (long k = m + 1; k <= n - kHalfWindow - 1; ++k)
        if (S[k] < T) {
            RightTrim = static_cast<uint32_t>(k + kHalfWindow);
            break;
        }
    return percentForm ? QualityClipReport(q, S, M, m, histogram) : std::string();
}

void ampliko::ClipByErrorProbability(std::string_view phred, double cutoff, uint32_t& LeftTrim, uint32_t& RightTrim) {
    // A LeftTrim of 0 is read as 1, and the end is held to the number of quality values so that
    // phred[p - 1] stays inside the string.
    const uint32_t first = std::max(LeftTrim, 1u), last = std::min<uint32_t>(RightTrim, static_cast<uint32_t>(phred.size()));
    if (phred.empty() || first > last) return;
    // Largest-sum stretch in one pass: a running sum that restarts after it drops below zero.
    double sum = 0, best = -std::numeric_limits<double>::infinity();
    uint32_t start = first, bestFirst = first, bestLast = first;
    for (uint32_t p = first; p <= last; ++p) {
        // With a cutoff of 0.05, Phred 20 scores 0.04 and Phred 10 scores -0.05. The qualities 10,
        // 20, 20, 10, 20 give running sums of -0.05, 0.04, 0.08, 0.03 and 0.07, so positions 2 to
        // 3 are kept.
        const double score = cutoff - std::pow(10.0, -static_cast<uint8_t>(phred[p - 1]) / 10.0);
        if (sum <= 0) {
            sum = 0;
            start = p;
        }
        sum += score;
        // best starts at minus infinity, so a read with nothing but negative scores still records
        // its least bad base. Of equal sums the first one found stays.
        if (sum > best) {
            best = sum;
            bestFirst = start;
            bestLast = p;
        }
    }
    LeftTrim = bestFirst;
    RightTrim = bestLast;
}

// Cleans the left end first, then the right end within what remains. An empty read or a left
// beyond right returns with the trims unchanged; otherwise both are written back, with 0 replaced
// by the real end.
void ampliko::CleanClearRangeEnds(std::string_view R, std::string_view phred, int threshold, uint32_t& LeftTrim,
                                  uint32_t& RightTrim) {
    if (R.empty()) return;
    const auto n = static_cast<uint32_t>(R.size());
    uint32_t left = LeftTrim == 0 ? 1 : LeftTrim;
    uint32_t right = RightTrim == 0 || RightTrim > n ? n : RightTrim;
    if (left > right) return;
    // A plain base has exactly one of the four low bits set; N, mixed codes and a code with no bit
    // count as uncertain.
    auto uncertain = [&](uint32_t p) { return std::popcount(static_cast<uint8_t>(R[p - 1] & 15)) != 1; };
    auto poor = [&](uint32_t p) {
        return uncertain(p) || (threshold >= 0 && p <= phred.size() && static_cast<uint8_t>(phred[p - 1]) < threshold);
    };
    // Each pass drops a poor end base or moves past the first of two ambiguities near the end;
    // both only shrink the range, so the loops end.
    for (bool moved = true; moved && left < right;) {
        moved = false;
        if (poor(left)) {
            ++left, moved = true;
            continue;
        }
        // With ambiguities at left + 3 and left + 7, left moves to left + 4, and the next pass
        // judges a fresh window from there.
        uint32_t seen = 0, first = 0;
        for (uint32_t p = left; p <= right && p < left + kEndCleaningWindow; ++p)
            if (uncertain(p) && ++seen == 1) first = p;
        if (seen > 1) left = std::min(first + 1, right), moved = true;
    }
    for (bool moved = true; moved && right > left;) {
        moved = false;
        if (poor(right)) {
            --right, moved = true;
            continue;
        }
        // Here first is the ambiguity nearest the right end. Another one lies between left and
        // first, so first - 1 cannot fall below left.
        uint32_t seen = 0, first = 0;
        for (uint32_t p = right; p >= left && p + kEndCleaningWindow > right; --p)
            if (uncertain(p) && ++seen == 1) first = p;
        if (seen > 1) right = first - 1, moved = true;
    }
    LeftTrim = left;
    RightTrim = std::max(left, right);
}

namespace {
// Per position of D (1-based), how many of the scan starts lo..hi reach it along a chain of
// compatible neighbours, going right or left. Counted from the chain ends rather than by
// walking, so a long homopolymer or N run costs linear time.
std::vector<uint32_t> RunCounts(const std::string& D, long lo, long hi) {
    const long E = static_cast<long>(D.size());
    // Compatibility holds between neighbours and is not transitive: the codes 1, 5, 4 form one
    // chain although 1 and 4 share no bit.
    auto compatible = [&](long k) { // D[k] with D[k + 1]
        return k >= 1 && k < E && (static_cast<uint8_t>(D[k - 1]) & static_cast<uint8_t>(D[k])) != 0;
    };
    std::vector<long> chainStart(static_cast<size_t>(E) + 2), chainEnd(static_cast<size_t>(E) + 2);
    for (long k = 1; k <= E; ++k) chainStart[k] = k > 1 && compatible(k - 1) ? chainStart[k - 1] : k;
    for (long k = E; k >= 1; --k) chainEnd[k] = k < E && compatible(k) ? chainEnd[k + 1] : k;
    auto count = [](long from, long to) { return to >= from ? to - from + 1 : 0; };
    std::vector<uint32_t> A(static_cast<size_t>(E) + 1, 0);
    // Position k itself is not counted. In an isolated run of five equal bases within lo to hi,
    // the middle has 2 starts on either side and an end has 4 on one, so every position gets 4.
    for (long k = 1; k <= E; ++k)
        A[k] = static_cast<uint32_t>(count(std::max(lo, chainStart[k]), std::min(hi, k - 1)) +
                                     count(std::max(lo, k + 1), std::min(hi, chainEnd[k])));
    return A;
}
} // namespace

// Judges how repetitive the sequence is around each position. From the end where sequencing began,
// the right one for a reverse-complementary read, it moves that trim to the first varied position
// and sets the other trim where repetition takes over.
void ampliko::ClipByLocalDiversity(std::string_view R, bool isReverseComplementary, uint32_t scanWidth, uint32_t& LeftTrim,
                                   uint32_t& RightTrim) {
    if (R.empty()) return;
    // Widths from 10 to 21 all give w = 10, a window of 21 positions.
    const long w = std::max<long>(scanWidth / 2, 10);
    // The padding gives even a one-base read a full window. Position x of the read is x + w in D,
    // which is why w is added and taken off throughout.
    const std::string D =
        std::string(static_cast<size_t>(w), '\x0f') + std::string(R) + std::string(static_cast<size_t>(w), '\x0f');
    const long E = static_cast<long>(D.size());
    const long n = static_cast<long>(R.size());
    long left = LeftTrim == 0 ? 1 : LeftTrim;
    long right = RightTrim == 0 || RightTrim >= E ? E : RightTrim;

    const std::vector<uint32_t> A = RunCounts(D, left + w, right + w);
    // Diversity profile: mean run count over the full window nearest to each position.
    std::vector<uint32_t> P(static_cast<size_t>(E) + 1, 0);
    const long width = 2 * w + 1;
    std::vector<uint64_t> prefix(static_cast<size_t>(E) + 1, 0);
    for (long k = 1; k <= E; ++k) prefix[k] = prefix[k - 1] + A[k];
    for (long k = 1; k <= E; ++k) {
        // Near the ends the clamp stops the window instead of shrinking it, so the divisor stays
        // right and the prefix indices stay within 0 to E.
        const long s = std::clamp(k - w + 1, 1L, E - 2 * w);
        P[k] = static_cast<uint32_t>((prefix[s + 2 * w] - prefix[s - 1]) / width);
    }
    constexpr uint32_t kLimit = 3;
    // P is truncated to a whole number: a mean below 3 is good, 4 or more is bad, and one from 3
    // up to 4 stops neither scan.
    auto good = [&](long k) { return k >= 1 && k <= E && P[k] < kLimit; };
    auto bad = [&](long k) { return k >= 1 && k <= E && P[k] > kLimit; };

    if (!isReverseComplementary) {
        for (long k = left + w; k < E; ++k)
            if (good(k)) {
                left = k - w;
                break;
            }
        for (long k = left + w; k < E; ++k)
            if (bad(k)) {
                right = k - w;
                break;
            }
    } else {
        // The start is held to E because right may already be E, and adding w would then point
        // past the padding. If no position is good, right keeps its value.
        for (long k = std::min(right + w, E); k > 1; --k)
            if (good(k)) {
                right = k - w;
                break;
            }
        if (right + w < E)
            for (long k = right + w; k >= 0; --k)
                if (bad(k)) {
                    left = k - w;
                    break;
                }
    }
    // The scans may stop inside the N padding; a trim outside the read would break every
    // later use of the clear range, so both are kept within the sequence.
    LeftTrim = static_cast<uint32_t>(std::clamp(left, 1L, n));
    RightTrim = static_cast<uint32_t>(std::clamp(right, 1L, n));
}

void ampliko::ClipToMaximumLength(bool isReverseComplementary, uint32_t maximumLength, uint32_t& LeftTrim, uint32_t& RightTrim) {
    // Signed 64-bit arithmetic keeps the sums and differences below from wrapping as uint32_t
    // would.
    const int64_t M = maximumLength;
    if (static_cast<int64_t>(RightTrim) <= static_cast<int64_t>(LeftTrim) + M - 1) return;
    // The cut falls where sequencing ended: with trims 30 to 900 and a maximum of 500, a forward
    // read becomes 30 to 529 and a reverse-complementary one 401 to 900.
    if (!isReverseComplementary)
        RightTrim = static_cast<uint32_t>(LeftTrim + M - 1);
    else
        LeftTrim = static_cast<uint32_t>(RightTrim - M + 1);
}

namespace {
struct TTrimStage {
    const char* ProgressText;
    std::string Word;
    int Color;
};

// Lets the stages rely on a LeftTrim of at least 1 and a RightTrim within the sequence.
// Deselecting assembled samples is lasting: TrimSequences does not select them again.
void NormaliseTrims(TSampleArray& samples) {
    for (auto& s : samples) {
        if (!s.IsSelected) continue;
        if (s.ContigID != 0) {
            s.IsSelected = false; // assembled samples are never trimmed
            continue;
        }
        const auto len = static_cast<uint32_t>(s.SSSeq.size());
        if (s.LeftTrim == 0) s.LeftTrim = 1;
        if (s.RightTrim == 0 || s.RightTrim > len) s.RightTrim = len;
    }
}

// One pass of a stage over the selected samples; false when the user cancelled.
template <class Step> bool RunStage(TAssemblyProject& p, TProgressReporter& progress, const char* text, Step step) {
    const size_t n = p.Sample.size();
    for (size_t i = 0; i < n; ++i) {
        if (!p.Sample[i].IsSelected) continue;
        // Cancelling takes effect between samples, so none is left half done by a stage, and trims
        // already moved stay moved. The percentage counts unselected samples too.
        if (progress.Update(text, static_cast<int>((i + 1) * 100 / n), "")) return false;
        step(static_cast<int>(i));
    }
    return true;
}

// Runs one clipping step on a sample and records how its trims moved.
template <class Clip> void ClipAndAnnotate(TAssemblyProject& p, int sID, const std::string& word, int color, Clip clip) {
    TSample& s = p.Sample[sID];
    // Has to be read before clip runs, which overwrites both trims through the reference.
    const uint32_t oldLeft = s.LeftTrim, oldRight = s.RightTrim;
    clip(s);
    AnnotateTrimChange(p, sID, word, color, oldLeft, oldRight);
}
} // namespace

void ampliko::AnnotateTrimMove(TAssemblyProject& p, int sID, const std::string& word, int color, uint32_t oldLeft,
                               uint32_t oldRight, uint32_t newLeft, uint32_t newRight) {
    // LeftTrim is the first kept base and RightTrim the last. Moving left between 1 and 31, either
    // way, marks 30 bases from 1; moving right from 800 to 700 marks 100 bases from 701, hence the
    // + 1 below.
    const auto span = [](uint32_t a, uint32_t b) { return static_cast<int>(a > b ? a - b : b - a); };
    if (newLeft != oldLeft)
        p.AddChangeAnnotation(sID, static_cast<int>(std::min(oldLeft, newLeft)), span(oldLeft, newLeft),
                              "Left clip (" + word + ")", word, color);
    if (newRight != oldRight)
        p.AddChangeAnnotation(sID, static_cast<int>(std::min(oldRight, newRight)) + 1, span(oldRight, newRight),
                              "Right clip (" + word + ")", word, color);
}

void ampliko::AnnotateTrimChange(TAssemblyProject& p, int sID, const std::string& word, int color, uint32_t oldLeft,
                                 uint32_t oldRight) {
    const TSample& s = p.Sample[static_cast<size_t>(sID)];
    AnnotateTrimMove(p, sID, word, color, oldLeft, oldRight, s.LeftTrim, s.RightTrim);
}

namespace {
// "1 read: a" or "12 reads: a, b, … and 2 more".
std::string CountedNames(const TAssemblyProject& p, const std::vector<uint32_t>& reads) {
    constexpr size_t kNamed = 10;
    std::string names;
    for (size_t k = 0; k < std::min(reads.size(), kNamed); ++k) names += (k ? ", " : "") + p.Sample[reads[k]].Name;
    if (reads.size() > kNamed) names += " and " + std::to_string(reads.size() - kNamed) + " more";
    return std::to_string(reads.size()) + (reads.size() == 1 ? " read: " : " reads: ") + names;
}

// Names the reads quality clipping left with little, in the project comments.
void ReportMostlyClipped(TAssemblyProject& p, const std::vector<uint32_t>& reads) {
    // The 20 % in the text is written out and has to follow kMostlyClippedShare.
    if (reads.empty()) return;
    p.AddProjectCommentLine("  Quality clipping kept less than 20 % of the bases of " + CountedNames(p, reads));
}

// Names the reads quality clipping left alone, to the user and in the project comments.
void ReportUnscored(TAssemblyProject& p, const std::vector<uint32_t>& reads) {
    if (reads.empty()) return;
    const std::string text = "Quality clipping left alone " + CountedNames(p, reads) +
                             " (the file holds no quality values for them: every value is 0).";
    p.AddProjectCommentLine("  " + text);
    p.Host().ShowMessage(text);
}
} // namespace

// A cancelled run keeps the trims set so far and still returns the reads collected by then.
std::vector<uint32_t> ampliko::TrimSequences(TAssemblyProject& project, const TTrimmingSettings& settings) {
    std::vector<uint32_t> mostlyClipped, unscored;
    if (project.Sample.empty()) return mostlyClipped;
    auto progress = project.Host().CreateProgress("Trimming");
    project.LastTrimmingRun = settings;
    NormaliseTrims(project.Sample);

    if (settings.DoVectorClipping && !project.ClippingRecord.empty()) {
        // Selected records are applied one after another in list order, each under its own name; a
        // type other than "primer" is treated as a vector.
        auto stage = [&](int sID) {
            for (const auto& rec : project.ClippingRecord) {
                if (!rec.cs_selected) continue;
                ClipAndAnnotate(project, sID, rec.cs_name, kPrimerVectorColor, [&](TSample& s) {
                    const std::string R = EditNibbles(s.SSSeq);
                    if (rec.cs_type == "primer")
                        ClipPrimer(R, rec.cs_sequence, settings.PrimerClippingMinMatchPercent, s.LeftTrim, s.RightTrim);
                    else
                        ClipVector(R, rec.cs_sequence, settings.VectorClippingMinLCSLength, s.LeftTrim, s.RightTrim);
                });
            }
        };
        if (!RunStage(project, *progress, "Primer/vector clipping", stage)) return mostlyClipped;
    }
    // The error-probability form has its own cutoff, while the other forms read
    // ProbabilityClippingValue; a value of 0 turns the stage off.
    const bool mott = settings.QualityScoreClippingType == TQualityScoreForm::ErrorProbability;
    if (settings.DoQualityScoreClipping &&
        (mott ? settings.ErrorProbabilityClippingValue > 0 : settings.ProbabilityClippingValue > 0)) {
        const bool percent = settings.QualityScoreClippingType == TQualityScoreForm::Percent;
        auto stage = [&](int sID) {
            if (HoldsNoQualityValues(project.Sample[static_cast<size_t>(sID)])) {
                // Its ends are still cleaned of N and other ambiguity codes.
                unscored.push_back(static_cast<uint32_t>(sID));
                // The empty quality string and the threshold of -1 limit the cleaning to ambiguity
                // codes. Returning here also keeps the read off the mostlyClipped list.
                return ClipAndAnnotate(project, sID, "quality score end cleaning", kEndCleaningColor, [&](TSample& s) {
                    CleanClearRangeEnds(EditNibbles(s.SSSeq), {}, -1, s.LeftTrim, s.RightTrim);
                });
            }
            ClipAndAnnotate(project, sID, "quality score trimming", kQualityScoreColor, [&](TSample& s) {
                if (s.QualityScores.empty()) return;
                // Thresholds are Phred values, whatever encoding the file used.
                const std::string phred = PhredQualities(s);
                if (mott) {
                    ClipByErrorProbability(phred, settings.ErrorProbabilityClippingValue, s.LeftTrim, s.RightTrim);
                } else {
                    const std::string report =
                        ClipByQualityScores(phred, settings.ProbabilityClippingValue, percent, s.LeftTrim, s.RightTrim);
                    if (!report.empty()) project.Host().SetClipboardText(report);
                }
                // A window rule trim of 0 (the first window) means the first base.
                s.LeftTrim = std::max(s.LeftTrim, 1u);
            });
            // The window rule keeps a short bad stretch inside a window that passes; the ends
            // are cleaned as a step of its own, whether or not the window rule moved a trim.
            ClipAndAnnotate(project, sID, "quality score end cleaning", kEndCleaningColor, [&](TSample& s) {
                // In the absolute form the setting is a Phred value that can judge a single base.
                // A percentage or an error probability cannot be used that way, so -1 switches the
                // quality test off.
                const int threshold = mott || percent ? -1 : static_cast<int>(settings.ProbabilityClippingValue);
                CleanClearRangeEnds(EditNibbles(s.SSSeq), PhredQualities(s), threshold, s.LeftTrim, s.RightTrim);
            });
            const TSample& s = project.Sample[static_cast<size_t>(sID)];
            // Measured against the whole sequence, so bases cut by the primer/vector stage weigh
            // in too: of 500 bases, 99 kept puts the read on the list, 100 does not.
            if (!s.QualityScores.empty() &&
                static_cast<double>(s.RightTrim - s.LeftTrim + 1) < kMostlyClippedShare * static_cast<double>(s.SSSeq.size()))
                mostlyClipped.push_back(static_cast<uint32_t>(sID));
        };
        const bool completed = RunStage(project, *progress, "Propability clipping", stage);
        // Reported before the cancel check, so a cancelled stage still names the reads it got
        // through.
        ReportMostlyClipped(project, mostlyClipped);
        ReportUnscored(project, unscored);
        if (!completed) return mostlyClipped;
    }
    if (settings.DoSequenceQualityClipping && settings.QualityClippingScanWidth >= 10) {
        auto stage = [&](int sID) {
            ClipAndAnnotate(project, sID, "quality trimming", kQualityColor, [&](TSample& s) {
                const std::string R = EditNibbles(s.SSSeq);
                ClipByLocalDiversity(R, s.IsReverseComplementary, settings.QualityClippingScanWidth, s.LeftTrim, s.RightTrim);
            });
            ClipAndAnnotate(project, sID, "quality end cleaning", kEndCleaningColor,
                            [&](TSample& s) { CleanClearRangeEnds(EditNibbles(s.SSSeq), {}, -1, s.LeftTrim, s.RightTrim); });
        };
        if (!RunStage(project, *progress, "Quality clipping", stage)) return mostlyClipped;
    }
    // Comes last, so the limit applies to what the other stages kept.
    if (settings.DoLengthClipping && settings.MaximumLengthClippingValue > 0) {
        auto stage = [&](int sID) {
            ClipAndAnnotate(project, sID, "length trimming", kLengthColor, [&](TSample& s) {
                ClipToMaximumLength(s.IsReverseComplementary, settings.MaximumLengthClippingValue, s.LeftTrim, s.RightTrim);
            });
        };
        if (!RunStage(project, *progress, "Length clipping", stage)) return mostlyClipped;
    }
    progress.reset();
    project.Host().EnableOwner();
    return mostlyClipped;
}

// Passes over assembled samples without deselecting them, unlike a trimming run. Clearing
// Annotation empties the sample's whole list, not just the entries made by clipping.
void ampliko::UnTrimSequences(TAssemblyProject& project) {
    for (auto& s : project.Sample) {
        if (!s.IsSelected || s.ContigID != 0) continue;
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
        s.Annotation.clear();
    }
}
