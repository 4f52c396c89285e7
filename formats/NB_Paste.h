#pragma once

#include "core/NB_Project.h"

#include <string_view>

namespace ampliko {
// "Paste as new sequence(s)" is offered when the trimmed clipboard text has 10 characters.
bool CanPasteAsNewSequences(std::string_view clipboardText);

// Turns clipboard text into new samples: FASTA records when the first line begins with ">",
// otherwise one sample per line ("name<TAB>sequence" or a bare sequence). Trims are validated
// afterwards.
void PasteAsNewSequences(TAssemblyProject& project, std::string_view clipboardText);
} // namespace ampliko
