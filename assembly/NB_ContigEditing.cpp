#include "assembly/NB_ContigEditing.h"

#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_Join.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <bit>

using namespace ampliko;

namespace ampliko {
namespace {
constexpr int kManualTrimColour = 0x00FFAAAA; // #AAAAFF

uint8_t Current(char byte) {
    return static_cast<uint8_t>(static_cast<uint8_t>(byte) >> 4);
}
uint8_t Original(char byte) {
    return static_cast<uint8_t>(byte) & 0x0F;
}

// The byte of a sample at a column it covers.
char& ByteAt(TSample& s, int64_t column) {
    return s.SSSeq[static_cast<size_t>(column - static_cast<int64_t>(s.Offset) - 1)];
}
char ByteAt(const TSample& s, int64_t column) {
    return s.SSSeq[static_cast<size_t>(column - static_cast<int64_t>(s.Offset) - 1)];
}

// Sets the current base of every kept position in the column from what was read there.
template <class NewCode> void EachKeptByteOfColumn(TAssemblyProject& p, int contig, int64_t column, NewCode newCode) {
    for (uint32_t id : p.Contig[static_cast<size_t>(contig)].SeqID) {
        if (!CoversKept(p, static_cast<int>(id), column)) continue;
        char& byte = ByteAt(p.Sample[id], column);
        byte = static_cast<char>((newCode(byte) << 4) | Original(byte));
    }
}

// A match of motif codes from position h on: gaps after the first element are stepped over, a
// gap at h ends the attempt, positions past the end fail.
bool MotifAt(const std::string& sequence, const std::string& motif, int64_t h) {
    const auto n = static_cast<int64_t>(sequence.size());
    if (motif.empty() || h < 1 || h > n || Current(sequence[static_cast<size_t>(h - 1)]) == 0) return false;
    int64_t pos = h;
    for (size_t e = 0; e < motif.size(); ++pos) {
        if (pos > n) return false;
        const uint8_t a = Current(sequence[static_cast<size_t>(pos - 1)]);
        if (a == 0) continue;
        if (!(a & static_cast<uint8_t>(motif[e]))) return false;
        ++e;
    }
    return true;
}
} // namespace

bool CoversKept(const TAssemblyProject& p, int sample, int64_t column) {
    const TSample& s = p.Sample[static_cast<size_t>(sample)];
    const int64_t pos = column - s.Offset;
    return pos >= 1 && pos <= static_cast<int64_t>(s.SSSeq.size()) && pos >= s.LeftTrim && pos <= s.RightTrim;
}

uint8_t ConsensusCodeAt(const TAssemblyProject& p, int contig, int64_t column) {
    const TContig& c = p.Contig[static_cast<size_t>(contig)];
    const int64_t q = column - c.Offset;
    if (q < 1 || q > static_cast<int64_t>(c.Consensus.size())) return 0;
    return static_cast<uint8_t>(c.Consensus[static_cast<size_t>(q - 1)]) & 0x0F;
}

void UpdateConsensusColumn(TAssemblyProject& p, int contig, int64_t column) {
    TContig& c = p.Contig[static_cast<size_t>(contig)];
    const int64_t q = column - c.Offset;
    if (q < 1 || q > static_cast<int64_t>(c.Consensus.size())) return;
    if (c.BaseState.size() != c.Consensus.size() + 1) c.BaseState.assign(c.Consensus.size() + 1, 0);
    uint8_t& state = c.BaseState[static_cast<size_t>(q)];
    state = 0;
    TColumnCounts counts;
    std::vector<uint8_t> codes;
    for (uint32_t id : c.SeqID) {
        if (!CoversKept(p, static_cast<int>(id), column)) continue;
        const char byte = ByteAt(p.Sample[id], column);
        const uint8_t a = Current(byte);
        counts.Count(a);
        if (std::popcount(a) > 1) state |= bsConflict;
        if (a != Original(byte)) state |= bsEdited;
        state |= bsCovered;
        codes.push_back(a);
    }
    uint8_t code = 0;
    if (c.ConsensusType == ctQuality || c.ConsensusType == ctMixedBases) {
        code =
            static_cast<uint8_t>(ConsensusOfColumns(p.Sample, c.SeqID, column, 1, c.ConsensusType, p.QualityConsensusMargin)[0]);
    } else {
        const uint32_t m = *std::max_element(counts.n.begin(), counts.n.end());
        for (int bit = 0; bit < 4; ++bit)
            if (counts.n[static_cast<size_t>(1 + bit)] == m && m > 0) code = static_cast<uint8_t>(code | (1 << bit));
    }
    c.Consensus[static_cast<size_t>(q - 1)] = static_cast<char>(code);
    for (uint8_t a : codes)
        if (a != code) state |= bsConflict;
}

void RebuildConsensus(TAssemblyProject& p, int contig) {
    p.Contig[static_cast<size_t>(contig)].Consensus = CreateGlobalConsensusSequence(p, contig);
    SetBaseStatesInConsensusSequence(p, contig);
}

void SetBase(TAssemblyProject& p, int contig, int sample, int64_t column, uint8_t code) {
    TSample& s = p.Sample[static_cast<size_t>(sample)];
    const int64_t pos = column - s.Offset;
    if (pos < 1 || pos > static_cast<int64_t>(s.SSSeq.size())) return;
    char& byte = ByteAt(s, column);
    byte = static_cast<char>((code << 4) | Original(byte));
    UpdateConsensusColumn(p, contig, column);
}

void SetColumn(TAssemblyProject& p, int contig, int64_t column, uint8_t code) {
    EachKeptByteOfColumn(p, contig, column, [code](char) { return code; });
    RebuildConsensus(p, contig);
}

void ResetColumn(TAssemblyProject& p, int contig, int64_t column) {
    EachKeptByteOfColumn(p, contig, column, [](char byte) { return Original(byte); });
    RebuildConsensus(p, contig);
}

void ResetContig(TAssemblyProject& p, int contig) {
    for (uint32_t id : p.Contig[static_cast<size_t>(contig)].SeqID)
        for (char& byte : p.Sample[id].SSSeq) byte = static_cast<char>(Original(byte) * 17);
    RebuildConsensus(p, contig);
}

void AcceptContig(TAssemblyProject& p, int contig) {
    for (uint32_t id : p.Contig[static_cast<size_t>(contig)].SeqID) {
        TSample& s = p.Sample[id];
        for (uint32_t pos = std::max(1u, s.LeftTrim); pos <= s.RightTrim && pos <= s.SSSeq.size(); ++pos) {
            char& byte = s.SSSeq[pos - 1];
            byte = static_cast<char>((ConsensusCodeAt(p, contig, pos + s.Offset) << 4) | Original(byte));
        }
    }
    RebuildConsensus(p, contig);
}

void InsertColumn(TAssemblyProject& p, int contig, int64_t column) {
    for (uint32_t id : p.Contig[static_cast<size_t>(contig)].SeqID) {
        TSample& s = p.Sample[id];
        if (CoversKept(p, static_cast<int>(id), column)) {
            const auto at = static_cast<size_t>(column - static_cast<int64_t>(s.Offset) - 1);
            s.SSSeq.insert(at, 1, '\0');
            if (!s.QualityScores.empty()) s.QualityScores.insert(std::min(at, s.QualityScores.size()), 1, '\0');
            ++s.RightTrim;
        } else if (column < static_cast<int64_t>(s.Offset) + s.LeftTrim) {
            ++s.Offset;
        }
    }
    RebuildConsensus(p, contig);
}

bool DeleteColumn(TAssemblyProject& p, int contig, int64_t column) {
    const auto& ids = p.Contig[static_cast<size_t>(contig)].SeqID;
    const bool holdsBases = std::any_of(ids.begin(), ids.end(), [&](uint32_t id) {
        return CoversKept(p, static_cast<int>(id), column) && ByteAt(p.Sample[id], column) != '\0';
    });
    if (holdsBases) {
        // Bases are not cut out: they become gaps, through the rule that sets bases.
        EachKeptByteOfColumn(p, contig, column, [](char) { return uint8_t{0}; });
        RebuildConsensus(p, contig);
        return false;
    }
    // A sample before the column moves one column left; one already at column 0 cannot, so
    // every other sample moves one column right instead.
    std::vector<uint32_t> before;
    for (uint32_t id : ids) {
        TSample& s = p.Sample[id];
        if (CoversKept(p, static_cast<int>(id), column)) {
            const auto at = static_cast<size_t>(column - static_cast<int64_t>(s.Offset) - 1);
            s.SSSeq.erase(at, 1);
            if (at < s.QualityScores.size()) s.QualityScores.erase(at, 1);
            --s.RightTrim;
        } else if (column < static_cast<int64_t>(s.Offset) + s.LeftTrim) {
            before.push_back(id);
        }
    }
    const bool blocked = std::any_of(before.begin(), before.end(), [&](uint32_t id) { return p.Sample[id].Offset == 0; });
    for (uint32_t id : ids) {
        const bool isBefore = std::find(before.begin(), before.end(), id) != before.end();
        if (blocked && !isBefore) ++p.Sample[id].Offset;
        if (!blocked && isBefore) --p.Sample[id].Offset;
    }
    RebuildConsensus(p, contig);
    return true;
}

bool RemoveSamplesFromContig(TAssemblyProject& p, int contig, std::vector<int> rows) {
    auto& ids = p.Contig[static_cast<size_t>(contig)].SeqID;
    if (static_cast<int64_t>(ids.size()) - 2 < static_cast<int64_t>(rows.size())) return false;
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        DeContigSample(p, static_cast<int>(ids[static_cast<size_t>(*it)]));
        ids.erase(ids.begin() + *it);
    }
    NormaliseContigLayout(p, contig);
    return true;
}

void NormaliseContigLayout(TAssemblyProject& p, int contig) {
    TContig& c = p.Contig[static_cast<size_t>(contig)];
    // The samples left keep their columns relative to each other; the layout starts at column 0
    // again, so it is no wider than what it holds.
    uint32_t first = UINT32_MAX;
    for (uint32_t id : c.SeqID) first = std::min(first, p.Sample[id].Offset);
    if (first != UINT32_MAX && first > 0)
        for (uint32_t id : c.SeqID) p.Sample[id].Offset -= first;
    RebuildConsensus(p, contig);
}

void SetReassemblySettings(TAssemblySettings& s) {
    s.MinOverlap = 8;
    s.MinMatchPercent = 80;
    s.MatrixSize = 20;
}

int ReAssembleContig(TAssemblyProject& p, int anchor, const TAssemblySettings& settings) {
    const int k = static_cast<int>(p.Sample[static_cast<size_t>(anchor)].ContigID) - 1;
    if (k < 0) return -1;
    auto progress = p.Host().CreateProgress("Re-assembly");
    TContig& contig = p.Contig[static_cast<size_t>(k)];
    const std::vector<uint32_t> original(contig.SeqID.begin(), contig.SeqID.end());
    // Every sample back to its read as sequenced: no gap columns, no offset, trims counted in bases.
    for (size_t i = 0; i < original.size(); ++i) {
        TSample& s = p.Sample[original[i]];
        if (i > 0) s.ContigID = 0;
        s.Offset = 0;
        auto basesUpTo = [&](uint32_t pos) {
            return static_cast<uint32_t>(std::count_if(s.SSSeq.begin(), s.SSSeq.begin() + std::min<size_t>(pos, s.SSSeq.size()),
                                                       [](char b) { return b != '\0'; }));
        };
        const bool gapAtLeft = s.LeftTrim >= 1 && s.LeftTrim <= s.SSSeq.size() && s.SSSeq[s.LeftTrim - 1] == '\0';
        const uint32_t left = basesUpTo(s.LeftTrim) + (gapAtLeft ? 1 : 0), right = basesUpTo(s.RightTrim);
        RemoveSampleGaps(s);
        s.LeftTrim = std::max(1u, left);
        s.RightTrim = std::min<uint32_t>(right, static_cast<uint32_t>(s.SSSeq.size()));
    }
    const TSample& first = p.Sample[original.front()];
    contig.SeqID = {original.front()};
    contig.Consensus.clear();
    for (uint32_t pos = first.LeftTrim; pos <= first.RightTrim && pos <= first.SSSeq.size(); ++pos)
        contig.Consensus += static_cast<char>(Original(first.SSSeq[pos - 1]));
    contig.Offset = static_cast<int32_t>(first.LeftTrim) - 1;
    std::vector<uint32_t> list = original;
    for (int cycle = 1; list.size() > 1; ++cycle) {
        std::vector<uint32_t> failed;
        for (size_t i = 1; i < list.size(); ++i) {
            progress->Update("Re-assembling [" + std::to_string(list.size()) + " remaining]",
                             100.0 * static_cast<double>(i + 1) / static_cast<double>(list.size()),
                             "Assembly cycle no. " + std::to_string(cycle));
            if (!Bit4AssembleBySeqIDs(p, settings, static_cast<int>(list[0]), static_cast<int>(list[i]), true, false))
                failed.push_back(list[i]);
        }
        list = std::move(failed);
    }
    for (uint32_t id : original) AlignQualityWithGaps(p.Sample[id]);
    for (size_t c = 0; c < p.Contig.size(); ++c) RebuildConsensus(p, static_cast<int>(c));
    return static_cast<int>(p.Sample[static_cast<size_t>(anchor)].ContigID) - 1;
}

bool SetLeftTrimAt(TAssemblyProject& p, int sample, int b) {
    TSample& s = p.Sample[static_cast<size_t>(sample)];
    if (b < 0 || static_cast<int64_t>(b) >= s.RightTrim) return false;
    s.LeftTrim = static_cast<uint32_t>(b + 1);
    p.AddChangeAnnotation(sample, 1, static_cast<int>(s.LeftTrim) - 1, "Left clip (manual trimming)", "Manual left end trimming",
                          kManualTrimColour);
    return true;
}

bool SetRightTrimAt(TAssemblyProject& p, int sample, int b) {
    TSample& s = p.Sample[static_cast<size_t>(sample)];
    if (static_cast<int64_t>(s.LeftTrim) >= static_cast<int64_t>(b) + 1 || b > static_cast<int>(s.SSSeq.size())) return false;
    s.RightTrim = static_cast<uint32_t>(b);
    p.AddChangeAnnotation(sample, static_cast<int>(s.RightTrim) + 1, static_cast<int>(s.SSSeq.size() - s.RightTrim),
                          "Right clip (manual trimming)", "Manual right end trimming", kManualTrimColour);
    return true;
}

bool TrimReadEndAt(TAssemblyProject& p, int sample, bool leftEnd, int b) {
    if (!(leftEnd ? SetLeftTrimAt(p, sample, b) : SetRightTrimAt(p, sample, b))) return false;
    const uint32_t contig = p.Sample[static_cast<size_t>(sample)].ContigID;
    if (contig != 0) RebuildConsensus(p, static_cast<int>(contig) - 1);
    return true;
}

TEditorHit FindMotif(const TAssemblyProject& p, int contig, std::string_view motif, int mode, bool inTrimOnly, int64_t column) {
    const std::string forward = LettersToCodes(motif), reverse = ReverseComplementCodes(forward);
    const auto length = static_cast<int64_t>(forward.size());
    const TContig& c = p.Contig[static_cast<size_t>(contig)];
    int64_t e = 0;
    for (uint32_t id : c.SeqID) {
        const TSample& s = p.Sample[id];
        e = std::max<int64_t>(e, s.Offset + static_cast<int64_t>(s.SSSeq.size()));
    }
    const int64_t d = mode <= 1 ? 1 : -1;
    const int64_t start = mode == 0 ? 1 : mode == 1 ? column + 1 : mode == 2 ? column - 1 : e;
    TEditorHit best;
    for (size_t row = 0; row < c.SeqID.size(); ++row) {
        const TSample& s = p.Sample[c.SeqID[row]];
        const int64_t o = s.Offset, n = static_cast<int64_t>(s.SSSeq.size());
        // Motif starts within the row (within its clear range where asked), from `start` on in
        // the search direction, and only those that beat the best hit of the rows before.
        int64_t low = inTrimOnly ? std::max<int64_t>(1, s.LeftTrim) : 1;
        int64_t high = (inTrimOnly ? std::min<int64_t>(n, s.RightTrim) : n) - length + 1;
        if (d > 0)
            low = std::max(low, start - o);
        else
            high = std::min(high, start - o);
        if (best.Column != 0) {
            if (d > 0)
                high = std::min(high, best.Column - o - 1);
            else
                low = std::max(low, best.Column - o + 1);
        }
        for (int64_t h = d > 0 ? low : high; low <= h && h <= high; h += d)
            if (MotifAt(s.SSSeq, forward, h) || MotifAt(s.SSSeq, reverse, h)) {
                best = {o + h, static_cast<int>(row)};
                break;
            }
    }
    return best;
}

int64_t NextFlaggedColumn(const TAssemblyProject& p, int contig, int mode, uint8_t mask, int64_t column) {
    const TContig& c = p.Contig[static_cast<size_t>(contig)];
    const auto n = static_cast<int64_t>(c.BaseState.size());
    const int64_t q0 = c.Offset < column ? column - c.Offset : 1;
    auto flagged = [&](int64_t q) { return (c.BaseState[static_cast<size_t>(q)] & mask) != 0; };
    if (mode == 0 || mode == 1) {
        for (int64_t q = mode == 0 ? 1 : q0 + 1; q <= n - 1; ++q)
            if (flagged(q)) return q + c.Offset;
    } else {
        for (int64_t q = mode == 3 ? n - 1 : q0 - 1; q >= 1; --q)
            if (flagged(q)) return q + c.Offset;
    }
    return 0;
}

int RowToReview(const TAssemblyProject& p, int contig, int64_t column) {
    const TContig& c = p.Contig[static_cast<size_t>(contig)];
    const uint8_t consensus = ConsensusCodeAt(p, contig, column);
    for (size_t row = 0; row < c.SeqID.size(); ++row) {
        const int id = static_cast<int>(c.SeqID[row]);
        if (!CoversKept(p, id, column)) continue;
        const char byte = ByteAt(p.Sample[static_cast<size_t>(id)], column);
        const uint8_t a = Current(byte);
        if (a != consensus || std::popcount(a) > 1 || a != Original(byte)) return static_cast<int>(row);
    }
    return -1;
}

int FirstRowCovering(const TAssemblyProject& p, int contig, int64_t column) {
    const TContig& c = p.Contig[static_cast<size_t>(contig)];
    int reaching = -1;
    for (size_t row = 0; row < c.SeqID.size(); ++row) {
        const TSample& s = p.Sample[c.SeqID[row]];
        if (CoversKept(p, static_cast<int>(c.SeqID[row]), column)) return static_cast<int>(row);
        if (reaching < 0 && static_cast<int64_t>(s.Offset) < column && column <= static_cast<int64_t>(s.Offset + s.SSSeq.size()))
            reaching = static_cast<int>(row);
    }
    return reaching;
}

} // namespace ampliko
