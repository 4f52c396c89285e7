#include "assembly/NB_ClipBridging.h"

#include "assembly/NB_ContigEditing.h"
#include "core/NB_Quality.h"
#include "trimming/NB_Trimming.h"

#include <algorithm>
#include <array>

using namespace ampliko;

namespace {

// The own positions (1-based, inclusive) a vector or primer clip of the read covers.
std::vector<std::pair<int64_t, int64_t>> VectorClips(const TSample& s) {
    std::vector<std::pair<int64_t, int64_t>> clips;
    const auto n = static_cast<int64_t>(s.SSSeq.size());
    for (const TAnnotation& a : s.Annotation) {
        if (a.Color != kPrimerVectorColor || a.Length <= 0) continue;
        const int64_t first = a.Pos, last = static_cast<int64_t>(a.Pos) + a.Length - 1;
        clips.push_back(s.IsReverseComplementary ? std::pair{n - last + 1, n - first + 1} : std::pair{first, last});
    }
    return clips;
}

// Whether the window of bases from `from` outwards (direction +1 or -1) averages `quality`.
bool WindowHolds(const std::string& phred, int64_t from, int direction, int quality) {
    int64_t sum = 0, count = 0;
    for (int64_t k = 0; k < kBridgeWindow; ++k) {
        const int64_t at = from + direction * k; // 1-based
        if (at < 1 || at > static_cast<int64_t>(phred.size())) break;
        sum += static_cast<uint8_t>(phred[static_cast<size_t>(at - 1)]);
        ++count;
    }
    return count > 0 && sum >= quality * count;
}

// Where a read's 3' clear end (the right one, or the left one when the read is turned) may be
// moved out to: over windows of bases averaging `quality`, at most `length` bases, never into a
// vector or primer clip.
int64_t ThreePrimeReach(const TSample& s, const std::string& phred, int quality, uint32_t length) {
    const auto n = static_cast<int64_t>(s.SSSeq.size());
    const int direction = s.IsReverseComplementary ? -1 : 1;
    int64_t end = s.IsReverseComplementary ? std::max<uint32_t>(s.LeftTrim, 1) : std::min<int64_t>(s.RightTrim, n);
    int64_t limit = s.IsReverseComplementary ? 1 : n;
    for (const auto& [first, last] : VectorClips(s)) {
        if (direction > 0 && first > end) limit = std::min(limit, first - 1);
        if (direction < 0 && last < end) limit = std::max(limit, last + 1);
    }
    for (uint32_t count = 0; count < length && end != limit && WindowHolds(phred, end + direction, direction, quality); ++count)
        end += direction;
    return end;
}

// A read's Phred values by position as it stands in a contig (joins put gaps into a read before
// its quality values get the same gaps); a gap takes the value of the base before it.
std::string PhredAlongGaps(const TSample& s) {
    const std::string phred = PhredQualities(s);
    if (phred.size() == s.SSSeq.size()) return phred;
    std::string out(s.SSSeq.size(), '\0');
    size_t next = 0;
    char last = '\0';
    for (size_t k = 0; k < s.SSSeq.size() && next < phred.size(); ++k)
        out[k] = last = (static_cast<uint8_t>(s.SSSeq[k]) & 15) != 0 ? phred[next++] : last;
    return out;
}

// Moves a read's 3' clear end out to `end`; what that added, in the read's present orientation.
void MoveThreePrimeEnd(TSample& s, int64_t end, TBridgeExtension& added) {
    if (s.IsReverseComplementary) {
        added.Left += static_cast<uint32_t>(s.LeftTrim - end);
        s.LeftTrim = static_cast<uint32_t>(end);
    } else {
        added.Right += static_cast<uint32_t>(end - s.RightTrim);
        s.RightTrim = static_cast<uint32_t>(end);
    }
}

// The number of plain (non-gap) bytes of a sample from position `from` on, in steps of
// `direction`, that `bases` bases take: the position of the last of them.
int64_t PositionAfterBases(const TSample& s, int64_t from, int direction, uint32_t bases) {
    int64_t at = from;
    for (uint32_t counted = 0; counted < bases; at += direction)
        if (at >= 1 && at <= static_cast<int64_t>(s.SSSeq.size()) && s.SSSeq[static_cast<size_t>(at - 1)] != '\0')
            ++counted;
        else if (at < 1 || at > static_cast<int64_t>(s.SSSeq.size()))
            break;
    return at - direction;
}

} // namespace

TBridgeExtension ampliko::ExtendForBridging(TSample& s) {
    TBridgeExtension added{0, 0, s.IsReverseComplementary};
    if (s.QualityScores.empty() || s.SSSeq.empty()) return added;
    MoveThreePrimeEnd(s, ThreePrimeReach(s, PhredQualities(s), kBridgeQuality, kBridgeLength), added);
    return added;
}

size_t ampliko::ReachOutAtContigEnds(TAssemblyProject& p, size_t firstContig, std::vector<TBridgeExtension>& added) {
    size_t extended = 0;
    for (size_t c = firstContig; c < p.Contig.size(); ++c) {
        // Per end (left, right): the column the contig's clear ranges end at, and of the reads
        // that end there (a tail laid over other reads' bases would face them unaligned) the one
        // whose 3' tail reaches farthest past it.
        std::array<int64_t, 2> end{INT64_MAX, INT64_MIN}, reach{INT64_MAX, INT64_MIN}, to{0, 0};
        std::array<uint32_t, 2> who{UINT32_MAX, UINT32_MAX};
        for (uint32_t id : p.Contig[c].SeqID) {
            const TSample& s = p.Sample[id];
            end[0] = std::min<int64_t>(end[0], s.Offset + s.LeftTrim);
            end[1] = std::max<int64_t>(end[1], s.Offset + s.RightTrim);
        }
        for (uint32_t id : p.Contig[c].SeqID) {
            const TSample& s = p.Sample[id];
            const int side = s.IsReverseComplementary ? 0 : 1;
            const int64_t clearEnd = s.Offset + (side == 0 ? s.LeftTrim : s.RightTrim);
            if (clearEnd != end[side] || s.QualityScores.empty() || s.SSSeq.empty()) continue;
            const int64_t at = ThreePrimeReach(s, PhredAlongGaps(s), kTailReachQuality, kTailReachLength);
            if (side == 0 ? s.Offset + at < reach[0] : s.Offset + at > reach[1]) {
                reach[side] = s.Offset + at;
                to[side] = at;
                who[side] = id;
            }
        }
        bool changed = false;
        for (const int side : {0, 1}) {
            if (who[side] == UINT32_MAX || (side == 0 ? reach[0] >= end[0] : reach[1] <= end[1])) continue;
            TSample& s = p.Sample[who[side]];
            // The record counts in the orientation the read had when it was first extended.
            TBridgeExtension& record = added[who[side]];
            TBridgeExtension now{record.Reversed == s.IsReverseComplementary ? record.Left : record.Right,
                                 record.Reversed == s.IsReverseComplementary ? record.Right : record.Left,
                                 s.IsReverseComplementary};
            MoveThreePrimeEnd(s, to[side], now);
            record.Left = record.Reversed == s.IsReverseComplementary ? now.Left : now.Right;
            record.Right = record.Reversed == s.IsReverseComplementary ? now.Right : now.Left;
            changed = true;
            ++extended;
        }
        if (changed) RebuildConsensus(p, static_cast<int>(c));
    }
    return extended;
}

void ampliko::RestoreOwnClips(TAssemblyProject& p, size_t firstContig, const std::vector<uint32_t>& samples,
                              const std::vector<TBridgeExtension>& added) {
    // Each read's own clear range in its current layout (gaps and turning included).
    struct TOwn {
        int64_t Left, Right; // own clear range, sample positions
        uint32_t AddedLeft, AddedRight;
    };
    std::vector<TOwn> own(p.Sample.size());
    for (uint32_t id : samples) {
        const TSample& s = p.Sample[id];
        const bool turned = s.IsReverseComplementary != added[id].Reversed;
        const uint32_t addedLeft = turned ? added[id].Right : added[id].Left;
        const uint32_t addedRight = turned ? added[id].Left : added[id].Right;
        int64_t left = s.LeftTrim, right = s.RightTrim;
        if (addedLeft) left = PositionAfterBases(s, s.LeftTrim, 1, addedLeft) + 1;
        if (addedRight) right = PositionAfterBases(s, s.RightTrim, -1, addedRight) - 1;
        own[id] = {left, right, addedLeft, addedRight};
    }
    for (uint32_t id : samples) {
        TSample& s = p.Sample[id];
        if (s.ContigID != 0 && s.ContigID - 1 >= firstContig) continue;
        s.LeftTrim = static_cast<uint32_t>(std::max<int64_t>(own[id].Left, 1)); // not joined: its own clip
        s.RightTrim = static_cast<uint32_t>(std::max<int64_t>(own[id].Right, own[id].Left));
    }
    for (size_t c = firstContig; c < p.Contig.size(); ++c) {
        TContig& contig = p.Contig[c];
        // Columns covered by the reads' own clear ranges, and the span they make.
        int64_t first = INT64_MAX, last = INT64_MIN, width = 0;
        for (uint32_t id : contig.SeqID)
            width = std::max<int64_t>(width, p.Sample[id].Offset + static_cast<int64_t>(p.Sample[id].SSSeq.size()) + 1);
        std::vector<int32_t> covered(static_cast<size_t>(width) + 1, 0);
        for (uint32_t id : contig.SeqID) {
            const TSample& s = p.Sample[id];
            if (own[id].Right < own[id].Left) continue;
            const int64_t from = s.Offset + own[id].Left, to = s.Offset + own[id].Right;
            first = std::min(first, from);
            last = std::max(last, to);
            ++covered[static_cast<size_t>(from)];
            --covered[static_cast<size_t>(to + 1)];
        }
        for (size_t k = 1; k < covered.size(); ++k) covered[k] += covered[k - 1];
        auto bridges = [&](int64_t column) {
            return column >= first && column <= last && covered[static_cast<size_t>(column)] == 0;
        };
        for (uint32_t id : contig.SeqID) {
            TSample& s = p.Sample[id];
            // The extension is kept out to the farthest column only it covers inside the span.
            int64_t right = own[id].Right;
            for (int64_t q = own[id].Right + 1; q <= s.RightTrim; ++q)
                if (bridges(s.Offset + q)) right = q;
            int64_t left = own[id].Left;
            for (int64_t q = own[id].Left - 1; q >= s.LeftTrim; --q)
                if (bridges(s.Offset + q)) left = q;
            s.LeftTrim = static_cast<uint32_t>(std::max<int64_t>(left, 1));
            s.RightTrim = static_cast<uint32_t>(std::max<int64_t>(right, left));
            // What the read keeps past its own clip is recorded like any other move of it.
            AnnotateTrimChange(p, static_cast<int>(id), "bridged", kBridgedColor,
                               static_cast<uint32_t>(std::max<int64_t>(own[id].Left, 1)),
                               static_cast<uint32_t>(std::max<int64_t>(own[id].Right, 0)));
        }
        RebuildConsensus(p, static_cast<int>(c));
    }
}
