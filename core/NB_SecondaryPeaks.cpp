/*
 * Finds second bases by comparing channel heights at each called peak. Heights and calls are
 * paired by index in the trace's order, so a read's source bases are first put back into that
 * order, and the stored result is turned round again for display. Source nibbles do the pairing,
 * which therefore survives edits to the shown bases.
 */
#include "core/NB_SecondaryPeaks.h"

#include "core/NB_DataObjects.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <bit>

using namespace ampliko;

namespace {
// Index in A C G T of a single-base Bit4 code.
constexpr size_t AcgtIndex(uint8_t code) {
    // Any code other than 8, 4 or 2 falls to 3, so ambiguous codes must be caught by the caller.
    return code == 8 ? 0 : code == 4 ? 1 : code == 2 ? 2 : 3;
}
constexpr uint8_t kAcgtCodes[4] = {8, 4, 2, 1};
// Scans either side of a called peak a second peak may stand at: the channels' dyes run a
// little apart; farther out lies the flank of a neighbouring peak.
constexpr size_t kPeakTolerance = 1;

bool IsOwnBase(char byte) {
    return (static_cast<uint8_t>(byte) & 0x0F) != 0;
}
} // namespace

std::vector<std::array<uint16_t, 4>> ampliko::PeakHeightsAtCalls(const TTraceDataObject& t) {
    const TNBFourLanesWordArray& lanes = t.ProcTrace[0].empty() ? t.RawTrace : t.ProcTrace;
    // The shortest channel sets the limit, so one scan index is valid in all four.
    size_t scans = lanes[0].size();
    for (const auto& lane : lanes) scans = std::min(scans, lane.size());
    std::vector<std::array<uint16_t, 4>> heights(t.PLOC.size());
    if (scans == 0) return heights;
    for (size_t i = 0; i < t.PLOC.size(); ++i) {
        // A peak position beyond the last scan is pulled back to it.
        const size_t at = std::min<size_t>(t.PLOC[i], scans - 1);
        // Taking the smaller value off avoids unsigned wrap-round: a peak at scan 0 looks at scans
        // 0 and 1.
        const size_t from = at - std::min<size_t>(at, kPeakTolerance), to = std::min(scans - 1, at + kPeakTolerance);
        for (size_t lane = 0; lane < 4; ++lane) {
            const uint16_t top = *std::max_element(lanes[lane].begin() + static_cast<std::ptrdiff_t>(from),
                                                   lanes[lane].begin() + static_cast<std::ptrdiff_t>(to) + 1);
            // Channels come in the trace's lane order and are stored as A C G T, the order
            // AcgtIndex and kAcgtCodes share.
            heights[i][AcgtIndex(kTraceLaneCodes[lane])] = top;
        }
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

void ampliko::UpdateSecondaryCalls(TSample& s, double ratio) {
    const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    // The cast gives null for missing signal data or another kind of it, which clears earlier
    // calls.
    s.SecondaryCalls = t ? SecondaryCallsOf(*t, CallsInTraceOrder(s), ratio) : std::string();
}

std::string ampliko::SecondaryCodesAsShown(const TSample& s) {
    std::string out(s.SSSeq.size(), '\0');
    const size_t n = s.SecondaryCalls.size();
    // Calls kept for another read than this one (a damaged file) show nothing.
    if (static_cast<size_t>(std::count_if(s.SSSeq.begin(), s.SSSeq.end(), IsOwnBase)) != n) return out;
    size_t own = 0;
    for (size_t p = 0; p < s.SSSeq.size() && own < n; ++p) {
        if (!IsOwnBase(s.SSSeq[p])) continue;
        // The count runs over source bases, not positions, since gaps have no stored call. For a
        // reverse read with 5 calls, the first base shown takes call 4.
        const auto code = static_cast<uint8_t>(s.SecondaryCalls[s.IsReverseComplementary ? n - 1 - own : own]);
        out[p] = static_cast<char>(s.IsReverseComplementary ? ComplementCode(code) : code);
        ++own;
    }
    return out;
}
