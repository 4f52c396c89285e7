/*
 * Estimates from a chromatogram what a genome edit did to a mixture of DNA copies. AnalyseEditing
 * reads the edited trace and, if given, a control into TTrace, turns the control to the edited
 * trace's direction, and has FindCuts place the cuts on the frame, which is the control or else
 * the edited trace. With a control, ReadSpectrum aligns the bases before the cut, predicts the
 * peaks of each candidate allele beyond it and fits their mixture; the alignment it leaves behind
 * is what ReadBaseEdits then uses. Positions inside are 0-based frame indices, and TNumbering
 * turns them into the numbers reported.
 */
#include "editing/NB_GenomeEditing.h"

#include "assembly/NB_PairwiseAlignment.h"
#include "core/NB_ClearRange.h"
#include "core/NB_DataObjects.h"
#include "core/NB_FileIO.h"
#include "core/NB_Quality.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "editing/NB_NoiseModel.h"
#include "editing/NB_NonNegativeLeastSquares.h"
#include "trimming/NB_Trimming.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>

namespace ampliko {
namespace {
constexpr int kStartReach = 3;            // deletions start within this many bases of the cut
constexpr int64_t kUpstreamAligned = 150; // control bases before the cut aligned with the edited trace
// Fewest good control bases needed before the fitted region. Twice this number is also the least
// alignment score at which AnalyseEditing takes two traces to share a sequence.
constexpr int64_t kLeastUpstream = 40;
// Also the least share of matches for which TNumbering accepts a reference.
constexpr double kLeastUpstreamIdentity = 0.8;
constexpr int64_t kLongestWindow = 200; // positions fitted beyond the cut
// Serves three checks: the good bases a trace must have, the bases a reference must align over,
// and the positions beyond the cut the fit must have.
constexpr int64_t kShortestWindow = 40;
constexpr double kGoodStretchCutoff = 0.05; // error probability of the good stretch of a trace
constexpr double kLeastAlleleShare = 0.01;  // smaller shares are the fit's noise
constexpr int kMostGuideMismatches = 2;
constexpr int64_t kPictureBefore = 20, kPictureAfter = 40;
constexpr int kNoiseReach = 5; // positions beside the base-edit window left out of its noise

using TShare = std::array<double, 4>; // A C G T

// The order A C G T makes the complement of index i equal to 3 - i, which the code for reversed
// traces relies on. An N or any other letter gives -1, so callers must test the result before
// indexing with it.
int LetterIndex(char l) {
    switch (l) {
    case 'A':
        return 0;
    case 'C':
        return 1;
    case 'G':
        return 2;
    case 'T':
        return 3;
    default:
        return -1;
    }
}

// Rounds to a whole percent for messages: 0.734 gives "73".
std::string Percent(double share) {
    return std::to_string(std::lround(100 * share));
}

// A chromatogram as the analysis reads it, in one orientation: the base calls, each call's
// channel proportions at its peak, the qualities, the clear range and its good stretch.
struct TTrace {
    std::string Name;
    std::string Letters;
    std::vector<TShare> Share;  // each call's channels as shares of its peak
    std::vector<TShare> Height; // each call's channels over the mean peak around it
    std::vector<int> Phred;
    // 0-based and half-open, in this orientation; Reverse() recomputes both pairs.
    int64_t ClearFirst = 0, ClearLast = 0; // [First, Last)
    // Lies within the clear range. Noise is measured here, and for a control it also bounds the
    // fit.
    int64_t GoodFirst = 0, GoodLast = 0;
    bool Reversed = false; // runs against its file
    // Borrowed from the sample, which must outlive this object. Its scans and lanes stay in the
    // file's own order even after Reverse(), so they have to be reached through OwnIndex() and
    // complemented when Reversed is set.
    const TTraceDataObject* Data = nullptr;

    int64_t Size() const { return static_cast<int64_t>(Letters.size()); }
    // The index in the trace's own order of a position of this orientation.
    int64_t OwnIndex(int64_t i) const { return Reversed ? Size() - 1 - i : i; }
};

std::string NameOf(const TTrace& t) {
    return NameForMessage(t.Name);
}

// The low nibble holds the source's own call. Where it is 0 the trace has no call at that
// position, so such positions must not be counted when sequence positions are matched to peaks.
bool IsOwnBase(char byte) {
    return (static_cast<uint8_t>(byte) & 0x0F) != 0;
}

// The clear range as indices into the trace's own order: [first, last).
std::pair<int64_t, int64_t> ClearInTraceOrder(const TSample& s, int64_t n) {
    // The range is in sequence positions, which may include ones without a call of the trace, so
    // own bases are counted up to each end. With 10 calls, none missing, and a range of 3 to 9,
    // before is 2 and upTo is 9, giving [2, 9). For a sample stored reverse complemented the same
    // range becomes [1, 8).
    const TClearRange r = ClearRange(s);
    int64_t before = 0, upTo = 0;
    for (int64_t p = 1; p <= static_cast<int64_t>(s.SSSeq.size()); ++p) {
        if (!IsOwnBase(s.SSSeq[static_cast<size_t>(p - 1)])) continue;
        if (p < r.First) ++before;
        if (p <= r.Last) ++upTo;
    }
    return s.IsReverseComplementary ? std::pair{n - upTo, n - before} : std::pair{before, upTo};
}

std::vector<int> PhredInTraceOrder(const TSample& s, const TTraceDataObject& t, const std::string& codes) {
    std::vector<int> phred;
    // Stored qualities are usable when there is one per sequence position; otherwise they are
    // estimated from the peaks, which already come in trace order.
    if (HoldsNoQualityValues(s) || s.QualityScores.size() != s.SSSeq.size()) {
        for (char q : EstimatedTraceQualities(t, codes)) phred.push_back(static_cast<uint8_t>(q));
    } else {
        for (size_t p = 0; p < s.SSSeq.size(); ++p)
            if (IsOwnBase(s.SSSeq[p])) phred.push_back(PhredAt(s, p));
        if (s.IsReverseComplementary) std::reverse(phred.begin(), phred.end());
    }
    // Pads with 0 or cuts, so that there is exactly one value per call and later code can index by
    // call.
    phred.resize(codes.size(), 0);
    return phred;
}

// Signals add where alleles mix, shares do not: the fit reads heights, each over the mean peak
// of the calls around it, so that the trace's slow fall in signal along its length drops out.
void ScaleToLocalMean(const std::vector<double>& totals, std::vector<TShare>& heights) {
    constexpr int64_t kReach = 10;
    const auto n = static_cast<int64_t>(totals.size());
    // Prefix sums give each window's total by one subtraction. The window is the call and ten on
    // either side, 21 calls, and is cut short at the ends of the trace, with the divisor
    // following.
    std::vector<double> prefix(static_cast<size_t>(n) + 1, 0);
    for (int64_t i = 0; i < n; ++i)
        prefix[static_cast<size_t>(i) + 1] = prefix[static_cast<size_t>(i)] + totals[static_cast<size_t>(i)];
    for (int64_t i = 0; i < n; ++i) {
        const int64_t a = std::max<int64_t>(0, i - kReach), b = std::min(n, i + kReach + 1);
        // All four channels are divided by the mean of the summed peaks, so an ordinary call adds
        // up to about 1. With a local mean of 800, a channel of 900 becomes 1.125. A stretch
        // without signal gives 0 and avoids dividing by zero.
        const double mean = (prefix[static_cast<size_t>(b)] - prefix[static_cast<size_t>(a)]) / static_cast<double>(b - a);
        for (double& v : heights[static_cast<size_t>(i)]) v = mean > 0 ? v / mean : 0;
    }
}

std::optional<TTrace> ReadTrace(const TSample& s, const std::string& role, std::string& error) {
    // The cast gives null both for a sample without signal data and for one whose signal is of
    // another kind, such as a flowgram.
    const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    const std::string name = NameForMessage(s.Name);
    if (!t || t->PLOC.empty()) {
        error = "the " + role + " " + name + " has no chromatogram: genome editing reads the peaks of a trace";
        return std::nullopt;
    }
    const std::string codes = SignalCallsInTraceOrder(s);
    const auto& lanes = t->ProcTrace[0].empty() ? t->RawTrace : t->ProcTrace;
    // The shortest lane sets the limit, so that one scan number is valid in all four lanes.
    const size_t scans = std::min({lanes[0].size(), lanes[1].size(), lanes[2].size(), lanes[3].size()});
    // Each call needs its own peak, and each peak must lie inside the lanes. The code below and
    // the later sampling index by call and scan on the strength of this check.
    if (codes.size() != t->PLOC.size() || std::any_of(t->PLOC.begin(), t->PLOC.end(), [&](uint16_t x) { return x >= scans; })) {
        error = "the " + role + " " + name + ": its base calls and the peaks of its trace do not pair up";
        return std::nullopt;
    }
    TTrace out;
    out.Name = s.Name;
    out.Data = t;
    for (char c : codes) {
        const auto code = static_cast<uint8_t>(c);
        // A call of more than one base, or of none, becomes N. LetterIndex() gives -1 for it, and
        // noise and discordance skip it.
        out.Letters += std::popcount(code) == 1 ? CodeToLetter(code) : 'N';
    }
    std::vector<double> totals;
    for (uint16_t x : t->PLOC) {
        TShare v{};
        // The lanes come in the order of kTraceLaneCodes and are put into A C G T order here,
        // which everything after this point assumes.
        for (size_t lane = 0; lane < 4; ++lane)
            v[static_cast<size_t>(LetterIndex(CodeToLetter(kTraceLaneCodes[lane])))] = lanes[lane][x];
        const double sum = v[0] + v[1] + v[2] + v[3];
        totals.push_back(sum);
        // The heights must be stored before the next line turns v into shares. They are still raw
        // here, until ScaleToLocalMean() runs over the whole trace.
        out.Height.push_back(v);
        // With no signal at all the four channels share equally, so the call favours no base.
        for (double& x4 : v) x4 = sum > 0 ? x4 / sum : 0.25;
        out.Share.push_back(v);
    }
    ScaleToLocalMean(totals, out.Height);
    out.Phred = PhredInTraceOrder(s, *t, codes);
    std::tie(out.ClearFirst, out.ClearLast) = ClearInTraceOrder(s, out.Size());
    std::string phred;
    for (int q : out.Phred) phred += static_cast<char>(std::clamp(q, 0, kHighestPhred));
    // The clipping works on 1-based inclusive positions: the clear range [10, 500) goes in as 11
    // to 500, and the result is turned back two lines below. An empty clear range would make left
    // larger than right and is not clipped.
    auto left = static_cast<uint32_t>(out.ClearFirst + 1), right = static_cast<uint32_t>(out.ClearLast);
    if (left <= right) ClipByErrorProbability(phred, kGoodStretchCutoff, left, right);
    out.GoodFirst = std::max<int64_t>(out.ClearFirst, left - 1);
    out.GoodLast = std::min<int64_t>(out.ClearLast, right);
    // An edited trace's mixed peaks may leave it no good stretch to speak of: its clear range
    // stands in; a control needs one.
    if (out.GoodLast - out.GoodFirst < kShortestWindow && role != "control") {
        out.GoodFirst = out.ClearFirst;
        out.GoodLast = out.ClearLast;
    }
    if (out.GoodLast - out.GoodFirst < kShortestWindow) {
        error = "the " + role + " " + name + " has " + std::to_string(std::max<int64_t>(0, out.GoodLast - out.GoodFirst)) +
                " good bases (error probability below 0.05) in its clear range: too few to read an edit from";
        return std::nullopt;
    }
    return out;
}

// Turns the view of the trace to the other strand, while the signal behind Data stays as it is.
// Calling it twice restores the first state.
void Reverse(TTrace& t) {
    t.Letters = ReverseComplementLetters(t.Letters);
    for (auto* values : {&t.Share, &t.Height}) {
        std::reverse(values->begin(), values->end());
        // Reversing the A C G T order swaps A with T and C with G, the complement of each channel.
        for (TShare& v : *values) v = {v[3], v[2], v[1], v[0]};
    }
    std::reverse(t.Phred.begin(), t.Phred.end());
    const int64_t n = t.Size();
    // std::exchange hands out the old Last while storing the new one, which is computed from the
    // old First, so neither end is overwritten too early. With 700 calls, [20, 650) becomes [50,
    // 680).
    t.ClearFirst = n - std::exchange(t.ClearLast, n - t.ClearFirst);
    t.GoodFirst = n - std::exchange(t.GoodLast, n - t.GoodFirst);
    t.Reversed = !t.Reversed;
}

std::string GoodLetters(const TTrace& t) {
    return t.Letters.substr(static_cast<size_t>(t.GoodFirst), static_cast<size_t>(t.GoodLast - t.GoodFirst));
}

// Positions as the user reads them: on the reference when one aligns, else on the numbering
// trace's own bases (1-based, its file's orientation).
class TNumbering {
public:
    TNumbering(const TTrace& frame, const TSample* reference, std::vector<std::string>& notes) : Frame(frame) {
        // An empty name marks a run without a control: AnalyseEditing clears it on the copy it
        // passes in.
        Kind = frame.Name.empty() ? "edited" : "control";
        if (!reference) return;
        std::string ref;
        for (char c : CallsInTraceOrder(*reference)) {
            const auto code = static_cast<uint8_t>(c);
            ref += std::popcount(code) == 1 ? CodeToLetter(code) : 'N';
        }
        // The alignment is made in the file's own order, because OnReference is indexed by own
        // index.
        std::string own = frame.Letters;
        if (frame.Reversed) own = ReverseComplementLetters(own);
        const std::string good =
            own.substr(static_cast<size_t>(frame.OwnIndex(frame.Reversed ? frame.GoodLast - 1 : frame.GoodFirst)),
                       static_cast<size_t>(frame.GoodLast - frame.GoodFirst));
        // In a reversed frame the last good base comes first in the file. With 700 calls and a
        // good stretch of [50, 680), frame index 679 is own index 20, where the good letters
        // start.
        const int64_t goodStart = frame.OwnIndex(frame.Reversed ? frame.GoodLast - 1 : frame.GoodFirst);
        const auto plus = AlignWithFreeEnds(good, ref);
        const std::string refMinus = ReverseComplementLetters(ref);
        const auto minus = AlignWithFreeEnds(good, refMinus);
        // The reference may be written on either strand. The better score wins, and on a tie the
        // strand as given.
        const bool useMinus = minus && (!plus || minus->Score > plus->Score);
        const auto& a = useMinus ? minus : plus;
        // On a poor match OnReference stays empty, so operator() falls back to the trace's own
        // bases and the analysis goes on with a note instead of an error.
        if (!a || a->Aligned < kShortestWindow ||
            static_cast<double>(a->Matches) < kLeastUpstreamIdentity * static_cast<double>(a->Aligned)) {
            notes.push_back("the reference " + NameForMessage(reference->Name) +
                            " does not align with the trace; positions are numbered on the trace's own bases");
            return;
        }
        // 0 can mark a base without a reference position because real positions start at 1.
        OnReference.assign(own.size(), 0);
        int64_t q = a->QueryStart, r = a->RefStart;
        const auto refLen = static_cast<int64_t>(ref.size());
        for (const TCigarOp& op : a->Ops) {
            for (int j = 0; j < op.Length; ++j) {
                if (op.Op != 'D' && op.Op != 'I')
                    OnReference[static_cast<size_t>(goodStart + q + j)] = useMinus ? refLen - (r + j) : r + j + 1;
            }
            if (op.Op != 'D') q += op.Length;
            if (op.Op != 'I') r += op.Length;
        }
        // Outside the aligned stretch, count on from its ends.
        Extend();
        Kind = "reference";
        Minus = useMinus;
    }

    // An index outside the frame is taken as its nearest end, so callers need not test positions
    // beside a cut. Without a reference, frame index 0 of a reversed trace with 700 calls reads as
    // base 700, its place in the file.
    int64_t operator()(int64_t frameIndex) const {
        const int64_t own = Frame.OwnIndex(std::clamp<int64_t>(frameIndex, 0, Frame.Size() - 1));
        if (OnReference.empty()) return own + 1;
        return OnReference[static_cast<size_t>(own)];
    }
    const std::string& Name() const { return Kind; }

private:
    void Extend() {
        const auto n = static_cast<int64_t>(OnReference.size());
        int64_t last = -1;
        for (int64_t i = 0; i < n; ++i)
            if (OnReference[static_cast<size_t>(i)] != 0) {
                if (last < 0)
                    for (int64_t j = 0; j < i; ++j)
                        OnReference[static_cast<size_t>(j)] = Step(OnReference[static_cast<size_t>(i)], j - i);
                last = i;
            } else if (last >= 0) {
                OnReference[static_cast<size_t>(i)] = Step(OnReference[static_cast<size_t>(last)], i - last);
            }
    }
    int64_t Step(int64_t from, int64_t by) const {
        const bool minus = OnReference.size() > 1 && Minus;
        return from + (minus ? -by : by);
    }
    // A reference, not a copy: the trace given to the constructor must live as long as this
    // object. AnalyseEditing keeps it in a local variable.
    const TTrace& Frame;
    std::vector<int64_t> OnReference; // by own index
    std::string Kind;
    bool Minus = false;
};

// Start below 0 means that no place was found; the other fields then keep their starting values.
struct TGuideHit {
    int64_t Start = -1; // frame index of the guide's leftmost base as the frame reads
    // Set when the guide reads on the strand opposite to the frame, its first base then lying at
    // the right end.
    bool Minus = false;
    int Mismatches = 99;
    bool HasPam = false;
    int Hits = 0; // places as good as this one
};

// Every base the frame letter may stand for must be allowed by the pattern. R, which is A or G,
// accepts G but not C, and an N in the frame matches nothing narrower than N. Letters without a
// code never match.
bool MatchesIUPAC(char pattern, char base) {
    const uint8_t p = LetterToCode(pattern), b = LetterToCode(base);
    return p != 0 && b != 0 && (p & b) == b;
}

// A PAM that would reach past either end of the frame counts as absent. An empty PAM is present at
// each place FindGuide asks about, so it does not influence the choice there.
bool PamAt(const std::string& frame, const std::string& pam, int64_t at) {
    if (at < 0 || at + static_cast<int64_t>(pam.size()) > static_cast<int64_t>(frame.size())) return false;
    for (size_t i = 0; i < pam.size(); ++i)
        if (!MatchesIUPAC(pam[i], frame[static_cast<size_t>(at) + i])) return false;
    return true;
}

// `conversions` lets a base that a base editor turns count as matching (the guide then read in
// the edited trace itself).
TGuideHit FindGuide(const std::string& frame, const std::string& guide, const std::string& pam,
                    const std::vector<TConversion>* conversions) {
    TGuideHit best;
    const auto n = static_cast<int64_t>(frame.size()), len = static_cast<int64_t>(guide.size());
    // The minus strand is searched by looking for the reverse complement in the same frame. The
    // PAM, which follows the guide's 3' end, then lies to the left of the match.
    const std::string minusGuide = ReverseComplementLetters(guide), minusPam = ReverseComplementLetters(pam);
    // Conversions are stated on the guide's strand, so for a minus hit both letters are
    // complemented first: with C>T allowed, a G read as A in the frame counts as a match.
    auto converted = [&](char want, char seen, bool minus) {
        if (!conversions) return false;
        const char w = minus ? ComplementLetter(want) : want, s = minus ? ComplementLetter(seen) : seen;
        return std::any_of(conversions->begin(), conversions->end(),
                           [&](const TConversion& c) { return c.From == w && c.To == s; });
    };
    for (int strand = 0; strand < 2; ++strand) {
        const std::string& g = strand ? minusGuide : guide;
        for (int64_t at = 0; at + len <= n; ++at) {
            int mismatches = 0;
            // Counting stops at the third mismatch, since the place is then rejected whatever
            // follows.
            for (int64_t i = 0; i < len && mismatches <= kMostGuideMismatches; ++i) {
                const char want = g[static_cast<size_t>(i)], seen = frame[static_cast<size_t>(at + i)];
                if (want != seen && !converted(want, seen, strand == 1)) ++mismatches;
            }
            if (mismatches > kMostGuideMismatches) continue;
            const bool hasPam =
                strand ? PamAt(frame, minusPam, at - static_cast<int64_t>(pam.size())) : PamAt(frame, pam, at + len);
            // Mismatches weigh first and the PAM settles equal counts: an exact match without a
            // PAM ranks 1 and beats one mismatch with a PAM, which ranks 2.
            const auto rank = [](int mm, bool p) { return mm * 2 + (p ? 0 : 1); };
            if (best.Start < 0 || rank(mismatches, hasPam) < rank(best.Mismatches, best.HasPam)) {
                // A better place starts the count again at 1. Among equal ones the first found
                // stays, so the plus strand goes before the minus strand and left before right.
                best = {at, strand == 1, mismatches, hasPam, 1};
            } else if (rank(mismatches, hasPam) == rank(best.Mismatches, best.HasPam)) {
                ++best.Hits;
            }
        }
    }
    return best;
}

// Where a guide cuts and which frame index each of its positions reads.
struct TGuideSite {
    TGuideHit Hit;
    int64_t Cut = 0; // the cut lies before this frame index
    int64_t Length = 0;
    // Guide positions count from 1 at the guide's 5' end. With Start 100 and Length 20, position 1
    // is index 100 on the plus strand and 119 on the minus strand. Positions outside the guide
    // simply run on, 0 being the base before position 1, so the result can lie outside the frame.
    int64_t FrameIndexOf(int guidePosition) const {
        return Hit.Minus ? Hit.Start + Length - guidePosition : Hit.Start + guidePosition - 1;
    }
};

// One candidate allele from frame index `From` on: a source position of the control for every
// base it shares with it, or an inserted letter.
struct TAllele {
    std::string Change;
    bool Frameshift = false;
    std::vector<int64_t> Source; // >= 0: the control's base; -1 - letter index: an inserted base
};

std::string ChangeText(int64_t change) {
    return change > 0 ? "+" + std::to_string(change) : std::to_string(change);
}

// Builds the allele that loses `deleted` bases from index `at` on and gains `inserted` there, read
// over `length` positions. `at` must not lie before `from`. The indices may run past the control's
// end; UsableLength() shortens the window before they are looked up.
TAllele Spliced(int64_t from, int64_t length, int64_t at, int64_t deleted, const std::string& inserted) {
    TAllele a;
    const int64_t change = static_cast<int64_t>(inserted.size()) - deleted;
    a.Change = change == 0 && deleted == 0 ? "wt" : ChangeText(change);
    // A change that keeps the reading frame still counts as a frameshift from 21 bases on: -3 does
    // not count, while -4 and -21 do.
    a.Frameshift = change % 3 != 0 || std::abs(change) >= 21;
    for (int64_t i = from; i < at && static_cast<int64_t>(a.Source.size()) < length; ++i) a.Source.push_back(i);
    for (char l : inserted)
        if (static_cast<int64_t>(a.Source.size()) < length) a.Source.push_back(-1 - LetterIndex(l));
    // The bases after the deletion close the gap. With from 100, length 6, at 103 and 2 deleted,
    // the sources are 100, 101, 102, 105, 106 and 107.
    for (int64_t i = at + deleted; static_cast<int64_t>(a.Source.size()) < length; ++i) a.Source.push_back(i);
    return a;
}

std::vector<TAllele> IndelsAtCut(int64_t from, int64_t length, int64_t cut, const std::string& control) {
    std::vector<TAllele> out;
    // A deletion must touch the cut, which leaves starts from three bases before it up to the cut
    // itself. A deletion of one base can therefore start at cut - 1 or at cut, and one of three
    // bases or more at four places.
    for (int64_t d = 1; d <= kLongestEditingDeletion; ++d)
        for (int64_t s = cut - kStartReach; s <= cut + kStartReach; ++s)
            if (s >= from && s <= cut && s + d >= cut) out.push_back(Spliced(from, length, s, d, ""));
    static const std::string kLetters = "ACGT";
    // Insertions of one and two bases are tried with every letter, 4 and 16 of them. Trying every
    // longer sequence would multiply the candidates by four per base.
    for (char a : kLetters) {
        out.push_back(Spliced(from, length, cut, 0, std::string(1, a)));
        for (char b : kLetters) out.push_back(Spliced(from, length, cut, 0, std::string{a, b}));
    }
    const auto n = static_cast<int64_t>(control.size());
    // From three bases on an insertion is tried only as a repeat of the control's bases directly
    // before or after the cut. A side with fewer than k bases is left out.
    for (int64_t k = 3; k <= kLongestTemplatedInsertion; ++k) {
        if (cut - k >= 0)
            out.push_back(Spliced(from, length, cut, 0, control.substr(static_cast<size_t>(cut - k), static_cast<size_t>(k))));
        if (cut + k <= n)
            out.push_back(Spliced(from, length, cut, 0, control.substr(static_cast<size_t>(cut), static_cast<size_t>(k))));
    }
    return out;
}

// The donor's sequence put in place of what lies between its homology arms: the longest start
// and end of the donor found in the control (on the donor's better strand).
struct TDonorSite {
    int64_t At = 0, Deleted = 0;
    std::string Inserted;
    bool Found = false;
};

TDonorSite PlaceDonor(const std::string& control, const std::string& donorText) {
    TDonorSite best;
    int64_t bestArms = 0;
    for (const std::string& donor : {donorText, ReverseComplementLetters(donorText)}) {
        const auto n = static_cast<int64_t>(donor.size());
        int64_t left = 0, leftAt = -1;
        // Takes the longest start of the donor, 200 bases at most and 10 at least, that occurs in
        // the control, at its first occurrence. The last donor base is never part of it, so
        // something is left for the other arm.
        for (int64_t k = std::min<int64_t>(n - 1, 200); k >= 10 && leftAt < 0; --k) {
            const auto hit = control.find(donor.substr(0, static_cast<size_t>(k)));
            if (hit != std::string::npos) left = k, leftAt = static_cast<int64_t>(hit);
        }
        if (leftAt < 0) continue;
        int64_t right = 0, rightAt = -1;
        // The right arm must lie at or after the end of the left one in the control and may not
        // share donor bases with it.
        for (int64_t k = std::min<int64_t>(n - left, 200); k >= 10 && rightAt < 0; --k) {
            const auto hit = control.find(donor.substr(static_cast<size_t>(n - k)), static_cast<size_t>(leftAt + left));
            if (hit != std::string::npos) right = k, rightAt = static_cast<int64_t>(hit);
        }
        // The second strand replaces the first only with longer arms in total, so on a tie the
        // donor as typed stays.
        if (rightAt < 0 || left + right > n || left + right <= bestArms) continue;
        bestArms = left + right;
        best.At = leftAt + left;
        // What stands between the arms is exchanged. With a left arm of 25 bases at 300, a right
        // arm of 30 at 328 and a donor of 60 bases, 3 control bases from 325 on give way to 5
        // donor bases.
        best.Deleted = rightAt - best.At;
        best.Inserted = donor.substr(static_cast<size_t>(left), static_cast<size_t>(n - left - right));
        // A donor that would neither remove nor add a base counts as not found.
        best.Found = best.Deleted > 0 || !best.Inserted.empty();
    }
    return best;
}

// Where the edited trace's calls pair with the control's before the cut.
struct TUpstreamMatch {
    std::map<int64_t, int64_t> EditedOf; // control frame index -> edited index
    int64_t Anchor = -1;                 // the edited index of the control's frame index `upTo`
    double Identity = 0;
    int64_t Aligned = 0;
};

// Aligns the control's bases [first, upTo) with the whole clear range of the edited trace. Without
// an alignment the result keeps Identity 0 and Anchor -1, which ReadSpectrum turns into an error.
TUpstreamMatch MatchUpstream(const TTrace& control, const TTrace& edited, int64_t first, int64_t upTo) {
    TUpstreamMatch m;
    const std::string query = control.Letters.substr(static_cast<size_t>(first), static_cast<size_t>(upTo - first));
    const std::string ref =
        edited.Letters.substr(static_cast<size_t>(edited.ClearFirst), static_cast<size_t>(edited.ClearLast - edited.ClearFirst));
    const auto a = AlignWithFreeEnds(query, ref);
    if (!a || a->Aligned == 0) return m;
    // Divided by the whole query, not by the aligned part, so that a short perfect match does not
    // pass: 30 matches out of 150 bases give 0.2.
    m.Identity = static_cast<double>(a->Matches) / static_cast<double>(query.size());
    m.Aligned = a->Aligned;
    int64_t q = a->QueryStart, r = a->RefStart;
    for (const TCigarOp& op : a->Ops) {
        if (op.Op != 'D' && op.Op != 'I')
            for (int j = 0; j < op.Length; ++j) m.EditedOf[first + q + j] = edited.ClearFirst + r + j;
        if (op.Op != 'D') q += op.Length;
        if (op.Op != 'I') r += op.Length;
    }
    if (!m.EditedOf.empty()) {
        const auto& [c, e] = *m.EditedOf.rbegin();
        // Carries the last pair forward to upTo. If control index 299 pairs with edited index 280
        // and upTo is 300, the anchor is 281.
        m.Anchor = e + (upTo - c);
    }
    return m;
}

// The edited trace's index for a frame index of the control: as aligned before the fit, in
// step with the wild type from there on.
int64_t EditedIndex(const TUpstreamMatch& m, int64_t from, int64_t frameIndex) {
    // With an anchor of 281 and from 300, frame index 310 gives 291. The result can pass the end
    // of the edited trace, which callers have to test; an index before `from` that has no partner
    // gives -1.
    if (frameIndex >= from) return m.Anchor + (frameIndex - from);
    const auto it = m.EditedOf.find(frameIndex);
    return it == m.EditedOf.end() ? -1 : it->second;
}

// Mean share of a channel that was not called: a called base with a share of 0.94 leaves 0.06 over
// three channels, 0.02 each. That value also stands in when the good stretch has no usable call.
double MeanNoise(const TTrace& t) {
    double sum = 0;
    int64_t n = 0;
    for (int64_t i = t.GoodFirst; i < t.GoodLast; ++i) {
        const int b = LetterIndex(t.Letters[static_cast<size_t>(i)]);
        if (b < 0) continue;
        sum += (1 - t.Share[static_cast<size_t>(i)][static_cast<size_t>(b)]) / 3;
        ++n;
    }
    return n ? sum / static_cast<double>(n) : 0.02;
}

// A shared base brings the control's measured peaks with it, so their uneven heights are part of
// the prediction. An inserted base has no measured peak and gets an ideal one: with noise 0.02,
// 0.94 in its own channel and 0.02 in the others.
TShare ProfileOf(const TTrace& control, int64_t source, double noise) {
    if (source >= 0) return control.Height[static_cast<size_t>(source)];
    TShare v;
    v.fill(noise);
    v[static_cast<size_t>(-1 - source)] = 1 - 3 * noise;
    return v;
}

// Spells out what an allele reads over the window, so that ReadSpectrum can find candidates with
// the same sequence.
std::string AlleleLetters(const TAllele& a, const TTrace& control, int64_t length) {
    std::string s;
    for (int64_t t = 0; t < length; ++t) {
        const int64_t src = a.Source[static_cast<size_t>(t)];
        s += src >= 0 ? control.Letters[static_cast<size_t>(src)] : "ACGT"[-1 - src];
    }
    return s;
}

// A trace's scan of its call i as the analysis reads: turned round with the trace.
double FrameScan(const TTrace& t, int64_t i) {
    const double scan = t.Data->PLOC[static_cast<size_t>(t.OwnIndex(i))];
    // The negative scan makes positions grow with the call index in either orientation, as the
    // line fit and the sorted search below need. ChannelsAt() undoes the sign.
    return t.Reversed ? -scan : scan;
}

// The four channels of a trace at a scan as the analysis reads it (A C G T).
TShare ChannelsAt(const TTrace& t, double frameScan) {
    const auto& lanes = t.Data->ProcTrace[0].empty() ? t.Data->RawTrace : t.Data->ProcTrace;
    const auto scans = static_cast<int64_t>(std::min({lanes[0].size(), lanes[1].size(), lanes[2].size(), lanes[3].size()}));
    // A place carried over from the control may fall beyond the recorded signal, so it is held to
    // the nearest scan that exists.
    const int64_t x = std::clamp<int64_t>(std::llround(t.Reversed ? -frameScan : frameScan), 0, scans - 1);
    TShare v{};
    for (size_t lane = 0; lane < 4; ++lane) {
        int idx = LetterIndex(CodeToLetter(kTraceLaneCodes[lane]));
        if (t.Reversed) idx = 3 - idx;
        v[static_cast<size_t>(idx)] = lanes[lane][static_cast<size_t>(x)];
    }
    return v;
}

// Beyond the cut a mixture's peaks fall where the wild type's of the same rank would, whatever
// a base caller made of them there. The control's peaks are carried onto the edited trace by a
// line fitted to the scans of the calls that pair before the cut; each carried place snaps to an
// edited call close to it (the caller's peak, with the drift it shows followed), else stays.
// The heights there, each over the mean peak around it, are what the fit reads.
std::vector<TShare> HeightsWhereControlPeaksFall(const TTrace& control, const TTrace& edited, const TUpstreamMatch& m,
                                                 int64_t from, int64_t window) {
    constexpr size_t kPairsFitted = 60;
    std::vector<std::pair<double, double>> pairs; // control scan, edited scan
    // Walks back from the cut, because the pairs nearest to it describe the spacing beyond it
    // best.
    for (auto it = m.EditedOf.rbegin(); it != m.EditedOf.rend() && pairs.size() < kPairsFitted; ++it)
        pairs.emplace_back(FrameScan(control, it->first), FrameScan(edited, it->second));
    double slope = 1, offset = 0;
    // With fewer than ten pairs the line stays the identity. ReadSpectrum asks for 80 % identity
    // over at least 40 bases, so its calls bring 32 pairs or more.
    if (pairs.size() >= 10) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [x, y] : pairs) sx += x, sy += y, sxx += x * x, sxy += x * y;
        const double n = static_cast<double>(pairs.size()), det = n * sxx - sx * sx;
        // Ordinary least squares for edited scan = offset + slope * control scan. The determinant
        // is 0 when all control scans are equal, and no slope could be found then.
        if (det > 0) {
            slope = (n * sxy - sx * sy) / det;
            offset = (sy - slope * sx) / n;
        }
    }
    // The edited calls' scans in the order the analysis reads them, to snap to.
    std::vector<double> calls;
    for (int64_t i = 0; i < edited.Size(); ++i) calls.push_back(FrameScan(edited, i));
    std::sort(calls.begin(), calls.end());
    std::vector<TShare> heights;
    std::vector<double> totals;
    double drift = 0;
    for (int64_t t = 0; t < window; ++t) {
        const int64_t j = from + t;
        // Half the distance between the two neighbouring control peaks, stretched to the edited
        // trace: the local width of one base.
        const double spacing =
            std::abs(FrameScan(control, std::min(j + 1, control.Size() - 1)) - FrameScan(control, std::max<int64_t>(j - 1, 0))) /
            2 * std::abs(slope);
        const double expected = offset + slope * FrameScan(control, j) + drift;
        const auto near = std::lower_bound(calls.begin(), calls.end(), expected);
        // An edited call must lie within 0.35 of a base to be taken, 4.2 scans at a spacing of 12.
        // Otherwise the expected place itself is sampled.
        double best = expected, distance = 0.35 * spacing;
        // Looks at the first call at or after the expected place and at the one before it; no
        // other call can be nearer.
        for (auto k = near == calls.begin() ? near : near - 1; k != calls.end() && k <= near; ++k)
            if (std::abs(*k - expected) < distance) best = *k, distance = std::abs(*k - expected);
        // Follows three tenths of each shift, so a steady drift is tracked while one stray peak
        // hardly matters: a snap by 2 scans moves the later places by 0.6. A place that did not
        // snap adds nothing.
        drift += 0.3 * (best - expected);
        const TShare v = ChannelsAt(edited, best);
        heights.push_back(v);
        totals.push_back(v[0] + v[1] + v[2] + v[3]);
    }
    ScaleToLocalMean(totals, heights);
    return heights;
}

struct TFitted {
    // Points into the caller's alleles, which must neither move nor be destroyed while this is in
    // use.
    std::vector<std::pair<const TAllele*, double>> Shares; // normalised, largest first
    double RSquared = 0;
};

TFitted FitAlleles(const std::vector<const TAllele*>& alleles, const TTrace& control, const std::vector<TShare>& edited) {
    const double noise = MeanNoise(control);
    const auto window = static_cast<int64_t>(edited.size());
    // One column per allele and four rows per position, one for each channel. The window is as
    // long as the sampled heights, and each allele's Source must be at least that long.
    Eigen::MatrixXd A(4 * window, static_cast<Eigen::Index>(alleles.size()));
    Eigen::VectorXd b(4 * window);
    for (int64_t t = 0; t < window; ++t)
        for (size_t c = 0; c < 4; ++c) b(4 * t + static_cast<Eigen::Index>(c)) = edited[static_cast<size_t>(t)][c];
    for (size_t j = 0; j < alleles.size(); ++j)
        for (int64_t t = 0; t < window; ++t) {
            const TShare v = ProfileOf(control, alleles[j]->Source[static_cast<size_t>(t)], noise);
            for (size_t c = 0; c < 4; ++c) A(4 * t + static_cast<Eigen::Index>(c), static_cast<Eigen::Index>(j)) = v[c];
        }
    const TNonNegativeFit fit = NonNegativeLeastSquares(A, b);
    TFitted out;
    // The weights are normalised by their sum: 0.9 and 0.3 become 0.75 and 0.25. R² is taken from
    // the weights as fitted, before this.
    const double total = fit.X.sum();
    const double ssTot = (b.array() - b.mean()).square().sum();
    out.RSquared = ssTot > 0 ? 1 - (A * fit.X - b).squaredNorm() / ssTot : 0;
    for (size_t j = 0; j < alleles.size(); ++j)
        if (fit.X(static_cast<Eigen::Index>(j)) > 0 && total > 0)
            out.Shares.emplace_back(alleles[j], fit.X(static_cast<Eigen::Index>(j)) / total);
    std::stable_sort(out.Shares.begin(), out.Shares.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    return out;
}

std::string KindOf(const TEditingAllele& a) {
    if (a.Change == "donor") return "knock-in";
    return a.Frameshift ? "frameshift" : "in-frame";
}

// Expects the alleles sorted by share, largest first.
std::string GenotypeOf(const std::vector<TEditingAllele>& alleles) {
    if (alleles.empty()) return "";
    const TEditingAllele& a = alleles[0];
    if (a.SharePct >= 80)
        return a.Change == "wt" ? "wt / wt, unedited" : a.Change + " / " + a.Change + ", homozygous " + KindOf(a);
    // Two alleles make a genotype when together they reach 90 % and the second at least 25 %.
    // Shares of 55 and 40 do so; 70 and 22 do not, and are called a pool.
    if (alleles.size() >= 2 && a.SharePct + alleles[1].SharePct >= 90 && alleles[1].SharePct >= 25) {
        const TEditingAllele& b = alleles[1];
        if (a.Change == "wt" || b.Change == "wt") {
            const TEditingAllele& edit = a.Change == "wt" ? b : a;
            return "wt / " + edit.Change + ", heterozygous " + KindOf(edit);
        }
        const std::string ka = KindOf(a), kb = KindOf(b);
        return a.Change + " / " + b.Change + ", compound heterozygous " + (ka == kb ? ka : ka + " / " + kb);
    }
    return "pool of " + std::to_string(alleles.size()) + " alleles";
}

// Cuts out the signal around calls [first, last), turned to the trace's present orientation. The
// range is held to the trace, and an empty one gives an empty window.
TTraceWindow WindowOf(const TTrace& t, int64_t first, int64_t last, int64_t cut) {
    TTraceWindow w;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, t.Size());
    if (first >= last) return w;
    const auto& lanes = t.Data->ProcTrace[0].empty() ? t.Data->RawTrace : t.Data->ProcTrace;
    const auto scanOf = [&](int64_t i) { return static_cast<int64_t>(t.Data->PLOC[static_cast<size_t>(t.OwnIndex(i))]); };
    const int64_t a = scanOf(first), b = scanOf(last - 1);
    // Adds about half a base of signal on each side so that the outer peaks are not cut through,
    // and at least 3 scans. For 60 calls over 708 scans that is 5.
    const int64_t half = std::max<int64_t>(3, std::abs(b - a) / std::max<int64_t>(1, 2 * (last - first)));
    const auto scans = static_cast<int64_t>(lanes[0].size());
    const int64_t lo = std::max<int64_t>(0, std::min(a, b) - half), hi = std::min(scans - 1, std::max(a, b) + half);
    for (size_t lane = 0; lane < 4; ++lane) {
        int idx = LetterIndex(CodeToLetter(kTraceLaneCodes[lane]));
        if (t.Reversed) idx = 3 - idx;
        auto& out = w.Lanes[static_cast<size_t>(idx)];
        for (int64_t x = lo; x <= hi; ++x) out.push_back(lanes[lane][static_cast<size_t>(x)]);
        if (t.Reversed) std::reverse(out.begin(), out.end());
    }
    // Turns a scan of the file into one of the window. A reversed window was flipped above, so it
    // counts from the upper end.
    const auto local = [&](int64_t scan) { return static_cast<int32_t>(t.Reversed ? hi - scan : scan - lo); };
    for (int64_t i = first; i < last; ++i) {
        w.Peaks.push_back(local(scanOf(i)));
        w.Calls += t.Letters[static_cast<size_t>(i)];
    }
    // The mark goes midway between the peaks on either side of the cut, and both of them must be
    // in the window.
    if (cut > first && cut < last) w.CutScan = (local(scanOf(cut - 1)) + local(scanOf(cut))) / 2;
    return w;
}

void ReadDiscordance(const TTrace& control, const TTrace& edited, const TUpstreamMatch& m, int64_t from, int64_t upstreamFirst,
                     int64_t cut, const TNumbering& number, TEditingResult& r) {
    double before = 0, after = 0;
    int64_t nBefore = 0, nAfter = 0;
    for (int64_t f = upstreamFirst; f < control.GoodLast; ++f) {
        // Beyond the cut the edited trace is read in step with the wild type, so an indel shows as
        // a lasting rise in discordance. Unpaired bases and uncalled control bases are skipped,
        // and the loop ends with the edited trace.
        const int64_t e = EditedIndex(m, from, f);
        if (e >= edited.Size()) break;
        const int b = LetterIndex(control.Letters[static_cast<size_t>(f)]);
        if (e < 0 || b < 0) continue;
        // The part of the edited signal that is not the control's base: a share of 0.35 for that
        // base gives 0.65.
        const double de = 1 - edited.Share[static_cast<size_t>(e)][static_cast<size_t>(b)];
        r.DiscordancePositions.push_back(number(f));
        r.EditedDiscordance.push_back(de);
        r.ControlDiscordance.push_back(1 - control.Share[static_cast<size_t>(f)][static_cast<size_t>(b)]);
        (f < cut ? before : after) += de;
        ++(f < cut ? nBefore : nAfter);
    }
    r.DiscordanceBeforePct = nBefore ? 100 * before / static_cast<double>(nBefore) : 0;
    r.DiscordanceAfterPct = nAfter ? 100 * after / static_cast<double>(nAfter) : 0;
}
} // namespace

// Takes text such as "c>t" in either case. A letter other than A, C, G or T, or twice the same
// letter, gives no value.
std::optional<TConversion> ParseConversion(const std::string& text) {
    if (text.size() != 3 || text[1] != '>') return std::nullopt;
    const char from = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const char to = static_cast<char>(std::toupper(static_cast<unsigned char>(text[2])));
    if (LetterIndex(from) < 0 || LetterIndex(to) < 0 || from == to) return std::nullopt;
    return TConversion{from, to};
}

bool ParseEditWindow(const std::string& text, int& first, int& last) {
    // The search starts at the second character so that a leading minus is read as a sign: "-5-10"
    // is the window from -5 to 10.
    const auto dash = text.find('-', 1);
    if (dash == std::string::npos) return false;
    try {
        size_t a = 0, b = 0;
        const int x = std::stoi(text.substr(0, dash), &a), y = std::stoi(text.substr(dash + 1), &b);
        // stoi stops quietly at the first character that is not a digit, so both numbers must have
        // used up their whole text: "4x-8" is refused. first and last are written after all checks
        // and keep their values on failure.
        if (a != dash || b != text.size() - dash - 1 || x > y || x < -30 || y > 60) return false;
        first = x;
        last = y;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Drops spaces, tabs and hyphens and raises the case, so "gac-t" gives "GACT". One other character
// makes the whole result empty, the same as for empty text.
std::string GuideLetters(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '\t') continue;
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (LetterIndex(u) < 0) return {};
        out += u;
    }
    return out;
}

namespace {
// The cuts in the frame, and each guide's site; an error names what was not found.
struct TCuts {
    // In the order of the guides, while Cuts is sorted and may hold a typed position too, so the
    // two do not correspond by index.
    std::vector<TGuideSite> Sites;
    std::vector<int64_t> Cuts; // ascending
    std::string Error;
};

TCuts FindCuts(const TTrace& frame, const std::string& frameRole, const TEditingSettings& settings, bool allowConversions,
               std::vector<std::string>& notes) {
    TCuts out;
    // No conversions in the settings means that all twelve are allowed. The list is used when the
    // guide is sought in the edited trace itself.
    const std::vector<TConversion> all = [&] {
        std::vector<TConversion> c = settings.Conversions;
        if (c.empty())
            for (char f : std::string("ACGT"))
                for (char t : std::string("ACGT"))
                    if (f != t) c.push_back({f, t});
        return c;
    }();
    // A copy, because a PAM typed at the guide's end may be cut off below.
    for (std::string guide : settings.Guides) {
        TGuideSite site;
        site.Hit = FindGuide(frame.Letters, guide, settings.Pam, allowConversions ? &all : nullptr);
        // A guide typed with its PAM: the protospacer is what stands before it.
        const auto pamLength = settings.Pam.size();
        if (!site.Hit.HasPam && guide.size() >= pamLength + kShortestGuide && pamLength > 0 &&
            std::equal(settings.Pam.begin(), settings.Pam.end(), guide.end() - static_cast<std::ptrdiff_t>(pamLength),
                       MatchesIUPAC)) {
            const std::string protospacer = guide.substr(0, guide.size() - pamLength);
            const TGuideHit trimmed = FindGuide(frame.Letters, protospacer, settings.Pam, allowConversions ? &all : nullptr);
            // The shortened guide is accepted only if the PAM stands beside it in the frame. With
            // the PAM NGG, a guide of 23 letters ending in AGG is tried as its first 20.
            if (trimmed.Start >= 0 && trimmed.HasPam) {
                notes.push_back("the guide " + guide + " ends in its PAM; the protospacer " + protospacer + " places the cut");
                guide = protospacer;
                site.Hit = trimmed;
            }
        }
        site.Length = static_cast<int64_t>(guide.size());
        if (site.Hit.Start < 0) {
            out.Error = "the guide " + guide + " is not in the " + frameRole + " " + NameForMessage(frame.Name) +
                        " (either strand, up to " + std::to_string(kMostGuideMismatches) + " mismatches)";
            return out;
        }
        // CutOffset counts from the guide's 3' end and is negative inside it. With an offset of -3
        // and a guide of 20 bases at 100, the cut lies before index 117 on the plus strand and
        // before 103 on the minus strand, three bases from the 3' end in both.
        site.Cut = site.Hit.Minus ? site.Hit.Start - settings.CutOffset : site.Hit.Start + site.Length + settings.CutOffset;
        if (site.Hit.Mismatches > 0)
            notes.push_back("the guide " + guide + " matches the " + frameRole + " with " + std::to_string(site.Hit.Mismatches) +
                            " mismatch" + (site.Hit.Mismatches > 1 ? "es" : ""));
        if (!site.Hit.HasPam && !settings.Pam.empty())
            notes.push_back("no " + settings.Pam + " beside the guide " + guide + " in the " + frameRole +
                            "; the cut is placed " + std::to_string(-settings.CutOffset) + " bases from its 3' end all the same");
        if (site.Hit.Hits > 1)
            notes.push_back("the guide " + guide + " matches " + std::to_string(site.Hit.Hits) +
                            " places equally well; the first is used");
        out.Sites.push_back(site);
        out.Cuts.push_back(site.Cut);
    }
    if (settings.Cut > 0) {
        if (settings.Cut >= frame.Size()) {
            out.Error = "the cut after base " + std::to_string(settings.Cut) + " lies beyond the " +
                        std::to_string(frame.Size()) + " bases of the " + frameRole + " " + NameForMessage(frame.Name);
            return out;
        }
        // The typed position counts bases in the file's orientation. After base 250 of 700 is
        // before index 250, or before 450 when the frame is reversed.
        out.Cuts.push_back(frame.Reversed ? frame.Size() - settings.Cut : settings.Cut);
    }
    // Later code takes front() as the leftmost cut and forms deletions from pairs in ascending
    // order. Two guides that cut at the same place count once.
    std::sort(out.Cuts.begin(), out.Cuts.end());
    out.Cuts.erase(std::unique(out.Cuts.begin(), out.Cuts.end()), out.Cuts.end());
    if (out.Cuts.empty()) out.Error = "a guide (--guide) or a cut position (--cut) is needed";
    for (int64_t c : out.Cuts)
        if (c <= 0 || c >= frame.Size())
            out.Error = "the cut lies outside the " + std::to_string(frame.Size()) + " bases of the " + frameRole + " " +
                        NameForMessage(frame.Name);
    return out;
}

std::vector<TAllele> CandidateAlleles(const TTrace& control, const std::vector<int64_t>& cuts, const TDonorSite& donor,
                                      int64_t from, int64_t length) {
    // The order matters: of candidates that read the same, ReadSpectrum keeps the first. The wild
    // type therefore wins over all others, and the donor over an indel with the same sequence.
    std::vector<TAllele> out{Spliced(from, length, from, 0, "")};
    if (donor.Found) {
        out.push_back(Spliced(from, length, donor.At, donor.Deleted, donor.Inserted));
        out.back().Change = "donor";
        out.back().Frameshift = false;
    }
    for (int64_t cut : cuts) {
        auto more = IndelsAtCut(from, length, cut, control.Letters);
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // With several cuts the piece between two of them may drop out whole: cuts at 120 and 175 add
    // the allele -55.
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        for (size_t j = i + 1; j < cuts.size(); ++j) out.push_back(Spliced(from, length, cuts[i], cuts[j] - cuts[i], ""));
    return out;
}

// Positions from `from` on where every candidate reads a base of the control's good stretch.
int64_t UsableLength(const std::vector<TAllele>& alleles, const TTrace& control, int64_t length) {
    // `length` shrinks from allele to allele, and the longest deletions usually set it because
    // they read furthest ahead. With from 300 and a good stretch ending at 500, a deletion of 30
    // bases limits it to 170. Inserted bases are negative and never stop it.
    for (const TAllele& a : alleles)
        for (int64_t t = 0; t < length; ++t) {
            const int64_t src = a.Source[static_cast<size_t>(t)];
            if (src >= control.GoodLast) {
                length = t;
                break;
            }
        }
    return length;
}

// Returns an error text, or nothing on success. `match` and `from` are handed back because
// ReadBaseEdits and the picture of the edited trace need the same pairing.
std::optional<std::string> ReadSpectrum(const TTrace& control, const TTrace& edited, const std::vector<int64_t>& cuts,
                                        const TEditingSettings& settings, const TNumbering& number, TUpstreamMatch& match,
                                        int64_t& from, TEditingResult& r) {
    TDonorSite donor;
    if (!settings.Donor.empty()) {
        donor = PlaceDonor(control.Letters, settings.Donor);
        if (!donor.Found)
            return "the donor's ends (10 bases or more each) are not both in the control " + NameOf(control) +
                   ": it cannot be placed as a knock-in";
    }
    // Starts one base before the earliest deletion start, so that every candidate begins with a
    // base of the control: a cut at 250 gives 246, and deletions start at 247 or later.
    from = cuts.front() - kStartReach - 1;
    if (donor.Found) from = std::min(from, donor.At - 1);
    const int64_t upstreamFirst = std::max(control.GoodFirst, from - kUpstreamAligned);
    if (from - upstreamFirst < kLeastUpstream)
        return "the control " + NameOf(control) + " has too few good bases upstream of the cut to align the edited trace: " +
               std::to_string(std::max<int64_t>(0, from - upstreamFirst)) + " before the cut after base " +
               std::to_string(number(cuts.front() - 1)) + " (error probability below 0.05; at least " +
               std::to_string(kLeastUpstream) + " are needed)";
    match = MatchUpstream(control, edited, upstreamFirst, from);
    if (match.Identity < kLeastUpstreamIdentity || match.Anchor < edited.ClearFirst)
        return "the edited trace " + NameOf(edited) + " does not match the control " + NameOf(control) +
               " before the cut: bases " + std::to_string(std::min(number(upstreamFirst), number(from - 1))) + "-" +
               std::to_string(std::max(number(upstreamFirst), number(from - 1))) + " of the " + number.Name() + " align at " +
               Percent(match.Identity) + " % identity (at least " + Percent(kLeastUpstreamIdentity) + " % is needed)";
    std::vector<TAllele> alleles = CandidateAlleles(control, cuts, donor, from, kLongestWindow);
    // The mixture beyond the cut is what quality clipping takes for poor bases: the edited trace is
    // read to its end there, the control's good stretch bounding it.
    const int64_t window = std::min(UsableLength(alleles, control, kLongestWindow), edited.Size() - match.Anchor);
    if (window < kShortestWindow)
        return "too few bases beyond the cut to fit the edited trace " + NameOf(edited) + ": " +
               std::to_string(std::max<int64_t>(0, window)) + " where both traces read well (at least " +
               std::to_string(kShortestWindow) + " are needed)";
    // Alleles that read the same over the window are one to the fit: the first (the simplest) stays.
    std::set<std::string> seen;
    std::vector<const TAllele*> distinct;
    for (const TAllele& a : alleles)
        if (seen.insert(AlleleLetters(a, control, window)).second) distinct.push_back(&a);
    const std::vector<TShare> sampled = HeightsWhereControlPeaksFall(control, edited, match, from, window);
    TFitted fit = FitAlleles(distinct, control, sampled);
    // Shares below the fit's noise are left out and the rest fitted again on their own.
    std::vector<const TAllele*> kept;
    for (const auto& [a, share] : fit.Shares)
        if (share >= kLeastAlleleShare) kept.push_back(a);
    // Fitting again lets the remaining alleles take up what the dropped ones had explained. It is
    // skipped when nothing was dropped or nothing would remain.
    if (!kept.empty() && kept.size() < fit.Shares.size()) fit = FitAlleles(kept, control, sampled);
    if (fit.Shares.empty()) return "the fit of the edited trace " + NameOf(edited) + " found no allele";
    std::map<std::string, TEditingAllele> byChange;
    for (const auto& [a, share] : fit.Shares) {
        // Alleles with the same net change are reported as one, such as -1 at two starts or +1
        // with different letters. Frameshift depends on the change alone, so it agrees among them.
        TEditingAllele& e = byChange[a->Change];
        e.Change = a->Change;
        e.Frameshift = a->Frameshift;
        e.SharePct += 100 * share;
    }
    for (auto& [change, e] : byChange) {
        r.Alleles.push_back(e);
        // The donor counts towards the efficiency and the knock-in, never the knock-out. With 30 %
        // wt, 60 % -1 and 10 % -3, the efficiency is 70 and the knock-out 60.
        if (change != "wt") r.EfficiencyPct += e.SharePct;
        if (change == "donor")
            r.KnockinPct += e.SharePct;
        else if (change != "wt" && e.Frameshift)
            r.KnockoutPct += e.SharePct;
    }
    std::stable_sort(r.Alleles.begin(), r.Alleles.end(), [](const auto& x, const auto& y) { return x.SharePct > y.SharePct; });
    r.RSquared = fit.RSquared;
    r.HasSpectrum = true;
    r.Genotype = GenotypeOf(r.Alleles);
    if (r.RSquared < 0.9)
        r.Notes.push_back("the fit explains the edited trace poorly (R² " + std::to_string(r.RSquared).substr(0, 4) +
                          "): the traces may not be of the same amplicon, or the edit reaches beyond the indels tried");
    ReadDiscordance(control, edited, match, from, upstreamFirst, cuts.front(), number, r);
    return std::nullopt;
}

void ReadBaseEdits(const TTrace& frame, const TTrace& edited, bool hasControl, const TUpstreamMatch& match, int64_t from,
                   const TGuideSite& site, const std::string& guide, const TEditingSettings& settings, const TNumbering& number,
                   TEditingResult& r) {
    // When both ends of the window are 0 none was set, and the guide as given is read from its
    // position 1 to its last.
    const int first = settings.WindowFirst != 0 || settings.WindowLast != 0 ? settings.WindowFirst : 1;
    const int last = settings.WindowFirst != 0 || settings.WindowLast != 0 ? settings.WindowLast : static_cast<int>(guide.size());
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (int g = first; g <= last; ++g) {
        // On the minus strand frame indices fall as guide positions rise, so both ends of the
        // range are kept by minimum and maximum.
        lo = std::min(lo, site.FrameIndexOf(g));
        hi = std::max(hi, site.FrameIndexOf(g));
    }
    // Noise by frame letter and channel, from the control (else the edited trace) away from the window.
    const TTrace& noiseTrace = hasControl ? frame : edited;
    // Kept apart by called letter and channel, since the background under one base differs from
    // that under another. The window and five bases on either side are left out so that the edit
    // itself does not count as noise.
    std::array<std::array<std::vector<double>, 4>, 4> noise;
    for (int64_t i = noiseTrace.GoodFirst; i < noiseTrace.GoodLast; ++i) {
        if (i >= lo - kNoiseReach && i <= hi + kNoiseReach) continue;
        const int b = LetterIndex(noiseTrace.Letters[static_cast<size_t>(i)]);
        if (b < 0) continue;
        for (size_t c = 0; c < 4; ++c)
            if (static_cast<int>(c) != b) noise[static_cast<size_t>(b)][c].push_back(noiseTrace.Share[static_cast<size_t>(i)][c]);
    }
    for (int g = first; g <= last; ++g) {
        const int64_t f = site.FrameIndexOf(g);
        const int64_t e = hasControl ? EditedIndex(match, from, f) : f;
        // Window positions may lie outside the guide and so outside either trace, or have no
        // partner before the cut; they give no entry.
        if (f < 0 || f >= frame.Size() || e < 0 || e >= edited.Size()) continue;
        // On its own the edited trace may call the converted base: the guide tells what stood there.
        const char guideLetter = guide[static_cast<size_t>(std::clamp(g, 1, static_cast<int>(guide.size())) - 1)];
        const bool byGuide = !hasControl && g >= 1 && g <= static_cast<int>(guide.size());
        const char frameLetter =
            byGuide ? (site.Hit.Minus ? ComplementLetter(guideLetter) : guideLetter) : frame.Letters[static_cast<size_t>(f)];
        const int b = LetterIndex(frameLetter);
        if (b < 0) continue;
        // Reported on the guide's strand, as the conversions in the settings are, while `b` and
        // `channel` stay on the frame's strand to index the signal.
        const char fromLetter = site.Hit.Minus ? ComplementLetter(frameLetter) : frameLetter;
        for (char to : std::string("ACGT")) {
            if (to == fromLetter) continue;
            const TConversion asked{fromLetter, to};
            if (!settings.Conversions.empty() &&
                std::find(settings.Conversions.begin(), settings.Conversions.end(), asked) == settings.Conversions.end())
                continue;
            const auto channel = static_cast<size_t>(LetterIndex(site.Hit.Minus ? ComplementLetter(to) : to));
            const TZeroAdjustedGamma model(noise[static_cast<size_t>(b)][channel]);
            const double signal = edited.Share[static_cast<size_t>(e)][channel];
            // The edited copies move their From peak into To: what To shows over the control's own
            // share there, as a share of the control's From peak.
            const double background = hasControl ? frame.Share[static_cast<size_t>(f)][channel] : model.Mean();
            // Without a control the height of an unedited peak is estimated from the edited
            // trace's noise: 0.02 gives 0.94.
            const double fromPeak =
                hasControl ? frame.Share[static_cast<size_t>(f)][static_cast<size_t>(b)] : 1 - 3 * MeanNoise(edited);
            TBaseEdit be;
            be.Position = number(f);
            be.GuidePosition = g;
            be.From = fromLetter;
            be.To = to;
            be.SignalPct = 100 * signal;
            // With a signal of 0.45, a background of 0.03 and a From peak of 0.90 this is 46.7 %.
            // The floor of 0.05 keeps a missing From peak from inflating the figure, and a signal
            // below the background counts as 0.
            be.Percent = 100 * std::clamp((signal - background) / std::max(0.05, fromPeak), 0.0, 1.0);
            // The chance that noise alone gives a signal this high, judged by the model built from
            // bases away from the window.
            be.PValue = model.UpperTail(signal);
            r.BaseEdits.push_back(be);
        }
    }
}
} // namespace

// Runs the steps in a fixed order, since each one needs the results of those before it. The first
// error ends the run with Error set and no Result, so notes gathered by then are dropped. The
// samples must stay alive during the call because the traces point into their signal data.
TEditingOutcome AnalyseEditing(const TSample& editedSample, const TSample* controlSample, const TSample* reference,
                               const TEditingSettings& settings) {
    TEditingOutcome out;
    auto edited = ReadTrace(editedSample, "edited trace", out.Error);
    if (!edited) return out;
    std::optional<TTrace> control;
    if (controlSample) {
        control = ReadTrace(*controlSample, "control", out.Error);
        if (!control) return out;
        // The analysis reads in the edited trace's direction: beyond the cut is where it reads on.
        const std::string e = GoodLetters(*edited), c = GoodLetters(*control);
        const auto plus = AlignWithFreeEnds(e, c), minus = AlignWithFreeEnds(e, ReverseComplementLetters(c));
        // A missing alignment counts as score 0, so two traces without any match are refused by
        // the check below.
        const int plusScore = plus ? plus->Score : 0, minusScore = minus ? minus->Score : 0;
        if (std::max(plusScore, minusScore) < 2 * kLeastUpstream) {
            out.Error = "the edited trace " + NameOf(*edited) + " and the control " + NameOf(*control) +
                        " share no stretch of sequence: are they of the same amplicon?";
            return out;
        }
        // The control is the one turned, before anything is placed on it; cuts, sites and
        // numbering all follow from its final direction.
        if (minusScore > plusScore) Reverse(*control);
    }
    TEditingResult r;
    r.Name = editedSample.Name;
    if (controlSample) r.Control = controlSample->Name;
    const TTrace& frame = control ? *control : *edited;
    const std::string frameRole = control ? "control" : "edited trace";
    TCuts cuts = FindCuts(frame, frameRole, settings, !control, r.Notes);
    if (!cuts.Error.empty()) {
        out.Error = cuts.Error;
        return out;
    }
    // A copy, so that the name can be cleared as the sign for TNumbering without touching the
    // trace used in messages. It must outlive `number`, which refers to it.
    TTrace numbered = frame;
    if (!control) numbered.Name.clear();
    const TNumbering number(numbered, reference, r.Notes);
    r.Numbering = number.Name();
    // The lower-numbered of the two bases beside each cut, whichever way the analysis reads.
    for (int64_t c : cuts.Cuts) r.CutPositions.push_back(std::min(number(c - 1), number(c)));
    TUpstreamMatch match;
    int64_t from = 0;
    if (control) {
        if (const auto error = ReadSpectrum(*control, *edited, cuts.Cuts, settings, number, match, from, r)) {
            out.Error = *error;
            return out;
        }
    }
    // Without a control no spectrum can be fitted, so base edits are read even when not asked for.
    // They are counted along the first guide; a run with just a cut position has none and skips
    // them.
    if ((!control || settings.BaseEdits) && !cuts.Sites.empty())
        ReadBaseEdits(frame, *edited, control.has_value(), match, from, cuts.Sites.front(), settings.Guides.front(), settings,
                      number, r);
    const int64_t cut = cuts.Cuts.front();
    r.ControlTrace = control ? WindowOf(*control, cut - kPictureBefore, cut + kPictureAfter, cut) : TTraceWindow();
    if (control) {
        // The picture is centred on the place where the wild type's cut falls in the edited trace.
        // The cut is never before `from`, so this comes from the anchor and not from the table of
        // pairs.
        const int64_t e = EditedIndex(match, from, cut);
        r.EditedTrace = WindowOf(*edited, e - kPictureBefore, e + kPictureAfter, e);
    } else {
        r.EditedTrace = WindowOf(*edited, cut - kPictureBefore, cut + kPictureAfter, cut);
    }
    out.Result = std::move(r);
    return out;
}
} // namespace ampliko
