#include "assembly/NB_Heterozygous.h"

#include "assembly/NB_Consensus.h"
#include "core/NB_Quality.h"
#include "core/NB_SecondaryPeaks.h"

#include <algorithm>
#include <array>
#include <bit>

using namespace ampliko;

namespace {
constexpr int kMinimumGenotypeQuality = 20, kHighestGenotypeQuality = 99, kQualityWindow = 5;
// A lone double peak among these many neighbours either side, at most this many of them double.
constexpr int64_t kNeighbours = 10;
constexpr int kMostDoubleNeighbours = 5;

// The six pairs of two bases, as Bit4 codes.
constexpr std::array<uint8_t, 6> kPairs = {8 | 4, 8 | 2, 8 | 1, 4 | 2, 4 | 1, 2 | 1};

int PairIndex(uint8_t code) {
    const auto* at = std::find(kPairs.begin(), kPairs.end(), code);
    return at == kPairs.end() ? -1 : static_cast<int>(at - kPairs.begin());
}

struct TColumnVotes {
    std::array<std::array<uint16_t, 2>, 6> Support{};
    std::array<std::array<uint16_t, 2>, 6> MajorFirst{}; // supporters whose call is the pair's higher bit
    std::array<uint16_t, 2> Depth{};
    std::array<double, 6> Weight{};
    double TotalWeight = 0;
};

THetCall CallOf(const TColumnVotes& v, int64_t column) {
    THetCall none;
    int best = -1;
    for (int k = 0; k < 6; ++k) {
        const int n = v.Support[static_cast<size_t>(k)][0] + v.Support[static_cast<size_t>(k)][1];
        if (n == 0) continue;
        const int bestN = best < 0 ? 0 : v.Support[static_cast<size_t>(best)][0] + v.Support[static_cast<size_t>(best)][1];
        if (best < 0 || n > bestN || (n == bestN && v.Weight[static_cast<size_t>(k)] > v.Weight[static_cast<size_t>(best)]))
            best = k;
    }
    if (best < 0) return none;
    const auto k = static_cast<size_t>(best);
    for (size_t strand = 0; strand < 2; ++strand)
        if (v.Depth[strand] > 0 && 2 * v.Support[k][strand] < v.Depth[strand]) return none;
    // One read alone is not evidence enough: its noise would stand for a genotype.
    if (v.Support[k][0] + v.Support[k][1] < 2) return none;
    const double against = v.TotalWeight - v.Weight[k];
    const int quality = static_cast<int>(std::min<double>(kHighestGenotypeQuality, v.Weight[k] - against));
    if (quality < kMinimumGenotypeQuality) return none;
    THetCall call;
    call.Column = column;
    const auto high = static_cast<uint8_t>(std::bit_floor(kPairs[k])), low = static_cast<uint8_t>(kPairs[k] & ~high);
    const int highFirst = v.MajorFirst[k][0] + v.MajorFirst[k][1];
    const int support = v.Support[k][0] + v.Support[k][1];
    call.Major = 2 * highFirst >= support ? high : low;
    call.Minor = call.Major == high ? low : high;
    call.SupportForward = v.Support[k][0];
    call.SupportReverse = v.Support[k][1];
    call.DepthForward = v.Depth[0];
    call.DepthReverse = v.Depth[1];
    call.Quality = quality;
    call.OneStrand = v.Depth[0] == 0 || v.Depth[1] == 0;
    return call;
}
} // namespace

int ampliko::LocalTraceQuality(const TSample& s, int64_t p) {
    if (s.QualityScores.size() != s.SSSeq.size()) return kAssumedPhred;
    const auto n = static_cast<int64_t>(s.SSSeq.size());
    int sum = 0, count = 0;
    for (int64_t q = std::max<int64_t>(1, p - kQualityWindow); q <= std::min(n, p + kQualityWindow); ++q) {
        if (q == p) continue;
        sum += PhredAt(s, static_cast<size_t>(q - 1));
        ++count;
    }
    return count == 0 ? kAssumedPhred : sum / count;
}

std::vector<THetCall> ampliko::HeterozygousColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids,
                                                   int64_t firstColumn, int64_t count) {
    std::vector<TColumnVotes> votes(static_cast<size_t>(std::max<int64_t>(count, 0)));
    for (uint32_t id : ids) {
        if (id >= samples.size() || samples[id].SecondaryCalls.empty()) continue;
        const TSample& s = samples[id];
        const std::string second = SecondaryCodesAsShown(s);
        // Double peaks before p (1-based), to tell a lone one from a stretch of them.
        std::vector<int> doubles(second.size() + 1, 0);
        for (size_t i = 0; i < second.size(); ++i) doubles[i + 1] = doubles[i] + (second[i] != 0);
        const TClearRange r = ClearRange(s);
        const size_t strand = s.IsReverseComplementary ? 1 : 0;
        const int64_t from = std::max(r.First, firstColumn - s.Offset);
        const int64_t to = std::min(r.Last, firstColumn + count - 1 - s.Offset);
        for (int64_t p = from; p <= to; ++p) {
            const auto call = static_cast<uint8_t>(static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(p - 1)]) >> 4);
            if (call == 0) continue; // a gap shows no base
            // Where most neighbours have double peaks too, two alleles run out of step (an indel
            // in one of them): the read says nothing of a single base there.
            const int64_t from2 = std::max<int64_t>(1, p - kNeighbours),
                          to2 = std::min<int64_t>(static_cast<int64_t>(second.size()), p + kNeighbours);
            const int around = doubles[static_cast<size_t>(to2)] - doubles[static_cast<size_t>(from2 - 1)] -
                               (second[static_cast<size_t>(p - 1)] != 0);
            if (around > kMostDoubleNeighbours) continue;
            TColumnVotes& v = votes[static_cast<size_t>(p + s.Offset - firstColumn)];
            const double weight = LocalTraceQuality(s, p);
            ++v.Depth[strand];
            v.TotalWeight += weight;
            // A call with a second peak, or a two-base code typed in.
            const auto second2 = static_cast<uint8_t>(second[static_cast<size_t>(p - 1)]);
            const int k = PairIndex(std::popcount(call) == 1 && second2 != 0 ? static_cast<uint8_t>(call | second2) : call);
            if (k < 0) continue;
            const auto slot = static_cast<size_t>(k);
            ++v.Support[slot][strand];
            if (std::popcount(call) == 1 && call == std::bit_floor(kPairs[slot])) ++v.MajorFirst[slot][strand];
            v.Weight[slot] += weight;
        }
    }
    std::vector<THetCall> calls;
    for (size_t i = 0; i < votes.size(); ++i)
        if (THetCall c = CallOf(votes[i], firstColumn + static_cast<int64_t>(i)); c.Major != 0) calls.push_back(c);
    return calls;
}
