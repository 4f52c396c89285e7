/*
 * Collects the letters, read position, quality and channel heights of one laid-out base.
 * BaseFactsAt counts the read's own bases up to that position, and PeakHeights uses that count,
 * not the laid-out position, to find the peak. Each early return leaves the later fields at their
 * defaults.
 */
#include "core/NB_BaseFacts.h"

#include "core/NB_DataObjects.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"

#include <string_view>

using namespace ampliko;

namespace {
bool IsOwnBase(char byte) {
    // The low four bits hold the original call, and zero there marks an inserted gap.
    return (static_cast<uint8_t>(byte) & 0x0F) != 0;
}

std::optional<std::array<int, 4>> PeakHeights(const TTraceDataObject& t, int64_t base, bool reverse) {
    const auto n = static_cast<int64_t>(t.PLOC.size());
    // With n = 500, base 1 of a reverse read takes the last peak, index 499, and base 500 takes
    // index 0.
    const int64_t index = reverse ? n - base : base - 1;
    if (index < 0 || index >= n) return std::nullopt;
    const TNBFourLanesWordArray& lanes = t.ProcTrace[0].empty() ? t.RawTrace : t.ProcTrace;
    const size_t scan = t.PLOC[static_cast<size_t>(index)];
    std::array<int, 4> heights{};
    for (size_t lane = 0; lane < 4; ++lane) {
        if (scan >= lanes[lane].size()) return std::nullopt;
        // A reverse read shows the complement of each channel's base.
        const uint8_t code = reverse ? ComplementCode(kTraceLaneCodes[lane]) : kTraceLaneCodes[lane];
        heights[static_cast<size_t>(std::string_view("ACGT").find(CodeToLetter(code)))] = lanes[lane][scan];
    }
    return heights;
}
} // namespace

TBaseFacts ampliko::BaseFactsAt(const TSample& s, int64_t pos) {
    TBaseFacts f;
    for (char byte : s.SSSeq) f.ReadLength += IsOwnBase(byte);
    if (pos < 1 || pos > static_cast<int64_t>(s.SSSeq.size())) return f;
    const auto byte = static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(pos - 1)]);
    f.Letter = CodeToLetter(static_cast<uint8_t>(byte >> 4));
    f.Original = CodeToLetter(static_cast<uint8_t>(byte & 0x0F));
    if (!IsOwnBase(static_cast<char>(byte))) return f;
    // Gaps are not counted: for A-CG with an inserted gap at 2, pos 4 gives ReadPosition 3.
    for (int64_t i = 0; i < pos; ++i) f.ReadPosition += IsOwnBase(s.SSSeq[static_cast<size_t>(i)]);
    if (s.QualityScores.size() == s.SSSeq.size()) f.Phred = PhredAt(s, static_cast<size_t>(pos - 1));
    if (const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get()))
        f.Peaks = PeakHeights(*t, f.ReadPosition, s.IsReverseComplementary);
    return f;
}
