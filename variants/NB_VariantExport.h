#pragma once

// The variant list as a table (TSV) and as VCF 4.2: one sample column per contig that lies on a
// reference, so a plate of specimens gives one file.

#include "variants/NB_ReferenceVariants.h"

#include <string>

class TAssemblyProject;

namespace ampliko {
std::string VariantsTSV(const TAssemblyProject& p, const TVariantCall& call);
std::string VariantsVCF(const TAssemblyProject& p, const TVariantCall& call);

// Both write through a temporary file; EFileError names the file.
void WriteVariantsTSV(const TAssemblyProject& p, const TVariantCall& call, const std::string& file);
void WriteVariantsVCF(const TAssemblyProject& p, const TVariantCall& call, const std::string& file);

// A name VCF takes as a CHROM or sample: the first word, characters VCF reserves replaced.
std::string VCFName(const std::string& name);
} // namespace ampliko
