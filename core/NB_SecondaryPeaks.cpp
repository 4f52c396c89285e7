#include "core/NB_SecondaryPeaks.h"

#include "core/NB_DataObjects.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

using namespace ampliko;

namespace {
// Index in A C G T of a single-base Bit4 code.
constexpr size_t AcgtIndex(uint8_t code) {
    // Any code other than 8, 4 or 2 falls to 3, so ambiguous codes must be caught by the caller.
    return code == 8 ? 0 : code == 4 ? 1 : code == 2 ? 2 : 3;
}
constexpr uint8_t kAcgtCodes[4] = {8, 4, 2, 1};
// Scans either side of a called peak the called channel's top may stand at: the channels' dyes
// run a little apart.
constexpr size_t kPeakTolerance = 1;

bool IsOwnBase(char byte) {
    return (static_cast<uint8_t>(byte) & 0x0F) != 0;
}
} // namespace

namespace {
// How far a base's own peak reaches on each side: short of half the way to the neighbouring
// calls, at least kPeakTolerance. Beyond lies the next base's peak.
struct TPeakReach {
    size_t Before = kPeakTolerance, After = kPeakTolerance;
};

TPeakReach ReachOf(const TNBWordArray& ploc, size_t i) {
    auto half = [](size_t a, size_t b) {
        const size_t gap = a > b ? a - b : b - a;
        return gap > 2 ? (gap - 1) / 2 : size_t{0};
    };
    const size_t before = i > 0 ? half(ploc[i], ploc[i - 1]) : 0;
    const size_t after = i + 1 < ploc.size() ? half(ploc[i + 1], ploc[i]) : 0;
    TPeakReach r;
    r.Before = std::max(kPeakTolerance, before > 0 ? before : after);
    r.After = std::max(kPeakTolerance, after > 0 ? after : before);
    return r;
}

// The highest local maximum of a lane within [from, to]; a lane that only rises or falls
// there (the flank of a neighbour's peak) has none and gives 0.
uint16_t HighestLocalMaximum(const TNBWordArray& lane, size_t from, size_t to, size_t scans) {
    uint16_t top = 0;
    for (size_t m = from; m <= to; ++m) {
        const uint16_t v = lane[m];
        const bool risesTo = m == 0 || lane[m - 1] <= v;
        const bool fallsFrom = m + 1 >= scans || lane[m + 1] <= v;
        if (v > top && risesTo && fallsFrom) top = v;
    }
    return top;
}
// A peak of its own that leans on a bigger one beside it has no maximum, only a hump: the lane
// bends down (is concave) at the call. A neighbour's far flank bends up there and gives 0.
uint16_t ShoulderAt(const TNBWordArray& lane, size_t at, size_t scans) {
    uint16_t top = 0;
    for (size_t m = std::max<size_t>(at, kPeakTolerance + 1) - kPeakTolerance; m <= at + kPeakTolerance && m + 1 < scans; ++m)
        if (m > 0 && int{lane[m - 1]} + int{lane[m + 1]} < 2 * int{lane[m]}) top = std::max(top, lane[m]);
    return top;
}
} // namespace

std::vector<std::array<uint16_t, 4>> ampliko::PeakHeightsAtCalls(const TTraceDataObject& t) {
    const TNBFourLanesWordArray& lanes = t.ProcTrace[0].empty() ? t.RawTrace : t.ProcTrace;
    size_t scans = lanes[0].size();
    for (const auto& lane : lanes) scans = std::min(scans, lane.size());
    std::vector<std::array<uint16_t, 4>> heights(t.PLOC.size());
    if (scans == 0) return heights;
    for (size_t i = 0; i < t.PLOC.size(); ++i) {
        const size_t at = std::min<size_t>(t.PLOC[i], scans - 1);
        const TPeakReach reach = ReachOf(t.PLOC, i);
        const size_t from = at - std::min(at, reach.Before), to = std::min(scans - 1, at + reach.After);
        for (size_t lane = 0; lane < 4; ++lane)
            heights[i][AcgtIndex(kTraceLaneCodes[lane])] =
                std::max(HighestLocalMaximum(lanes[lane], from, to, scans), ShoulderAt(lanes[lane], at, scans));
    }
    return heights;
}

std::string ampliko::SecondaryCallsOf(const TTraceDataObject& t, std::string_view calls, double ratio) {
    if (calls.size() != t.PLOC.size()) return {};
    const auto heights = PeakHeightsAtCalls(t);
    std::string out(heights.size(), '\0');
    for (size_t i = 0; i < heights.size(); ++i) {
        const auto& h = heights[i];
        const auto code = static_cast<uint8_t>(static_cast<uint8_t>(calls[i]) & 0x0F);
        size_t primary = AcgtIndex(code);
        if (std::popcount(code) != 1) primary = static_cast<size_t>(std::max_element(h.begin(), h.end()) - h.begin());
        uint8_t seconds = 0;
        for (size_t c = 0; c < 4; ++c)
            if (c != primary && h[primary] > 0 && h[c] >= ratio * h[primary])
                seconds = static_cast<uint8_t>(seconds | kAcgtCodes[c]);
        out[i] = static_cast<char>(seconds);
    }
    return out;
}

std::string ampliko::SignalCalls(const TTraceDataObject& t, std::string_view calls) {
    std::string out(calls);
    if (calls.size() != t.PLOC.size()) return out;
    const auto heights = PeakHeightsAtCalls(t);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto& h = heights[i];
        const auto tallest = std::max_element(h.begin(), h.end());
        if (std::popcount(static_cast<uint8_t>(out[i])) != 1 && *tallest > 0)
            out[i] = static_cast<char>(kAcgtCodes[static_cast<size_t>(tallest - h.begin())]);
    }
    return out;
}

std::string ampliko::CallsInTraceOrder(const TSample& s) {
    std::string calls;
    for (char byte : s.SSSeq)
        if (IsOwnBase(byte)) calls += static_cast<char>(static_cast<uint8_t>(byte) & 0x0F);
    if (!s.IsReverseComplementary) return calls;
    std::reverse(calls.begin(), calls.end());
    // Reversal alone is not enough: a reverse read laid out as A C G has the trace calls C G T.
    for (char& c : calls) c = static_cast<char>(ComplementCode(static_cast<uint8_t>(c)));
    return calls;
}

std::string ampliko::SignalCallsInTraceOrder(const TSample& s) {
    const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    return t ? SignalCalls(*t, CallsInTraceOrder(s)) : CallsInTraceOrder(s);
}

void ampliko::UpdateSecondaryCalls(TSample& s, double ratio) {
    const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    // The cast gives null for missing signal data or another kind of it, which clears earlier
    // calls.
    s.SecondaryCalls = t ? SecondaryCallsOf(*t, CallsInTraceOrder(s), ratio) : std::string();
}

std::string ampliko::TraceValuesAsShown(const TSample& s, std::string_view values) {
    std::string out(s.SSSeq.size(), '\0');
    const size_t n = values.size();
    // Values kept for another read than this one (a damaged file) show nothing.
    if (static_cast<size_t>(std::count_if(s.SSSeq.begin(), s.SSSeq.end(), IsOwnBase)) != n) return out;
    size_t own = 0;
    for (size_t p = 0; p < s.SSSeq.size() && own < n; ++p) {
        if (!IsOwnBase(s.SSSeq[p])) continue;
        out[p] = values[s.IsReverseComplementary ? n - 1 - own : own];
        ++own;
    }
    return out;
}

std::string ampliko::TraceCodesAsShown(const TSample& s, std::string_view codes) {
    std::string out = TraceValuesAsShown(s, codes);
    if (s.IsReverseComplementary)
        for (char& c : out) c = static_cast<char>(ComplementCode(static_cast<uint8_t>(c)));
    return out;
}

std::string ampliko::EstimatedTraceQualities(const TTraceDataObject& t, std::string_view calls) {
    if (calls.size() != t.PLOC.size() || calls.empty()) return {};
    const auto heights = PeakHeightsAtCalls(t);
    const std::string signal = SignalCalls(t, calls);
    std::vector<double> spacing;
    for (size_t i = 1; i < t.PLOC.size(); ++i) spacing.push_back(std::abs(double(t.PLOC[i]) - double(t.PLOC[i - 1])));
    double typical = 0;
    if (!spacing.empty()) {
        std::vector<double> sorted = spacing;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        typical = sorted[sorted.size() / 2];
    }
    std::string out(calls.size(), '\0');
    for (size_t i = 0; i < calls.size(); ++i) {
        const auto& h = heights[i];
        const auto code = static_cast<uint8_t>(signal[i]);
        if (std::popcount(code) != 1) continue;
        const size_t own = AcgtIndex(code);
        if (h[own] == 0) continue;
        uint16_t other = 0;
        for (size_t c = 0; c < 4; ++c)
            if (c != own) other = std::max(other, h[c]);
        const double ratio = double(other) / double(h[own]);
        // The spacing to the neighbours against the trace's typical spacing.
        double deviation = 0;
        if (typical > 0 && i > 0 && i < spacing.size())
            deviation = std::abs((spacing[i - 1] + spacing[i]) / 2 - typical) / typical;
        const double error = std::clamp(ratio * ratio + deviation * deviation, 1e-4, 0.75);
        out[i] = static_cast<char>(std::lround(-10 * std::log10(error)));
    }
    return out;
}

std::string ampliko::SecondaryCodesAsShown(const TSample& s) {
    return TraceCodesAsShown(s, s.SecondaryCalls);
}
