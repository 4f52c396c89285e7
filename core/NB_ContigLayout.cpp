// What a contig is stored with besides its reads: their order and the consensus qualities.
// The project file writes both, so they live with the project itself.
#include "core/NB_ContigLayout.h"
#include "core/NB_ClearRange.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"

#include <algorithm>
#include <vector>

using namespace ampliko;

void ampliko::SortContig(TAssemblyProject& project, int AcID) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= project.Contig.size()) return;
    auto& ids = project.Contig[AcID].SeqID;
    const size_t n = ids.size();
    if (n < 2) return;
    // References first, then by start column; samples that tie keep their order.
    auto key = [&](uint32_t id) {
        // false sorts before true, so references lead. The second part is the start column: a read
        // with Offset 100 and LeftTrim 20 sorts as 120.
        return std::pair{project.Sample[id].SampleType != stReference,
                         static_cast<int64_t>(project.Sample[id].Offset) + project.Sample[id].LeftTrim};
    };
    std::stable_sort(ids.begin(), ids.end(), [&](uint32_t x, uint32_t y) { return key(x) < key(y); });
}

void ampliko::SortAllContigs(TAssemblyProject& project) {
    for (size_t c = 0; c < project.Contig.size(); ++c) SortContig(project, static_cast<int>(c));
}

std::string ampliko::CreateConsensusQuality(const TAssemblyProject& project, int AcID, uint32_t AUpdateStart,
                                            uint32_t AUpdateLen) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= project.Contig.size()) return {};
    const TContig& c = project.Contig[AcID];
    const int64_t first = AUpdateStart,
                  last = std::min<int64_t>(int64_t{AUpdateStart} + AUpdateLen - 1, static_cast<int64_t>(c.Consensus.size()));
    // Start 11 and length 5 cover positions 11 to 15, cut at the consensus end. Start 0, length 0
    // or a start past the end gives an empty string.
    if (first < 1 || last < first) return {};
    std::vector<int64_t> sum(static_cast<size_t>(last - first + 1), 0);
    for (uint32_t id : c.SeqID) {
        if (id >= project.Sample.size()) continue;
        const TSample& s = project.Sample[id];
        const TClearRange r = ClearRange(s);
        // Consensus position k holds sample position k + contig Offset - sample Offset.
        const int64_t shift = static_cast<int64_t>(c.Offset) - static_cast<int64_t>(s.Offset);
        // Only the part of the clear range that lies in the requested window counts. With contig
        // offset 0 and sample offset 10, shift is -10, so sample position 1 falls on consensus
        // position 11.
        for (int64_t p = std::max(r.First, first + shift); p <= std::min(r.Last, last + shift); ++p) {
            const int64_t k = p - shift;
            // The high four bits hold the base as it stands, so the quality follows edited
            // letters, not the original calls.
            const auto base = static_cast<uint8_t>(static_cast<uint8_t>(s.SSSeq[p - 1]) >> 4);
            const int weight = PositionWeight(s, p);
            sum[static_cast<size_t>(k - first)] += base == static_cast<uint8_t>(c.Consensus[k - 1]) ? weight : -weight;
        }
    }
    std::string out(sum.size(), '\0');
    // Clamping waits until all reads are added, so their order does not matter: 40 + 35 - 20 gives
    // 55, 60 + 50 gives 93, and 20 - 30 gives 0.
    for (size_t i = 0; i < sum.size(); ++i) out[i] = static_cast<char>(std::clamp<int64_t>(sum[i], 0, kHighestPhred));
    return out;
}

std::string ampliko::CreateConsensusQuality(const TAssemblyProject& project, int AcID) {
    if (AcID < 0 || static_cast<size_t>(AcID) >= project.Contig.size()) return {};
    return CreateConsensusQuality(project, AcID, 1, static_cast<uint32_t>(project.Contig[AcID].Consensus.size()));
}
