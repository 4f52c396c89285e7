#pragma once

#include "core/NB_Project.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ampliko {

// Reads clipped at a strict quality often end a few bases short of each other where their
// clipped 3' parts still overlap by hundreds of bases. For the search and the joins a read's 3'
// clear end is moved out over bases of a looser quality (windows of kBridgeWindow bases with a
// mean Phred of at least kBridgeQuality, at most kBridgeLength bases, never into a vector or
// primer clip); after the joining each read gets its own clip back wherever another read's own
// clear range covers the column, or the column lies outside what the reads' own clear ranges
// span, so the consensus keeps only the columns the clipped reads bridge.
inline constexpr int kBridgeQuality = 12;
inline constexpr uint32_t kBridgeWindow = 10, kBridgeLength = 300;

// Bases added at each end of a read's clear range, in its orientation when they were added.
struct TBridgeExtension {
    uint32_t Left = 0, Right = 0;
    bool Reversed = false; // the read's orientation then
};

// Moves the 3' end of a read's clear range out as above; what was added.
TBridgeExtension ExtendForBridging(TSample& s);

// Contig ends that still face each other across a few poorly read bases share no run of them
// long enough to be found. At each end of every contig from `firstContig` on, the read whose 3'
// tail reaches farthest past the end is extended over it (windows of mean Phred
// kTailReachQuality, at most kTailReachLength bases, never into a vector or primer clip), and
// `added` records it; RestoreOwnClips gives back whatever no merge needed. Returns how many reads
// were extended; their contigs' consensus is rebuilt.
inline constexpr int kTailReachQuality = 5;
inline constexpr uint32_t kTailReachLength = 200;
size_t ReachOutAtContigEnds(TAssemblyProject& p, size_t firstContig, std::vector<TBridgeExtension>& added);

// Gives each read of the contigs from `firstContig` on (and every read left out of them) its
// own clip back where the bridge is not needed, and rebuilds those contigs' consensus.
void RestoreOwnClips(TAssemblyProject& p, size_t firstContig, const std::vector<uint32_t>& samples,
                     const std::vector<TBridgeExtension>& added);

} // namespace ampliko
