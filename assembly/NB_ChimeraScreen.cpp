#include "assembly/NB_ChimeraScreen.h"

#include "core/NB_Quality.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

using namespace ampliko;

namespace {

constexpr int64_t kWord = 8, kStep = 2, kBand = 6, kReachOfTheBand = kBand + 2 * kStep;
// A partner's sequence must go on this far inside its clear range for its divergence to count.
constexpr int64_t kPartnerGoesOn = 20;

// Where a read's match with one neighbour holds, in the read's own 0-based codes [From, To), and
// whether the neighbour diverges at either end.
struct TExtent {
    size_t Overlap;
    int64_t From, To;
    bool DivergesLeft, DivergesRight;
};

struct TCodeSpan {
    int64_t From, To; // 0-based, half open
};

TCodeSpan ClearSpan(const TSample& s, size_t length, bool reversed) {
    const int64_t from = std::max<int64_t>(s.LeftTrim, 1) - 1, to = std::min<int64_t>(s.RightTrim, static_cast<int64_t>(length));
    const auto n = static_cast<int64_t>(length);
    return reversed ? TCodeSpan{n - to, n - from} : TCodeSpan{from, to};
}

bool SameWord(const std::string& X, int64_t p, const std::string& Y, int64_t q) {
    return p >= 0 && q >= 0 && p + kWord <= static_cast<int64_t>(X.size()) && q + kWord <= static_cast<int64_t>(Y.size()) &&
           std::memcmp(X.data() + p, Y.data() + q, kWord) == 0;
}

// A walk along the diagonal from the seed in one direction: the last word that matched (its
// position in X, and the diagonal there), and whether a sequence ran out before the words
// stopped recurring.
struct TWalk {
    int64_t LastX, LastDiagonal;
    bool RanOut;
};

TWalk Walk(const std::string& X, const std::string& Y, int64_t seed, int64_t diagonal, int64_t direction) {
    TWalk w{seed, diagonal, false};
    for (int64_t p = seed + direction * kStep;; p += direction * kStep) {
        const int64_t q = p + w.LastDiagonal;
        // Only the end the walk goes towards can run out.
        if (p < 0 || q < 0 || p + kWord > static_cast<int64_t>(X.size()) || q + kWord > static_cast<int64_t>(Y.size())) {
            // Words that matched up to the band's reach of a sequence's end hold to that end.
            w.RanOut = true;
            const int64_t end =
                direction < 0
                    ? std::max<int64_t>(0, -w.LastDiagonal)
                    : std::min<int64_t>(static_cast<int64_t>(X.size()), static_cast<int64_t>(Y.size()) - w.LastDiagonal) - kWord;
            if ((end - w.LastX) * direction <= kReachOfTheBand) w.LastX = end;
            return w;
        }
        for (int64_t shift = 0; shift <= kBand; ++shift) {
            if (SameWord(X, p, Y, q + shift)) {
                w.LastDiagonal += shift;
            } else if (shift > 0 && SameWord(X, p, Y, q - shift)) {
                w.LastDiagonal -= shift;
            } else {
                continue;
            }
            w.LastX = p;
            break;
        }
        if ((p - w.LastX) * direction > static_cast<int64_t>(kChimeraDivergence)) return w;
    }
}

// Whether the `count` bases from 0-based `from` were all read and read well on average.
bool WellRead(const std::string& phred, int64_t from, uint32_t count) {
    if (from < 0 || static_cast<size_t>(from) + count > phred.size()) return false;
    uint32_t sum = 0;
    for (uint32_t k = 0; k < count; ++k) sum += static_cast<uint8_t>(phred[static_cast<size_t>(from) + k]);
    return sum >= kChimeraWellReadPhred * count;
}

// The stretch a junction at a divergence point takes up. The two pieces of a chimera may share a
// few dozen bases where they meet: matches of the left piece then run out to the right of where
// those of the right piece begin, and a partner spanning either point alone is no evidence that
// the read is whole. Where matches diverge to the right at most kChimeraDivergence bases after
// others diverge to the left (and not the other way round: that is a poorly read stretch between
// good ones), the junction is the whole stretch between them.
TCodeSpan JunctionAround(int64_t at, const std::vector<int64_t>& leftEnds, const std::vector<int64_t>& rightEnds) {
    const auto reach = static_cast<int64_t>(kChimeraDivergence);
    TCodeSpan junction{at, at};
    if (const auto first = std::lower_bound(leftEnds.begin(), leftEnds.end(), at - reach);
        std::binary_search(rightEnds.begin(), rightEnds.end(), at) && first != leftEnds.end() && *first <= at)
        junction.From = *first;
    if (const auto last = std::upper_bound(rightEnds.begin(), rightEnds.end(), at + reach);
        std::binary_search(leftEnds.begin(), leftEnds.end(), at) && last != rightEnds.begin() && *std::prev(last) >= at)
        junction.To = *std::prev(last);
    return junction;
}

// A read's first junction: an inner divergence point nothing spans, with matches on both sides
// or several ending at it; `At` is -1 when there is none.
struct TJunction {
    int64_t At = -1;          // 0-based, in the read's codes
    size_t Left = 0;          // matches on its left
    size_t Confirmations = 0; // matches that diverge at it
    size_t Overlap = 0;       // the overlap of one of them
};

TJunction FindJunction(const TAssemblyProject& p, uint32_t r, size_t length, const std::vector<TExtent>& mine) {
    const TCodeSpan clear = ClearSpan(p.Sample[r], length, false);
    auto spanned = [&](TCodeSpan junction) {
        return std::any_of(mine.begin(), mine.end(), [&](const TExtent& e) {
            return e.From <= junction.From - static_cast<int64_t>(kChimeraSpanMargin) &&
                   e.To >= junction.To + static_cast<int64_t>(kChimeraSpanMargin);
        });
    };
    // Other reads match each side of it: beyond a divergence that only the read itself goes
    // on into may lie nothing but poor sequence.
    auto leftSupport = [&](int64_t at) {
        return static_cast<size_t>(
            std::count_if(mine.begin(), mine.end(), [&](const TExtent& e) { return e.From + e.To < 2 * at; }));
    };
    // The inner divergence points nothing spans; the first such point is taken.
    std::vector<int64_t> points, leftEnds, rightEnds;
    for (const TExtent& e : mine) {
        if (e.DivergesLeft) leftEnds.push_back(e.From);
        if (e.DivergesRight) rightEnds.push_back(e.To);
    }
    std::sort(leftEnds.begin(), leftEnds.end());
    std::sort(rightEnds.begin(), rightEnds.end());
    std::merge(leftEnds.begin(), leftEnds.end(), rightEnds.begin(), rightEnds.end(), std::back_inserter(points));
    std::string phred; // read when a point needs it
    // Other reads match one side only (the overlap search may miss every partner of a short
    // piece): several matches must end at the point, and the read's own bases must show
    // that the other side is well read sequence.
    auto oneSided = [&](int64_t at, size_t left) {
        const bool keepsLeft = left == mine.size();
        const auto ending = std::count_if(mine.begin(), mine.end(), [&](const TExtent& e) {
            return keepsLeft ? e.DivergesRight && std::abs(e.To - at) <= kBand : e.DivergesLeft && std::abs(e.From - at) <= kBand;
        });
        if (ending < kChimeraOneSidedMatches) return false;
        if (phred.empty()) phred = PhredQualities(p.Sample[r]);
        return WellRead(phred, keepsLeft ? at : at - static_cast<int64_t>(kChimeraDivergence), kChimeraDivergence);
    };
    const auto point = std::find_if(points.begin(), points.end(), [&](int64_t at) {
        const size_t left = leftSupport(at);
        return at >= clear.From + kChimeraEndDistance && at + kChimeraEndDistance <= clear.To &&
               ((left > 0 && left < mine.size()) || oneSided(at, left)) && !spanned(JunctionAround(at, leftEnds, rightEnds));
    });
    if (point == points.end()) return {};
    TJunction j{*point, leftSupport(*point), 0, 0};
    const TCodeSpan around = JunctionAround(j.At, leftEnds, rightEnds);
    for (const TExtent& e : mine)
        if ((e.DivergesLeft && e.From >= around.From - kBand && e.From <= around.To + kBand) ||
            (e.DivergesRight && e.To >= around.From - kBand && e.To <= around.To + kBand)) {
            ++j.Confirmations;
            j.Overlap = e.Overlap;
        }
    return j;
}

// A junction only one partner's divergence shows, where that partner has a junction of its own
// that more partners show and its match with this read ends there: the partner is the chimera,
// and this read merely lies where coverage dips.
bool ExplainedByPartner(const TJunction& j, const std::vector<TJunction>& found, const std::vector<std::vector<TExtent>>& extents,
                        const std::vector<TOverlapGeometry>& overlaps, uint32_t r) {
    if (j.Confirmations != 1) return false;
    const TOverlapGeometry& o = overlaps[j.Overlap];
    const uint32_t partner = o.First == r ? o.Second : o.First;
    const TJunction& theirs = found[partner];
    if (theirs.At < 0 || theirs.Confirmations < 2) return false;
    const auto reach = static_cast<int64_t>(kChimeraDivergence);
    return std::any_of(extents[partner].begin(), extents[partner].end(), [&](const TExtent& e) {
        return e.Overlap == j.Overlap && (std::abs(e.From - theirs.At) <= reach || std::abs(e.To - theirs.At) <= reach);
    });
}

} // namespace

std::vector<TChimeraCut> ampliko::FindChimericReads(const TAssemblyProject& p, const std::vector<std::string>& codes,
                                                    const std::vector<std::string>& reverse,
                                                    const std::vector<TOverlapGeometry>& overlaps,
                                                    std::vector<bool>& overlapHolds) {
    std::vector<std::vector<TExtent>> extents(p.Sample.size());
    for (size_t k = 0; k < overlaps.size(); ++k) {
        const TOverlapGeometry& o = overlaps[k];
        const TSample &a = p.Sample[o.First], &b = p.Sample[o.Second];
        if (reverse[o.First].empty() || reverse[o.Second].empty()) continue; // placed in a contig
        const std::string& X = codes[o.First];
        const std::string& Y = o.SecondReversed ? reverse[o.Second] : codes[o.Second];
        const TWalk left = Walk(X, Y, o.Seed, o.Diagonal, -1), right = Walk(X, Y, o.Seed, o.Diagonal, 1);
        const TCodeSpan clearX = ClearSpan(a, X.size(), false), clearY = ClearSpan(b, Y.size(), o.SecondReversed);
        const int64_t xFrom = left.LastX, xTo = right.LastX + kWord;
        const int64_t yFrom = left.LastX + left.LastDiagonal, yTo = right.LastX + right.LastDiagonal + kWord;
        // The match ends while both reads go on, inside their clear ranges.
        const bool leftDiverges = !left.RanOut && xFrom - kPartnerGoesOn >= clearX.From && yFrom - kPartnerGoesOn >= clearY.From;
        const bool rightDiverges = !right.RanOut && xTo + kPartnerGoesOn <= clearX.To && yTo + kPartnerGoesOn <= clearY.To;
        extents[o.First].push_back({k, xFrom, xTo, leftDiverges, rightDiverges});
        const auto n = static_cast<int64_t>(Y.size());
        if (o.SecondReversed)
            extents[o.Second].push_back({k, n - yTo, n - yFrom, rightDiverges, leftDiverges});
        else
            extents[o.Second].push_back({k, yFrom, yTo, leftDiverges, rightDiverges});
    }

    std::vector<TJunction> found(p.Sample.size());
    for (uint32_t r = 0; r < extents.size(); ++r)
        if (!extents[r].empty()) found[r] = FindJunction(p, r, codes[r].size(), extents[r]);

    overlapHolds.assign(overlaps.size(), true);
    std::vector<TChimeraCut> cuts;
    for (uint32_t r = 0; r < extents.size(); ++r) {
        const TJunction& j = found[r];
        if (j.At < 0 || ExplainedByPartner(j, found, extents, overlaps, r)) continue;
        const TCodeSpan clear = ClearSpan(p.Sample[r], codes[r].size(), false);
        const size_t right = extents[r].size() - j.Left;
        const bool keepLeft = j.Left != right ? j.Left > right : j.At - clear.From >= clear.To - j.At;
        TChimeraCut cut{r, p.Sample[r].LeftTrim, p.Sample[r].RightTrim, static_cast<uint32_t>(j.At)};
        (keepLeft ? cut.RightTrim : cut.LeftTrim) = static_cast<uint32_t>(keepLeft ? j.At : j.At + 1);
        cuts.push_back(cut);
        for (const TExtent& e : extents[r])
            if ((e.From + e.To < 2 * j.At) != keepLeft) overlapHolds[e.Overlap] = false;
    }
    return cuts;
}
