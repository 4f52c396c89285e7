#pragma once

// Where each contig, and each read in no contig, differs from a reference sequence: every
// contig's consensus (a lone read's own bases) aligned to the project's reference samples, each
// difference with its reference coordinates, zygosity, quality and the reads behind it.

#include "core/NB_Types.h"

#include <cstdint>
#include <string>
#include <vector>

class TAssemblyProject;

namespace ampliko {
struct TVariant {
    int Contig = 0;       // 0-based contig index; -1 for a read genotyped on its own
    int Read = -1;        // 0-based sample index of a read genotyped on its own
    int Reference = 0;    // 0-based sample index of the reference
    int64_t Position = 0; // 1-based on the reference; for an indel the base before it
    std::string Ref, Alt; // VCF alleles; two alternatives are written "A,C"
    bool Heterozygous = false;
    bool OneStrand = false; // a heterozygous call only one strand's traces show
    int Quality = 0;        // Phred
    int DepthForward = 0, DepthReverse = 0;
    int AltForward = 0, AltReverse = 0; // reads showing an alternative allele
    int RefForward = 0, RefReverse = 0; // reads showing the reference allele (both-peak reads too)
    int64_t ContigColumn = 0;           // the column in the contig editor; a lone read's own position
    std::string Hgvs;                   // g. notation on the reference
    std::string Coding;                 // what it does to the coding regions of the reference record
    std::string Genotype() const;       // "0/1", "1/1" or "1/2"
};

// How a contig, or a read genotyped on its own, lies on its reference.
struct TReferencePlacement {
    int Contig = 0, Reference = -1; // -1: no reference takes the contig; Contig -1 for a read
    int Read = -1;                  // the read genotyped on its own
    bool Reverse = false;           // the contig runs against the reference
    int64_t First = 0, Last = 0;    // 1-based span of the reference the consensus covers
    // For each position First ... Last, the strands whose reads cover it: bit 1 the reference's
    // own strand, bit 2 the other.
    std::vector<uint8_t> Strands;
};

// The two alleles a read's trace shows past a heterozygous indel, as whole sequences of its
// clear range in the direction it is shown, the larger share first.
struct TReadAlleles {
    int Read = 0; // 0-based sample index
    struct TAllele {
        std::string Letters;
        double Share = 0; // of the trace's signal where the alleles differ
        int Change = 0;   // bases more (+) or fewer (-) than the reference's allele (without one: the longer)
    };
    TAllele First, Second;
};

struct TVariantCall {
    std::vector<TReferencePlacement> Placements; // one per contig, then one per read in no contig
    std::vector<TVariant> Variants;              // by contig or read, then position
    std::vector<std::string> Notes;              // why a contig has no reference; stretches left out
    std::vector<TReadAlleles> Alleles;           // of every read whose trace shows a heterozygous indel
};

// The name a placement or variant goes by: its contig's, or its read's.
std::string PlacementName(const TAssemblyProject& p, int contig, int read);

// Consensus length × reference length beyond this many cells is not aligned: the alignment's
// trace table takes up to four bytes a cell (200 MB here: a 1 kb consensus on a 50 kb
// reference); a longer reference should be cut to the region first.
inline constexpr double kMostAlignmentCells = 5.0e7;

// The variants of every contig against the reference sample it aligns to best (at least 80 %
// identity over at least half its clear consensus). The consensus is taken as the contig shows
// it; heterozygous columns come from the traces whatever consensus type it shows, and a column
// with an ambiguity code that the traces do not explain is left out. A reference inside a
// contig is no evidence: the consensus, depths and alleles come from the reads alone.
// Past a heterozygous indel's breakpoint, where only the reads whose alleles part there cover a
// column, the column takes the base of the decomposed allele that keeps step with the reference
// (whichever of the two aligns better), so the mixed stretch gives no homozygous call. Columns
// whose reads are all mixed beyond what such an indel explains are left out, with a note.
// Then every selected read in no contig (a single trace, or what an assembly left alone) is
// genotyped on its own the same way, its trace the only evidence (one read may show a
// heterozygous base there).
TVariantCall CallVariants(const TAssemblyProject& p);

// The clone check of a specimen against its expected sequence: "differs" with the differences
// (HGVS, "het" for a heterozygous one, the coding effect where the record has a CDS), else
// "incomplete" with the stretches of the expected sequence not covered by both strands, else
// "matches". Its contig is aligned as a contig is for variants.
void CheckClone(const TAssemblyProject& p, TSpecimenResult& r, const TSample& expected);
// Every specimen of `results` against its expected sequence: the only record of `expected`, or
// the one its reads' sample-sheet line names in the column `expect` (by name or first word), or
// else the one named as the specimen.
// Returns the specimens left unchecked, each with the reason.
std::vector<std::string> CheckClones(const TAssemblyProject& p, TSpecimenResultArray& results,
                                     const std::vector<TSample>& expected);

// Why nothing of a call lies on a reference, in words; "" when something does.
std::string WhyNothingWasAligned(const TAssemblyProject& p, const TVariantCall& call);

// The reads the call genotyped on their own, by name.
std::vector<std::string> ReadsGenotypedAlone(const TAssemblyProject& p, const TVariantCall& call);
} // namespace ampliko
