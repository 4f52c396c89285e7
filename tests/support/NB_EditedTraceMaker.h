#pragma once

// Edited chromatograms with a known truth, made from a real unedited one: the control's signal
// mixed with copies that carry each allele (a deletion takes peaks out, an insertion copies the
// shape of a nearby peak of its base), each peak of every copy placed where the control's peak
// of the same rank stands, as molecules of the same length run together; base edits move part
// of a peak into another channel; the noise of a second run added on top.

#include "core/NB_Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ampliko::editedtraces {
// An allele of the pool: `Deleted` bases taken out from trace index `At` and `Inserted`
// (letters) put in their place.
struct TAlleleTruth {
    int64_t At = 0;
    int64_t Deleted = 0;
    std::string Inserted;
    double Share = 0;
};

// A base editor's conversion at one trace index, to `To` (a letter) in `Fraction` of the copies.
struct TBaseEditTruth {
    int64_t At = 0;
    char To = 'T';
    double Fraction = 0;
};

// The edited trace: wild type for the share the alleles leave. `noise` is the standard deviation
// of the added noise as a share of the median called peak. Calls and peaks are the tallest
// channel at each of the control's peak positions; the file's qualities are left out, as for a
// trace whose caller gave none across a mixture.
TSample MakeEditedTrace(const TSample& control, const std::vector<TAlleleTruth>& alleles,
                        const std::vector<TBaseEditTruth>& edits, double noise, uint32_t seed, const std::string& name);

// The peaks of a trace found again as a base caller of its own would find them: the local
// maxima of the summed channels, at least 0.6 of the median spacing apart (a mixture's peaks
// then fall where its signal has them, not where the control's stood), each called as its
// tallest channel.
void CallPeaksAgain(TSample& s);

// The trace as a second run would give it: its scans stretched by `stretch` and shifted by
// `shift` (another capillary, another run speed), peaks moved with them.
void AsAnotherRun(TSample& s, double stretch, int shift);

// The same chromatogram read from the other strand: scans turned round, channels complemented.
TSample ReversedTrace(const TSample& trace, const std::string& name);

// A guide of 20 bases with an NGG PAM in the control's calls whose cut (3 bases from its 3' end)
// lies at least `before` bases into the clear range and `after` bases before its end; empty when
// none. `cut` receives the trace index the cut lies before.
std::string GuideNear(const TSample& control, int64_t before, int64_t after, int64_t& cut, int64_t skip = 0);
} // namespace ampliko::editedtraces
