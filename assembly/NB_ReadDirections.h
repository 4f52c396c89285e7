#pragma once

#include "core/NB_Project.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ampliko {
// The rule a read's name names its specimen by: the name without a trailing direction tag
// (F, R, fwd, rev, forward, reverse or one of the primer names, after "_", "-" or "."),
// optionally with a read number ("X_1_F"); case is ignored.
std::string DefaultSpecimenPattern(const std::vector<std::string>& primerNames);
// Whether a read's name marks it as a reverse read (R, rev, reverse, or a reverse primer's name).
bool NameMarksReverseRead(const std::string& name, const std::vector<std::string>& primerNames);
// The names of the primer records of the project's database.
std::vector<std::string> PrimerNames(const TAssemblyProject& p);
// Turns contigs from AFirstContig on so that their reads read forward: where more reads
// stand against their direction (a forward read reverse-complemented, a read named as
// reverse read as it was read) than with it, the contig is reverse-complemented.
void OrientContigsForward(TAssemblyProject& project, size_t AFirstContig);
} // namespace ampliko
