#pragma once

// A trace that turns into double peaks for the rest of the read: two alleles out of step after
// an insertion or deletion in one of them. Found from the base calls and their second bases.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ampliko {
struct TMixedTail {
    size_t Breakpoint = 0; // 0-based, in the trace's order: the first base where the alleles part
    int Shift = 0;         // the shorter allele lacks this many bases
    // Both alleles from the breakpoint on, as Bit4 codes in the trace's order:
    // Shorter[i] = Longer[i + Shift].
    std::string Longer, Shorter;
    size_t Compared = 0; // positions the two alleles were checked against
    double Fit = 0;      // share of them the two alleles explain
};

inline constexpr int kLongestMixedShift = 30;

// `calls` and `seconds` hold a read's calls and second bases (Bit4, 0 for none) in the trace's
// order; only [first, last] (0-based, inclusive: the clear range) is looked at. Nothing when no
// stretch of double peaks begins there, or no shift of up to kLongestMixedShift explains it.
std::optional<TMixedTail> FindMixedTail(std::string_view calls, std::string_view seconds, size_t first, size_t last);
} // namespace ampliko
