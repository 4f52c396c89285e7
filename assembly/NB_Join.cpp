#include "assembly/NB_Join.h"
#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_EndMerge.h"
#include "core/NB_Matching.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <cmath>

using namespace ampliko;

namespace {
// Edit-nibble codes of a sample's clear range.
std::string ClearRangeCodes(const TSample& s) {
    const TClearRange r = ClearRange(s);
    if (r.Last < r.First) return {};
    return EditNibbles(
        std::string_view(s.SSSeq).substr(static_cast<size_t>(r.First - 1), static_cast<size_t>(r.Last - r.First + 1)));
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
void OpenGapColumns(TSampleArray& samples, const std::vector<uint32_t>& ids, int64_t x, int64_t shift, int64_t w) {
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

namespace {
// A stretch of a code string with its gap columns left out, and where each code stood.
struct TUngapped {
    std::string Codes;
    std::vector<int32_t> At; // 1-based position in the whole string
};

// `turned`: the string is read as its reverse complement, span and positions included.
TUngapped WithoutGapColumns(std::string_view s, TSpan span, bool turned) {
    TUngapped u;
    const auto n = static_cast<int64_t>(s.size());
    const int64_t from = std::max<int64_t>(span.First, 1), to = std::min<int64_t>(span.Last, n);
    for (int64_t p = from; p <= to; ++p) {
        const auto code = static_cast<uint8_t>(turned ? ComplementCode(static_cast<uint8_t>(s[n - p])) : s[p - 1]);
        if (code == 0) continue;
        u.Codes += static_cast<char>(code);
        u.At.push_back(static_cast<int32_t>(p));
    }
    return u;
}

// Blocks of the gap-free strings as blocks of the whole strings: a block is cut wherever a gap
// column stands between two of its positions on either side.
TSequenceDiagonalArray InWholeStrings(const TSequenceDiagonalArray& blocks, const TUngapped& a, const TUngapped& b) {
    TSequenceDiagonalArray out;
    for (const TSequenceDiagonal& block : blocks)
        for (int32_t i = 0; i < block.l; ++i) {
            const int32_t p1 = a.At[static_cast<size_t>(block.p1 + i - 1)], p2 = b.At[static_cast<size_t>(block.p2 + i - 1)];
            if (i > 0 && out.back().p1 + out.back().l == p1 && out.back().p2 + out.back().l == p2)
                ++out.back().l;
            else
                out.push_back({p1, p2, 1, false});
        }
    return out;
}
} // namespace

bool ampliko::TEndAlignment::FitsQualities() const {
    return !Blocks.empty() && Evidence >= kEndMergeEvidence &&
           static_cast<double>(Mismatches) <= Expected + kEndMergeSigmas * std::sqrt(Variance) + kEndMergeSlack;
}

TEndAlignment ampliko::AlignConsensusEnds(const std::string& S, const std::string& qualityS, TSpan spanS, const std::string& K,
                                          const std::string& qualityK, TSpan spanK, bool turnK, int matrixSize, int seed) {
    TEndAlignment r;
    const TUngapped a = WithoutGapColumns(S, spanS, false), b = WithoutGapColumns(K, spanK, turnK);
    // No identity floor here: the qualities decide.
    const TDiagonalAlignment aligned = AlignByDiagonals(a.Codes, b.Codes, seed, 0.0f, matrixSize);
    if (aligned.Diagonals.empty()) return r;
    auto errorOf = [](const std::string& quality, size_t at) {
        const int phred = at < quality.size() ? std::min<int>(static_cast<uint8_t>(quality[at]), kEndMergeHighestPhred) : 0;
        return std::pow(10.0, -phred / 10.0);
    };
    const auto lengthK = static_cast<size_t>(K.size());
    const TAlignedOverlap overlap = AlignedOverlap(a.Codes, b.Codes, aligned.Diagonals, [&](int64_t p1, int64_t p2) {
        const auto inS = static_cast<size_t>(a.At[static_cast<size_t>(p1 - 1)] - 1);
        const auto atK = static_cast<size_t>(b.At[static_cast<size_t>(p2 - 1)]);
        const size_t inK = turnK ? lengthK - atK : atK - 1;
        const double eS = errorOf(qualityS, inS), eK = errorOf(qualityK, inK);
        for (const double e : {eS, eK}) {
            r.Expected += e;
            r.Variance += e * (1 - e);
        }
        // A wrong base is any of the other three; unrelated bases agree one time in four.
        const double wS = std::min(eS, 0.75), wK = std::min(eK, 0.75);
        const double agree = (1 - wS) * (1 - wK) + wS * wK / 3;
        const auto x = static_cast<uint8_t>(a.Codes[static_cast<size_t>(p1 - 1)]),
                   y = static_cast<uint8_t>(b.Codes[static_cast<size_t>(p2 - 1)]);
        const bool same = (x & y) != 0 && x != 15 && y != 15;
        r.Evidence += same ? std::log(agree / 0.25) : std::log((1 - agree) / 0.75);
    });
    r.Columns = overlap.Columns;
    r.Mismatches = overlap.Columns - overlap.Matches;
    r.Blocks = InWholeStrings(aligned.Diagonals, a, b);
    return r;
}

TSequenceDiagonalArray ampliko::AlignForJoin(const TAssemblySettings& settings, const std::string& S, TSpan spanS,
                                             const std::string& K, TSpan spanK, bool turnK, TJoinRefusal* why) {
    TJoinRefusal ignored;
    TJoinRefusal& refusal = why ? *why : ignored;
    // Gap columns stand wherever any read of a contig had an extra base; left in, they cut the
    // identical stretches the alignment starts from.
    const TUngapped a = WithoutGapColumns(S, spanS, false), b = WithoutGapColumns(K, spanK, turnK);
    refusal = TJoinRefusal::NoAlignment;
    const TDiagonalAlignment aligned =
        AlignByDiagonals(a.Codes, b.Codes, static_cast<int>(std::min<uint32_t>(settings.MinOverlap, 0x7fffffff)),
                         settings.MinMatchPercent, settings.MatrixSize);
    if (aligned.Diagonals.empty()) return {};
    // The identity of the bases that face each other in the aligned overlap, gaps counted. A
    // subsequence count over the whole of both sequences would let a piece that agrees over
    // only part of the overlap (a chimera) join.
    const TAlignedOverlap overlap = AlignedOverlap(a.Codes, b.Codes, aligned.Diagonals);
    if (overlap.Columns < static_cast<int64_t>(settings.MinOverlap) || overlap.Identity() < settings.MinMatchPercent) {
        refusal = TJoinRefusal::LowIdentity;
        return {};
    }
    refusal = TJoinRefusal::None;
    return InWholeStrings(aligned.Diagonals, a, b);
}

bool ampliko::JoinToContig(TAssemblyProject& project, const TAssemblySettings& settings, const std::vector<uint32_t>& P,
                           const std::string& S, int64_t oN, int t, int g, TJoinRefusal* why) {
    if (t < 0 || static_cast<size_t>(t) >= project.Contig.size()) return false;
    const TSequenceDiagonalArray blocks = AlignForJoin(settings, S, {}, project.Contig[t].Consensus, {}, false, why);
    return !blocks.empty() && JoinAlongBlocks(project, P, S, oN, t, g, blocks);
}

bool ampliko::JoinAlongBlocks(TAssemblyProject& project, const std::vector<uint32_t>& P, const std::string& S, int64_t oN, int t,
                              int g, const TSequenceDiagonalArray& blocks) {
    if (t < 0 || static_cast<size_t>(t) >= project.Contig.size() || blocks.empty()) return false;
    const std::string K = project.Contig[t].Consensus;
    const std::vector<uint32_t> Q = project.Contig[t].SeqID;
    const int64_t oC = project.Contig[t].Offset;
    const int64_t LS = static_cast<int64_t>(S.size()), LK = static_cast<int64_t>(K.size());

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
        for (uint32_t id : P) project.Sample[id].Offset += static_cast<uint32_t>(-d);
        oN += -d;
        sN = -d;
    } else {
        for (uint32_t id : Q) project.Sample[id].Offset += static_cast<uint32_t>(d);
        project.Contig[t].Offset += static_cast<int32_t>(d);
        sC = d;
    }

    // Gap columns wherever one side has more positions between two blocks than the other.
    int64_t gN = 0, gC = 0;
    for (size_t k = 0; k + 1 < blocks.size(); ++k) {
        const int64_t w = (c1[k + 1] - c1[k]) - (c2[k + 1] - c2[k]);
        if (w > 0) {
            OpenGapColumns(project.Sample, Q, (c2[k + 1] - 1) + gC, sC, w);
            gC += w;
        } else if (w < 0) {
            OpenGapColumns(project.Sample, P, (c1[k + 1] - 1) + gN, sN, -w);
            gN += -w;
        }
    }

    // Splice the consensus: the part only one side covers on the left, the recounted overlap,
    // and the part only one side covers on the right.
    const int64_t oT = project.Contig[t].Offset;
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
    TContig& target = project.Contig[t];
    target.Offset = static_cast<int32_t>(std::min(oN, oT));
    for (uint32_t id : P) {
        target.SeqID.push_back(id);
        project.Sample[id].ContigID = static_cast<uint32_t>(t) + 1;
    }
    const std::string middle = ConsensusOfColumns(project.Sample, target.SeqID, target.Offset + first, count + 1, ctMajorityRule);
    target.Consensus = left + middle + tail;
    target.BaseState.clear();

    if (g != 0) RemoveContigAt(project, g - 1);
    return true;
}

TSpan ampliko::NearSample(const TAssemblyProject& project, const TContig& c, int AsID, int64_t reach) {
    const TClearRange r = ClearRange(project.Sample[AsID]);
    const int64_t shift = static_cast<int64_t>(project.Sample[AsID].Offset) - c.Offset;
    // Room for the other piece on either side, with some more for its gaps.
    reach += reach / 5 + 50;
    return {r.First + shift - reach, r.Last + shift + reach};
}

int64_t ampliko::ClearRangeLength(const TAssemblyProject& project, int AsID) {
    const TClearRange r = ClearRange(project.Sample[AsID]);
    return std::max<int64_t>(r.Last - r.First + 1, 0);
}

std::pair<TSpan, TSpan> ampliko::FacingSpans(const TSequenceDiagonalArray& blocks, size_t lengthS, size_t lengthK) {
    const TSequenceDiagonal& f = blocks.front();
    const TSequenceDiagonal& e = blocks.back();
    const int64_t lead = std::min(f.p1, f.p2) - 1;
    const int64_t endS = e.p1 + e.l - 1, endK = e.p2 + e.l - 1;
    const int64_t trail = std::min(static_cast<int64_t>(lengthS) - endS, static_cast<int64_t>(lengthK) - endK);
    // A few columns more on each side: gap columns shift what faces what.
    constexpr int64_t slack = 20;
    return {TSpan{f.p1 - lead - slack, endS + trail + slack}, TSpan{f.p2 - lead - slack, endK + trail + slack}};
}

bool ampliko::MergeContigsOfSamples(TAssemblyProject& project, const TAssemblySettings& settings, int AsID1, int AsID2,
                                    bool turnTarget, TJoinRefusal* why) {
    const uint32_t c1 = project.Sample[AsID1].ContigID, c2 = project.Sample[AsID2].ContigID;
    if (c1 == 0 || c2 == 0 || c1 == c2) return false;
    const TContig& source = project.Contig[c1 - 1];
    const TContig& target = project.Contig[c2 - 1];
    const auto LK = static_cast<int64_t>(target.Consensus.size());
    // First near the two reads that overlap, then over all that the contigs' consensus strings
    // hold facing each other on that alignment: two long contigs must agree over the whole of
    // their overlap, not only where the two reads meet.
    TSpan near = NearSample(project, target, AsID2, ClearRangeLength(project, AsID1));
    if (turnTarget) near = {LK - near.Last + 1, LK - near.First + 1};
    TSequenceDiagonalArray blocks =
        AlignForJoin(settings, source.Consensus, NearSample(project, source, AsID1, ClearRangeLength(project, AsID2)),
                     target.Consensus, near, turnTarget, why);
    if (!blocks.empty()) {
        const auto [spanS, spanK] = FacingSpans(blocks, source.Consensus.size(), target.Consensus.size());
        blocks = AlignForJoin(settings, source.Consensus, spanS, target.Consensus, spanK, turnTarget, why);
    }
    if (blocks.empty()) return false;
    if (turnTarget) ReverseComplementContig(project, static_cast<int>(c2) - 1);
    return JoinAlongBlocks(project, source.SeqID, source.Consensus, source.Offset, static_cast<int>(c2) - 1, static_cast<int>(c1),
                           blocks);
}

bool ampliko::Bit4AssembleBySeqIDs(TAssemblyProject& project, const TAssemblySettings& settings, int AsID1, int AsID2,
                                   bool SameOrientation, bool AllowReversing, TJoinRefusal* why) {
    if (AsID1 < 0 || AsID2 < 0 || static_cast<size_t>(AsID1) >= project.Sample.size() ||
        static_cast<size_t>(AsID2) >= project.Sample.size() || AsID1 == AsID2)
        return false;
    const uint32_t c1 = project.Sample[AsID1].ContigID, c2 = project.Sample[AsID2].ContigID;
    const bool sameStored = project.Sample[AsID1].IsReverseComplementary == project.Sample[AsID2].IsReverseComplementary;
    const bool flip = AllowReversing && (SameOrientation != sameStored);
    auto piece = [&](int id) { return std::vector<uint32_t>{static_cast<uint32_t>(id)}; };
    auto pieceOffset = [&](int id) { return static_cast<int64_t>(ClearRange(project.Sample[id]).First) - 1; };

    if (c1 != 0 && c2 != 0) {
        if (c1 == c2) return false;
        if (flip) ReverseComplementContig(project, static_cast<int>(c2) - 1);
        return MergeContigsOfSamples(project, settings, AsID1, AsID2, false, why);
    }
    // A read joins a contig near the read it overlaps: the rest of a long consensus cannot hold
    // its overlap, only repeats that would mislead the alignment and time spent searching.
    auto joinNear = [&](int id, uint32_t contig, int anchor) {
        const std::string S = ClearRangeCodes(project.Sample[id]);
        const TContig& c = project.Contig[contig - 1];
        const TSequenceDiagonalArray blocks = AlignForJoin(
            settings, S, {}, c.Consensus, NearSample(project, c, anchor, static_cast<int64_t>(S.size())), false, why);
        return !blocks.empty() &&
               JoinAlongBlocks(project, piece(id), S, pieceOffset(id), static_cast<int>(contig) - 1, 0, blocks);
    };
    if (c1 != 0) {
        if (flip) ReverseComplementSample(project, AsID2);
        return joinNear(AsID2, c1, AsID1);
    }
    if (c2 != 0) {
        if (flip) ReverseComplementSample(project, AsID1);
        return joinNear(AsID1, c2, AsID2);
    }
    if (flip) ReverseComplementSample(project, AsID1);
    const int t = static_cast<int>(project.Contig.size());
    TContig seed;
    seed.Name = "Unnamed Contig";
    seed.SeqID = piece(AsID2);
    seed.Consensus = ClearRangeCodes(project.Sample[AsID2]);
    seed.Offset = static_cast<int32_t>(pieceOffset(AsID2));
    project.Contig.push_back(std::move(seed));
    project.Sample[AsID2].ContigID = static_cast<uint32_t>(t) + 1;
    const bool joined =
        JoinToContig(project, settings, piece(AsID1), ClearRangeCodes(project.Sample[AsID1]), pieceOffset(AsID1), t, 0, why);
    if (project.Contig[t].SeqID.size() == 1) {
        project.Contig.pop_back();
        project.Sample[AsID2].ContigID = 0;
    }
    return joined;
}
