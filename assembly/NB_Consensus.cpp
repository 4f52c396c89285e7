/*
 * Reduces the reads laid over a run of contig columns to one code per column, then marks and trims
 * the result. One shared walk over clear ranges feeds plain counts or quality weights into
 * per-column slots, and a separate rule turns each slot into a code. A code is a bit set, T, G, C,
 * A from bit 0, with 0 for a gap. Offsets tie the coordinates together: column = position + sample
 * offset, consensus position = column - contig offset. CreateGlobalConsensusSequence moves the
 * contig offset but only returns the string, so a caller must store it before the functions that
 * read the stored consensus fit.
 */
#include "assembly/NB_Consensus.h"

#include "assembly/NB_Heterozygous.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <bit>
#include <limits>

using namespace ampliko;

void TColumnCounts::Count(uint8_t e, int sign) {
    // A sign of -1 becomes 2^32 - 1, and unsigned addition wraps, so a count of 3 turns into 2.
    // Removing a code that was never added would wrap to a huge count.
    const auto d = static_cast<uint32_t>(sign);
    if (e == 0) {
        n[0] += d;
        return;
    }
    // An ambiguity counts in full for each of its bases: code 5 adds one to both T and C, so base
    // counts can sum to more than the number of reads.
    for (int b = 0; b < 4; ++b)
        if (e & (1 << b)) n[1 + b] += d;
}

namespace {
// Calls visit(sample, position, slot) for every kept position of the samples that falls in the
// `count` columns from `firstColumn` on; slot counts from 0 at firstColumn.
template <class Visit>
void EachKeptPositionInColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids, int64_t firstColumn, int64_t count,
                               Visit visit) {
    for (uint32_t id : ids) {
        if (id >= samples.size()) continue;
        const TSample& s = samples[id];
        const TClearRange r = ClearRange(s);
        // Column x holds position x - Offset.
        const int64_t from = std::max(r.First, firstColumn - s.Offset);
        // Cutting the clear range to the window keeps slots within 0 ... count - 1. With offset 10
        // and ten columns from 15, positions 5 ... 14 remain and position 5 gets slot 0. For a
        // count of 0 or less `to` falls before `from`, so nothing is visited.
        const int64_t to = std::min(r.Last, firstColumn + count - 1 - s.Offset);
        for (int64_t p = from; p <= to; ++p) visit(s, p, static_cast<size_t>(p + s.Offset - firstColumn));
    }
}

// The high nibble is the code as it stands now; the low nibble is what
// SetBaseStatesInConsensusSequence compares it with to detect edits. p is 1-based and must lie
// inside the sequence.
uint8_t CurrentCodeAt(const TSample& s, int64_t p) {
    return static_cast<uint8_t>(static_cast<uint8_t>(s.SSSeq[p - 1]) >> 4);
}
} // namespace

std::vector<TColumnCounts> ampliko::CountColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids,
                                                 int64_t firstColumn, int64_t count) {
    // A negative count is clamped first, since the cast to size_t would otherwise ask for an
    // enormous vector.
    std::vector<TColumnCounts> counts(static_cast<size_t>(std::max<int64_t>(count, 0)));
    EachKeptPositionInColumns(samples, ids, firstColumn, count,
                              [&](const TSample& s, int64_t p, size_t slot) { counts[slot].Count(CurrentCodeAt(s, p)); });
    return counts;
}

uint8_t ampliko::ColumnCode(const TColumnCounts& c, int consensusType) {
    uint8_t code = 0;
    // Every rule but majority takes the union of the bases seen. Gaps have no bit, so a column
    // gives 0 only if no base was counted in it.
    if (consensusType != ctMajorityRule) {
        for (int b = 0; b < 4; ++b)
            if (c.n[1 + b] > 0) code |= static_cast<uint8_t>(1 << b);
        return code;
    }
    // The maximum includes gaps, so a gap wins only when it outnumbers each base: 3 gaps against 2
    // T give 0, while 2 gaps against 2 T give T. Tied bases merge into an ambiguity, and a column
    // without counts gives 15 because all four bases equal the maximum of 0.
    const uint32_t most = *std::max_element(c.n.begin(), c.n.end());
    for (int b = 0; b < 4; ++b)
        if (c.n[1 + b] == most) code |= static_cast<uint8_t>(1 << b);
    return code;
}

uint8_t ampliko::QualityColumnCode(const std::array<double, 5>& sums, int margin) {
    const double bestBase = *std::max_element(sums.begin() + 1, sums.end());
    // The test looks at sums, not at coverage, so reads whose weights add up to zero end here too.
    if (bestBase <= 0 && sums[0] <= 0) return 15; // no sample covers the column
    if (sums[0] > bestBase) return 0;
    uint8_t code = 0;
    // With T 30 and G 25, a margin of 5 gives code 3 and a margin of 4 gives T alone. The test for
    // a positive sum matters when the margin exceeds the best sum, as bases nobody read would then
    // pass.
    for (int b = 0; b < 4; ++b)
        if (sums[1 + b] > 0 && sums[1 + b] >= bestBase - margin) code |= static_cast<uint8_t>(1 << b);
    return code;
}

namespace {
std::string QualityConsensusOfColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids, int64_t firstColumn,
                                      int64_t count, int margin) {
    std::vector<std::array<double, 5>> sums(static_cast<size_t>(std::max<int64_t>(count, 0)), std::array<double, 5>{});
    EachKeptPositionInColumns(samples, ids, firstColumn, count, [&](const TSample& s, int64_t p, size_t slot) {
        auto& column = sums[slot];
        const uint8_t e = CurrentCodeAt(s, p);
        const double weight = PositionWeight(s, p);
        if (e == 0) {
            column[0] += weight;
            return;
        }
        // An ambiguity spreads its weight over the bases it stands for.
        const int bits = std::popcount(e);
        // A code 10 of weight 30 gives G and A 15 each, so a read's total vote stays the same,
        // unlike in TColumnCounts::Count.
        for (int b = 0; b < 4; ++b)
            if (e & (1 << b)) column[1 + b] += weight / bits;
    });
    std::string out(sums.size(), '\0');
    for (size_t i = 0; i < sums.size(); ++i) out[i] = static_cast<char>(QualityColumnCode(sums[i], margin));
    return out;
}
} // namespace

std::string ampliko::ConsensusOfColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids, int64_t firstColumn,
                                        int64_t count, int consensusType, int qualityMargin) {
    if (consensusType == ctQuality) return QualityConsensusOfColumns(samples, ids, firstColumn, count, qualityMargin);
    if (consensusType == ctMixedBases) {
        // The quality consensus is the base layer; heterozygous calls overwrite it, and tail
        // columns are written last. The calls are stored without a range check, which relies on
        // HeterozygousColumns staying inside the window it is given. TailOnlyColumns gets no
        // window, so its columns are filtered here, and an N in either allele leaves the earlier
        // code.
        std::string out = QualityConsensusOfColumns(samples, ids, firstColumn, count, qualityMargin);
        for (const THetCall& h : HeterozygousColumns(samples, ids, firstColumn, count))
            out[static_cast<size_t>(h.Column - firstColumn)] = static_cast<char>(h.Code());
        // Past a heterozygous indel, where only reads whose alleles part there cover a column, the
        // column shows the bases of both decomposed alleles, not a first choice between them.
        for (const auto& [column, t] : TailOnlyColumns(samples, ids))
            if (column >= firstColumn && column < firstColumn + count && t.Longer != 'N' && t.Shorter != 'N')
                out[static_cast<size_t>(column - firstColumn)] =
                    static_cast<char>(LetterToCode(t.Longer) | LetterToCode(t.Shorter));
        return out;
    }
    const auto counts = CountColumns(samples, ids, firstColumn, count);
    std::string out(counts.size(), '\0');
    for (size_t i = 0; i < counts.size(); ++i) out[i] = static_cast<char>(ColumnCode(counts[i], consensusType));
    return out;
}

std::string ampliko::CreateLocalConsensusSequence(const TAssemblyProject& project, int AcID, uint32_t AUpdateStart,
                                                  uint32_t AUpdateLen, int AConsensusType) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= project.Contig.size() || AUpdateLen == 0) return {};
    const TContig& c = project.Contig[AcID];
    // AUpdateStart is 1-based and the contig offset is the column before the consensus, so their
    // sum is the first column wanted.
    return ConsensusOfColumns(project.Sample, c.SeqID, static_cast<int64_t>(c.Offset) + AUpdateStart, AUpdateLen, AConsensusType,
                              project.QualityConsensusMargin);
}

std::string ampliko::CreateGlobalConsensusSequence(TAssemblyProject& project, int AcID) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= project.Contig.size()) return {};
    TContig& c = project.Contig[AcID];
    int64_t start = std::numeric_limits<int64_t>::max(), end = std::numeric_limits<int64_t>::min();
    for (uint32_t id : c.SeqID) {
        if (id >= project.Sample.size()) continue;
        const TSample& s = project.Sample[id];
        // `start` is the column before the first kept base, `end` the last kept column. A read at
        // offset 10 kept from 5 to 100 gives 14 and 110, hence 96 columns.
        start = std::min<int64_t>(start, static_cast<int64_t>(s.Offset) + std::max(s.LeftTrim, 1u) - 1);
        end = std::max<int64_t>(end, static_cast<int64_t>(s.Offset) + ClearRange(s).Last);
    }
    // Without a usable read the initial extremes remain and the contig offset is left untouched.
    if (end < start) return {};
    // This must precede the call below, which finds its columns from the contig's offset.
    c.Offset = static_cast<int32_t>(start);
    return CreateLocalConsensusSequence(project, AcID, 1, static_cast<uint32_t>(end - start), c.ConsensusType);
}

void ampliko::SetBaseStatesInConsensusSequence(TAssemblyProject& project, int AcID) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= project.Contig.size()) return;
    TContig& c = project.Contig[AcID];
    const auto n = static_cast<int64_t>(c.Consensus.size());
    // Entry k describes consensus position k, counted from 1; entry 0 stays zero. Flags from all
    // reads are OR-ed together, so one disagreeing read marks the column.
    c.BaseState.assign(static_cast<size_t>(n) + 1, 0);
    for (uint32_t id : c.SeqID) {
        if (id >= project.Sample.size()) continue;
        const TSample& s = project.Sample[id];
        const TClearRange r = ClearRange(s);
        for (int64_t k = r.First; k <= r.Last; ++k) {
            const int64_t pos = k + s.Offset - c.Offset;
            if (pos < 1 || pos > n) continue;
            const auto b = static_cast<uint8_t>(s.SSSeq[k - 1]);
            const uint8_t e = b >> 4, r4 = b & 15;
            const auto K = static_cast<uint8_t>(c.Consensus[pos - 1]);
            uint8_t& state = c.BaseState[pos];
            // e & (e - 1) is nonzero when more than one bit is set, so an ambiguous read base
            // conflicts even if the consensus holds the same ambiguity. A gap under a gap does not
            // conflict.
            if (e != K || (e & (e - 1)) != 0) state |= bsConflict;
            if (e != r4) state |= bsEdited;
            state |= bsCovered;
        }
    }
}

TSpan ampliko::ConsensusClearSpan(const TAssemblyProject& p, int AcID, const TConsensusEnds& ends) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= p.Contig.size()) return {1, 0};
    const TContig& c = p.Contig[static_cast<size_t>(AcID)];
    const auto n = static_cast<int64_t>(c.Consensus.size());
    if (ends.Kind == TConsensusEndsKind::All) return {1, n};
    // From here `keep` says per position whether it qualifies; only its outermost true entries
    // shape the result.
    std::vector<bool> keep(static_cast<size_t>(n), false);
    if (ends.Kind == TConsensusEndsKind::Quality) {
        const std::string quality = CreateConsensusQuality(p, AcID);
        for (size_t k = 0; k < quality.size(); ++k) keep[k] = static_cast<uint8_t>(quality[k]) >= ends.MinQuality;
    } else {
        // Reads covering each position, per strand, by differences at the clear ranges' ends.
        std::vector<int64_t> forward(static_cast<size_t>(n) + 1, 0), reverse(static_cast<size_t>(n) + 1, 0);
        for (uint32_t id : c.SeqID) {
            if (id >= p.Sample.size()) continue;
            const TSample& s = p.Sample[id];
            const TClearRange r = ClearRange(s);
            // Sample position q lies at consensus position q + sample Offset - contig Offset.
            const int64_t from = std::max<int64_t>(r.First + s.Offset - c.Offset, 1);
            // Clipping to 1 ... n keeps the array indexes valid for reads that reach past the
            // stored consensus.
            const int64_t to = std::min<int64_t>(r.Last + s.Offset - c.Offset, n);
            if (from > to) continue;
            auto& d = s.IsReverseComplementary ? reverse : forward;
            // A read over positions 3 ... 5 adds one at index 2 and takes it off at index 5, so
            // the running sum covers indexes 2 to 4. The extra last element takes the decrement of
            // a read that ends at n.
            ++d[static_cast<size_t>(from - 1)];
            --d[static_cast<size_t>(to)];
        }
        int64_t f = 0, b = 0;
        for (size_t k = 0; k < keep.size(); ++k) {
            f += forward[k], b += reverse[k];
            // Depth2 accepts two reads of the same strand; the remaining choice needs at least one
            // from each strand.
            keep[k] = ends.Kind == TConsensusEndsKind::Depth2 ? f + b >= 2 : f > 0 && b > 0;
        }
    }
    const auto first = std::find(keep.begin(), keep.end(), true);
    if (first == keep.end()) return {1, 0};
    const auto last = std::find(keep.rbegin(), keep.rend(), true);
    // The distance from the reverse iterator to rend is already the 1-based position of the last
    // kept column. Keeping only positions 2 and 4 yields {2, 4}: position 3 stays inside the span
    // although it does not qualify.
    return {first - keep.begin() + 1, keep.rend() - last};
}
