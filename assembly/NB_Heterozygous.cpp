/*
 * Finds the columns of a contig where reads show two bases at once, and the reads whose double
 * peaks come from two alleles that run out of step after an indel. ReadIndel locates such a mixed
 * tail in one read. HeterozygousColumns leaves tails out of its per-strand votes, which CallOf
 * turns into genotype calls, while HetIndelTail and TailOnlyColumns gather what the tails show.
 * Positions in a read are 1-based and a column is position plus Offset. Trace data runs against
 * the layout for reverse reads, so indexes and letters are turned round wherever the two meet.
 */
#include "assembly/NB_Heterozygous.h"

#include "assembly/NB_Consensus.h"
#include "core/NB_DataObjects.h"
#include "core/NB_MixedTail.h"
#include "core/NB_Quality.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <set>

using namespace ampliko;

namespace {
// The window counts positions on each side of a call, so at most ten neighbours are averaged.
constexpr int kMinimumGenotypeQuality = 20, kHighestGenotypeQuality = 99, kQualityWindow = 5;

// The six pairs of two bases, as Bit4 codes.
constexpr std::array<uint8_t, 6> kPairs = {8 | 4, 8 | 2, 8 | 1, 4 | 2, 4 | 1, 2 | 1};

// Gives -1 for any code that is not exactly two bases, which is how votes for single bases and
// wider ambiguities fall away. For example 8 | 2 gives 1, while 8 alone gives -1.
int PairIndex(uint8_t code) {
    const auto* at = std::find(kPairs.begin(), kPairs.end(), code);
    return at == kPairs.end() ? -1 : static_cast<int>(at - kPairs.begin());
}

// The tallies of one column. Pairs are indexed as in kPairs, strands as 0 forward and 1 reverse.
// Depth and TotalWeight count each voting read once, but a read with several second peaks supports
// several pairs, so the pair weights can add up to more than TotalWeight.
struct TColumnVotes {
    std::array<std::array<uint16_t, 2>, 6> Support{};
    std::array<std::array<uint16_t, 2>, 6> MajorFirst{}; // supporters whose call is the pair's higher bit
    std::array<uint16_t, 2> Depth{};
    std::array<double, 6> Weight{};
    double TotalWeight = 0;
};

// Picks the pair with the most supporting reads, then the larger weight, then the earlier place in
// kPairs. A column that fails a test yields a default call, which the caller recognises by its
// Major of 0.
THetCall CallOf(const TColumnVotes& v, int64_t column, int leastSupport) {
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
    // Each strand that covers the column must back the pair with at least half of its reads: 3 of
    // 5 passes, 2 of 5 does not. A strand without reads has no say; OneStrand reports that case.
    for (size_t strand = 0; strand < 2; ++strand)
        if (v.Depth[strand] > 0 && 2 * v.Support[k][strand] < v.Depth[strand]) return none;
    if (v.Support[k][0] + v.Support[k][1] < leastSupport) return none;
    // Reads that do not show this pair count against it with their full weight. Supporters
    // weighing 90 in total against one read of 25 give 65; supporters of 40 against 25 give 15,
    // too little for a call.
    const double against = v.TotalWeight - v.Weight[k];
    const int quality = static_cast<int>(std::min<double>(kHighestGenotypeQuality, v.Weight[k] - against));
    if (quality < kMinimumGenotypeQuality) return none;
    THetCall call;
    call.Column = column;
    const auto high = static_cast<uint8_t>(std::bit_floor(kPairs[k])), low = static_cast<uint8_t>(kPairs[k] & ~high);
    const int highFirst = v.MajorFirst[k][0] + v.MajorFirst[k][1];
    const int support = v.Support[k][0] + v.Support[k][1];
    // A tie goes to the higher bit. Supporters whose call is itself a two-base code are in support
    // but never in highFirst, so they pull towards the lower bit.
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
// The low four bits hold the read's own call, the high four the one shown after editing. Counting
// by the low bits keeps the numbering in step with the trace whatever was typed over it.
bool IsOwnBase(char byte) {
    return (static_cast<uint8_t>(byte) & 0x0F) != 0;
}

// Index in A C G T of a single-base Bit4 code; 4 for any other.
size_t AcgtSlot(uint8_t code) {
    return code == 8 ? 0 : code == 4 ? 1 : code == 2 ? 2 : code == 1 ? 3 : 4;
}

// Averages the longer allele's part of the two peak heights over positions where the alleles hold
// different single bases: heights 300 and 100 contribute 0.75. With nothing to compare it returns
// an even 0.5. Longer must be at least as long as Shorter, whose size bounds the loop.
double LongerShareOf(const TTraceDataObject& trace, const TMixedTail& tail) {
    const auto heights = PeakHeightsAtCalls(trace);
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < tail.Shorter.size() && tail.Breakpoint + i < heights.size(); ++i) {
        const size_t a = AcgtSlot(static_cast<uint8_t>(tail.Longer[i])), b = AcgtSlot(static_cast<uint8_t>(tail.Shorter[i]));
        if (a == b || a > 3 || b > 3) continue;
        const auto& h = heights[tail.Breakpoint + i];
        if (h[a] + h[b] == 0) continue;
        sum += static_cast<double>(h[a]) / (static_cast<double>(h[a]) + h[b]);
        ++n;
    }
    return n == 0 ? 0.5 : sum / static_cast<double>(n);
}

std::string LettersInLayoutDirection(std::string codes, bool reverse) {
    std::string letters = CodesToLetters(codes);
    return reverse ? ReverseComplementLetters(letters) : letters;
}
} // namespace

// Numbers the read's own bases, searches the trace for a mixed tail in trace order, then carries
// the result back to layout positions and letters.
std::optional<TReadIndel> ampliko::ReadIndel(const TSample& s) {
    if (s.SecondaryCalls.empty()) return std::nullopt;
    // Own bases: their positions in the layout, in the layout's order.
    std::vector<int64_t> positions;
    for (size_t p = 0; p < s.SSSeq.size(); ++p)
        if (IsOwnBase(s.SSSeq[p])) positions.push_back(static_cast<int64_t>(p) + 1);
    const size_t n = positions.size();
    // Own base and second call are paired by index alone, so unequal counts would shift every
    // later pair; such a read reports no indel.
    if (n != s.SecondaryCalls.size() || n == 0) return std::nullopt;
    const TClearRange r = ClearRange(s);
    // firstOwn and pastOwn bound the own bases inside the clear range, pastOwn being one past the
    // last.
    const auto firstOwn = static_cast<size_t>(std::lower_bound(positions.begin(), positions.end(), r.First) - positions.begin());
    const auto pastOwn = static_cast<size_t>(std::upper_bound(positions.begin(), positions.end(), r.Last) - positions.begin());
    if (pastOwn <= firstOwn) return std::nullopt;
    // The trace runs against the layout for a reverse read: its clear range turns round too.
    auto traceIndex = [&](size_t own) { return s.IsReverseComplementary ? n - 1 - own : own; };
    // For a reverse read the end of the clear range comes first in the trace. With 10 own bases
    // and a range of 2 to 7, the trace indexes are 7 and 2, and the search starts at 2.
    const size_t first = std::min(traceIndex(firstOwn), traceIndex(pastOwn - 1));
    // Callers give double peaks low qualities, so quality clipping often ends a read where its
    // alleles part: the search goes on to the trace's end (noise there fits no shift).
    // An N the instrument wrote across the mixed stretch is read as the signal shows it.
    const auto tail = FindMixedTail(SignalCallsInTraceOrder(s), s.SecondaryCalls, first, n - 1);
    if (!tail) return std::nullopt;
    TReadIndel t;
    t.Reverse = s.IsReverseComplementary;
    t.Length = tail->Shift;
    t.Fit = tail->Fit;
    t.Compared = tail->Compared;
    // In a reverse read this is the tail's highest layout position, as the tail runs from there
    // towards the read's start.
    t.Position = positions[traceIndex(tail->Breakpoint)];
    t.Longer = LettersInLayoutDirection(tail->Longer, t.Reverse);
    t.Shorter = LettersInLayoutDirection(tail->Shorter, t.Reverse);
    if (const auto* trace = dynamic_cast<const TTraceDataObject*>(s.SignalData.get()))
        t.LongerShare = LongerShareOf(*trace, *tail);
    return t;
}

// Returns one value per layout position, gaps included: the stored qualities if they match the
// sequence in length and hold values, else estimates from the trace, else kAssumedPhred
// throughout.
std::vector<int> ampliko::CallingQualities(const TSample& s) {
    const size_t n = s.SSSeq.size();
    std::vector<int> out(n, kAssumedPhred);
    if (s.QualityScores.size() == n && !HoldsNoQualityValues(s)) {
        for (size_t i = 0; i < n; ++i) out[i] = PhredAt(s, i);
        return out;
    }
    const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    if (!t) return out;
    const std::string inTraceOrder = EstimatedTraceQualities(*t, CallsInTraceOrder(s));
    if (inTraceOrder.empty()) return out;
    const std::string estimated = TraceValuesAsShown(s, inTraceOrder);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(estimated[i]);
    return out;
}

// Leaves out the call at p, because a true double peak lowers its own quality and would weaken the
// very vote it casts. The window shrinks at the ends: p = 1 in a long read averages positions 2 to
// 6.
int ampliko::LocalTraceQuality(const std::vector<int>& qualities, int64_t p) {
    const auto n = static_cast<int64_t>(qualities.size());
    int sum = 0, count = 0;
    for (int64_t q = std::max<int64_t>(1, p - kQualityWindow); q <= std::min(n, p + kQualityWindow); ++q) {
        if (q == p) continue;
        sum += qualities[static_cast<size_t>(q - 1)];
        ++count;
    }
    return count == 0 ? kAssumedPhred : sum / count;
}

// Slot i of the votes stands for firstColumn + i, so the calls come out in column order.
std::vector<THetCall> ampliko::HeterozygousColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids,
                                                   int64_t firstColumn, int64_t count, int leastSupport) {
    std::vector<TColumnVotes> votes(static_cast<size_t>(std::max<int64_t>(count, 0)));
    for (uint32_t id : ids) {
        // A read without second calls cannot show a double peak, so it adds no depth either and
        // does not vote against one.
        if (id >= samples.size() || samples[id].SecondaryCalls.empty()) continue;
        const TSample& s = samples[id];
        if (s.SampleType == stReference) continue;
        const std::string second = SecondaryCodesAsShown(s);
        const std::string signal = TraceCodesAsShown(s, SignalCallsInTraceOrder(s));
        const std::vector<int> qualities = CallingQualities(s);
        // Past the place where a read's alleles part (an indel in one of them) its double peaks
        // tell of no single base.
        const auto tail = ReadIndel(s);
        auto inTail = [&](int64_t p) { return tail && (s.IsReverseComplementary ? p <= tail->Position : p >= tail->Position); };
        const TClearRange r = ClearRange(s);
        const size_t strand = s.IsReverseComplementary ? 1 : 0;
        // Clipping to the requested columns keeps the votes index in range. With Offset 100,
        // firstColumn 121 and count 50, positions 21 to 70 remain and fill slots 0 to 49. A count
        // of zero or less leaves the loop empty.
        const int64_t from = std::max(r.First, firstColumn - s.Offset);
        const int64_t to = std::min(r.Last, firstColumn + count - 1 - s.Offset);
        for (int64_t p = from; p <= to; ++p) {
            const auto byte = static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(p - 1)]);
            auto call = static_cast<uint8_t>(byte >> 4);
            if (call == 0 || inTail(p)) continue; // a gap shows no base
            // The instrument's N (the read's own, not typed in) is the base its signal shows.
            if (std::popcount(call) > 2 && call == (byte & 0x0F) && signal[static_cast<size_t>(p - 1)] != 0)
                call = static_cast<uint8_t>(signal[static_cast<size_t>(p - 1)]);
            TColumnVotes& v = votes[static_cast<size_t>(p + s.Offset - firstColumn)];
            const double weight = LocalTraceQuality(qualities, p);
            // Counted before any pair is voted for, so a read with a single clean peak stands as
            // evidence against a heterozygous column.
            ++v.Depth[strand];
            v.TotalWeight += weight;
            // A call with a second peak (each of them, where noise stands beside it), or a
            // two-base code typed in.
            const auto seconds = static_cast<uint8_t>(second[static_cast<size_t>(p - 1)]);
            auto vote = [&](uint8_t pair) {
                const int k = PairIndex(pair);
                if (k < 0) return;
                const auto slot = static_cast<size_t>(k);
                ++v.Support[slot][strand];
                if (std::popcount(call) == 1 && call == std::bit_floor(kPairs[slot])) ++v.MajorFirst[slot][strand];
                v.Weight[slot] += weight;
            };
            // A code of three or four bases matches no pair, yet has already raised the depth. A
            // single call 8 with second peaks 2 and 1 votes for both 8 | 2 and 8 | 1.
            if (std::popcount(call) != 1)
                vote(call);
            else
                for (const uint8_t base : {uint8_t{8}, uint8_t{4}, uint8_t{2}, uint8_t{1}})
                    if (seconds & base) vote(static_cast<uint8_t>(call | base));
        }
    }
    std::vector<THetCall> calls;
    for (size_t i = 0; i < votes.size(); ++i)
        if (THetCall c = CallOf(votes[i], firstColumn + static_cast<int64_t>(i), leastSupport); c.Major != 0) calls.push_back(c);
    return calls;
}

namespace {
// Share of its tallest channel down to which a tail's position shows a base.
constexpr double kTailShownRatio = 0.15;

// Rebuilds the codes from peak heights with a low threshold: heights 1000, 200, 100 and 0 put the
// cut at 150 and give 8 | 4. A position without any signal stays 0.
std::string FaintlyShown(const TSample& s) {
    const auto* trace = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    if (!trace) return TraceCodesAsShown(s, {});
    const auto heights = PeakHeightsAtCalls(*trace);
    std::string codes(heights.size(), '\0');
    for (size_t i = 0; i < heights.size(); ++i) {
        const uint16_t top = *std::max_element(heights[i].begin(), heights[i].end());
        for (size_t c = 0; c < 4; ++c)
            if (top > 0 && static_cast<double>(heights[i][c]) >= kTailShownRatio * top)
                codes[i] = static_cast<char>(static_cast<uint8_t>(codes[i]) | (8 >> c));
    }
    return TraceCodesAsShown(s, codes);
}
} // namespace

// Flags the read's positions from the breakpoint to the end of its tail, beyond the clear range
// too, and merges their columns into the map shared by all reads.
std::vector<bool> ampliko::HetIndelTail(const TSample& s, std::map<int64_t, TTailColumn>& tail) {
    std::vector<bool> inTail(s.SSSeq.size(), false);
    const auto t = ReadIndel(s);
    if (!t) return inTail;
    std::vector<int64_t> own;
    for (size_t k = 0; k < s.SSSeq.size(); ++k)
        if (IsOwnBase(s.SSSeq[k])) own.push_back(static_cast<int64_t>(k) + 1);
    const std::string faint = FaintlyShown(s);
    // A forward read's alleles start at the breakpoint, a reverse read's end there.
    const auto at = static_cast<size_t>(std::lower_bound(own.begin(), own.end(), t->Position) - own.begin());
    for (size_t j = 0; j < own.size(); ++j) {
        if (t->Reverse && j > at) break;
        // j counts own bases away from the breakpoint, to the right in a forward read and to the
        // left in a reverse one.
        const size_t index = t->Reverse ? at - j : at + j;
        if (index >= own.size()) break;
        const int64_t position = own[index];
        inTail[static_cast<size_t>(position - 1)] = true;
        // Past the stretch the alleles were decomposed over the read still shows both: N.
        TTailColumn column;
        column.Shown = static_cast<uint8_t>(faint[static_cast<size_t>(position - 1)]);
        if (j < t->Longer.size()) {
            column.Fit = t->Fit;
            // The letters are already in layout direction, so a reverse read takes them from the
            // back: with 6 letters, j = 0 reads index 5, the one at the breakpoint.
            column.Longer = t->Reverse ? t->Longer[t->Longer.size() - 1 - j] : t->Longer[j];
            if (j < t->Shorter.size()) column.Shorter = t->Reverse ? t->Shorter[t->Shorter.size() - 1 - j] : t->Shorter[j];
        }
        // Where tails of several reads meet, the better fit replaces the whole entry; on equal fit
        // the earlier read in the list stays.
        auto [kept, added] = tail.emplace(position + s.Offset, column);
        if (!added && column.Fit > kept->second.Fit) kept->second = column;
    }
    return inTail;
}

std::map<int64_t, TTailColumn> ampliko::TailOnlyColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids) {
    std::map<int64_t, TTailColumn> tail, out;
    std::set<int64_t> clean;
    for (uint32_t id : ids) {
        if (id >= samples.size() || samples[id].SampleType == stReference) continue;
        const TSample& s = samples[id];
        const std::vector<bool> inTail = HetIndelTail(s, tail);
        const TClearRange r = ClearRange(s);
        // One base inside a read's clear range and outside that read's own tail is enough to make
        // a column clean. Gaps do not count.
        for (int64_t q = std::max<int64_t>(r.First, 1); q <= std::min<int64_t>(r.Last, static_cast<int64_t>(s.SSSeq.size())); ++q)
            if ((static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(q - 1)]) >> 4) != 0 && !inTail[static_cast<size_t>(q - 1)])
                clean.insert(q + s.Offset);
    }
    // Filtering waits until all reads are seen, since a later read may still cover a tail column
    // with a clean base.
    for (const auto& [column, t] : tail)
        if (!clean.count(column)) out.emplace(column, t);
    return out;
}
