#pragma once

// The user's primer/vector database, in the project's data folder.

#include "core/NB_Project.h"

namespace ampliko {
// Replaces the project's clipping records with those of the database (the standard records
// while the user has none of their own).
void ReadCreateVectorPrimerDB(TAssemblyProject& project);
void SaveVectorPrimerDB(const TAssemblyProject& project);
} // namespace ampliko
