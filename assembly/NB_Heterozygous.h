#pragma once

// Heterozygous columns of a contig: reads whose traces show the same two bases at once.

#include "core/NB_Types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ampliko {
struct THetCall {
    int64_t Column = 0;                         // contig column
    uint8_t Major = 0, Minor = 0;               // the two bases (Bit4); Major is the one more reads call
    int SupportForward = 0, SupportReverse = 0; // reads showing both bases, by strand
    int DepthForward = 0, DepthReverse = 0;     // reads with a trace and a base in the column
    int Quality = 0;                            // genotype quality, Phred scale, at most 99
    bool OneStrand = false;                     // only one strand's traces cover the column
    uint8_t Code() const { return static_cast<uint8_t>(Major | Minor); }
};

// A column is heterozygous when at least two reads with a trace, and on each strand that covers
// it at least half of them, show the same two bases (a call with a second peak, or a two-base
// code a user typed), and the local trace quality of those reads outweighs the others' by Phred
// 20. Reads without a trace and reference sequences take no part. `firstColumn` and `count` as
// in CountColumns. In a contig one read alone is not evidence enough (its noise would stand for a
// genotype): `leastSupport` 1 is for a read genotyped on its own, where its trace is all there is.
std::vector<THetCall> HeterozygousColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids, int64_t firstColumn,
                                          int64_t count, int leastSupport = 2);

// One read's double-peak tail: where in its layout the alleles part (1-based position) and both
// alleles as the read is shown; a reverse read's alleles end at that position.
struct TReadIndel {
    int64_t Position = 0;
    int Length = 0;
    bool Reverse = false;
    std::string Longer, Shorter;
    double Fit = 0;
    size_t Compared = 0;
    // The longer allele's share of the signal where the two alleles differ: its peak's height over
    // both alleles' peaks, averaged.
    double LongerShare = 0.5;
};
// Nothing for a read without second bases or without such a tail.
std::optional<TReadIndel> ReadIndel(const TSample& s);

// What a read shows at a column past its heterozygous indel's breakpoint.
struct TTailColumn {
    char Longer = 'N', Shorter = 'N'; // the decomposed alleles' letters (N: past the stretch decomposed)
    double Fit = -1;                  // of the read they come from
    // The bases the trace shows there down to a faint share (the allele in step with a reference
    // often stands as a shoulder below the second-peak ratio), Bit4 as laid out.
    uint8_t Shown = 0;
};

// Marks the positions of read s past its heterozygous indel's breakpoint (index p - 1; a forward
// read's from the breakpoint on, a reverse read's up to it) and adds each one's decomposed alleles
// to `tail` by contig column, keeping the best-fitting read's where two cover one.
std::vector<bool> HetIndelTail(const TSample& s, std::map<int64_t, TTailColumn>& tail);

// The columns where every read of `ids` with a base in its clear range is past its het indel's
// breakpoint (references are no reads): no single base of theirs stands for the column.
std::map<int64_t, TTailColumn> TailOnlyColumns(const TSampleArray& samples, const std::vector<uint32_t>& ids);

// The Phred quality of each position of a read as laid out, for calling: its quality values, or
// where its file holds none (all 0) those estimated from its trace (EstimatedTraceQualities);
// kAssumedPhred for a read with neither.
std::vector<int> CallingQualities(const TSample& s);

// A read's trace quality around position p (1-based) of its CallingQualities: the mean of up to
// five positions on each side, the position itself left out (a mixed peak lowers its own value,
// not its neighbours').
int LocalTraceQuality(const std::vector<int>& qualities, int64_t p);
} // namespace ampliko
