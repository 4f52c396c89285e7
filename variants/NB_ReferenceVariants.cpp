#include "variants/NB_ReferenceVariants.h"

#include "assembly/NB_Consensus.h"
#include "assembly/NB_Heterozygous.h"
#include "assembly/NB_PairwiseAlignment.h"
#include "assembly/NB_PlateWells.h"
#include "core/NB_ClearRange.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_DataObjects.h"
#include "core/NB_Project.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "trimming/NB_Trimming.h"
#include "variants/NB_CodingEffects.h"
#include "variants/NB_HetIndels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

using namespace ampliko;

namespace {
// Shares of the aligned consensus letters that must match, and of all consensus letters that must
// be aligned, for a reference to be accepted.
constexpr double kLeastIdentity = 0.8, kLeastCoverage = 0.5;

// A code with one bit set is a single base; an ambiguous one has several and becomes N.
char PlainLetter(uint8_t code) {
    return std::popcount(code) == 1 ? CodeToLetter(code) : 'N';
}

// The reads of a contig that are evidence: a reference inside it gives coordinates only.
std::vector<uint32_t> ReadsOf(const TAssemblyProject& p, const TContig& c) {
    std::vector<uint32_t> reads;
    for (uint32_t id : c.SeqID)
        if (id < p.Sample.size() && p.Sample[id].SampleType != stReference) reads.push_back(id);
    return reads;
}

// A contig's consensus as plain letters (gap columns left out) with the column and the
// heterozygous call behind each.
struct TConsensusLetters {
    // The four lists run in step: one index gives a letter, its contig column, its heterozygous
    // call and its quality. Whatever drops or reorders an entry must do so in all four.
    std::string Letters;
    std::vector<int64_t> Columns;
    std::vector<std::optional<THetCall>> Het;
    std::vector<int> Quality;
};

// A read alone has no partner to outvote a noise peak: its second peak must reach this share of
// the first (a 30 % allele stands at 0.43 of the other), whatever lower ratio finds second bases.
constexpr double kLoneReadSecondPeakRatio = 0.4;
constexpr size_t kLoneReadPeakOffset = 2; // scans

bool LoneSecondPeakHolds(const TSample& s, int64_t column) {
    const auto* trace = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    const int64_t position = column - s.Offset;
    if (!trace || position < 1 || position > static_cast<int64_t>(s.SSSeq.size())) return true;
    size_t own = 0, total = 0;
    for (size_t k = 0; k < s.SSSeq.size(); ++k)
        if (static_cast<uint8_t>(s.SSSeq[k]) & 0x0F) {
            own += static_cast<int64_t>(k) + 1 < position;
            ++total;
        }
    if (total != trace->PLOC.size()) return true;
    const size_t index = s.IsReverseComplementary ? total - 1 - own : own;
    const auto h = PeakHeightsAtCalls(*trace)[index];
    std::array<size_t, 4> order = {0, 1, 2, 3};
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return h[a] > h[b]; });
    if (h[order[0]] == 0 || static_cast<double>(h[order[1]]) < kLoneReadSecondPeakRatio * static_cast<double>(h[order[0]]))
        return false;
    // Two alleles at one place run together: the second peak's top stands at the call's, give or
    // take the dyes' small offset; a shoulder or a top further off is a neighbour's or a dye's
    // blob, which a partner read would have outvoted.
    const TNBFourLanesWordArray& lanes = trace->ProcTrace[0].empty() ? trace->RawTrace : trace->ProcTrace;
    const auto code = static_cast<uint8_t>(8 >> order[1]); // A C G T order
    const size_t lane = static_cast<size_t>(std::find(std::begin(kTraceLaneCodes), std::end(kTraceLaneCodes), code) -
                                            std::begin(kTraceLaneCodes));
    const auto& signal = lanes[lane];
    const size_t at = trace->PLOC[index];
    for (size_t k = at - std::min(at, kLoneReadPeakOffset); k <= at + kLoneReadPeakOffset && k + 1 < signal.size(); ++k)
        if (k > 0 && signal[k] >= signal[k - 1] && signal[k] >= signal[k + 1] &&
            static_cast<double>(signal[k]) >= kLoneReadSecondPeakRatio * static_cast<double>(h[order[0]]))
            return true;
    return false;
}

// `alone`: the contig is one read genotyped on its own; its trace is all the evidence there is and
// its calling qualities are the consensus quality.
TConsensusLetters LettersOf(const TAssemblyProject& p, int index, bool alone) {
    const TContig& c = p.Contig[static_cast<size_t>(index)];
    const auto n = static_cast<int64_t>(c.Consensus.size());
    const int64_t first = int64_t{c.Offset} + 1;
    const std::vector<uint32_t> reads = ReadsOf(p, c);
    // As the editor shows it, the user's edits included; without the reference's votes.
    const std::string consensus = reads.size() == c.SeqID.size()
                                      ? c.Consensus
                                      : ConsensusOfColumns(p.Sample, reads, first, n, c.ConsensusType, p.QualityConsensusMargin);
    std::vector<std::optional<THetCall>> het(static_cast<size_t>(n));
    // A lone read's second peak too weak to stand alone leaves its column uncalled: neither
    // heterozygous nor the first choice of two bases.
    std::vector<bool> doubtful(static_cast<size_t>(n), false);
    for (const THetCall& h : HeterozygousColumns(p.Sample, reads, first, n, alone ? 1 : 2)) {
        if (!alone || LoneSecondPeakHolds(p.Sample[c.SeqID.front()], h.Column))
            het[static_cast<size_t>(h.Column - first)] = h;
        else
            doubtful[static_cast<size_t>(h.Column - first)] = true;
    }
    std::string quality;
    if (alone) {
        const std::vector<int> own = CallingQualities(p.Sample[c.SeqID.front()]);
        for (int64_t k = 1; k <= n; ++k) {
            const int64_t position = k + c.Offset - p.Sample[c.SeqID.front()].Offset;
            quality += static_cast<char>(
                position >= 1 && position <= static_cast<int64_t>(own.size()) ? own[static_cast<size_t>(position - 1)] : 0);
        }
    } else {
        quality = CreateConsensusQuality(p, index);
    }
    const TSpan span = ConsensusClearSpan(p, index, p.ConsensusEnds);
    TConsensusLetters out;
    for (int64_t k = std::max<int64_t>(span.First, 1); k <= std::min(span.Last, n); ++k) {
        const auto slot = static_cast<size_t>(k - 1);
        const auto code = het[slot] ? het[slot]->Major : doubtful[slot] ? uint8_t{15} : static_cast<uint8_t>(consensus[slot]);
        if (code == 0) continue;
        out.Letters += PlainLetter(code);
        out.Columns.push_back(k + c.Offset);
        out.Het.push_back(het[slot]);
        out.Quality.push_back(slot < quality.size() ? static_cast<uint8_t>(quality[slot]) : 0);
    }
    return out;
}

// A read's double peaks this share of a window of its bases or more, with no indel to explain
// them: a mixed tail a quality clip would have cut, or two templates.
constexpr double kMostMixedShare = 0.4;
constexpr size_t kMixedWindow = 40;

// The stretches of a contig no single base of the reads stands for: columns where every read with
// a base there is inside its het-indel tail (with the decomposed alleles' bases) or mixed beyond
// explanation (left out).
struct TMixedColumns {
    std::map<int64_t, TTailColumn> Tail;
    std::map<int64_t, uint32_t> Unexplained; // column -> the read that is mixed there
    std::set<int64_t> Poor;                  // a lone read's ends too poor to call from
};

// A read genotyped on its own has no partner to outvote its poor ends: only its stretch of best
// summed (cutoff - error probability) is called from, as error-probability clipping would keep
// it; a het indel's tail counts as good there (its low values come from the double peaks the
// decomposition explains).
constexpr double kLoneReadErrorCutoff = 0.05;
constexpr int kTailPhred = 30;

void MarkPoorEnds(const TSample& s, TMixedColumns& m) {
    std::vector<int> q = CallingQualities(s);
    std::string phred(q.size(), '\0');
    for (size_t i = 0; i < q.size(); ++i)
        phred[i] = static_cast<char>(m.Tail.count(static_cast<int64_t>(i) + 1 + s.Offset) ? kTailPhred : q[i]);
    const TClearRange r = ClearRange(s);
    auto left = static_cast<uint32_t>(r.First), right = static_cast<uint32_t>(r.Last);
    ClipByErrorProbability(phred, kLoneReadErrorCutoff, left, right);
    const TClearRange kept{left, right};
    for (int64_t p = r.First; p <= r.Last; ++p)
        if (p < kept.First || p > kept.Last) m.Poor.insert(p + s.Offset);
}

enum class TReadState : uint8_t { Clean, Tail, Mixed };

// Each layout position's state for one read (index p - 1); a tail's alleles go into `tail`.
std::vector<TReadState> StatesOf(const TSample& s, std::map<int64_t, TTailColumn>& tail) {
    std::vector<TReadState> state(s.SSSeq.size(), TReadState::Clean);
    if (s.SecondaryCalls.empty()) return state;
    std::vector<int64_t> own;
    for (size_t k = 0; k < s.SSSeq.size(); ++k)
        if (static_cast<uint8_t>(s.SSSeq[k]) & 0x0F) own.push_back(static_cast<int64_t>(k) + 1);
    if (own.size() != s.SecondaryCalls.size()) return state;
    const std::string seconds = SecondaryCodesAsShown(s);
    const std::vector<bool> inTail = HetIndelTail(s, tail);
    for (size_t k = 0; k < inTail.size(); ++k)
        if (inTail[k]) state[k] = TReadState::Tail;
    // Mixed beyond explanation: a window of own bases (centred) most of whose calls show two bases.
    std::vector<size_t> sum(own.size() + 1, 0);
    for (size_t j = 0; j < own.size(); ++j) {
        const auto byte = static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(own[j] - 1)]);
        // A tail's double peaks are explained: they count for none of the windows beside it.
        const bool mixed =
            state[static_cast<size_t>(own[j] - 1)] != TReadState::Tail &&
            (seconds[static_cast<size_t>(own[j] - 1)] != 0 || std::popcount(static_cast<uint8_t>(byte & 0x0F)) > 1);
        sum[j + 1] = sum[j] + mixed;
    }
    if (own.size() < kMixedWindow) return state;
    for (size_t j = 0; j < own.size(); ++j) {
        const size_t from = std::min(j - std::min(j, kMixedWindow / 2), own.size() - kMixedWindow);
        const double share = static_cast<double>(sum[from + kMixedWindow] - sum[from]) / kMixedWindow;
        auto& st = state[static_cast<size_t>(own[j] - 1)];
        if (st == TReadState::Clean && share >= kMostMixedShare) st = TReadState::Mixed;
    }
    return state;
}

TMixedColumns MixedColumnsOf(const TAssemblyProject& p, const TContig& c) {
    TMixedColumns out;
    std::map<int64_t, TTailColumn> tail;
    std::set<int64_t> clean;
    std::map<int64_t, uint32_t> mixed;
    for (uint32_t id : ReadsOf(p, c)) {
        const TSample& s = p.Sample[id];
        const std::vector<TReadState> state = StatesOf(s, tail);
        const TClearRange r = ClearRange(s);
        for (int64_t q = std::max<int64_t>(r.First, 1); q <= std::min<int64_t>(r.Last, static_cast<int64_t>(s.SSSeq.size()));
             ++q) {
            if ((static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(q - 1)]) >> 4) == 0) continue;
            const int64_t column = q + s.Offset;
            const TReadState st = state[static_cast<size_t>(q - 1)];
            if (st == TReadState::Clean) clean.insert(column);
            if (st == TReadState::Mixed) mixed.emplace(column, id);
        }
    }
    for (const auto& [column, t] : tail)
        if (!clean.count(column)) out.Tail.emplace(column, t);
    for (const auto& [column, id] : mixed)
        if (!clean.count(column) && !out.Tail.count(column)) out.Unexplained.emplace(column, id);
    return out;
}

// The consensus letters with the mixed stretches replaced: a tail's column by the allele that
// keeps step with the reference (`longerInStep`), an unexplained column by N (no call).
TConsensusLetters WithMixedColumns(TConsensusLetters c, const TMixedColumns& m, bool longerInStep) {
    if (!m.Poor.empty()) { // ends only: taken off
        TConsensusLetters kept;
        for (size_t i = 0; i < c.Columns.size(); ++i) {
            if (m.Poor.count(c.Columns[i])) continue;
            kept.Letters += c.Letters[i];
            kept.Columns.push_back(c.Columns[i]);
            kept.Het.push_back(c.Het[i]);
            kept.Quality.push_back(c.Quality[i]);
        }
        c = std::move(kept);
    }
    for (size_t i = 0; i < c.Columns.size(); ++i) {
        if (const auto t = m.Tail.find(c.Columns[i]); t != m.Tail.end()) {
            c.Letters[i] = longerInStep ? t->second.Longer : t->second.Shorter;
            c.Het[i].reset();
        } else if (m.Unexplained.count(c.Columns[i])) {
            c.Letters[i] = 'N';
            c.Het[i].reset();
        }
    }
    return c;
}

// Afterwards the letters run the other way and are complemented, while Columns still holds the
// contig's own numbers, now falling. That keeps lookups by column valid in both directions.
void TurnAround(TConsensusLetters& c) {
    c.Letters = ReverseComplementLetters(c.Letters);
    std::reverse(c.Columns.begin(), c.Columns.end());
    std::reverse(c.Het.begin(), c.Het.end());
    std::reverse(c.Quality.begin(), c.Quality.end());
    for (auto& h : c.Het)
        if (h) {
            h->Major = ComplementCode(h->Major);
            h->Minor = ComplementCode(h->Minor);
        }
}

// The reference's letters on its own strand, however a contig lays it out.
std::string ReferenceLetters(const TSample& s) {
    std::string out;
    for (char byte : s.SSSeq)
        if (const auto code = static_cast<uint8_t>(static_cast<uint8_t>(byte) >> 4); code != 0) out += PlainLetter(code);
    return s.IsReverseComplementary ? ReverseComplementLetters(out) : out;
}

// What the reads show at one contig column, by strand (as the reference runs).
struct TColumnReads {
    int Depth[2] = {0, 0};
    int Alt[2] = {0, 0};
    int Ref[2] = {0, 0};
};

// Every read counts once for each allele it shows (a read with both peaks for both).
template <class ShowsAlt, class ShowsRef>
TColumnReads ReadsAt(const TAssemblyProject& p, const TContig& c, int64_t column, bool reverse, ShowsAlt showsAlt,
                     ShowsRef showsRef) {
    TColumnReads out;
    for (uint32_t id : ReadsOf(p, c)) {
        const TSample& s = p.Sample[id];
        const int64_t pos = column - s.Offset;
        const TClearRange r = ClearRange(s);
        if (pos < r.First || pos > r.Last) continue;
        const size_t strand = s.IsReverseComplementary != reverse ? 1 : 0;
        ++out.Depth[strand];
        if (showsAlt(s, pos)) ++out.Alt[strand];
        if (showsRef(s, pos)) ++out.Ref[strand];
    }
    return out;
}

// The position counts from 1 and must lie within the read; a gap gives 0.
uint8_t CurrentCode(const TSample& s, int64_t pos) {
    return static_cast<uint8_t>(static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(pos - 1)]) >> 4);
}

class TVariantWalk {
public:
    TVariantWalk(const TAssemblyProject& project, int contig, int reference, bool reverse, const TConsensusLetters& c,
                 const std::string& ref, std::vector<THetIndel> indels)
        : P(project), Contig(project.Contig[static_cast<size_t>(contig)]), ContigIndex(contig), ReferenceIndex(reference),
          Reverse(reverse), C(c), Ref(ref), Indels(std::move(indels)) {}

    // The alleles of the reads behind each heterozygous indel, after Walk.
    std::vector<TReadAlleles> Alleles;

    std::vector<TVariant> Walk(const TAlignment& a) {
        // Must come before the heterozygous indels are handled, since they find their place on the
        // reference through this map.
        MapColumns(a);
        int64_t q = a.QueryStart, t = a.RefStart;
        for (const TCigarOp& op : a.Ops) {
            if (op.Op == 'I') {
                Insertion(q, t, op.Length);
                q += op.Length;
            } else if (op.Op == 'D') {
                Deletion(q, t, op.Length);
                t += op.Length;
            } else {
                for (int j = 0; j < op.Length; ++j) Substitution(q + j, t + j);
                q += op.Length;
                t += op.Length;
            }
        }
        for (const THetIndel& h : Indels) HetIndel(h);
        // Heterozygous indels were added last and other indels may have moved towards the start,
        // so the list is not yet in order. Variants at the same position stay in the order they
        // were found.
        std::stable_sort(Out.begin(), Out.end(), [](const TVariant& x, const TVariant& y) { return x.Position < y.Position; });
        return std::move(Out);
    }

private:
    // Second-peak bases of a read at a position, as the read is shown (0: none); each read's laid
    // out once.
    uint8_t SecondCodeAt(const TSample& s, int64_t pos) {
        if (s.SecondaryCalls.empty()) return 0;
        // Kept by the sample's address, which holds as long as the project's samples are not moved
        // during the walk.
        auto it = Seconds.find(&s);
        if (it == Seconds.end()) it = Seconds.emplace(&s, SecondaryCodesAsShown(s)).first;
        return static_cast<uint8_t>(it->second[static_cast<size_t>(pos - 1)]);
    }

    // The bases a read shows at a position: its call and second bases; an instrument's N is
    // the base its signal shows first.
    uint8_t ShownAt(const TSample& s, int64_t pos) {
        const auto byte = static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(pos - 1)]);
        auto own = static_cast<uint8_t>(byte >> 4);
        if (std::popcount(own) > 2 && own == (byte & 0x0F) && !s.SecondaryCalls.empty()) {
            auto it = Signal.find(&s);
            if (it == Signal.end()) it = Signal.emplace(&s, TraceCodesAsShown(s, SignalCallsInTraceOrder(s))).first;
            if (const auto signal = static_cast<uint8_t>(it->second[static_cast<size_t>(pos - 1)]); signal != 0) own = signal;
        }
        return std::popcount(own) == 1 ? static_cast<uint8_t>(own | SecondCodeAt(s, pos)) : own;
    }

    // Reference index (0-based) of every contig column aligned to a reference base.
    void MapColumns(const TAlignment& a) {
        // Columns of inserted letters get no entry, as no reference base faces them.
        int64_t q = a.QueryStart, t = a.RefStart;
        for (const TCigarOp& op : a.Ops) {
            if (op.Op != 'I' && op.Op != 'D')
                for (int j = 0; j < op.Length; ++j) RefOfColumn[C.Columns[static_cast<size_t>(q + j)]] = t + j;
            if (op.Op != 'D') q += op.Length;
            if (op.Op != 'I') t += op.Length;
        }
    }

    bool InTail(int64_t column) const { return Tail && Tail->count(column); }

    // Both bounds are contig columns and belong to the indel.
    bool InHetIndel(int64_t column) const {
        return std::any_of(Indels.begin(), Indels.end(),
                           [&](const THetIndel& h) { return column >= h.First && column <= h.Last; });
    }

    // A heterozygous indel: which allele the reference carries decides whether the other lacks
    // or adds the bases. In the reference's direction the alleles agree on one side of the
    // indel; the bases one lacks lie next to where they part.
    void HetIndel(const THetIndel& h) {
        const auto anchor = RefOfColumn.find(h.AllelesEndAtLast ? h.Last : h.First);
        if (anchor == RefOfColumn.end() || h.Length <= 0) return;
        std::string longer = h.Longer, shorter = h.Shorter;
        bool extraAtStart = !h.AllelesEndAtLast; // the extra bases begin where the alleles start
        if (Reverse) {
            longer = ReverseComplementLetters(longer);
            shorter = ReverseComplementLetters(shorter);
            extraAtStart = !extraAtStart;
        }
        const auto k = static_cast<size_t>(h.Length);
        // Reference index of the alleles' first letter.
        const int64_t start = extraAtStart ? anchor->second : anchor->second - static_cast<int64_t>(longer.size()) + 1;
        auto agreement = [&](const std::string& allele, int64_t from) {
            size_t same = 0;
            for (size_t i = 0; i < allele.size(); ++i) {
                const int64_t t = from + static_cast<int64_t>(i);
                if (t >= 0 && t < static_cast<int64_t>(Ref.size())) same += allele[i] == Ref[static_cast<size_t>(t)];
            }
            return same;
        };
        const int64_t shorterStart = extraAtStart ? start : start + static_cast<int64_t>(k);
        const bool referenceIsLonger = agreement(longer, start) >= agreement(shorter, shorterStart);
        // The first base one allele lacks, on the reference (or after which the other adds).
        const int64_t at = extraAtStart ? start : anchor->second - static_cast<int64_t>(k) + 1;
        if (at < 1 || at + static_cast<int64_t>(k) > static_cast<int64_t>(Ref.size())) return;
        TVariant v;
        v.Contig = ContigIndex;
        v.Reference = ReferenceIndex;
        v.ContigColumn = h.First;
        v.Heterozygous = true;
        v.OneStrand = !h.BothStrands();
        v.Quality = h.BothStrands() ? 99 : 50;
        if (referenceIsLonger) {
            v.Position = at;
            v.Ref = Ref.substr(static_cast<size_t>(at - 1), k + 1);
            v.Alt = std::string(1, Ref[static_cast<size_t>(at - 1)]);
            v.Hgvs = DeletionHgvs(at, at + static_cast<int64_t>(k) - 1);
            LeftAlignDeletion(v);
        } else {
            const std::string added = extraAtStart ? longer.substr(0, k) : longer.substr(longer.size() - k);
            v.Position = at;
            v.Ref = std::string(1, Ref[static_cast<size_t>(at - 1)]);
            v.Alt = v.Ref + added;
            v.Hgvs = InsertionHgvs(at - 1, added);
            LeftAlignInsertion(v);
        }
        // Every read through the place shows the reference's allele; those whose alleles part there
        // show the other too.
        const TColumnReads r = ReadsAt(
            P, Contig, h.First, Reverse, [&](const TSample&, int64_t) { return false; },
            [&](const TSample&, int64_t) { return true; });
        v.DepthForward = v.RefForward = r.Depth[0];
        v.DepthReverse = v.RefReverse = r.Depth[1];
        v.AltForward = static_cast<int>((Reverse ? h.Reverse : h.Forward).size());
        v.AltReverse = static_cast<int>((Reverse ? h.Forward : h.Reverse).size());
        Out.push_back(v);
        for (const auto* side : {&h.Forward, &h.Reverse})
            for (const TMixedTailEvidence& e : *side)
                if (auto alleles = AllelesOfRead(e.Sample, referenceIsLonger)) Alleles.push_back(*alleles);
    }

    // Both alleles of a read over its clear range, as it is shown: its own bases (read from the
    // signal where it called N) up to where they part, then each decomposed allele.
    std::optional<TReadAlleles> AllelesOfRead(uint32_t id, bool referenceIsLonger) const {
        const TSample& s = P.Sample[id];
        const auto t = ReadIndel(s);
        if (!t) return std::nullopt;
        const std::string shown = TraceCodesAsShown(s, SignalCallsInTraceOrder(s));
        const TClearRange r = ClearRange(s);
        std::string before, after; // the read's own letters before and after the tail, as shown
        for (int64_t q = std::max<int64_t>(r.First, 1); q <= std::min<int64_t>(r.Last, static_cast<int64_t>(shown.size())); ++q) {
            const auto code = static_cast<uint8_t>(shown[static_cast<size_t>(q - 1)]);
            if (code == 0) continue;
            if (!t->Reverse && q < t->Position) before += PlainLetter(code);
            if (t->Reverse && q > t->Position) after += PlainLetter(code);
        }
        // The tail's letters over the clear range: a forward read's from the breakpoint on, a
        // reverse read's up to it. Over one stretch of the trace the longer allele reads the
        // bases the shorter lacks besides: `extra` more.
        size_t room = 0;
        for (int64_t q = t->Reverse ? std::max<int64_t>(r.First, 1) : t->Position;
             q <= (t->Reverse ? t->Position : std::min<int64_t>(r.Last, static_cast<int64_t>(shown.size()))); ++q)
            room += shown[static_cast<size_t>(q - 1)] != 0;
        auto inClear = [&](const std::string& allele, size_t extra) {
            const size_t n = std::min(room + extra, allele.size());
            return t->Reverse ? allele.substr(allele.size() - n) : allele.substr(0, n);
        };
        TReadAlleles out;
        out.Read = LoneRead >= 0 ? LoneRead : static_cast<int>(id);
        TReadAlleles::TAllele longer{before + inClear(t->Longer, static_cast<size_t>(t->Length)) + after, t->LongerShare, 0};
        TReadAlleles::TAllele shorter{before + inClear(t->Shorter, 0) + after, 1 - t->LongerShare, 0};
        (referenceIsLonger ? shorter.Change : longer.Change) = referenceIsLonger ? -t->Length : t->Length;
        out.First = longer.Share >= shorter.Share ? longer : shorter;
        out.Second = longer.Share >= shorter.Share ? shorter : longer;
        return out;
    }

    // VCF places an indel as far towards the start as it can go.
    void LeftAlignDeletion(TVariant& v) const {
        int64_t before = v.Position - 1; // 0-based index of the base before
        std::string bases = v.Ref.substr(1);
        // While the base before equals the last one deleted, the deletion can move one place back
        // unseen. Taking the last A out of GCAAAT ends as CA to C at position 2. Index 0 is kept
        // as the base before.
        while (before >= 1 && Ref[static_cast<size_t>(before)] == bases.back()) {
            bases = Ref[static_cast<size_t>(before)] + bases.substr(0, bases.size() - 1);
            --before;
        }
        v.Position = before + 1;
        v.Ref = Ref[static_cast<size_t>(before)] + bases;
        v.Alt = std::string(1, Ref[static_cast<size_t>(before)]);
    }
    void LeftAlignInsertion(TVariant& v) const {
        int64_t before = v.Position - 1;
        std::string bases = v.Alt.substr(1);
        // The inserted bases rotate as they move: CA put in after the fifth base of GCACAT becomes
        // AC, then CA, and ends as G to GCA at position 1.
        while (before >= 1 && Ref[static_cast<size_t>(before)] == bases.back()) {
            bases = Ref[static_cast<size_t>(before)] + bases.substr(0, bases.size() - 1);
            --before;
        }
        v.Position = before + 1;
        v.Ref = std::string(1, Ref[static_cast<size_t>(before)]);
        v.Alt = v.Ref + bases;
    }

    // The fields shared by the variants read off the alignment. The column is that of letter q and
    // stays put when an indel is moved on the reference, so reads are counted where the alignment
    // showed it.
    TVariant Base(int64_t q) const {
        TVariant v;
        v.Contig = ContigIndex;
        v.Reference = ReferenceIndex;
        v.ContigColumn = C.Columns[static_cast<size_t>(q)];
        return v;
    }

    // The contig's base letter of a reference-strand letter.
    uint8_t ContigCode(char letter) const { return LetterToCode(Reverse ? ComplementLetter(letter) : letter); }

    void Substitution(int64_t q, int64_t t) {
        const char r = Ref[static_cast<size_t>(t)], mine = C.Letters[static_cast<size_t>(q)];
        const auto& het = C.Het[static_cast<size_t>(q)];
        // Inside a heterozygous indel both strands show double peaks of two alleles out of step.
        if (het && InHetIndel(C.Columns[static_cast<size_t>(q)])) return;
        if (r == 'N' || (mine == 'N' && !het) || (!het && mine == r)) return;
        // Past a het indel the allele in step with the reference may carry its base wherever the
        // trace shows it: the decomposition's odd slip is no change.
        if (InTail(C.Columns[static_cast<size_t>(q)]))
            if (const auto tail = Tail->find(C.Columns[static_cast<size_t>(q)]);
                tail != Tail->end() && (tail->second.Shown & ContigCode(r)))
                return;
        TVariant v = Base(q);
        v.Position = t + 1;
        v.Ref = std::string(1, r);
        std::string alts;
        if (het) {
            const char a = CodeToLetter(het->Major), b = CodeToLetter(het->Minor);
            alts = r == a ? std::string(1, b) : r == b ? std::string(1, a) : std::string{a, b};
            v.Heterozygous = true;
            v.OneStrand = het->OneStrand;
            v.Quality = het->Quality;
            v.Alt = alts.size() == 1 ? alts : std::string{alts[0], ',', alts[1]};
        } else {
            alts = std::string(1, mine);
            v.Alt = alts;
            v.Quality = C.Quality[static_cast<size_t>(q)];
        }
        const std::string pos = std::to_string(v.Position);
        if (alts.size() == 1)
            v.Hgvs = "g." + pos + r + ">" + alts;
        else
            v.Hgvs = "g.[" + pos + r + ">" + alts[0] + "];[" + pos + r + ">" + alts[1] + "]";
        std::vector<uint8_t> altCodes;
        for (char l : alts) altCodes.push_back(ContigCode(l));
        const uint8_t refCode = ContigCode(r);
        Count(
            v,
            [&](const TSample& s, int64_t p) {
                const uint8_t shown = ShownAt(s, p);
                return std::any_of(altCodes.begin(), altCodes.end(), [&](uint8_t a) { return (shown & a) != 0; });
            },
            [&](const TSample& s, int64_t p) { return (ShownAt(s, p) & refCode) != 0; });
        Out.push_back(v);
    }

    // Bases of the consensus the reference lacks, after reference base t - 1.
    void Insertion(int64_t q, int64_t t, int length) {
        const std::string inserted = C.Letters.substr(static_cast<size_t>(q), static_cast<size_t>(length));
        // Bases no read tells (N) are no allele; past a het indel the alleles' step is the indel's.
        if (inserted.find('N') != std::string::npos || InTail(C.Columns[static_cast<size_t>(q)])) return;
        TVariant v = Base(q);
        v.Position = t; // the base before, 1-based; the walk starts on an aligned pair, so t >= 1
        v.Ref = std::string(1, Ref[static_cast<size_t>(t - 1)]);
        v.Alt = v.Ref + inserted;
        LeftAlignInsertion(v);
        v.Hgvs = InsertionHgvs(t - 1, C.Letters.substr(static_cast<size_t>(q), static_cast<size_t>(length)));
        v.Quality = NeighbourQuality(q, length);
        const int64_t column = v.ContigColumn;
        auto inserts = [&](const TSample& s, int64_t p) { return p + s.Offset == column && CurrentCode(s, p) != 0; };
        Count(v, inserts, [&](const TSample& s, int64_t p) { return !inserts(s, p); });
        Out.push_back(v);
    }

    // Reference bases t ... t + length - 1 the consensus lacks, before consensus letter q.
    void Deletion(int64_t q, int64_t t, int length) {
        if (InTail(C.Columns[static_cast<size_t>(q)])) return;
        TVariant v = Base(q);
        v.Position = t; // the base before, 1-based
        v.Ref = Ref.substr(static_cast<size_t>(t - 1), static_cast<size_t>(length) + 1);
        v.Alt = std::string(1, Ref[static_cast<size_t>(t - 1)]);
        LeftAlignDeletion(v);
        v.Hgvs = DeletionHgvs(t, t + length - 1);
        v.Quality = NeighbourQuality(q, 0);
        // Reads that run through the place without the reference's bases: a gap, or no column.
        const int64_t before = C.Columns[static_cast<size_t>(q - 1)], after = v.ContigColumn;
        auto lacks = [&](const TSample& s, int64_t p) {
            if (p + s.Offset != after) return false;
            for (int64_t k = before + 1 - s.Offset; k < p; ++k)
                if (k >= 1 && CurrentCode(s, k) != 0) return false;
            return true;
        };
        Count(v, lacks, [&](const TSample& s, int64_t p) { return !lacks(s, p); });
        Out.push_back(v);
    }

    // Names follow the 3' rule: a change is placed as far towards the end as it can go.
    std::string DeletionHgvs(int64_t first, int64_t last) const {
        // Both indexes are 0-based. The deletion moves on while the base it would give back equals
        // the one it would take: the first A taken out of GCAAAT is named g.5del, and the first
        // two g.4_5del.
        while (last + 1 < static_cast<int64_t>(Ref.size()) &&
               Ref[static_cast<size_t>(first)] == Ref[static_cast<size_t>(last + 1)]) {
            ++first;
            ++last;
        }
        return "g." + std::to_string(first + 1) + (last > first ? "_" + std::to_string(last + 1) : "") + "del";
    }

    std::string InsertionHgvs(int64_t after, std::string inserted) const {
        // Expects at least one inserted base; after is the 0-based index of the base before it.
        // Each step moves the front letter to the back, so the resulting sequence stays the same.
        while (after + 1 < static_cast<int64_t>(Ref.size()) && Ref[static_cast<size_t>(after + 1)] == inserted.front()) {
            inserted = inserted.substr(1) + Ref[static_cast<size_t>(after + 1)];
            ++after;
        }
        const auto n = static_cast<int64_t>(inserted.size());
        // A copy of the bases just before it is a duplication. An A put in after the C of GCAAAT
        // moves on to the last A and is named g.5dup. The first test keeps the comparison from
        // starting before the reference.
        if (after + 1 >= n && Ref.compare(static_cast<size_t>(after + 1 - n), static_cast<size_t>(n), inserted) == 0)
            return "g." + (n == 1 ? std::to_string(after + 1) : std::to_string(after + 2 - n) + "_" + std::to_string(after + 1)) +
                   "dup";
        return "g." + std::to_string(after + 1) + "_" + std::to_string(after + 2) + "ins" + inserted;
    }

    // An indel's quality: the lower of the consensus qualities either side of it.
    int NeighbourQuality(int64_t q, int length) const {
        const auto n = static_cast<int64_t>(C.Quality.size());
        // Also the highest value returned, and the result when neither neighbour exists.
        int quality = 99;
        for (int64_t k : {q - 1, q + length})
            if (k >= 0 && k < n) quality = std::min(quality, C.Quality[static_cast<size_t>(k)]);
        return quality;
    }

    template <class ShowsAlt, class ShowsRef> void Count(TVariant& v, ShowsAlt showsAlt, ShowsRef showsRef) const {
        const TColumnReads r = ReadsAt(P, Contig, v.ContigColumn, Reverse, showsAlt, showsRef);
        v.DepthForward = r.Depth[0];
        v.DepthReverse = r.Depth[1];
        v.AltForward = r.Alt[0];
        v.AltReverse = r.Alt[1];
        v.RefForward = r.Ref[0];
        v.RefReverse = r.Ref[1];
    }

public:
    int LoneRead = -1; // the read's index in the project when the contig is one read on its own
    const std::map<int64_t, TTailColumn>* Tail = nullptr; // columns past a het indel's breakpoint

private:
    const TAssemblyProject& P;
    const TContig& Contig;
    int ContigIndex, ReferenceIndex;
    bool Reverse;
    const TConsensusLetters& C;
    const std::string& Ref;
    std::vector<THetIndel> Indels;
    std::map<int64_t, int64_t> RefOfColumn;
    std::unordered_map<const TSample*, std::string> Seconds, Signal;
    std::vector<TVariant> Out;
};
} // namespace

std::string TVariant::Genotype() const {
    // Tested first because a call with two alternatives is marked heterozygous as well.
    if (Alt.find(',') != std::string::npos) return "1/2";
    return Heterozygous ? "0/1" : "1/1";
}

std::string ampliko::PlacementName(const TAssemblyProject& p, int contig, int read) {
    if (read >= 0 && static_cast<size_t>(read) < p.Sample.size()) return p.Sample[static_cast<size_t>(read)].Name;
    if (contig >= 0 && static_cast<size_t>(contig) < p.Contig.size()) return p.Contig[static_cast<size_t>(contig)].Name;
    return {};
}

namespace {
struct TReference {
    int Index = 0; // in the project
    std::string Letters;
    const TSample* Record = nullptr;
};

struct TBestAlignment {
    std::optional<TAlignment> Alignment;
    int Reference = -1;
    bool Reverse = false, LongerInStep = true;
};

// Which reads' stretches were left out, and where (own bases of the read, 1-based as shown).
void NoteUnexplained(const TAssemblyProject& subject, const TMixedColumns& mixed, std::vector<std::string>& notes) {
    std::map<uint32_t, std::pair<int64_t, int64_t>> spans; // read -> first and last column
    for (const auto& [column, id] : mixed.Unexplained) {
        auto [at, fresh] = spans.emplace(id, std::make_pair(column, column));
        if (!fresh) at->second.second = column;
    }
    for (const auto& [id, columns] : spans) {
        const TSample& s = subject.Sample[id];
        auto ownAt = [&](int64_t column) {
            int64_t own = 0;
            for (int64_t q = 1; q <= column - s.Offset && q <= static_cast<int64_t>(s.SSSeq.size()); ++q)
                own += (static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(q - 1)]) & 0x0F) != 0;
            return own;
        };
        const int64_t from = ownAt(columns.first), to = ownAt(columns.second);
        notes.push_back(s.Name +
                        (from == to ? ": base " + std::to_string(from) + " shows"
                                    : ": bases " + std::to_string(from) + " to " + std::to_string(to) + " show") +
                        " two bases at once beyond what a heterozygous indel explains; they were left out of "
                        "variant calling");
    }
}

// Which strands' reads cover each reference position of the placement (First ... Last): bit 1 the
// reference's own strand, bit 2 the other. A base the consensus lacks takes the column before.
std::vector<uint8_t> StrandsOnReference(const TAssemblyProject& p, const TContig& contig, const TConsensusLetters& letters,
                                        const TAlignment& a, bool reverse) {
    std::map<int64_t, uint8_t> atColumn;
    for (uint32_t id : ReadsOf(p, contig)) {
        const TSample& s = p.Sample[id];
        const TClearRange r = ClearRange(s);
        const auto bit = static_cast<uint8_t>(s.IsReverseComplementary != reverse ? 2 : 1);
        for (int64_t q = r.First; q <= r.Last; ++q) atColumn[q + s.Offset] |= bit;
    }
    std::vector<uint8_t> out;
    uint8_t last = 0;
    int64_t q = a.QueryStart;
    for (const TCigarOp& op : a.Ops) {
        for (int j = 0; j < op.Length; ++j) {
            if (op.Op != 'D') {
                const auto it = atColumn.find(letters.Columns[static_cast<size_t>(q)]);
                last = it == atColumn.end() ? 0 : it->second;
                ++q;
            }
            if (op.Op != 'I') out.push_back(last);
        }
    }
    return out;
}

// What reads genotyped on their own would say one by one, said once for all: a project of
// thousands of unassembled reads would drown the notes.
struct TLoneReadNotes {
    std::vector<std::string> Unmatched;
    std::set<std::string> TooLong;

    void AddTo(std::vector<std::string>& notes) const {
        constexpr size_t kNamed = 10;
        if (!Unmatched.empty()) {
            std::string names;
            for (size_t k = 0; k < std::min(kNamed, Unmatched.size()); ++k) names += (k ? ", " : "") + Unmatched[k];
            if (Unmatched.size() > kNamed) names += " and " + std::to_string(Unmatched.size() - kNamed) + " more";
            notes.push_back(std::to_string(Unmatched.size()) + (Unmatched.size() == 1 ? " read" : " reads") +
                            " in no contig match no reference at least 80 % over half their length: " + names);
        }
        for (const std::string& reference : TooLong)
            notes.push_back("reads in no contig: the reference " + reference +
                            " is too long to align to; cut it to the region the reads cover");
    }
};

// Contig `c` of `subject` (the project, or a working copy holding one lone read) against every
// reference; `name` says which in notes.
void CallSubject(const TAssemblyProject& subject, int c, TLoneReadNotes* lone, const std::vector<TReference>& references,
                 const std::string& name, TReferencePlacement place, TVariantCall& out) {
    const bool alone = lone != nullptr;
    const TContig& contig = subject.Contig[static_cast<size_t>(c)];
    const std::vector<uint32_t> reads = ReadsOf(subject, contig);
    if (contig.Consensus.empty() || reads.empty() || references.empty()) {
        out.Placements.push_back(place);
        return;
    }
    const TConsensusLetters letters = LettersOf(subject, c, alone);
    TMixedColumns mixed = MixedColumnsOf(subject, contig);
    if (alone) MarkPoorEnds(subject.Sample[reads.front()], mixed);
    // With a het indel's tail the reference decides which decomposed allele keeps step with it.
    std::vector<bool> inStep = {true};
    if (!mixed.Tail.empty()) inStep.push_back(false);
    struct TVersion {
        TConsensusLetters Letters;
        bool LongerInStep;
    };
    std::vector<TVersion> versions;
    for (bool longer : inStep) {
        TConsensusLetters forward = WithMixedColumns(letters, mixed, longer), backward = forward;
        TurnAround(backward);
        versions.push_back({forward, longer});
        versions.push_back({backward, longer});
    }
    TBestAlignment best;
    size_t bestVersion = 0;
    for (const TReference& r : references) {
        if (static_cast<double>(r.Letters.size()) * static_cast<double>(letters.Letters.size()) > kMostAlignmentCells) {
            if (lone)
                lone->TooLong.insert(r.Record->Name);
            else
                out.Notes.push_back(name + ": the reference " + r.Record->Name +
                                    " is too long to align to; cut it to the region the reads cover");
            continue;
        }
        for (size_t k = 0; k < versions.size(); ++k) {
            auto a = AlignWithFreeEnds(versions[k].Letters.Letters, r.Letters);
            if (a && (!best.Alignment || a->Score > best.Alignment->Score)) {
                best = {a, r.Index, k % 2 == 1, versions[k].LongerInStep};
                bestVersion = k;
            }
        }
    }
    const auto told = versions[bestVersion].Letters.Letters;
    const double length = static_cast<double>(told.size() - static_cast<size_t>(std::count(told.begin(), told.end(), 'N')));
    if (!best.Alignment || static_cast<double>(best.Alignment->Aligned) < kLeastCoverage * length ||
        static_cast<double>(best.Alignment->Matches) < kLeastIdentity * static_cast<double>(best.Alignment->Aligned)) {
        if (best.Alignment && lone) lone->Unmatched.push_back(name);
        if (best.Alignment && !lone) out.Notes.push_back(name + ": no reference matches at least 80 % over half the consensus");
        out.Placements.push_back(place);
        return;
    }
    const TReference& ref =
        *std::find_if(references.begin(), references.end(), [&](const TReference& r) { return r.Index == best.Reference; });
    place.Reference = best.Reference;
    place.Reverse = best.Reverse;
    int64_t span = 0;
    for (const TCigarOp& op : best.Alignment->Ops)
        if (op.Op != 'I') span += op.Length;
    place.First = best.Alignment->RefStart + 1;
    place.Last = best.Alignment->RefStart + span;
    place.Strands = StrandsOnReference(subject, contig, versions[bestVersion].Letters, *best.Alignment, place.Reverse);
    TVariantWalk walk(subject, c, place.Reference, place.Reverse, versions[bestVersion].Letters, ref.Letters,
                      HeterozygousIndels(subject, c));
    walk.LoneRead = place.Read;
    walk.Tail = &mixed.Tail;
    for (TVariant& v : walk.Walk(*best.Alignment)) {
        v.Coding = CodingEffects(ref.Letters, ref.Record->CodingRegions, v.Position, v.Ref, v.Alt);
        v.Contig = place.Contig;
        v.Read = place.Read;
        out.Variants.push_back(std::move(v));
    }
    out.Alleles.insert(out.Alleles.end(), walk.Alleles.begin(), walk.Alleles.end());
    NoteUnexplained(subject, mixed, out.Notes);
    out.Placements.push_back(place);
}

// A working project of one read as a contig of its own, laid out from its first base.
std::unique_ptr<TAssemblyProject> LoneReadProject(const TAssemblyProject& p, uint32_t id) {
    auto w = TAssemblyProject::WorkingCopyOfSettings(p);
    w->ConsensusEnds = {}; // both strands or two reads never cover a lone read
    TSample s = p.Sample[id];
    s.Offset = 0;
    s.ContigID = 1;
    w->Sample.push_back(std::move(s));
    TContig c;
    c.Name = p.Sample[id].Name;
    c.SeqID = {0};
    c.ConsensusType = ctMajorityRule;
    w->Contig.push_back(c);
    w->Contig[0].Consensus = CreateGlobalConsensusSequence(*w, 0);
    return w;
}
} // namespace

TVariantCall ampliko::CallVariants(const TAssemblyProject& p) {
    TVariantCall out;
    std::vector<TReference> references;
    for (size_t i = 0; i < p.Sample.size(); ++i)
        if (p.Sample[i].SampleType == stReference)
            references.push_back({static_cast<int>(i), ReferenceLetters(p.Sample[i]), &p.Sample[i]});
    for (size_t c = 0; c < p.Contig.size(); ++c) {
        TReferencePlacement place;
        place.Contig = static_cast<int>(c);
        CallSubject(p, static_cast<int>(c), nullptr, references, p.Contig[c].Name, place, out);
    }
    TLoneReadNotes lone;
    for (size_t i = 0; i < p.Sample.size(); ++i) {
        const TSample& s = p.Sample[i];
        if (s.SampleType == stReference || s.ContigID != 0 || !s.IsSelected || references.empty()) continue;
        const TClearRange r = ClearRange(s);
        if (r.Last < r.First) continue;
        TReferencePlacement place;
        place.Contig = -1;
        place.Read = static_cast<int>(i);
        const auto alone = LoneReadProject(p, static_cast<uint32_t>(i));
        CallSubject(*alone, 0, &lone, references, s.Name, place, out);
    }
    lone.AddTo(out.Notes);
    return out;
}

std::string ampliko::WhyNothingWasAligned(const TAssemblyProject& p, const TVariantCall& call) {
    if (std::any_of(call.Placements.begin(), call.Placements.end(),
                    [](const TReferencePlacement& r) { return r.Reference >= 0; }))
        return {};
    if (std::none_of(p.Sample.begin(), p.Sample.end(), [](const TSample& s) { return s.SampleType == stReference; }))
        return "there is no reference sequence to align to";
    if (call.Placements.empty()) return "there is no contig and no selected read outside a contig to genotype";
    return "no contig or read matches a reference at least 80 % over half its length";
}

std::vector<std::string> ampliko::ReadsGenotypedAlone(const TAssemblyProject& p, const TVariantCall& call) {
    std::vector<std::string> names;
    for (const TReferencePlacement& place : call.Placements)
        if (place.Read >= 0 && place.Reference >= 0) names.push_back(PlacementName(p, place.Contig, place.Read));
    return names;
}

namespace {
// "12-40 one strand": runs of the expected sequence both strands do not cover.
std::vector<std::string> UncoveredStretches(const std::vector<uint8_t>& strands, int64_t first, int64_t length) {
    std::vector<std::string> out;
    auto kindAt = [&](int64_t position) { // 0 both, 1 one strand, 2 none
        const int64_t k = position - first;
        const uint8_t m = k >= 0 && k < static_cast<int64_t>(strands.size()) ? strands[static_cast<size_t>(k)] : 0;
        return m == 3 ? 0 : m == 0 ? 2 : 1;
    };
    for (int64_t from = 1; from <= length;) {
        const int kind = kindAt(from);
        int64_t to = from;
        while (to + 1 <= length && kindAt(to + 1) == kind) ++to;
        if (kind != 0)
            out.push_back(std::to_string(from) + "-" + std::to_string(to) + (kind == 1 ? " one strand" : " not covered"));
        from = to + 1;
    }
    return out;
}
} // namespace

void ampliko::CheckClone(const TAssemblyProject& p, TSpecimenResult& r, const TSample& expected) {
    r.CloneDifferences.clear();
    r.CloneUncovered.clear();
    const std::string letters = ReferenceLetters(expected);
    const auto length = static_cast<int64_t>(letters.size());
    TVariantCall call;
    if (r.Contig >= 0 && static_cast<size_t>(r.Contig) < p.Contig.size() && length > 0) {
        TReferencePlacement place;
        place.Contig = r.Contig;
        CallSubject(p, r.Contig, nullptr, {{0, letters, &expected}}, p.Contig[static_cast<size_t>(r.Contig)].Name, place, call);
    }
    const TReferencePlacement* placed =
        call.Placements.empty() || call.Placements[0].Reference < 0 ? nullptr : &call.Placements[0];
    for (const TVariant& v : call.Variants)
        r.CloneDifferences.push_back(v.Hgvs + (v.Heterozygous ? " het" : "") + (v.Coding.empty() ? "" : " " + v.Coding));
    r.CloneUncovered = placed ? UncoveredStretches(placed->Strands, placed->First, length)
                              : std::vector<std::string>{length > 0 ? "1-" + std::to_string(length) + " not covered"
                                                                    : "the expected sequence is empty"};
    r.CloneVerdict = !r.CloneDifferences.empty() ? "differs" : !r.CloneUncovered.empty() ? "incomplete" : "matches";
}

std::vector<std::string> ampliko::CheckClones(const TAssemblyProject& p, TSpecimenResultArray& results,
                                              const std::vector<TSample>& expected) {
    std::vector<std::string> unchecked;
    auto named = [&](const std::string& name) -> const TSample* {
        for (const TSample& e : expected)
            if (e.Name == name || e.Name.substr(0, e.Name.find_first_of(" \t")) == name) return &e;
        return nullptr;
    };
    for (TSpecimenResult& r : results) {
        const TSample* record = expected.size() == 1 ? &expected.front() : nullptr;
        std::string wanted;
        for (uint32_t id : r.Samples)
            if (const TSpecimenAssignment* a = id < p.Sample.size() ? AssignmentOf(p.SpecimenTableIn, p.Sample[id]) : nullptr;
                a && !a->Expect.empty())
                wanted = a->Expect;
        if (!wanted.empty()) record = named(wanted);
        // Without a sheet's word, a record named as the specimen is its own.
        if (!record && wanted.empty() && expected.size() > 1) record = named(r.Name);
        if (!record) {
            r.CloneVerdict.clear();
            unchecked.push_back(r.Name + (wanted.empty() ? ": no expected sequence is named after it, and the sample sheet "
                                                           "names none for it"
                                                         : ": no expected sequence is named \"" + wanted + "\""));
            continue;
        }
        CheckClone(p, r, *record);
    }
    return unchecked;
}
