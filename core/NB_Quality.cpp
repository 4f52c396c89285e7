/*
 * Works out which offset a sample's quality bytes carry and turns the bytes into Phred values and
 * column weights. The offset is judged from the lowest and highest nonzero byte, over one sample
 * or a whole batch. PhredAt subtracts the sample's QualityOffset, so that must be set before the
 * Phred values or weights are read.
 */
#include "core/NB_Quality.h"

#include <algorithm>

using namespace ampliko;

std::string ampliko::PhredQualities(const TSample& s) {
    std::string out(s.QualityScores.size(), '\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(PhredAt(s, i));
    return out;
}

uint8_t ampliko::GuessQualityOffset(uint8_t lowest, uint8_t highest, uint8_t whenUnsure) {
    // Tested first, so a range from '#' to 'K', which meets both conditions, gives 33.
    if (lowest < ';') return kSangerQualityOffset;
    if (highest > 'J') return kIlluminaQualityOffset;
    return whenUnsure;
}

namespace {
// Lowest and highest quality byte seen, leaving out the 0 bytes that stand for gaps and
// missing values.
struct TByteRange {
    // The bounds start crossed so the first nonzero byte replaces both; Highest stays 0 only while
    // none was added, which Empty relies on.
    uint8_t Lowest = 255;
    uint8_t Highest = 0;
    void Add(std::string_view quality) {
        for (char c : quality)
            if (const auto b = static_cast<uint8_t>(c); b != 0) {
                Lowest = std::min(Lowest, b);
                Highest = std::max(Highest, b);
            }
    }
    bool Empty() const { return Highest == 0; }
};
} // namespace

uint8_t ampliko::InferQualityOffset(const TSample& s) {
    switch (s.SrcType) {
    case TABI:
    case TSCF:
    case TSFF:
        return kPhredAsStored;
    case TFASTAQ:
        return kSangerQualityOffset;
    default:
        break;
    }
    TByteRange range;
    range.Add(s.QualityScores);
    // Quality characters start at '!'; numbers stored as bytes reach below it.
    if (range.Empty() || range.Lowest < '!') return kPhredAsStored;
    // 'B' to 'h' gives 64; '@' to 'I' fits both offsets and falls back to 33.
    return GuessQualityOffset(range.Lowest, range.Highest, kSangerQualityOffset);
}

void ampliko::SetQualityOffsetFromRange(TSampleArray& samples, size_t first, uint8_t whenUnsure) {
    TByteRange range;
    // One range over the whole batch lets a read with '#' settle the offset for another holding
    // only 'A' to 'I'.
    for (size_t i = first; i < samples.size(); ++i) range.Add(samples[i].QualityScores);
    if (range.Empty()) return;
    const uint8_t offset = GuessQualityOffset(range.Lowest, range.Highest, whenUnsure);
    for (size_t i = first; i < samples.size(); ++i)
        if (!samples[i].QualityScores.empty()) samples[i].QualityOffset = offset;
}

int ampliko::PositionWeight(const TSample& s, int64_t p) {
    if (s.QualityScores.empty()) return kAssumedPhred;
    const auto len = static_cast<int64_t>(s.SSSeq.size());
    // A zero high (edit) nibble marks a gap; k is 1-based, hence k - 1.
    auto isGap = [&](int64_t k) { return (static_cast<uint8_t>(s.SSSeq[k - 1]) >> 4) == 0; };
    if (!isGap(p)) return PhredAt(s, static_cast<size_t>(p - 1));
    // Starts at the top so the first neighbour found replaces it: a gap between bases of 30 and 12
    // weighs 12, and one at the read's end takes its single neighbour's value.
    int weight = kHighestPhred;
    bool found = false;
    for (int64_t k = p - 1; k >= 1; --k)
        if (!isGap(k)) {
            weight = std::min(weight, PhredAt(s, static_cast<size_t>(k - 1)));
            found = true;
            break;
        }
    for (int64_t k = p + 1; k <= len; ++k)
        if (!isGap(k)) {
            weight = std::min(weight, PhredAt(s, static_cast<size_t>(k - 1)));
            found = true;
            break;
        }
    return found ? weight : kAssumedPhred;
}

bool ampliko::HoldsNoQualityValues(const TSample& s) {
    const std::string phred = PhredQualities(s);
    // all_of is true for an empty string, so a sample without quality bytes has to be ruled out
    // first.
    return !phred.empty() && std::all_of(phred.begin(), phred.end(), [](char q) { return q == 0; });
}
