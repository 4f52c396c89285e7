#pragma once

// Chromatograms written as SCF files, for other base callers and for the batch tool to read as a
// user's files.

#include "core/NB_Types.h"

#include <string>

class TTraceDataObject;

namespace ampliko {
// SCF version 2 (big-endian; samples A, C, G, T interleaved), which TraceTuner and most trace
// tools read: the trace's processed channels, its peaks and `calls` (Bit4, trace order), each
// call with quality 20.
void WriteSCF(const TTraceDataObject& t, const std::string& calls, const std::string& file, const std::string& name);
// A read's trace with its own calls.
void WriteSCF(const TSample& s, const std::string& file);
} // namespace ampliko
