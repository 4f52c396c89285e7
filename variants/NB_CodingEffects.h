#pragma once

// What a change on a reference does to the proteins its record annotates: the coding regions
// (CDS features of a GenBank or EMBL record) give the codon a change falls in, and the genetic
// code the record names gives the amino acids before and after.

#include "core/NB_Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ampliko {

// A feature location as the bases it covers (1-based positions on the record, First <= Last),
// spans in the order they are read; a complement location reads each span downwards, complemented.
struct TFeatureLocation {
    std::vector<TSpan> Spans;
    bool Complement = false;
};

// Reads "123..456", "<1..>300", "complement(...)", "join(...)" and "order(...)"; nothing for a
// location on another record, a single base or between two bases, or mixed strands.
std::optional<TFeatureLocation> ParseFeatureLocation(std::string_view text);

// The 64 amino acids (one letter, '*' a stop) of an NCBI translation table in TCAG order; nothing
// for a table not published.
std::optional<std::string> GeneticCode(int table);

// The effect of replacing the reference bases `ref` at `position` (1-based, VCF alleles: an indel
// starts with the base before it) by `alt` in one coding region: "" where the change lies outside
// it, else e.g. "COI c.121A>G p.(Lys41Glu) missense", "COI c.123A>G p.(Lys41=) synonymous",
// "COI p.(Trp41Ter) stop gained", "COI codon 41 frameshift", "COI intron".
// `reference` holds the record's letters.
std::string CodingEffect(std::string_view reference, const TCodingRegion& region, int64_t position, const std::string& ref,
                         const std::string& alt);

// The effects of a change in every coding region of its reference, joined with "; "; two
// alternatives ("A,C") are described one by one, separated by ", ".
std::string CodingEffects(std::string_view reference, const std::vector<TCodingRegion>& regions, int64_t position,
                          const std::string& ref, const std::string& alt);

} // namespace ampliko
