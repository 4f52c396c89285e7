#include "core/NB_MixedTail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

using namespace ampliko;

namespace {
constexpr size_t kWindow = 40;       // bases either side of a breakpoint that decide it
constexpr size_t kShortestTail = 30; // a mixed stretch shorter than this is left alone
constexpr size_t kLongestCompare = 300;
constexpr double kLeastMixedAfter = 0.4, kMostMixedBefore = 0.2, kLeastFit = 0.85;
constexpr std::array<uint8_t, 4> kBases = {8, 4, 2, 1};

// The bases a position shows: its call and its second base.
// The bases a position shows: its call and its second base; 0 where it shows three or more
// (noise: such a position fits any pair and tells nothing).
uint8_t Shown(std::string_view calls, std::string_view seconds, size_t i) {
    const auto call = static_cast<uint8_t>(calls[i]);
    const auto shown = std::popcount(call) == 1 ? static_cast<uint8_t>(call | static_cast<uint8_t>(seconds[i])) : call;
    return std::popcount(shown) > 2 ? uint8_t{0} : shown;
}

// What a position costs a longer allele showing `x` there.
double ShownCost(uint8_t shown, uint8_t x) {
    if (shown == 0) return 0.5;
    return (shown & x) ? 0.0 : 1.0;
}

bool Mixed(std::string_view calls, std::string_view seconds, size_t i) {
    return std::popcount(Shown(calls, seconds, i)) == 2;
}

// Where the share of double peaks rises most, if it rises from near none to many.
std::optional<size_t> FindBreakpoint(std::string_view calls, std::string_view seconds, size_t first, size_t last) {
    if (last < first + 2 * kShortestTail) return std::nullopt;
    std::vector<size_t> sum(last - first + 2, 0); // sum[i - first]: mixed positions before i
    for (size_t i = first; i <= last; ++i) sum[i - first + 1] = sum[i - first] + Mixed(calls, seconds, i);
    auto share = [&](size_t from, size_t to) { // [from, to)
        return to > from ? static_cast<double>(sum[to - first] - sum[from - first]) / static_cast<double>(to - from) : 0.0;
    };
    std::optional<size_t> best;
    double bestRise = 0;
    for (size_t b = first + 1; b + kShortestTail <= last + 1; ++b) {
        const double before = share(b >= first + kWindow ? b - kWindow : first, b);
        const double after = share(b, std::min(last + 1, b + kWindow));
        if (after >= kLeastMixedAfter && before <= kMostMixedBefore && after - before > bestRise) {
            bestRise = after - before;
            best = b;
        }
    }
    if (!best) return std::nullopt;
    // The alleles part at the first double peak about there.
    size_t b = *best >= first + 10 ? *best - 10 : first;
    while (b < *best + 10 && b <= last && !Mixed(calls, seconds, b)) ++b;
    return Mixed(calls, seconds, b) ? b : *best;
}

// The cost of the shorter allele showing `y` at a position whose shown bases are `shown`, given
// the longer one shows `x` there: nothing when the two are the position's two bases, half when
// the second peak went unseen (or the position tells nothing), one otherwise.
double PairCost(uint8_t shown, uint8_t x, uint8_t y) {
    if (shown == 0) return 0.5;
    if (std::popcount(shown) == 2) return (x != y && shown == (x | y)) ? 0.0 : 1.0;
    if (y == shown) return 0.0;
    return x == shown ? 0.5 : 1.0;
}

struct TFit {
    double Cost = 0;
    size_t Compared = 0;
    std::string Longer; // from the breakpoint, over the compared stretch and `shift` more bases
};

// The longer allele that best explains the stretch for one shift: each run of positions k apart
// is a chain (the shorter allele at j is the longer one at j + k), solved by Viterbi over the
// four bases.
TFit FitShift(std::string_view calls, std::string_view seconds, size_t b, size_t end, int shift) {
    const auto k = static_cast<size_t>(shift);
    TFit fit;
    if (end < b + k + 1) return fit;
    fit.Longer.assign(end - b, '\0');
    fit.Compared = end - b - k;
    for (size_t r = 0; r < k && b + r < end; ++r) {
        std::vector<size_t> chain;
        for (size_t j = b + r; j < end; j += k) chain.push_back(j);
        std::vector<std::array<double, 4>> cost(chain.size());
        std::vector<std::array<uint8_t, 4>> from(chain.size());
        for (size_t x = 0; x < 4; ++x) cost[0][x] = ShownCost(Shown(calls, seconds, chain[0]), kBases[x]);
        for (size_t m = 1; m < chain.size(); ++m) {
            const uint8_t previousShown = Shown(calls, seconds, chain[m - 1]);
            for (size_t x = 0; x < 4; ++x) {
                double best = 1e9;
                for (size_t w = 0; w < 4; ++w) {
                    const double c = cost[m - 1][w] + PairCost(previousShown, kBases[w], kBases[x]);
                    if (c < best) {
                        best = c;
                        from[m][x] = static_cast<uint8_t>(w);
                    }
                }
                // The longer allele itself must be one of the bases shown here too, except in the
                // last stretch, whose partner lies past the compared end.
                cost[m][x] = best + ShownCost(Shown(calls, seconds, chain[m]), kBases[x]);
            }
        }
        size_t x = static_cast<size_t>(std::min_element(cost.back().begin(), cost.back().end()) - cost.back().begin());
        fit.Cost += cost.back()[x];
        for (size_t m = chain.size(); m-- > 0;) {
            fit.Longer[chain[m] - b] = static_cast<char>(kBases[x]);
            if (m > 0) x = from[m][x];
        }
    }
    return fit;
}
} // namespace

std::optional<TMixedTail> ampliko::FindMixedTail(std::string_view calls, std::string_view seconds, size_t first, size_t last) {
    if (calls.size() != seconds.size() || calls.empty()) return std::nullopt;
    last = std::min(last, calls.size() - 1);
    const auto b = FindBreakpoint(calls, seconds, first, last);
    if (!b) return std::nullopt;
    const size_t end = std::min(last + 1, *b + kLongestCompare);
    std::optional<TMixedTail> best;
    double bestShare = 1;
    for (int shift = 1; shift <= kLongestMixedShift; ++shift) {
        const TFit fit = FitShift(calls, seconds, *b, end, shift);
        if (fit.Compared < kShortestTail) break;
        // Every position weighs in once for the longer allele, once more for the shorter one.
        const double share = fit.Cost / static_cast<double>(2 * (end - *b) - static_cast<size_t>(shift));
        if (share >= bestShare) continue;
        bestShare = share;
        TMixedTail tail;
        tail.Breakpoint = *b;
        tail.Shift = shift;
        tail.Longer = fit.Longer;
        tail.Shorter = fit.Longer.substr(static_cast<size_t>(shift));
        tail.Compared = fit.Compared;
        tail.Fit = 1 - share;
        best = tail;
    }
    if (!best || best->Fit < kLeastFit) return std::nullopt;
    return best;
}
