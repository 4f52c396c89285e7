#pragma once

#include "core/NB_Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Quality values on one scale. A sample's quality bytes stay as its format wrote them (project
// files and other programs rely on that); every rule that interprets them (clipping, drawing,
// consensus, thresholds a user types) works on the Phred values these functions give.

inline constexpr uint8_t kPhredAsStored = 0;          // ABIF, SCF, SFF, numbers written out
inline constexpr uint8_t kSangerQualityOffset = 33;   // FASTQ, SAM
inline constexpr uint8_t kIlluminaQualityOffset = 64; // SOLiD GFF, older Illumina files
// The highest Phred value a quality character can carry.
inline constexpr int kHighestPhred = 93;

namespace ampliko {
// Phred value of the 0-based position of the sample's quality string (0 for a placeholder or
// a character below the offset).
inline int PhredAt(const TSample& s, size_t index) {
    const int v = static_cast<uint8_t>(s.QualityScores[index]) - s.QualityOffset;
    return v < 0 ? 0 : v;
}

// The Phred values of the whole quality string, one byte each; empty when the sample has none.
std::string PhredQualities(const TSample& s);

// The offset of quality characters judged from the lowest and highest seen, as other tools
// judge it: a character below ';' only occurs with offset 33, one above 'J' only with 64.
// Where the range allows both, `whenUnsure` is taken.
uint8_t GuessQualityOffset(uint8_t lowest, uint8_t highest, uint8_t whenUnsure);

// The offset of a sample from a project file written before offsets were stored: by its
// source type, and for text reads of other formats from the range of its quality bytes.
uint8_t InferQualityOffset(const TSample& s);

// Gives every sample from `first` on, all read from one file with quality characters, the
// offset judged from all their characters together.
void SetQualityOffsetFromRange(TSampleArray& samples, size_t first, uint8_t whenUnsure);

// A read whose every quality value is 0 carries none (a chromatogram written without them):
// clipped or weighed by them it would count for nothing.
bool HoldsNoQualityValues(const TSample& s);

// Phred qualities count this much for reads that have none.
inline constexpr int kAssumedPhred = 20;

// The weight of sample position p (1-based) in a column: its Phred quality; a gap weighs the
// lower quality of the nearest bases either side; reads without qualities count kAssumedPhred.
int PositionWeight(const TSample& s, int64_t p);
} // namespace ampliko
