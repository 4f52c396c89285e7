#include "variants/NB_HetIndels.h"

#include "assembly/NB_Consensus.h"
#include "core/NB_MixedTail.h"
#include "core/NB_Project.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace ampliko;

namespace {
// Reads of the two strands bound one indel when their parting places lie this close (repeats
// let an indel sit anywhere along them).
constexpr int64_t kSameIndelDistance = 25;

} // namespace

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
