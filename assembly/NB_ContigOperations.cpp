#include "assembly/NB_ContigOperations.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>

using namespace ampliko;

namespace {
bool ValidIndex(size_t i, size_t size) {
    return i < size;
}
} // namespace

void ampliko::ReverseComplementSample(TAssemblyProject& project, int AsID) {
    if (!ValidIndex(static_cast<size_t>(AsID), project.Sample.size())) return;
    TSample& s = project.Sample[AsID];
    const auto L = static_cast<uint32_t>(s.SSSeq.size());
    s.SSSeq = ReverseComplementBytes(s.SSSeq);
    const uint32_t oldLeft = s.LeftTrim, oldRight = s.RightTrim;
    s.LeftTrim = L - oldRight + 1;
    s.RightTrim = L - oldLeft + 1;
    s.IsReverseComplementary = !s.IsReverseComplementary;
    std::reverse(s.QualityScores.begin(), s.QualityScores.end());
}

void ampliko::ReverseComplementContig(TAssemblyProject& project, int AcID) {
    if (!ValidIndex(static_cast<size_t>(AcID), project.Contig.size())) return;
    TContig& c = project.Contig[AcID];
    int64_t A = 0, B = 0;
    for (uint32_t id : c.SeqID) {
        const TSample& s = project.Sample[id];
        A = std::max<int64_t>(A, static_cast<int64_t>(s.Offset) + s.RightTrim);
        B = std::max<int64_t>(B, static_cast<int64_t>(s.Offset) + static_cast<int64_t>(s.SSSeq.size()));
    }
    c.Offset = static_cast<int32_t>(B - A);
    c.Consensus = ReverseComplementCodes(c.Consensus);
    if (!c.BaseState.empty()) {
        // Entry 0 carries nothing; entries 1 ... n-1 mirror over the consensus positions.
        std::reverse(c.BaseState.begin() + 1, c.BaseState.end());
        c.BaseState[0] = 0;
    }
    for (uint32_t id : c.SeqID) {
        const int64_t oldOffset = project.Sample[id].Offset;
        ReverseComplementSample(project, static_cast<int>(id));
        project.Sample[id].Offset = static_cast<uint32_t>(B - static_cast<int64_t>(project.Sample[id].SSSeq.size()) - oldOffset);
    }
}

int ampliko::GetNumberOfGaps(const TAssemblyProject& project, int AsID) {
    if (!ValidIndex(static_cast<size_t>(AsID), project.Sample.size())) return 0;
    return static_cast<int>(std::count(project.Sample[AsID].SSSeq.begin(), project.Sample[AsID].SSSeq.end(), '\0'));
}

void ampliko::RemoveSampleGaps(TSample& s) {
    const auto gaps = static_cast<uint32_t>(std::count(s.SSSeq.begin(), s.SSSeq.end(), '\0'));
    s.RightTrim = gaps >= s.RightTrim ? 0 : s.RightTrim - gaps;
    if (gaps > 0) {
        if (s.QualityScores.size() == s.SSSeq.size()) {
            std::string q;
            q.reserve(s.QualityScores.size());
            for (size_t i = 0; i < s.SSSeq.size(); ++i)
                if (s.SSSeq[i] != '\0') q += s.QualityScores[i];
            s.QualityScores = std::move(q);
        }
        s.SSSeq = RemoveGapBytes(s.SSSeq);
    }
    const auto len = static_cast<uint32_t>(s.SSSeq.size());
    if (s.LeftTrim == 0) s.LeftTrim = 1;
    if (s.RightTrim == 0 || s.RightTrim > len) s.RightTrim = len;
}

void ampliko::DeContigSample(TAssemblyProject& project, int AsID) {
    if (!ValidIndex(static_cast<size_t>(AsID), project.Sample.size())) return;
    TSample& s = project.Sample[AsID];
    s.ContigID = 0;
    s.Offset = 0;
    if (s.IsReverseComplementary) ReverseComplementSample(project, AsID);
    RemoveSampleGaps(project.Sample[AsID]);
}

ampliko::TIndexMap ampliko::DissolveContig(TAssemblyProject& project, int AcID) {
    if (!ValidIndex(static_cast<size_t>(AcID), project.Contig.size())) return {};
    for (uint32_t id : project.Contig[AcID].SeqID) DeContigSample(project, static_cast<int>(id));
    project.Contig.erase(project.Contig.begin() + AcID);
    for (auto& s : project.Sample)
        if (s.ContigID > static_cast<uint32_t>(AcID) + 1) --s.ContigID;
    ampliko::TIndexMap moved(project.Contig.size() + 1);
    for (size_t c = 0; c < moved.size(); ++c)
        moved[c] = c < static_cast<size_t>(AcID) ? static_cast<int>(c) : static_cast<int>(c) - 1;
    moved[static_cast<size_t>(AcID)] = -1;
    return moved;
}

ampliko::TIndexMap ampliko::RemoveSelectedSequences(TAssemblyProject& project) {
    // at[i]: the original index of the sample now in slot i.
    std::vector<int> at(project.Sample.size());
    ampliko::TIndexMap moved(project.Sample.size());
    for (size_t i = 0; i < at.size(); ++i) at[i] = moved[i] = static_cast<int>(i);
    size_t i = 0;
    while (i < project.Sample.size()) {
        if (!project.Sample[i].IsSelected || project.Sample[i].ContigID != 0) {
            ++i;
            continue;
        }
        const size_t last = project.Sample.size() - 1;
        moved[static_cast<size_t>(at[i])] = -1;
        if (i != last) {
            project.Sample[i] = std::move(project.Sample[last]);
            at[i] = at[last];
            moved[static_cast<size_t>(at[i])] = static_cast<int>(i);
            if (project.Sample[i].ContigID != 0)
                for (auto& id : project.Contig[project.Sample[i].ContigID - 1].SeqID)
                    if (id == last) id = static_cast<uint32_t>(i);
        }
        project.Sample.pop_back();
    }
    return moved;
}

void ampliko::RemoveContigAt(TAssemblyProject& project, int AcID) {
    if (!ValidIndex(static_cast<size_t>(AcID), project.Contig.size())) return;
    const size_t last = project.Contig.size() - 1;
    if (static_cast<size_t>(AcID) != last) {
        project.Contig[AcID] = std::move(project.Contig[last]);
        for (uint32_t id : project.Contig[AcID].SeqID) project.Sample[id].ContigID = static_cast<uint32_t>(AcID) + 1;
    }
    project.Contig.pop_back();
}
