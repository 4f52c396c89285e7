#pragma once

#include "assembly/NB_ReadDirections.h"
#include "core/NB_Project.h"
#include "core/NB_ProjectChange.h"
#include "core/NB_Types.h"

#include <string>
#include <vector>

namespace ampliko {

// The figures of one contig as a specimen's (its name, reads, well and status), for runs that
// did not assemble by specimen.
TSpecimenResult ContigAsSpecimen(const TAssemblyProject& p, int contig);
// Follows a change of the project: each specimen's reads to their new indices, removed reads
// left out.
void FollowSpecimenResults(TSpecimenResultArray& results, const TProjectChange& change);
// Each specimen's figures anew from the project as it stands (after edits, merges, dissolved
// contigs): its contig is the one that holds most of its reads.
void RefreshSpecimenResults(const TAssemblyProject& p, TSpecimenResultArray& results);
// The clone check of a specimen in one cell: "differs: g.150A>G; 1-20 not covered", "" unchecked.
std::string CloneCheckText(const TSpecimenResult& r);

// The selected unassembled reads, one specimen at a time on worker threads, each into
// contigs named after it; fills SpecimenResults. Throws std::invalid_argument for a rule that cannot be used,
// std::runtime_error naming the specimen whose assembly failed (the project stays as it was).
void AssembleBySpecimen(TAssemblyProject& project, const TAssemblySettings& settings);
} // namespace ampliko
