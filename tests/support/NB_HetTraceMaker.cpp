/*
 * Makes read pairs with known heterozygous bases and indels by mixing signal inside real traces.
 * TPairMaker loads and assembles a pair once to learn which trace index of each read lies under
 * each shared column. Make then changes fresh copies of both traces at matching places, recalls
 * the altered peaks and assembles the pair again with the same settings. The remaining functions
 * translate between trace indexes, read positions and contig columns. They do so by counting the
 * read's own bases, since gaps put in by assembly have no peak.
 */
#include "support/NB_HetTraceMaker.h"

#include "assembly/NB_Assembler.h"
#include "assembly/NB_ContigOperations.h"
#include "core/NB_DataObjects.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "support/TestFiles.h"
#include "trimming/NB_Trimming.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace ampliko::hettraces {
namespace {
// Returns the channels in use for writing, so mixing changes the trace itself and not a copy.
TNBFourLanesWordArray& LanesOf(TTraceDataObject& t) {
    return t.ProcTrace[0].empty() ? t.RawTrace : t.ProcTrace;
}

size_t LaneOf(uint8_t code) {
    return static_cast<size_t>(std::find(std::begin(kTraceLaneCodes), std::end(kTraceLaneCodes), code) -
                               std::begin(kTraceLaneCodes));
}

// Rounds and limits before the cast, since a sum above 65535 would otherwise wrap round to a small
// value.
uint16_t Clamped(double v) {
    return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 65535L));
}

// The scans that belong to peak i: from halfway to the previous peak to halfway to the next.
std::pair<size_t, size_t> ScansOf(const TTraceDataObject& t, size_t i, size_t scans) {
    const size_t at = t.PLOC[i];
    // The first peak has no neighbour before it and reaches 6 scans back, or to scan 0 when it
    // stands nearer than that: a peak at 4 starts at 0.
    const size_t from = i > 0 ? (t.PLOC[i - 1] + at + 1) / 2 : (at >= 6 ? at - 6 : 0);
    const size_t to = i + 1 < t.PLOC.size() ? (at + t.PLOC[i + 1] + 1) / 2 : std::min(scans, at + 6);
    return {from, std::min(to, scans)};
}

// The low four bits hold the call the read came with, the high four the letter it shows now. Low
// bits of zero mark a byte without a peak, such as a gap, while an own base that was deleted keeps
// its low bits and still counts as a peak.
bool IsOwnBase(char byte) {
    return (static_cast<uint8_t>(byte) & 0x0F) != 0;
}

TTraceDataObject& TraceOf(TSample& s) {
    auto* t = dynamic_cast<TTraceDataObject*>(s.SignalData.get());
    if (!t) throw std::runtime_error(s.Name + " has no trace");
    return *t;
}
} // namespace

// Moves part of the strongest channel at one peak into that of the second base. A base past the
// last peak, a second base equal to the strongest, or a code that is not a single base changes
// nothing.
void MixBase(TTraceDataObject& t, size_t base, uint8_t second, double fraction) {
    auto& lanes = LanesOf(t);
    if (base >= t.PLOC.size()) return;
    const size_t scans = lanes[0].size();
    const auto heights = PeakHeightsAtCalls(t)[base];
    const size_t acgt = static_cast<size_t>(std::max_element(heights.begin(), heights.end()) - heights.begin());
    // Heights come in the order of the codes 8, 4, 2, 1, which need not be the order of the
    // channels, so the index goes through its code.
    const size_t from = LaneOf(std::array<uint8_t, 4>{8, 4, 2, 1}[acgt]), to = LaneOf(second);
    if (from == to || to >= 4) return;
    const auto [first, last] = ScansOf(t, base, scans);
    for (size_t x = first; x < last; ++x) {
        // Worked out before either channel is written: at a height of 1000 and a fraction of 0.4,
        // one channel falls to 600 and the other gains 400.
        const double moved = fraction * lanes[from][x];
        lanes[from][x] = Clamped(lanes[from][x] - moved);
        lanes[to][x] = Clamped(lanes[to][x] + moved);
    }
}

// From fromBase on, each peak becomes a blend of itself and the peak `shift` places further on, as
// two alleles out of step would look. fromBase + shift must not be negative, or nothing is mixed.
void MixShifted(TTraceDataObject& t, size_t fromBase, int shift, double fraction) {
    auto& lanes = LanesOf(t);
    // The blend reads from this copy. With a negative shift the source lies before the peak being
    // written and has already been blended, so reading it in place would mix it twice.
    const TNBFourLanesWordArray old = lanes;
    const size_t scans = old[0].size(), n = t.PLOC.size();
    for (size_t i = fromBase; i < n; ++i) {
        const auto j = static_cast<int64_t>(i) + shift;
        // With 500 peaks and a shift of 3 the loop ends at peak 497, and the last three keep their
        // own signal.
        if (j < 0 || static_cast<size_t>(j) >= n) break;
        const auto [a0, a1] = ScansOf(t, i, scans);
        const auto [b0, b1] = ScansOf(t, static_cast<size_t>(j), scans);
        for (size_t x = a0; x < a1; ++x) {
            // The same place within the other peak's stretch.
            const double f = a1 > a0 ? static_cast<double>(x - a0) / static_cast<double>(a1 - a0) : 0;
            const size_t src = std::min(scans - 1, b0 + static_cast<size_t>(f * static_cast<double>(b1 - b0)));
            for (size_t lane = 0; lane < 4; ++lane)
                lanes[lane][x] = Clamped((1 - fraction) * old[lane][x] + fraction * old[lane][src]);
        }
    }
}

// Gives one code, not a letter, per peak; on equal heights the base that comes first in the order
// 8, 4, 2, 1 wins.
std::string CallPeaks(const TTraceDataObject& t) {
    std::string calls;
    for (const auto& h : PeakHeightsAtCalls(t))
        calls += static_cast<char>(
            std::array<uint8_t, 4>{8, 4, 2, 1}[static_cast<size_t>(std::max_element(h.begin(), h.end()) - h.begin())]);
    return calls;
}

// Takes the reads by value because they are moved into the project, so a caller that still needs
// its own must pass a copy.
std::unique_ptr<TAssemblyProject> AssemblePair(std::vector<TSample> reads) {
    auto p = std::make_unique<TAssemblyProject>();
    for (TSample& s : reads) {
        s.IsSelected = true;
        UpdateSecondaryCalls(s, p->SecondaryPeakRatio);
        p->Sample.push_back(std::move(s));
    }
    // As a user runs a pair: quality clipping at Phred 20, overlaps of 30 bases.
    p->DoQualityScoreClipping = true;
    p->ProbabilityClippingValue = 20;
    p->MinOverlap = 30;
    TrimSequences(*p, *p);
    Bit4kmerAssemble(*p, *p);
    return p;
}

namespace {
// Only a single contig of two reads in opposite directions gives a layout; otherwise the default
// one comes back, which the constructor tests through Ok().
TPairLayout LayoutOf(const TAssemblyProject& p) {
    TPairLayout out;
    if (p.Contig.size() != 1 || p.Contig[0].SeqID.size() != 2) return out;
    const uint32_t a = p.Contig[0].SeqID[0], b = p.Contig[0].SeqID[1];
    if (p.Sample[a].IsReverseComplementary == p.Sample[b].IsReverseComplementary) return out;
    out.Forward = p.Sample[a].IsReverseComplementary ? b : a;
    out.Reverse = p.Sample[a].IsReverseComplementary ? a : b;
    // Column -> trace index of each read's own bases in its clear range.
    auto indexByColumn = [&](const TSample& s) {
        std::vector<std::pair<int64_t, size_t>> at;
        const size_t own = static_cast<size_t>(std::count_if(s.SSSeq.begin(), s.SSSeq.end(), IsOwnBase));
        // A trim of 0 means that this end is not trimmed; positions count from 1 and both ends are
        // included.
        const int64_t first = s.LeftTrim == 0 ? 1 : s.LeftTrim,
                      last = s.RightTrim == 0 ? static_cast<int64_t>(s.SSSeq.size()) : s.RightTrim;
        size_t j = 0;
        for (size_t q = 0; q < s.SSSeq.size(); ++q) {
            if (!IsOwnBase(s.SSSeq[q])) continue;
            const auto pos = static_cast<int64_t>(q) + 1;
            // A reversed read is stored backwards, so its trace index counts from the end: with
            // 700 own bases the first one stored is trace index 699. Deleted bases give no entry.
            if (pos >= first && pos <= last && (static_cast<uint8_t>(s.SSSeq[q]) >> 4) != 0)
                at.emplace_back(pos + s.Offset, s.IsReverseComplementary ? own - 1 - j : j);
            // Own bases outside the clear range or deleted by an edit still advance the count,
            // because their peaks remain in the trace.
            ++j;
        }
        return at;
    };
    const auto f = indexByColumn(p.Sample[out.Forward]), r = indexByColumn(p.Sample[out.Reverse]);
    size_t k = 0;
    // Both lists ascend by column, so one pass with a second index finds the columns where both
    // reads have a base.
    for (const auto& [column, index] : f) {
        while (k < r.size() && r[k].first < column) ++k;
        if (k == r.size() || r[k].first != column) continue;
        out.Columns.push_back(column);
        out.ForwardIndex.push_back(index);
        out.ReverseIndex.push_back(r[k].second);
        // Undoes pos + Offset from above: column 15 in a read with offset 10 is position 5, index
        // 4. The shift by four takes the letter shown now.
        out.Bases.push_back(static_cast<uint8_t>(
            static_cast<uint8_t>(p.Sample[out.Forward].SSSeq[static_cast<size_t>(column - p.Sample[out.Forward].Offset - 1)]) >>
            4));
    }
    return out;
}

// Gives a loaded read its mixed trace, and at the peaks the mixing changed the calls a base
// caller makes of them; its own calls and qualities stay elsewhere.
void Recall(TSample& s, const TTraceDataObject& t) {
    // Must be read before the sample's trace is replaced at the end, since the comparison of old
    // and new heights decides which calls change.
    const auto before = PeakHeightsAtCalls(*dynamic_cast<const TTraceDataObject*>(s.SignalData.get()));
    const auto after = PeakHeightsAtCalls(t);
    std::string codes = SourceNibbles(s.SSSeq);
    const std::string called = CallPeaks(t);
    // With a different number of calls and peaks the two cannot be matched one to one, so all
    // calls are taken from the peaks.
    if (codes.size() != after.size()) codes = called;
    for (size_t i = 0; i < codes.size() && i < before.size(); ++i)
        if (before[i] != after[i]) codes[i] = called[i];
    InitEditNibbles(codes);
    s.SSSeq = codes;
    s.SignalData = std::make_unique<TTraceDataObject>(t);
}
} // namespace

TPairMaker::TPairMaker(const std::string& forwardFile, const std::string& reverseFile) {
    TAssemblyProject loader;
    for (const std::string& f : {forwardFile, reverseFile})
        if (testsupport::LoadFile(loader, f) == 0) throw std::runtime_error(f + " could not be read");
    Loaded = loader.Sample;
    // Receives a copy, so Loaded keeps the reads as they were read from file and each later Make
    // starts from the same state.
    const auto assembled = AssemblePair(Loaded);
    Layout = LayoutOf(*assembled);
    if (!Ok()) return;
    // Reads are matched by name rather than by index, so the two files must give different names.
    auto loadedIndex = [&](uint32_t assembledIndex) {
        const std::string& name = assembled->Sample[assembledIndex].Name;
        return static_cast<size_t>(std::find_if(Loaded.begin(), Loaded.end(), [&](const TSample& s) { return s.Name == name; }) -
                                   Loaded.begin());
    };
    ForwardLoaded = loadedIndex(Layout.Forward);
    ReverseLoaded = loadedIndex(Layout.Reverse);
}

// The result is dereferenced without a test, so the project must contain the forward read, as
// those from Make do.
const TSample& TPairMaker::Forward(const TAssemblyProject& p) const {
    return *std::find_if(p.Sample.begin(), p.Sample.end(), [&](const TSample& s) { return s.Name == ForwardName(); });
}

std::unique_ptr<TAssemblyProject> TPairMaker::Make(const std::vector<TSnvTruth>& snvs, const TIndelTruth* indel,
                                                   std::string* truthForward, size_t* firstIndex) const {
    std::vector<TSample> reads = Loaded;
    TTraceDataObject forward = TraceOf(reads[ForwardLoaded]), reverse = TraceOf(reads[ReverseLoaded]);
    // Single bases are mixed in before the indel, so the shifted allele carries them too. The
    // reverse trace shows the other strand, hence the complement there.
    for (const TSnvTruth& s : snvs) {
        MixBase(forward, Layout.ForwardIndex[s.Slot], s.Second, s.Fraction);
        MixBase(reverse, Layout.ReverseIndex[s.Slot], ComplementCode(s.Second), s.Fraction);
    }
    if (indel) {
        const size_t f = Layout.ForwardIndex[indel->Slot], r = Layout.ReverseIndex[indel->Slot];
        const int d = std::abs(indel->Shift);
        // The reverse trace meets the indel from its other end (see the header).
        const size_t reverseFrom = indel->Shift > 0 ? r - static_cast<size_t>(d) + 1 : r + 1 + static_cast<size_t>(d);
        // Taken before the shift is mixed in, because the blend can change which channel is
        // tallest.
        const std::string original = CallPeaks(forward);
        MixShifted(forward, f, indel->Shift, indel->Fraction);
        MixShifted(reverse, reverseFrom, indel->Shift, indel->Fraction);
        if (truthForward) {
            truthForward->clear();
            // The truth is the second allele's codes from the breakpoint on: with a shift of 3 it
            // begins with the call at f + 3 and stops where the trace does.
            for (size_t i = f; i < original.size(); ++i) {
                const auto j = static_cast<int64_t>(i) + indel->Shift;
                if (j < 0 || static_cast<size_t>(j) >= original.size()) break;
                *truthForward += original[static_cast<size_t>(j)];
            }
        }
        // Written only when an indel is given; otherwise the caller's value stays.
        if (firstIndex) *firstIndex = f;
    }
    Recall(reads[ForwardLoaded], forward);
    Recall(reads[ReverseLoaded], reverse);
    return AssemblePair(std::move(reads));
}

TTraceAlleles AllelesInTraceOrder(const TSample& s, const TReadIndel& indel) {
    TTraceAlleles out;
    const size_t own = static_cast<size_t>(std::count_if(s.SSSeq.begin(), s.SSSeq.end(), IsOwnBase));
    // Position counts from 1 and includes gaps, so the own bases before it give the index of the
    // peak.
    const auto before = static_cast<size_t>(
        std::count_if(s.SSSeq.begin(), s.SSSeq.begin() + static_cast<std::ptrdiff_t>(indel.Position - 1), IsOwnBase));
    // In a reversed read with 700 own bases, 250 of them before the position, the breakpoint is
    // trace index 449, and the alleles are turned to the same strand.
    out.Breakpoint = s.IsReverseComplementary ? own - 1 - before : before;
    out.Longer = s.IsReverseComplementary ? ReverseComplementLetters(indel.Longer) : indel.Longer;
    out.Shorter = s.IsReverseComplementary ? ReverseComplementLetters(indel.Shorter) : indel.Shorter;
    return out;
}

// Looks only at the first contig and at a read that lies forward in it, where stored order and
// trace order agree. The column is the position from 1 plus the offset; 0 means not found.
int64_t ColumnOfForwardBase(const TAssemblyProject& p, const std::string& name, size_t index) {
    if (p.Contig.empty()) return 0;
    for (uint32_t id : p.Contig[0].SeqID) {
        const TSample& s = p.Sample[id];
        if (s.Name != name || s.IsReverseComplementary) continue;
        size_t j = 0;
        for (size_t q = 0; q < s.SSSeq.size(); ++q) {
            if (!IsOwnBase(s.SSSeq[q])) continue;
            if (j++ == index) return static_cast<int64_t>(q) + 1 + s.Offset;
        }
    }
    return 0;
}
// Takes all contigs apart and selects the forward read alone, returning its index in the project.
// The name must be present, since 0 is also what comes back without a match.
uint32_t KeepForwardAlone(TAssemblyProject& p, const TPairMaker& maker) {
    while (!p.Contig.empty()) DissolveContig(p, 0);
    uint32_t read = 0;
    for (size_t i = 0; i < p.Sample.size(); ++i) {
        p.Sample[i].IsSelected = p.Sample[i].Name == maker.ForwardName();
        if (p.Sample[i].IsSelected) read = static_cast<uint32_t>(i);
    }
    return read;
}

std::string OwnLetters(const TSample& s) {
    std::string out;
    // Gaps and deleted bases are left out, so the string can be shorter than the trace has peaks.
    for (char byte : s.SSSeq)
        if (const auto code = static_cast<uint8_t>(static_cast<uint8_t>(byte) >> 4); IsOwnBase(byte) && code != 0)
            out += std::popcount(code) == 1 ? CodeToLetter(code) : 'N';
    return out;
}

void CallMixedAsN(TSample& s, size_t from, double ratio) {
    size_t own = 0;
    for (char& byte : s.SSSeq) {
        if (!IsOwnBase(byte)) continue;
        // 0xFF sets both halves of the byte, so the original call and the letter shown now both
        // become N.
        if (own >= from && own < s.SecondaryCalls.size() && s.SecondaryCalls[own] != 0) byte = static_cast<char>(0xFF);
        ++own;
    }
    // Comes after the loop, which reads the old secondary calls while it changes the bases.
    UpdateSecondaryCalls(s, ratio);
}

// Counts own bases in stored order and returns a position from 1, gaps included, or 0 when the
// read has too few.
int64_t PositionOfBase(const TSample& s, size_t index) {
    size_t own = 0;
    for (size_t k = 0; k < s.SSSeq.size(); ++k)
        if (IsOwnBase(s.SSSeq[k]) && own++ == index) return static_cast<int64_t>(k) + 1;
    return 0;
}
} // namespace ampliko::hettraces
