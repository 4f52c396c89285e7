/*
 * Builds synthetic chromatograms from a real one by adding up weighted copies of its signal.
 * MakeEditedTrace turns each allele into a list that names, for every peak position, the control
 * peak to copy, and AddCopy lays those peaks into a shared floating-point mix. Base edits then act
 * on the finished mix, and noise, rounding and base calling come last. The other functions work on
 * any sample with a trace: they turn it round, find its peaks again, stretch it in time or pick a
 * guide site from its calls. Throughout, a call's index in trace order is also its index in PLOC.
 */
#include "support/NB_EditedTraceMaker.h"

#include "core/NB_ClearRange.h"
#include "core/NB_DataObjects.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace ampliko::editedtraces {
namespace {
using TLanes = TNBFourLanesWordArray;

// The cast gives null both for a sample without signal data and for signal data of another kind,
// so either one throws. The reference lives only as long as the sample's signal data.
const TTraceDataObject& TraceOf(const TSample& s) {
    const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    if (!t) throw std::runtime_error(s.Name + " has no trace");
    return *t;
}

// Processed channels win over raw ones, and the first channel alone decides whether they are
// there.
const TLanes& LanesOf(const TTraceDataObject& t) {
    return t.ProcTrace[0].empty() ? t.RawTrace : t.ProcTrace;
}

// A letter that matches no channel, such as N, gives the length of the array, which is why callers
// compare the result with 4.
size_t LaneOf(char letter) {
    const uint8_t code = LetterToCode(letter);
    return static_cast<size_t>(std::find(std::begin(kTraceLaneCodes), std::end(kTraceLaneCodes), code) -
                               std::begin(kTraceLaneCodes));
}

// Each peak owns the scans up to halfway to its neighbours. With peaks at 100, 112 and 123 the
// middle one gets 106 up to but not including 118. Adjoining peaks use the same formula for their
// common border, so no scan is left out or taken twice. An end peak without a neighbour reaches 6
// scans outwards, cut off at the trace's limits.
std::pair<size_t, size_t> ScansOf(const TTraceDataObject& t, size_t i, size_t scans) {
    const size_t at = t.PLOC[i];
    const size_t from = i > 0 ? (t.PLOC[i - 1] + at + 1) / 2 : (at >= 6 ? at - 6 : 0);
    const size_t to = i + 1 < t.PLOC.size() ? (at + t.PLOC[i + 1] + 1) / 2 : std::min(scans, at + 6);
    return {from, std::min(to, scans)};
}

// Gives one letter per call, with N for a mixed one, so that positions in the string match those
// in PLOC.
std::string Letters(const TSample& s) {
    std::string out;
    for (char c : CallsInTraceOrder(s)) {
        const auto code = static_cast<uint8_t>(c);
        out += std::popcount(code) == 1 ? CodeToLetter(code) : 'N';
    }
    return out;
}

// The control's peak each peak of the allele copies: -1 past the control's end.
std::vector<int64_t> SourcesOf(const TAlleleTruth& a, const std::string& calls) {
    // The list has one entry per control peak whatever the allele's length. With 10 peaks and 2
    // bases deleted at 5, entry 5 is 7, and entries 8 and 9 are -1 because the copy has run out.
    // An insertion pushes the control's last peaks off the end instead.
    const auto n = static_cast<int64_t>(calls.size());
    std::vector<int64_t> src;
    for (int64_t j = 0; j < n; ++j) {
        const auto ins = static_cast<int64_t>(a.Inserted.size());
        if (j < a.At) {
            src.push_back(j);
        } else if (j < a.At + ins) {
            // The nearest peak of that base, searched outwards from the insertion.
            const char want = a.Inserted[static_cast<size_t>(j - a.At)];
            // Stands when the control has no call of the wanted base at all.
            int64_t found = a.At;
            for (int64_t d = 0; d < n; ++d) {
                // The left side is tried first, so of two peaks equally far away the earlier one
                // is taken.
                if (a.At - 1 - d >= 0 && calls[static_cast<size_t>(a.At - 1 - d)] == want) {
                    found = a.At - 1 - d;
                    break;
                }
                if (a.At + d < n && calls[static_cast<size_t>(a.At + d)] == want) {
                    found = a.At + d;
                    break;
                }
            }
            src.push_back(found);
        } else {
            // Past the change, the inserted bases are taken off the index and the deleted ones
            // added: with At 5, one base inserted and none deleted, entry 6 copies control peak 5.
            const int64_t k = j - ins + a.Deleted;
            src.push_back(k < n ? k : -1);
        }
    }
    return src;
}

// The mean height of the peaks around each call: a trace's signal falls along its length with
// the fragments' length, whatever their sequence.
std::vector<double> LocalPeakMeans(const TTraceDataObject& t) {
    const TLanes& lanes = LanesOf(t);
    const auto n = static_cast<int64_t>(t.PLOC.size());
    std::vector<double> total(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        for (size_t lane = 0; lane < 4; ++lane) total[static_cast<size_t>(i)] += lanes[lane][t.PLOC[static_cast<size_t>(i)]];
    for (int64_t i = 0; i < n; ++i) {
        double sum = 0;
        // The window is the call and ten on each side, 21 in all. It shrinks at the ends, so call
        // 0 averages calls 0 to 10 and the sum is divided by 11.
        const int64_t a = std::max<int64_t>(0, i - 10), b = std::min(n, i + 11);
        for (int64_t k = a; k < b; ++k) sum += total[static_cast<size_t>(k)];
        out[static_cast<size_t>(i)] = sum / static_cast<double>(b - a);
    }
    return out;
}

// Adds to what the mix already holds, so copies can be laid in one after the other; out must have
// an entry for each scan of the trace.
void AddCopy(const TTraceDataObject& t, const std::vector<int64_t>& src, double share, std::vector<std::array<double, 4>>& out) {
    const TLanes& lanes = LanesOf(t);
    const size_t scans = lanes[0].size();
    const std::vector<double> means = LocalPeakMeans(t);
    for (size_t j = 0; j < src.size(); ++j) {
        if (src[j] < 0) continue;
        // A copy's peak at rank j is as strong as the control's peaks of that rank.
        const double mean = means[static_cast<size_t>(src[j])];
        // With a share of 0.5, a local mean of 800 at rank j and of 600 at the source, the
        // source's signal is multiplied by 0.5 * 800 / 600, about 0.67. A source whose
        // surroundings are flat zero is not rescaled, which avoids a division by zero.
        const double scaled = share * (mean > 0 ? means[j] / mean : 1);
        const auto [a0, a1] = ScansOf(t, j, scans);
        const auto [b0, b1] = ScansOf(t, static_cast<size_t>(src[j]), scans);
        for (size_t x = a0; x < a1; ++x) {
            const double f = a1 > a0 ? static_cast<double>(x - a0) / static_cast<double>(a1 - a0) : 0;
            // The two stretches may differ in width, so a scan is taken from the same relative
            // place: the 7th of 12 scans has f = 0.5 and reads the 6th of 10. The limit guards the
            // last scan of the trace.
            const size_t from = std::min(scans - 1, b0 + static_cast<size_t>(f * static_cast<double>(b1 - b0)));
            for (size_t lane = 0; lane < 4; ++lane) out[x][lane] += scaled * lanes[lane][from];
        }
    }
}
} // namespace

// The alleles' shares should add up to at most 1, because the unedited part is only what they
// leave. The same seed gives the same noise in the same standard library. A control without a
// trace throws.
TSample MakeEditedTrace(const TSample& control, const std::vector<TAlleleTruth>& alleles,
                        const std::vector<TBaseEditTruth>& edits, double noise, uint32_t seed, const std::string& name) {
    const TTraceDataObject& t = TraceOf(control);
    const std::string calls = Letters(control);
    const size_t scans = LanesOf(t)[0].size();
    std::vector<std::array<double, 4>> mixed(scans, {0, 0, 0, 0});
    double rest = 1;
    for (const TAlleleTruth& a : alleles) {
        AddCopy(t, SourcesOf(a, calls), a.Share, mixed);
        rest -= a.Share;
    }
    // A default allele changes nothing, so each peak copies itself. Alleles of 0.3 and 0.2 leave
    // 0.5 for this copy.
    if (rest > 0) AddCopy(t, SourcesOf(TAlleleTruth{}, calls), rest, mixed);
    // Runs after all copies are in, so the fraction applies to whatever signal the pool has in the
    // control's called channel at that place. An index outside the trace, an uncalled base or an
    // edit to the same base is passed over.
    for (const TBaseEditTruth& e : edits) {
        if (e.At < 0 || static_cast<size_t>(e.At) >= t.PLOC.size()) continue;
        const size_t from = LaneOf(calls[static_cast<size_t>(e.At)]), to = LaneOf(e.To);
        if (from >= 4 || to >= 4 || from == to) continue;
        const auto [a0, a1] = ScansOf(t, static_cast<size_t>(e.At), scans);
        for (size_t x = a0; x < a1; ++x) {
            const double moved = e.Fraction * mixed[x][from];
            // What leaves one channel enters the other, so the sum stays the same: 0.3 of 1000
            // leaves 700 and adds 300.
            mixed[x][from] -= moved;
            mixed[x][to] += moved;
        }
    }
    std::vector<double> called;
    for (size_t i = 0; i < t.PLOC.size(); ++i) {
        const size_t lane = LaneOf(calls[i]);
        if (lane < 4) called.push_back(LanesOf(t)[lane][t.PLOC[i]]);
    }
    // Only the median has to be in its place, so a full sort is not needed. It comes from the
    // control's heights, which keeps the noise level independent of the alleles and edits.
    std::nth_element(called.begin(), called.begin() + static_cast<std::ptrdiff_t>(called.size() / 2), called.end());
    const double sd = noise * (called.empty() ? 100 : called[called.size() / 2]);
    std::mt19937 random(seed);
    // The distribution requires a positive deviation, so zero noise becomes one far below a single
    // unit of signal.
    std::normal_distribution<double> gauss(0, sd > 0 ? sd : 1e-9);
    TTraceDataObject out;
    out.PLOC = t.PLOC;
    for (size_t lane = 0; lane < 4; ++lane) {
        out.ProcTrace[lane].resize(scans);
        // Noise can push a value below zero, and a plain cast to 16 bits would turn -3 into 65533.
        for (size_t x = 0; x < scans; ++x)
            out.ProcTrace[lane][x] = static_cast<uint16_t>(std::clamp(std::lround(mixed[x][lane] + gauss(random)), 0L, 65535L));
    }
    TSample s;
    s.Name = name;
    s.SrcType = TABI;
    s.SrcFile = name + ".ab1";
    // Calls are read after the noise is added and after rounding, so they agree with the stored
    // signal; on equal heights the earlier channel wins.
    for (uint16_t x : out.PLOC) {
        size_t best = 0;
        for (size_t lane = 1; lane < 4; ++lane)
            if (out.ProcTrace[lane][x] > out.ProcTrace[best][x]) best = lane;
        s.SSSeq += static_cast<char>(kTraceLaneCodes[best]);
    }
    s.LeftTrim = control.LeftTrim;
    s.RightTrim = control.RightTrim;
    s.SignalData = std::make_unique<TTraceDataObject>(std::move(out));
    return s;
}

TSample ReversedTrace(const TSample& trace, const std::string& name) {
    const TTraceDataObject& t = TraceOf(trace);
    const TLanes& lanes = LanesOf(t);
    const size_t scans = lanes[0].size();
    TTraceDataObject out;
    // The channel of A, read backwards, becomes that of T, and so on for the four bases.
    for (char letter : std::string("ACGT")) {
        const char other = CodeToLetter(ComplementCode(LetterToCode(letter)));
        out.ProcTrace[LaneOf(other)].assign(lanes[LaneOf(letter)].rbegin(), lanes[LaneOf(letter)].rend());
    }
    // With 1000 scans a peak at 10 moves to 989. Going through the old peaks backwards keeps the
    // new positions ascending, as ScansOf needs.
    for (auto it = t.PLOC.rbegin(); it != t.PLOC.rend(); ++it) out.PLOC.push_back(static_cast<uint16_t>(scans - 1 - *it));
    TSample s;
    s.Name = name;
    s.SrcType = TABI;
    s.SrcFile = name + ".ab1";
    for (char c : ReverseComplementLetters(Letters(trace))) s.SSSeq += static_cast<char>(LetterToCode(c));
    s.SignalData = std::make_unique<TTraceDataObject>(std::move(out));
    return s;
}

// Changes the sample in place, and leaves one without a trace or with fewer than three peaks as it
// was.
void CallPeaksAgain(TSample& s) {
    auto* t = dynamic_cast<TTraceDataObject*>(s.SignalData.get());
    if (!t || t->PLOC.size() < 3) return;
    const TLanes& lanes = LanesOf(*t);
    const size_t scans = lanes[0].size();
    std::vector<double> spacing;
    for (size_t i = 1; i < t->PLOC.size(); ++i) spacing.push_back(double(t->PLOC[i]) - double(t->PLOC[i - 1]));
    std::nth_element(spacing.begin(), spacing.begin() + static_cast<std::ptrdiff_t>(spacing.size() / 2), spacing.end());
    // A median spacing of 12 scans gives 7.2, cut to 7; the floor of 2 holds for very dense peaks.
    const auto least = static_cast<size_t>(std::max(2.0, 0.6 * spacing[spacing.size() / 2]));
    std::vector<double> total(scans, 0);
    for (size_t x = 0; x < scans; ++x)
        for (size_t lane = 0; lane < 4; ++lane) total[x] += lanes[lane][x];
    // Peaks from the first to the last of the old ones, strongest first within each reach.
    TNBWordArray peaks;
    // The bounds keep both x - 1 and x + 1 inside the trace.
    for (size_t x = std::max<size_t>(t->PLOC.front(), 1); x + 1 < scans && x <= t->PLOC.back(); ++x) {
        if (total[x] < total[x - 1] || total[x] < total[x + 1] || total[x] <= 0) continue;
        if (!peaks.empty() && x - peaks.back() < least) {
            // The kept peak moves to the stronger scan and later distances count from there. With
            // a reach of 7, a peak at 100 gives way to a higher one at 104, and a candidate at 108
            // is then compared with 104. Equal heights keep the earlier scan.
            if (total[x] > total[peaks.back()]) peaks.back() = static_cast<uint16_t>(x);
            continue;
        }
        peaks.push_back(static_cast<uint16_t>(x));
    }
    t->PLOC = peaks;
    s.SSSeq.clear();
    for (uint16_t x : peaks) {
        size_t best = 0;
        for (size_t lane = 1; lane < 4; ++lane)
            if (lanes[lane][x] > lanes[best][x]) best = lane;
        s.SSSeq += static_cast<char>(kTraceLaneCodes[best]);
    }
    // The number of calls may have changed, so trims counted in the old calls no longer fit.
    s.LeftTrim = s.RightTrim = 0;
}

void AsAnotherRun(TSample& s, double stretch, int shift) {
    auto* t = dynamic_cast<TTraceDataObject*>(s.SignalData.get());
    if (!t) return;
    TLanes& lanes = t->ProcTrace[0].empty() ? t->RawTrace : t->ProcTrace;
    const size_t scans = lanes[0].size();
    // The forward map from old scan to new; the loop below uses its inverse and the peaks use it
    // directly, so signal and peaks stay together. The stretch must be above zero.
    const auto moved = [&](double x) { return x * stretch + shift; };
    const auto length = static_cast<size_t>(std::max(1.0, moved(static_cast<double>(scans))));
    for (auto& lane : lanes) {
        TNBWordArray out(length, 0);
        for (size_t y = 0; y < length; ++y) {
            // Going from new scan to old leaves no holes when stretching. With a stretch of 1.1
            // and a shift of 20, new scan 130 reads old scan 100. Scans that fall outside the old
            // trace stay 0, and values between two scans are interpolated.
            const double x = (static_cast<double>(y) - shift) / stretch;
            if (x < 0 || x + 1 >= static_cast<double>(scans)) continue;
            const auto k = static_cast<size_t>(x);
            const double f = x - static_cast<double>(k);
            out[y] = static_cast<uint16_t>(std::lround((1 - f) * lane[k] + f * lane[k + 1]));
        }
        lane = std::move(out);
    }
    for (uint16_t& p : t->PLOC) p = static_cast<uint16_t>(std::clamp(std::lround(moved(p)), 0L, static_cast<long>(length - 1)));
}

std::string GuideNear(const TSample& control, int64_t before, int64_t after, int64_t& cut, int64_t skip) {
    const std::string calls = Letters(control);
    const TClearRange r = ClearRange(control);
    // The start is chosen so that start + 17, the cut, lies `before` bases into the clear range:
    // with First 21 and `before` 100 it begins at 103 and the cut is 120. First - 1 + before +
    // skip must be at least 17, or the start would be negative. A larger skip begins the search
    // further right, to get another guide.
    for (int64_t start = r.First - 1 + before - 17 + skip; start + 23 <= r.Last - after; ++start) {
        const std::string site = calls.substr(static_cast<size_t>(start), 23);
        // A site is 20 guide bases and 3 of PAM, so 21 and 22 are its two Gs while 20 may be any
        // called base.
        if (site.find('N') != std::string::npos || site[21] != 'G' || site[22] != 'G') continue;
        cut = start + 17;
        return site.substr(0, 20);
    }
    // Zero is also a valid index, so callers should test the returned string and not the cut.
    cut = 0;
    return {};
}
} // namespace ampliko::editedtraces
