#include "variants/NB_HetIndels.h"

#include "assembly/NB_Consensus.h"
#include "core/NB_Project.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "variants/NB_MixedTail.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace ampliko;

namespace {
// Reads of the two strands bound one indel when their parting places lie this close (repeats
// let an indel sit anywhere along them).
constexpr int64_t kSameIndelDistance = 25;

bool IsOwnBase(char byte) {
    return (static_cast<uint8_t>(byte) & 0x0F) != 0;
}

std::string LettersInLayoutDirection(std::string codes, bool reverse) {
    std::string letters = CodesToLetters(codes);
    return reverse ? ReverseComplementLetters(letters) : letters;
}
} // namespace

std::optional<TReadIndel> ampliko::ReadIndel(const TSample& s) {
    if (s.SecondaryCalls.empty()) return std::nullopt;
    // Own bases: their positions in the layout, in the layout's order.
    std::vector<int64_t> positions;
    for (size_t p = 0; p < s.SSSeq.size(); ++p)
        if (IsOwnBase(s.SSSeq[p])) positions.push_back(static_cast<int64_t>(p) + 1);
    const size_t n = positions.size();
    if (n != s.SecondaryCalls.size() || n == 0) return std::nullopt;
    const TClearRange r = ClearRange(s);
    const auto firstOwn = static_cast<size_t>(std::lower_bound(positions.begin(), positions.end(), r.First) - positions.begin());
    const auto pastOwn = static_cast<size_t>(std::upper_bound(positions.begin(), positions.end(), r.Last) - positions.begin());
    if (pastOwn <= firstOwn) return std::nullopt;
    // The trace runs against the layout for a reverse read: its clear range turns round too.
    auto traceIndex = [&](size_t own) { return s.IsReverseComplementary ? n - 1 - own : own; };
    const size_t first = std::min(traceIndex(firstOwn), traceIndex(pastOwn - 1));
    // Callers give double peaks low qualities, so quality clipping often ends a read where its
    // alleles part: the search goes on to the trace's end (noise there fits no shift).
    const auto tail = FindMixedTail(CallsInTraceOrder(s), s.SecondaryCalls, first, n - 1);
    if (!tail) return std::nullopt;
    TReadIndel t;
    t.Reverse = s.IsReverseComplementary;
    t.Length = tail->Shift;
    t.Fit = tail->Fit;
    t.Compared = tail->Compared;
    t.Position = positions[traceIndex(tail->Breakpoint)];
    t.Longer = LettersInLayoutDirection(tail->Longer, t.Reverse);
    t.Shorter = LettersInLayoutDirection(tail->Shorter, t.Reverse);
    return t;
}

std::vector<THetIndel> ampliko::HeterozygousIndels(const TAssemblyProject& p, int AcID) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= p.Contig.size()) return {};
    struct TTail {
        TReadIndel Read;
        TMixedTailEvidence Evidence;
    };
    std::vector<TTail> tails;
    for (uint32_t id : p.Contig[static_cast<size_t>(AcID)].SeqID)
        if (id < p.Sample.size())
            if (auto t = ReadIndel(p.Sample[id]))
                tails.push_back({*t, {id, t->Position + p.Sample[id].Offset, t->Fit, t->Compared}});
    // A forward read parts at the indel's first column, a reverse one at its last: the indel of
    // a reverse tail starts Length - 1 columns before.
    auto start = [](const TTail& t) { return t.Read.Reverse ? t.Evidence.Column - t.Read.Length + 1 : t.Evidence.Column; };
    std::sort(tails.begin(), tails.end(), [&](const TTail& a, const TTail& b) { return start(a) < start(b); });
    std::vector<THetIndel> out;
    std::vector<const TTail*> best; // the read behind each indel's alleles
    for (const TTail& t : tails) {
        auto same = std::find_if(out.begin(), out.end(), [&](const THetIndel& h) {
            // A repeated stretch lets a duplication's copy stand anywhere along it.
            return h.Length == t.Read.Length && std::llabs(h.First - start(t)) <= kSameIndelDistance + 2 * h.Length;
        });
        if (same == out.end()) {
            THetIndel h;
            h.First = start(t);
            h.Last = start(t) + t.Read.Length - 1;
            h.Length = t.Read.Length;
            out.push_back(h);
            best.push_back(&t);
            same = out.end() - 1;
        }
        const size_t k = static_cast<size_t>(same - out.begin());
        (t.Read.Reverse ? same->Reverse : same->Forward).push_back(t.Evidence);
        // Forward reads bound the start, reverse ones the end.
        if (!t.Read.Reverse) same->First = std::min(same->First, start(t));
        if (t.Read.Reverse) same->Last = std::max(same->Last, t.Evidence.Column);
        // The alleles of a forward read start at the indel; a reverse read's end there.
        if (best[k]->Read.Reverse > t.Read.Reverse ||
            (best[k]->Read.Reverse == t.Read.Reverse && t.Evidence.Fit > best[k]->Evidence.Fit))
            best[k] = &t;
    }
    for (size_t k = 0; k < out.size(); ++k) {
        out[k].Longer = best[k]->Read.Longer;
        out[k].Shorter = best[k]->Read.Shorter;
        out[k].AllelesEndAtLast = best[k]->Read.Reverse;
    }
    return out;
}
