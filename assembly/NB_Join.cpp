#include "assembly/NB_Consensus.h"
#include "core/NB_Matching.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>

namespace {
// Edit-nibble codes of a sample's clear range.
std::string ClearRangeCodes(const TSample& s) {
    const TClearRange r = ClearRange(s);
    if (r.Last < r.First) return {};
    return EditNibbles(std::string_view(s.SSSeq).substr(static_cast<size_t>(r.First - 1),
                                                        static_cast<size_t>(r.Last - r.First + 1)));
}

// 1-based substring from `from` to the end; empty when `from` lies beyond it.
std::string Tail(const std::string& s, int64_t from) {
    if (from < 1) from = 1;
    return from > static_cast<int64_t>(s.size()) ? std::string() : s.substr(static_cast<size_t>(from - 1));
}

std::string Head(const std::string& s, int64_t count) {
    return count <= 0 ? std::string() : s.substr(0, static_cast<size_t>(count));
}

// Opens w gap columns after column x in the samples of one side: samples starting at or after
// x move w columns right; samples whose clear range runs across x get w gap bytes after it.
// `shift` is how far the side was moved to line up the first block.
void OpenGapColumns(TSampleArray& samples, const std::vector<uint32_t>& ids, int64_t x,
                    int64_t shift, int64_t w) {
    for (uint32_t id : ids) {
        TSample& s = samples[id];
        const int64_t offset = s.Offset;
        if (static_cast<int64_t>(s.LeftTrim) + offset - shift >= x) {
            s.Offset += static_cast<uint32_t>(w);
        } else if (x < static_cast<int64_t>(s.RightTrim) + offset - shift) {
            const auto at = static_cast<size_t>(x + shift - offset);
            s.SSSeq.insert(at, static_cast<size_t>(w), '\0');
            if (s.QualityScores.size() + static_cast<size_t>(w) == s.SSSeq.size())
                s.QualityScores.insert(at, static_cast<size_t>(w), '\0');
            s.RightTrim += static_cast<uint32_t>(w);
        }
    }
}
} // namespace

bool TAssemblyProject::JoinToContig(const std::vector<uint32_t>& P, const std::string& S,
                                    int64_t oN, int t, int g) {
    if (t < 0 || static_cast<size_t>(t) >= Contig.size()) return false;
    const std::string K = Contig[t].Consensus;
    const std::vector<uint32_t> Q = Contig[t].SeqID;
    const int64_t oC = Contig[t].Offset;

    LastJoinRefusal = TJoinRefusal::NoAlignment;
    TDiagonalAlignment a = AlignByDiagonals(S, K, static_cast<int>(std::min<uint32_t>(MinOverlap, 0x7fffffff)),
                                            MinMatchPercent, MatrixSize);
    auto& blocks = a.Diagonals;
    if (blocks.empty()) return false;

    const int64_t LS = static_cast<int64_t>(S.size()), LK = static_cast<int64_t>(K.size());
    // The identity of the bases that face each other in the aligned overlap, gaps counted. A
    // subsequence count over the whole of both sequences would let a piece that agrees over
    // only part of the overlap (a chimera) join.
    const TAlignedOverlap overlap = AlignedOverlap(S, K, blocks);
    if (overlap.Columns < static_cast<int64_t>(MinOverlap) || overlap.Identity() < MinMatchPercent) {
        LastJoinRefusal = TJoinRefusal::LowIdentity;
        return false;
    }
    LastJoinRefusal = TJoinRefusal::None;

    // Block positions as columns.
    std::vector<int64_t> c1(blocks.size()), c2(blocks.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        c1[k] = blocks[k].p1 + oN;
        c2[k] = blocks[k].p2 + oC;
    }

    // Line up the first block by moving whichever side starts further left.
    int64_t sN = 0, sC = 0;
    const int64_t d = c1[0] - c2[0];
    if (d < 0) {
        for (uint32_t id : P) Sample[id].Offset += static_cast<uint32_t>(-d);
        oN += -d;
        sN = -d;
    } else {
        for (uint32_t id : Q) Sample[id].Offset += static_cast<uint32_t>(d);
        Contig[t].Offset += static_cast<int32_t>(d);
        sC = d;
    }

    // Gap columns wherever one side has more positions between two blocks than the other.
    int64_t gN = 0, gC = 0;
    for (size_t k = 0; k + 1 < blocks.size(); ++k) {
        const int64_t w = (c1[k + 1] - c1[k]) - (c2[k + 1] - c2[k]);
        if (w > 0) {
            OpenGapColumns(Sample, Q, (c2[k + 1] - 1) + gC, sC, w);
            gC += w;
        } else if (w < 0) {
            OpenGapColumns(Sample, P, (c1[k + 1] - 1) + gN, sN, -w);
            gN += -w;
        }
    }

    // Splice the consensus: the part only one side covers on the left, the recounted overlap,
    // and the part only one side covers on the right.
    const int64_t oT = Contig[t].Offset;
    std::string left, tail;
    int64_t first, count;
    const bool pieceEndsLast = oT + LK < oN + LS;
    if (oN < oT) {
        left = Head(S, oT - oN);
        first = oT - oN + 1;
    } else {
        left = Head(K, oN - oT);
        first = oN - oT + 1;
    }
    if (pieceEndsLast) {
        count = (oN < oT ? LK + gC - 1 : LK + gC - first);
        tail = Tail(S, (oT - oN) + LK + gC - gN + 1);
    } else {
        count = (oN < oT ? LS + gN - first : LS + gN - 1);
        tail = Tail(K, (oN - oT) + LS - gC + gN + 1);
    }
    TContig& target = Contig[t];
    target.Offset = static_cast<int32_t>(std::min(oN, oT));
    for (uint32_t id : P) {
        target.SeqID.push_back(id);
        Sample[id].ContigID = static_cast<uint32_t>(t) + 1;
    }
    const std::string middle = ConsensusOfColumns(Sample, target.SeqID, target.Offset + first,
                                                  count + 1, ctMajorityRule);
    target.Consensus = left + middle + tail;
    target.BaseState.clear();

    if (g != 0) RemoveContigAt(g - 1);
    return true;
}

bool TAssemblyProject::Bit4AssembleBySeqIDs(int AsID1, int AsID2, bool SameOrientation,
                                            bool AllowReversing) {
    if (AsID1 < 0 || AsID2 < 0 || static_cast<size_t>(AsID1) >= Sample.size() ||
        static_cast<size_t>(AsID2) >= Sample.size() || AsID1 == AsID2)
        return false;
    const uint32_t c1 = Sample[AsID1].ContigID, c2 = Sample[AsID2].ContigID;
    const bool sameStored = Sample[AsID1].IsReverseComplementary == Sample[AsID2].IsReverseComplementary;
    const bool flip = AllowReversing && (SameOrientation != sameStored);
    auto piece = [&](int id) { return std::vector<uint32_t>{static_cast<uint32_t>(id)}; };
    auto pieceOffset = [&](int id) { return static_cast<int64_t>(ClearRange(Sample[id]).First) - 1; };

    if (c1 != 0 && c2 != 0) {
        if (c1 == c2) return false;
        if (flip) ReverseComplementContig(static_cast<int>(c2) - 1);
        const TContig& source = Contig[c1 - 1];
        return JoinToContig(source.SeqID, source.Consensus, source.Offset, static_cast<int>(c2) - 1,
                            static_cast<int>(c1));
    }
    if (c1 != 0) {
        if (flip) ReverseComplementSample(AsID2);
        return JoinToContig(piece(AsID2), ClearRangeCodes(Sample[AsID2]), pieceOffset(AsID2),
                            static_cast<int>(c1) - 1, 0);
    }
    if (c2 != 0) {
        if (flip) ReverseComplementSample(AsID1);
        return JoinToContig(piece(AsID1), ClearRangeCodes(Sample[AsID1]), pieceOffset(AsID1),
                            static_cast<int>(c2) - 1, 0);
    }
    if (flip) ReverseComplementSample(AsID1);
    const int t = static_cast<int>(Contig.size());
    TContig seed;
    seed.Name = "Unnamed Contig";
    seed.SeqID = piece(AsID2);
    seed.Consensus = ClearRangeCodes(Sample[AsID2]);
    seed.Offset = static_cast<int32_t>(pieceOffset(AsID2));
    Contig.push_back(std::move(seed));
    Sample[AsID2].ContigID = static_cast<uint32_t>(t) + 1;
    const bool joined = JoinToContig(piece(AsID1), ClearRangeCodes(Sample[AsID1]), pieceOffset(AsID1), t, 0);
    if (Contig[t].SeqID.size() == 1) {
        Contig.pop_back();
        Sample[AsID2].ContigID = 0;
    }
    return joined;
}
