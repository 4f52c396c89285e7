#pragma once

#include "core/NB_Types.h"

#include <string>

namespace ampliko {
// The published genetic codes (NCBI translation tables), in the order the contig editor offers
// them; the variants translate codons with them too.
const TGeneticCodeArray& GeneticCodes();

// 4097 letters indexed by first × 256 + second × 16 + third base code: the amino acid of each
// unambiguous codon ("*" stop), "?" for every key with a gap or an ambiguity code.
std::string AminoAcidTable(const TGeneticCode& code);
} // namespace ampliko

// Where a frame's codon is written: the amino-acid letter above the codon's first base.
struct TFrameLetter {
    int Frame = 1;    // 1..3
    long long Column; // contig column of the codon's first base
    char Letter;
};

namespace ampliko {
// The codons of the consensus positions s0..s1 (1-based, gap columns skipped and not breaking
// codons), frames anchored at the consensus' first base. The codon ending on the last position
// is left out: it would need a following base.
std::vector<TFrameLetter> TranslateFrames(const std::string& consensus, int contigOffset, long long s0, long long s1,
                                          const std::string& aminoAcid);
} // namespace ampliko
