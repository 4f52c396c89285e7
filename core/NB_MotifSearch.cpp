/*
 * Finds a motif on both strands by trying each start position of the sequence, first with the
 * motif as given, then with its reverse complement. Both passes append to the caller's list, which
 * doubles as the record of positions already taken. Sorting is a separate step, so hits stay in
 * the order found until it is called.
 */
#include "core/NB_MotifSearch.h"

#include <algorithm>

namespace {
// Reversed, each code complemented by reversing its four bits. "U" (16) stays 16: reversing its
// low bits would give 0, which matches anything.
std::string ReverseComplementMotif(const std::string& codes) {
    std::string out(codes.rbegin(), codes.rend());
    for (char& ch : out) {
        const auto c = static_cast<uint8_t>(ch);
        if (c > 15) continue;
        // For example 12 (1100) becomes 3 (0011).
        ch = static_cast<char>(((c & 1) << 3) | ((c & 2) << 1) | ((c & 4) >> 1) | ((c & 8) >> 3));
    }
    return out;
}

// `start` is 1-based. The high four bits of a byte hold the current base, 0 being a gap; a motif
// code of 0 accepts whichever base stands there.
bool MatchesAt(const std::string& motif, const std::string& sequence, size_t start) {
    const size_t n = sequence.size();
    auto current = [&](size_t p) { return static_cast<uint8_t>(static_cast<uint8_t>(sequence[p - 1]) >> 4); };
    if (start > n || current(start) == 0) return false;
    size_t p = start;
    for (size_t e = 0; e < motif.size(); ++p) {
        if (p > n) return false;
        const uint8_t d = current(p);
        if (d == 0) continue; // a gap inside the match
        const auto m = static_cast<uint8_t>(motif[e]);
        if (m != 0 && d != m) return false;
        ++e;
    }
    return true;
}

void Pass(const std::string& motif, const std::string& sequence, uint32_t offset, TFoundPositionsArray& hits, uint32_t sample,
          bool forward) {
    for (size_t c = 1; c <= sequence.size(); ++c) {
        if (!MatchesAt(motif, sequence, c)) continue;
        const auto pos = static_cast<uint32_t>(c + offset);
        // The forward pass runs first, so a motif equal to its own reverse complement is listed
        // once, as forward.
        if (std::any_of(hits.begin(), hits.end(), [&](const TFoundPosition& h) { return h.pos == pos; })) continue;
        hits.push_back({pos, static_cast<uint32_t>(motif.size() - 1), sample, forward});
    }
}
} // namespace

void ampliko::FindMotifInSequence(const std::string& motifCodes, const std::string& sequence, uint32_t offset,
                                  TFoundPositionsArray& hits, uint32_t sample) {
    // An empty motif would match at every base and make the length `size() - 1` wrap around.
    if (motifCodes.empty()) return;
    Pass(motifCodes, sequence, offset, hits, sample, true);
    Pass(ReverseComplementMotif(motifCodes), sequence, offset, hits, sample, false);
}

void ampliko::SortFoundPositions(TFoundPositionsArray& hits) {
    std::sort(hits.begin(), hits.end(), [](const TFoundPosition& a, const TFoundPosition& b) { return a.pos < b.pos; });
}
