/*
 * Cross-checks the two-way links of a project, contig SeqID lists against sample ContigIDs, along
 * with per-record lengths. The first pass walks the contigs and notes in listedIn where each
 * sample appears; the second walks the samples and relies on those notes being complete. Findings
 * are gathered as text and the project stays unchanged.
 */
#include "core/NB_Invariants.h"

using namespace ampliko;

namespace {
std::string SampleText(size_t i) {
    return "sample " + std::to_string(i) + ": ";
}
} // namespace

std::vector<std::string> ampliko::ProjectInvariantViolations(const TAssemblyProject& p, bool readsAsRead) {
    std::vector<std::string> v;
    std::vector<int> listedIn(p.Sample.size(), -1);
    for (size_t c = 0; c < p.Contig.size(); ++c) {
        const TContig& contig = p.Contig[c];
        for (uint32_t id : contig.SeqID) {
            // A missing id must be skipped here, before it indexes listedIn and Sample.
            if (id >= p.Sample.size()) {
                v.push_back("contig " + std::to_string(c) + " lists missing sample " + std::to_string(id));
                continue;
            }
            if (listedIn[id] >= 0) v.push_back(SampleText(id) + "listed more than once");
            listedIn[id] = static_cast<int>(c);
            // ContigID is 1-based with 0 for unassembled, so contig index 0 pairs with ContigID 1.
            if (p.Sample[id].ContigID != c + 1)
                v.push_back(SampleText(id) + "listed in contig " + std::to_string(c) + " but has ContigID " +
                            std::to_string(p.Sample[id].ContigID));
        }
        if (!contig.BaseState.empty() && contig.BaseState.size() != contig.Consensus.size() + 1)
            v.push_back("contig " + std::to_string(c) + ": BaseState does not fit the consensus");
    }
    for (size_t i = 0; i < p.Sample.size(); ++i) {
        const TSample& s = p.Sample[i];
        const size_t len = s.SSSeq.size();
        // listedIn keeps the last listing: a sample with ContigID 1 listed in contigs 0 and then 1
        // is reported here too.
        if (s.ContigID != 0 && listedIn[i] != static_cast<int>(s.ContigID) - 1)
            v.push_back(SampleText(i) + "has ContigID " + std::to_string(s.ContigID) + " but is not listed there");
        if (s.ContigID == 0 && s.Offset != 0) v.push_back(SampleText(i) + "unassembled with an offset");
        if (!readsAsRead && s.ContigID == 0 && s.SSSeq.find('\0') != std::string::npos)
            v.push_back(SampleText(i) + "unassembled with gap bytes");
        if (!s.QualityScores.empty() && s.QualityScores.size() != len)
            v.push_back(SampleText(i) + "quality string of another length");
        if (s.LeftTrim > len || s.RightTrim > len) v.push_back(SampleText(i) + "trims beyond the sequence");
    }
    return v;
}
