#pragma once

#include "core/NB_Project.h"

#include <cstdint>
#include <optional>

namespace ampliko {
// Motifs shared by many unrelated reads (putative vector); the generator is seeded from the
// clock unless a seed is given.
void Bit4FindPutativeVectors(TAssemblyProject& project, TVectormerItemArray& AVectomer, std::optional<uint64_t> seed = {});
} // namespace ampliko
