#pragma once

// Two letter strings (A C G T N) aligned with free end gaps on both sides, so that either may
// run past the other: an amplicon against its reference, a trace against its control.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ampliko {
struct TCigarOp {
    char Op; // '=' or 'X' (both strings), 'I' (query only), 'D' (reference only)
    int Length;
};

struct TAlignment {
    int Score = 0;
    int64_t QueryStart = 0, RefStart = 0; // 0-based
    std::vector<TCigarOp> Ops;            // end gaps left out
    // Query bases other than N in the alignment, and of them those equal to the reference's.
    int64_t Matches = 0, Aligned = 0;
};

// Match 2, mismatch -3, gap open 5, extend 2; N scores nothing either way. None for an empty
// string.
std::optional<TAlignment> AlignWithFreeEnds(const std::string& query, const std::string& ref);
} // namespace ampliko
