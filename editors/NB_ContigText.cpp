/*
 * Builds plain-text views of a contig and a short report on how its samples' kept regions overlap.
 * Base p of a sample stands in column Offset + p, counted from 1, and leading dashes put each base
 * under its consensus column. Sample letters come from the high nibble of a byte, consensus
 * letters from the low one. The contig index is used unchecked, so callers must pass a valid one.
 */
#include "editors/NB_ContigText.h"

#include "core/NB_FileIO.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

using namespace ampliko;

namespace {

char Current(char byte) {
    return CodeToLetter(static_cast<uint8_t>(static_cast<uint8_t>(byte) >> 4));
}
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string ConsensusLetters(const TContig& c) {
    std::string out;
    for (char code : c.Consensus) out += CodeToLetter(static_cast<uint8_t>(code) & 0x0F);
    return out;
}

// The shortfall is measured on the raw name, and std::min keeps the unsigned difference from
// wrapping when the name is wider.
std::string Padded(const std::string& name, size_t width) {
    return NameForText(name) + std::string(width - std::min(width, name.size()), ' ');
}
} // namespace

std::string ampliko::ConsensusText(const TContig& c) {
    std::string out;
    // Code 0 is a gap column, skipped here but kept by ConsensusLetters, whose columns the sample
    // rows must match.
    for (char code : c.Consensus)
        if (code != 0) out += CodeToLetter(static_cast<uint8_t>(code) & 0x0F);
    return out;
}

std::string ampliko::AlignmentText(const TAssemblyProject& p, int contigID) {
    const TContig& c = p.Contig[static_cast<size_t>(contigID)];
    std::string out = ConsensusLetters(c) + "\r\n";
    for (uint32_t id : c.SeqID) {
        const TSample& s = p.Sample[id];
        // With s.Offset 4, LeftTrim 3 and c.Offset 2, the first kept base is in column 7 and the
        // consensus begins in column 3, so 4 dashes come first.
        const long long dashes = static_cast<long long>(s.Offset) + s.LeftTrim - c.Offset - 1;
        if (dashes > 0) out += std::string(static_cast<size_t>(dashes), '-');
        for (uint32_t pos = std::max(1u, s.LeftTrim); pos <= s.RightTrim && pos <= s.SSSeq.size(); ++pos)
            out += Current(s.SSSeq[pos - 1]);
        out += "\r\n";
    }
    return out;
}

std::string ampliko::AllText(const TAssemblyProject& p, int contigID) {
    const TContig& c = p.Contig[static_cast<size_t>(contigID)];
    size_t width = c.Name.size();
    for (uint32_t id : c.SeqID) width = std::max(width, p.Sample[id].Name.size());
    // Counts from column 1, not from the start of the consensus, so the consensus row needs its
    // own dashes; a negative Offset adds none.
    std::string out = Padded(c.Name, width) + "\t" + std::string(static_cast<size_t>(std::max(0, c.Offset)), '-') +
                      ConsensusLetters(c) + "\r\n";
    for (uint32_t id : c.SeqID) {
        const TSample& s = p.Sample[id];
        out += Padded(s.Name, width) + "\t" + std::string(s.Offset, '-');
        for (uint32_t pos = 1; pos <= s.SSSeq.size(); ++pos) {
            const char letter = Current(s.SSSeq[pos - 1]);
            out += pos < s.LeftTrim || pos > s.RightTrim ? Lower(letter) : letter;
        }
        out += "\r\n";
    }
    return out;
}

std::string ampliko::ContigStatisticsText(const TAssemblyProject& p, int contigID) {
    const TContig& c = p.Contig[static_cast<size_t>(contigID)];
    const size_t n = c.SeqID.size();
    // The kept regions as columns, in the order they start: after a reverse complement the list
    // runs the other way, but neighbours by position stay neighbours.
    struct TKept {
        int64_t First, Last;
    };
    std::vector<TKept> kept;
    for (uint32_t id : c.SeqID) {
        const TSample& s = p.Sample[id];
        kept.push_back({static_cast<int64_t>(s.Offset) + s.LeftTrim, static_cast<int64_t>(s.Offset) + s.RightTrim});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const TKept& x, const TKept& y) { return x.First < y.First; });
    // Overlaps as unsigned 32-bit numbers: kept regions that do not meet count as very long.
    uint32_t lowest = static_cast<uint32_t>(c.Consensus.size()), highest = 0;
    double sum = 0;
    // Kept columns 1..100 followed by 103..200 give 100 − 103 = −3, stored as 4294967293. Writing
    // k + 1 < n also suits an empty contig, where n − 1 would wrap.
    for (size_t k = 0; k + 1 < n; ++k) {
        const auto overlap = static_cast<uint32_t>(kept[k].Last - kept[k + 1].First);
        lowest = std::min(lowest, overlap);
        highest = std::max(highest, overlap);
        sum += overlap;
    }
    if (n < 2) lowest = highest = 0;
    char mean[32];
    std::snprintf(mean, sizeof mean, "%3.1f", n < 2 ? 0.0 : sum / static_cast<double>(n - 1));
    return "Contig \t" + NameForText(c.Name) + "(ID = " + std::to_string(contigID) + ")\r\n" + "Comprises \t" +
           std::to_string(n) + " sequences\r\n" + "Consensus sequence: \t" + std::to_string(c.Consensus.size()) + " bp\r\n\r\n" +
           "Minimum overlap length: \t" + std::to_string(lowest) + " bp\r\n" + "Maximum overlap length: \t" +
           std::to_string(highest) + " bp\r\n" + "Mean overlap length: \t" + mean + " bp\r\n";
}
