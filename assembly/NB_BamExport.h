#pragma once

#include "core/NB_Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TAssemblyProject;

namespace ampliko {
// One read of a contig as an alignment to the contig's consensus (gap columns of the consensus
// left out): its first aligned reference base (0-based), the operations in the letters of SAM
// (M, I, D, S) with their lengths, its bases and Phred qualities (empty: none) as stored, and
// whether it is stored reverse-complemented.
struct TAlignedRead {
    uint32_t Sample = 0;
    int64_t Position = 0;
    std::vector<std::pair<char, uint32_t>> Cigar;
    std::string Bases;
    std::string Phred;
    bool Reverse = false;
};

// The consensus of a contig without its gap columns.
std::string ReferenceOfContig(const TContig& contig);
// The reads of a contig aligned to its consensus, by position: the clear range aligned (M, I
// for a base in a gap column of the consensus, D for a gap in the read), the trimmed ends as
// soft clips.
std::vector<TAlignedRead> AlignedReadsOfContig(const TAssemblyProject& p, int contig);
// The well of a plate a read's name carries (A01 ... P24, also written A1), as row letter and
// two digits; empty when the name holds none. A well stands on its own between separators
// (_ - . space) or at either end of the name.
std::string WellOfName(std::string_view name);
// Reference names as BAM allows them (no white space, unique): one per contig.
std::vector<std::string> ReferenceNames(const TAssemblyProject& p);

// Writes every contig's reads as a coordinate-sorted BAM file with its index (FILE.bai) and the
// consensus sequences as FASTA beside it (FILE without .bam, with .fasta), one read group per
// source file and well; reads in no contig follow, unmapped. Files appear whole or not at all. Throws
// EFileError naming the file.
void ExportBAM(const TAssemblyProject& p, const std::string& file);
// The name of the consensus FASTA written beside a BAM file.
std::string ConsensusFileBesideBAM(const std::string& bamFile);
} // namespace ampliko
