#pragma once

// Heterozygous chromatograms with a known truth, made from real homozygous ones: a second allele
// mixed into the traces of a forward and reverse read pair, then called and assembled again as
// a user's run would.

#include "core/NB_Project.h"
#include "variants/NB_HetIndels.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTraceDataObject;

namespace ampliko::hettraces {
// Moves `fraction` of the called channel's signal around a peak (trace order) into the channel
// of `second` (Bit4).
void MixBase(TTraceDataObject& t, size_t base, uint8_t second, double fraction);
// From `fromBase` on, the trace becomes (1 - fraction) × itself + fraction × itself `shift` bases
// on: a second allele lacking `shift` bases there (a negative shift: repeating -shift bases).
void MixShifted(TTraceDataObject& t, size_t fromBase, int shift, double fraction);
// The calls a base caller makes of a trace: the highest channel at each peak (Bit4, trace order).
std::string CallPeaks(const TTraceDataObject& t);

// A pair as the assembler laid it out: every column both reads cover in their clear ranges
// with a base of their own, and each read's trace index there.
struct TPairLayout {
    uint32_t Forward = 0, Reverse = 0; // samples as the contig runs (not by file name)
    std::vector<int64_t> Columns;
    std::vector<size_t> ForwardIndex, ReverseIndex;
    std::vector<uint8_t> Bases; // the forward read's call at each column
};

// What one heterozygous specimen holds: SNVs and at most one indel, at shared-column numbers.
struct TSnvTruth {
    size_t Slot = 0;    // in TPairLayout::Columns
    uint8_t Second = 0; // the second base (Bit4, forward strand)
    double Fraction = 0.5;
};
struct TIndelTruth {
    size_t Slot = 0;
    int Shift = 0; // > 0: the second allele lacks Shift bases; < 0: repeats -Shift bases
    double Fraction = 0.5;
};

class TPairMaker {
public:
    // Loads the pair, trims with quality clipping at Phred 20 and assembles it; Ok() when it
    // made one contig of one forward and one reverse read.
    TPairMaker(const std::string& forwardFile, const std::string& reverseFile);
    bool Ok() const { return Layout.Columns.size() > 200; }
    const TPairLayout& Pair() const { return Layout; }

    // A new project of the two reads with the alleles mixed in (called again where the mixing
    // changed a peak), trimmed and assembled the same way. `truthForward` receives the second allele in the forward read's trace
    // order from the indel's first base on (empty without an indel), `firstIndex` that base's trace index.
    std::unique_ptr<TAssemblyProject> Make(const std::vector<TSnvTruth>& snvs, const TIndelTruth* indel,
                                           std::string* truthForward = nullptr, size_t* firstIndex = nullptr) const;
    // The name of the read that runs forward in the pair's contig.
    const std::string& ForwardName() const { return Loaded[ForwardLoaded].Name; }
    // That read in a project made by Make.
    const TSample& Forward(const TAssemblyProject& p) const;

private:
    std::vector<TSample> Loaded; // as read from the files, before trimming
    size_t ForwardLoaded = 0, ReverseLoaded = 0;
    TPairLayout Layout;
};

// The column where the forward read's own base with trace index `index` lies in `p`'s first
// contig; 0 when the read is not there or runs the other way.
int64_t ColumnOfForwardBase(const TAssemblyProject& p, const std::string& name, size_t index);

// A read's indel alleles in its trace's order, from the base (trace index) where they part.
struct TTraceAlleles {
    size_t Breakpoint = 0;
    std::string Longer, Shorter;
};
TTraceAlleles AllelesInTraceOrder(const TSample& s, const TReadIndel& indel);

// Single traces: the forward read of a made pair on its own, out of every contig, the other read
// unselected; its index.
uint32_t KeepForwardAlone(TAssemblyProject& p, const TPairMaker& maker);
// A read's own bases as plain letters (N for a code): the reference its homozygous original matches.
std::string OwnLetters(const TSample& s);
// The instrument's N across every call showing a second peak from trace index `from` on (a
// forward read), second bases found again as the reader finds them.
void CallMixedAsN(TSample& s, size_t from, double ratio);
// The layout position (1-based) of the read's own base with trace index `index` (a forward read).
int64_t PositionOfBase(const TSample& s, size_t index);

// The trimming and assembly a user would choose for such pairs.
std::unique_ptr<TAssemblyProject> AssemblePair(std::vector<TSample> reads);
} // namespace ampliko::hettraces
