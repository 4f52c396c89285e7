#pragma once

// Second peaks under the base calls of a chromatogram: where a trace shows two bases at once
// (a heterozygous site, or two alleles out of step after an indel in one of them).

#include "core/NB_Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTraceDataObject;

namespace ampliko {
// Heights of the four channels at each base call of the trace, A C G T, in the trace's own
// order: each channel's highest point within a scan of the called peak, so a second peak in
// step with the call counts and the flank of a neighbouring peak does not.
std::vector<std::array<uint16_t, 4>> PeakHeightsAtCalls(const TTraceDataObject& t);

// The second bases of each call (Bit4 code; 0 where there is none): every channel other than
// the called base's that reaches `ratio` of the called base's height (two of them where a
// trace's own noise stands beside a second allele). `calls` holds the
// called bases as Bit4 codes in the trace's order; an ambiguous call is taken as its highest
// channel. Empty when calls and peaks do not pair up.
std::string SecondaryCallsOf(const TTraceDataObject& t, std::string_view calls, double ratio);

// The read's own base calls (source nibbles, gaps left out) in the order of its trace: a reverse
// read's calls turned back and complemented.
std::string CallsInTraceOrder(const TSample& s);

// Fills s.SecondaryCalls from its trace; a read without a trace gets none.
void UpdateSecondaryCalls(TSample& s, double ratio);

// The second base at each position of the read as laid out (Bit4 code as the read is shown, a
// reverse read's complemented; 0 at gaps, inserted bases and calls without one).
std::string SecondaryCodesAsShown(const TSample& s);
} // namespace ampliko
