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
// order: each channel's highest local maximum within the base's own peak spacing (short of half
// the way to the neighbouring calls, at least a scan either side), 0 where the channel has none
// there. A second peak in step with the call counts; the flank of a neighbouring base's peak,
// which only rises or falls under this call, does not.
std::vector<std::array<uint16_t, 4>> PeakHeightsAtCalls(const TTraceDataObject& t);

// The second bases of each call (Bit4 code; 0 where there is none): every channel other than
// the called base's that reaches `ratio` of the called base's height (two of them where a
// trace's own noise stands beside a second allele). `calls` holds the
// called bases as Bit4 codes in the trace's order; an ambiguous call is taken as its highest
// channel. Empty when calls and peaks do not pair up.
std::string SecondaryCallsOf(const TTraceDataObject& t, std::string_view calls, double ratio);

// `calls` (Bit4, trace order) with every ambiguous call (N and other codes a base caller writes
// across a mixed stretch) replaced by the tallest channel at its peak: the base the signal
// shows first. Unchanged when calls and peaks do not pair up.
std::string SignalCalls(const TTraceDataObject& t, std::string_view calls);

// The read's own base calls (source nibbles, gaps left out) in the order of its trace: a reverse
// read's calls turned back and complemented.
std::string CallsInTraceOrder(const TSample& s);
// The same with ambiguous calls read from the signal (SignalCalls), for a read with a trace.
std::string SignalCallsInTraceOrder(const TSample& s);

// Fills s.SecondaryCalls from its trace; a read without a trace gets none.
void UpdateSecondaryCalls(TSample& s, double ratio);

// Values in the trace's order (one per own base) at each position of the read as laid out, 0 at
// gaps and inserted bases; all 0 when they do not pair up.
std::string TraceValuesAsShown(const TSample& s, std::string_view values);
// The same for Bit4 codes: a reverse read's complemented.
std::string TraceCodesAsShown(const TSample& s, std::string_view codes);

// Phred qualities estimated from the trace, for calling a read whose file holds none (never
// stored as its quality values), one per call in the trace's order. A base's error is taken as
// r^2 + d^2: r the tallest other channel's peak over its own (PeakHeightsAtCalls), d how far the
// spacing to its neighbours departs from the trace's median spacing, as a share of it; the
// Phred value of that error, from 1 (error 0.75) to 40 (0.0001). A clean peak (r 0.05, d 0.05)
// comes out near 23, a base with a second peak of half its height near 6. 0 where the base's own
// channel shows no peak.
std::string EstimatedTraceQualities(const TTraceDataObject& t, std::string_view calls);

// The second base at each position of the read as laid out (Bit4 code as the read is shown, a
// reverse read's complemented; 0 at gaps, inserted bases and calls without one).
std::string SecondaryCodesAsShown(const TSample& s);
} // namespace ampliko
