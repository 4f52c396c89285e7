#pragma once

#include "core/NB_Project.h"

#include <string>

// The contig as plain text for the clipboard, and its overlap statistics. Lines end with CR LF.

namespace ampliko {
// The consensus letters without gap columns (no line break).
std::string ConsensusText(const TContig& c);
// The consensus, then each sample's kept bases under their columns.
std::string AlignmentText(const TAssemblyProject& p, int contigID);
// Names, padded, then the whole alignment with trimmed ends in lower case.
std::string AllText(const TAssemblyProject& p, int contigID);
// The message of the "Statistics" menu.
std::string ContigStatisticsText(const TAssemblyProject& p, int contigID);
} // namespace ampliko
