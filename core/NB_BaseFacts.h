#pragma once

// What a reviewer wants to know of one base of a read, for the editors' hover hint.

#include "core/NB_Types.h"

#include <array>
#include <cstdint>
#include <optional>

namespace ampliko {
struct TBaseFacts {
    int64_t ReadPosition = 0; // 1-based among the read's own bases; 0 on an inserted gap
    int64_t ReadLength = 0;   // the read's own bases
    char Letter = '-';        // as it stands (edited or not)
    char Original = '-';      // as the read called it
    std::optional<int> Phred;
    // Heights of the four channels at the base's peak, A C G T as the read is shown (a reverse
    // read's channels complemented).
    std::optional<std::array<int, 4>> Peaks;
};

// The facts of the read's base at its 1-based position `pos` (as laid out, gaps included).
TBaseFacts BaseFactsAt(const TSample& s, int64_t pos);
} // namespace ampliko
