#include "assembly/NB_GapOptimizer.h"

#include "core/NB_Project.h"

#include <algorithm>
#include <bit>
#include <set>

using namespace ampliko;

float ampliko::ColumnScore(const TColumnCounts& column, uint8_t add, uint8_t remove) {
    int64_t best = 0;
    int k = 0;
    for (int b = 0; b < 4; ++b) {
        const int64_t c = column.n[1 + b];
        if (c > best) {
            best = c;
            if (remove & (1 << b)) --best;
            if (add & (1 << b)) ++best;
        }
        if (c > 0) ++k;
    }
    if (remove != 0) --k;
    if (add != 0) ++k;
    if (k == 0) return 0.0f;
    const float v = static_cast<float>(best - 1) + 1.0f / static_cast<float>(k);
    return v * v;
}

namespace {
struct TCandidate {
    int64_t Shift = 0; // position of the base relative to the gap
    float Gain = 0;
};

// The nearest base in one direction inside the clear range, and what moving it into the gap
// at column x would score.
TCandidate MoveCandidate(const TSample& s, int64_t p, int64_t step, int64_t limit, int64_t x,
                         const std::vector<TColumnCounts>& counts) {
    TCandidate c;
    for (int64_t q = p + step; step < 0 ? q >= limit : q <= limit; q += step) {
        const auto b = static_cast<uint8_t>(s.SSSeq[q - 1]);
        if (b == 0) continue;
        const uint8_t e = b >> 4;
        c.Shift = q - p;
        const TColumnCounts& here = counts[x];
        const TColumnCounts& there = counts[x + c.Shift];
        const float before = ColumnScore(here) + ColumnScore(there);
        const float after = ColumnScore(here, e, 0) + ColumnScore(there, 0, e);
        c.Gain = after > before ? after : 0.0f;
        return c;
    }
    return c;
}

// The last column any read's clear range reaches.
int64_t LastClearColumn(const TAssemblyProject& project, const TNBLongWordArray& ids) {
    int64_t last = 0;
    for (uint32_t id : ids) last = std::max<int64_t>(last, project.Sample[id].Offset + ClearRange(project.Sample[id]).Last);
    return last;
}

// The base a column holds in every read's clear range that covers it (a code of one bit), 0 when
// it holds only gaps, -1 when it holds more than one base, an ambiguity, or nothing at all.
int OnlyBaseOf(const TColumnCounts& c) {
    int base = 0;
    for (int b = 0; b < 4; ++b)
        if (c.n[1 + b] > 0) {
            if (base != 0) return -1;
            base = 1 << b;
        }
    return base == 0 && c.Gaps() == 0 ? -1 : base;
}

// Moves the bases of columns [first, last] of a read, all of them `base` or plain gaps, to the
// start of the stretch and the gaps to its end; a read whose clear range does not hold the whole
// stretch, or holds anything else in it, is left as it is.
void LineUpRead(TSample& s, int64_t first, int64_t last, uint8_t base) {
    const TClearRange r = ClearRange(s);
    const int64_t from = first - s.Offset, to = last - s.Offset; // 1-based positions
    if (from < r.First || to > r.Last) return;
    std::string bytes, quality;
    const bool gappedQuality = s.QualityScores.size() == s.SSSeq.size();
    for (int64_t p = from; p <= to; ++p) {
        const auto b = static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(p - 1)]);
        if (b == 0) continue;
        if ((b >> 4) != base) return;
        bytes += static_cast<char>(b);
        if (gappedQuality) quality += s.QualityScores[static_cast<size_t>(p - 1)];
    }
    const auto at = static_cast<size_t>(from - 1), width = static_cast<size_t>(to - from + 1);
    if (bytes.size() == width) return;
    s.SSSeq.replace(at, width, bytes + std::string(width - bytes.size(), '\0'));
    if (gappedQuality) s.QualityScores.replace(at, width, quality + std::string(width - quality.size(), '\0'));
}
} // namespace

void ampliko::LineUpHomopolymerGaps(TAssemblyProject& project, int AcID) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= project.Contig.size()) return;
    const auto& ids = project.Contig[AcID].SeqID;
    const int64_t E = LastClearColumn(project, ids);
    const std::vector<TColumnCounts> counts = CountColumns(project.Sample, ids, 0, E + 2);
    struct TStretch {
        int64_t First, Last;
        int Base;
    };
    std::vector<TStretch> stretches;
    for (int64_t x = 1; x <= E;) {
        // The stretch of columns from x that hold one base and gaps, or gaps only.
        int base = 0;
        bool gaps = false;
        int64_t end = x;
        for (; end <= E; ++end) {
            const int only = OnlyBaseOf(counts[static_cast<size_t>(end)]);
            if (only < 0 || (only > 0 && base > 0 && only != base)) break;
            if (only > 0) base = only;
            gaps = gaps || counts[static_cast<size_t>(end)].Gaps() > 0;
        }
        // The whole homopolymer, or lining it up would only move its gaps to a read error.
        auto holdsBase = [&](int64_t column) {
            return column >= 0 && column <= E + 1 &&
                   counts[static_cast<size_t>(column)].n[1 + std::countr_zero(static_cast<unsigned>(base))] > 0;
        };
        if (end - x >= 2 && base > 0 && gaps && !holdsBase(x - 1) && !holdsBase(end)) stretches.push_back({x, end - 1, base});
        // The next stretch may begin at the column of another base that ended this one; a column
        // that fits no stretch is stepped over.
        x = end > x ? end : x + 1;
    }
    // Each read visits the stretches its clear range holds.
    for (uint32_t id : ids) {
        TSample& s = project.Sample[id];
        const TClearRange r = ClearRange(s);
        auto it = std::lower_bound(stretches.begin(), stretches.end(), s.Offset + r.First,
                                   [](const TStretch& t, int64_t column) { return t.First < column; });
        for (; it != stretches.end() && it->Last <= s.Offset + r.Last; ++it)
            LineUpRead(s, it->First, it->Last, static_cast<uint8_t>(it->Base));
    }
}

void ampliko::PostAssemblyGapOptimizer(TAssemblyProject& project, int AcID) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= project.Contig.size()) return;
    LineUpHomopolymerGaps(project, AcID);
    const auto& ids = project.Contig[AcID].SeqID;
    const int64_t E = LastClearColumn(project, ids);
    std::vector<TColumnCounts> counts = CountColumns(project.Sample, ids, 0, E + 1);

    // Samples strictly inside whose clear range a column lies, kept in SeqID order while the
    // columns are swept from left to right.
    std::vector<size_t> byStart(ids.size()), byEnd(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) byStart[i] = byEnd[i] = i;
    auto startCol = [&](size_t i) { return project.Sample[ids[i]].Offset + ClearRange(project.Sample[ids[i]]).First; };
    auto endCol = [&](size_t i) { return project.Sample[ids[i]].Offset + ClearRange(project.Sample[ids[i]]).Last; };
    std::sort(byStart.begin(), byStart.end(), [&](size_t a, size_t b) { return startCol(a) < startCol(b); });
    std::sort(byEnd.begin(), byEnd.end(), [&](size_t a, size_t b) { return endCol(a) < endCol(b); });
    std::set<size_t> inside;
    size_t nextStart = 0, nextEnd = 0;

    for (int64_t x = 1; x <= E; ++x) {
        for (; nextStart < byStart.size() && startCol(byStart[nextStart]) < x; ++nextStart)
            if (endCol(byStart[nextStart]) > x) inside.insert(byStart[nextStart]);
        while (nextEnd < byEnd.size() && endCol(byEnd[nextEnd]) <= x) inside.erase(byEnd[nextEnd++]);
        if (counts[x].Gaps() == 0) continue;
        for (size_t i : inside) {
            TSample& s = project.Sample[ids[i]];
            const TClearRange r = ClearRange(s);
            const int64_t p = x - s.Offset;
            if (s.SSSeq[p - 1] != '\0') continue;
            const TCandidate left = MoveCandidate(s, p, -1, r.First, x, counts);
            const TCandidate right = MoveCandidate(s, p, +1, r.Last, x, counts);
            if (left.Gain <= 0 && right.Gain <= 0) continue;
            const int64_t k = right.Gain > left.Gain ? right.Shift : left.Shift;
            const auto moved = static_cast<uint8_t>(s.SSSeq[p + k - 1]);
            counts[x].Count(0, -1);
            counts[x].Count(moved >> 4);
            counts[x + k].Count(moved >> 4, -1);
            counts[x + k].Count(0);
            std::swap(s.SSSeq[p - 1], s.SSSeq[p + k - 1]);
            // Quality values travel with their bases; the gap keeps its placeholder.
            if (s.QualityScores.size() == s.SSSeq.size()) std::swap(s.QualityScores[p - 1], s.QualityScores[p + k - 1]);
        }
    }
}
