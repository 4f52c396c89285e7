#pragma once

#include "core/NB_Project.h"

namespace ampliko {
// Adds a small made-up set of reads to try the program with.
void CreateTestDataSet(TAssemblyProject& project);
} // namespace ampliko
