#pragma once

// Heterozygous insertions and deletions of a contig: reads whose traces turn into double peaks
// out of step, matched across the strands.

#include "assembly/NB_Heterozygous.h"
#include "core/NB_Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TAssemblyProject;

namespace ampliko {
// One read's view of the indel.
struct TMixedTailEvidence {
    uint32_t Sample = 0;
    int64_t Column = 0; // the contig column where this read's two alleles part
    double Fit = 0;     // share of its double peaks the two alleles explain
    size_t Compared = 0;
};

struct THetIndel {
    int64_t First = 0, Last = 0; // contig columns the indel lies in, as the reads bound it
    int Length = 0;              // bases one allele lacks
    // The two alleles as letters in the contig's direction, from the read that explains its
    // double peaks best, a forward read first: they start at First; a reverse read's (when no
    // forward read shows the indel) end at Last. Shorter lacks Length bases.
    std::string Longer, Shorter;
    bool AllelesEndAtLast = false;
    std::vector<TMixedTailEvidence> Forward, Reverse;
    bool BothStrands() const { return !Forward.empty() && !Reverse.empty(); }
};

// The heterozygous indels of contig AcID (0-based), by column.
std::vector<THetIndel> HeterozygousIndels(const TAssemblyProject& p, int AcID);
} // namespace ampliko
