#pragma once

// Where each contig differs from a reference sequence: every contig's consensus aligned to the
// project's reference samples, each difference with its reference coordinates, zygosity,
// quality and the reads behind it.

#include <cstdint>
#include <string>
#include <vector>

class TAssemblyProject;

namespace ampliko {
struct TVariant {
    int Contig = 0;       // 0-based contig index
    int Reference = 0;    // 0-based sample index of the reference
    int64_t Position = 0; // 1-based on the reference; for an indel the base before it
    std::string Ref, Alt; // VCF alleles; two alternatives are written "A,C"
    bool Heterozygous = false;
    bool OneStrand = false; // a heterozygous call only one strand's traces show
    int Quality = 0;        // Phred
    int DepthForward = 0, DepthReverse = 0;
    int AltForward = 0, AltReverse = 0; // reads showing an alternative allele
    int64_t ContigColumn = 0;           // the column in the contig editor
    std::string Hgvs;                   // g. notation on the reference
    std::string Coding;                 // what it does to the coding regions of the reference record
    std::string Genotype() const;       // "0/1", "1/1" or "1/2"
};

// How a contig lies on its reference.
struct TReferencePlacement {
    int Contig = 0, Reference = -1; // -1: no reference takes the contig
    bool Reverse = false;           // the contig runs against the reference
    int64_t First = 0, Last = 0;    // 1-based span of the reference the consensus covers
};

struct TVariantCall {
    std::vector<TReferencePlacement> Placements; // one per contig
    std::vector<TVariant> Variants;              // by contig, then position
    std::vector<std::string> Notes;              // why a contig has no reference
};

// Consensus length × reference length beyond this many cells is not aligned: the alignment's
// trace table takes up to four bytes a cell (200 MB here: a 1 kb consensus on a 50 kb
// reference); a longer reference should be cut to the region first.
inline constexpr double kMostAlignmentCells = 5.0e7;

// The variants of every contig against the reference sample it aligns to best (at least 80 %
// identity over at least half its clear consensus). The consensus is taken as the contig shows
// it; heterozygous columns come from the traces whatever consensus type it shows, and a column
// with an ambiguity code that the traces do not explain is left out.
TVariantCall CallVariants(const TAssemblyProject& p);
} // namespace ampliko
