#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>

using namespace ampliko;

namespace {
bool ValidIndex(size_t i, size_t size) {
    return i < size;
}
} // namespace

void TAssemblyProject::ReverseComplementSample(int AsID) {
    if (!ValidIndex(static_cast<size_t>(AsID), Sample.size())) return;
    TSample& s = Sample[AsID];
    const auto L = static_cast<uint32_t>(s.SSSeq.size());
    s.SSSeq = ReverseComplementBytes(s.SSSeq);
    const uint32_t oldLeft = s.LeftTrim, oldRight = s.RightTrim;
    s.LeftTrim = L - oldRight + 1;
    s.RightTrim = L - oldLeft + 1;
    s.IsReverseComplementary = !s.IsReverseComplementary;
    std::reverse(s.QualityScores.begin(), s.QualityScores.end());
}

void TAssemblyProject::ReverseComplementContig(int AcID) {
    if (!ValidIndex(static_cast<size_t>(AcID), Contig.size())) return;
    TContig& c = Contig[AcID];
    int64_t A = 0, B = 0;
    for (uint32_t id : c.SeqID) {
        const TSample& s = Sample[id];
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
        const int64_t oldOffset = Sample[id].Offset;
        ReverseComplementSample(static_cast<int>(id));
        Sample[id].Offset = static_cast<uint32_t>(B - static_cast<int64_t>(Sample[id].SSSeq.size()) - oldOffset);
    }
}

int TAssemblyProject::GetNumberOfGaps(int AsID) const {
    if (!ValidIndex(static_cast<size_t>(AsID), Sample.size())) return 0;
    return static_cast<int>(std::count(Sample[AsID].SSSeq.begin(), Sample[AsID].SSSeq.end(), '\0'));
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

void TAssemblyProject::DeContigSample(int AsID) {
    if (!ValidIndex(static_cast<size_t>(AsID), Sample.size())) return;
    TSample& s = Sample[AsID];
    s.ContigID = 0;
    s.Offset = 0;
    if (s.IsReverseComplementary) ReverseComplementSample(AsID);
    RemoveSampleGaps(Sample[AsID]);
}

ampliko::TIndexMap TAssemblyProject::DissolveContig(int AcID) {
    if (!ValidIndex(static_cast<size_t>(AcID), Contig.size())) return {};
    for (uint32_t id : Contig[AcID].SeqID) DeContigSample(static_cast<int>(id));
    Contig.erase(Contig.begin() + AcID);
    for (auto& s : Sample)
        if (s.ContigID > static_cast<uint32_t>(AcID) + 1) --s.ContigID;
    ampliko::TIndexMap moved(Contig.size() + 1);
    for (size_t c = 0; c < moved.size(); ++c)
        moved[c] = c < static_cast<size_t>(AcID) ? static_cast<int>(c) : static_cast<int>(c) - 1;
    moved[static_cast<size_t>(AcID)] = -1;
    return moved;
}

ampliko::TIndexMap TAssemblyProject::RemoveSelectedSequences() {
    // at[i]: the original index of the sample now in slot i.
    std::vector<int> at(Sample.size());
    ampliko::TIndexMap moved(Sample.size());
    for (size_t i = 0; i < at.size(); ++i) at[i] = moved[i] = static_cast<int>(i);
    size_t i = 0;
    while (i < Sample.size()) {
        if (!Sample[i].IsSelected || Sample[i].ContigID != 0) {
            ++i;
            continue;
        }
        const size_t last = Sample.size() - 1;
        moved[static_cast<size_t>(at[i])] = -1;
        if (i != last) {
            Sample[i] = std::move(Sample[last]);
            at[i] = at[last];
            moved[static_cast<size_t>(at[i])] = static_cast<int>(i);
            if (Sample[i].ContigID != 0)
                for (auto& id : Contig[Sample[i].ContigID - 1].SeqID)
                    if (id == last) id = static_cast<uint32_t>(i);
        }
        Sample.pop_back();
    }
    return moved;
}

void TAssemblyProject::RemoveContigAt(int AcID) {
    if (!ValidIndex(static_cast<size_t>(AcID), Contig.size())) return;
    const size_t last = Contig.size() - 1;
    if (static_cast<size_t>(AcID) != last) {
        Contig[AcID] = std::move(Contig[last]);
        for (uint32_t id : Contig[AcID].SeqID) Sample[id].ContigID = static_cast<uint32_t>(AcID) + 1;
    }
    Contig.pop_back();
}
