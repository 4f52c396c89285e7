#pragma once

// The variant list as a table (TSV) and as VCF 4.2: one sample column per contig (and per read
// genotyped on its own) that lies on a reference, so a plate of specimens gives one file.

#include "variants/NB_ReferenceVariants.h"

#include <cstdint>
#include <string>
#include <vector>

class TAssemblyProject;

namespace ampliko {
std::string VariantsTSV(const TAssemblyProject& p, const TVariantCall& call);
std::string VariantsVCF(const TAssemblyProject& p, const TVariantCall& call);

// Both write through a temporary file; EFileError names the file.
void WriteVariantsTSV(const TAssemblyProject& p, const TVariantCall& call, const std::string& file);
void WriteVariantsVCF(const TAssemblyProject& p, const TVariantCall& call, const std::string& file);

// Every second base of the reads `samples` (a second peak at least the set share of the called
// one), a line each: read, its contig, the place among the read's own bases as shown (1-based),
// the base shown, the second base, the IUPAC code of the two, and whether it lies in the clear
// range. A reverse read's bases are complemented as the contig shows them.
std::string SecondBasesTSV(const TAssemblyProject& p, const std::vector<uint32_t>& samples);
void WriteSecondBasesTSV(const TAssemblyProject& p, const std::vector<uint32_t>& samples, const std::string& file);

// A name VCF takes as a CHROM: the first word, characters VCF reserves replaced.
std::string VCFName(const std::string& name);
// A name VCF takes as a sample: the whole name, blanks as '_' ("Contig 1" -> "Contig_1").
std::string VCFSampleName(const std::string& name);

// Both alleles of every read whose trace shows a heterozygous indel, two FASTA records each:
// ">READ allele=1 share=0.51 change=-7", the larger share first; `change` counts the bases an
// allele has more or fewer than the reference's allele.
std::string AllelesFASTA(const TAssemblyProject& p, const TVariantCall& call);
void WriteAllelesFASTA(const TAssemblyProject& p, const TVariantCall& call, const std::string& file);
} // namespace ampliko
