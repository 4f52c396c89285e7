// Contigs whose ends overlap, merged at the end of an assembly run: reads that would have
// linked them may all have joined one side, or been clipped short.
#include "core/NB_Matching.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {
constexpr int64_t kEndWindow = 1500; // bases of each contig end looked at for a partner
constexpr int kWordLength = 20;      // words both ends must share to be tried

struct TWord {
    uint64_t Key;
    uint32_t Contig;
    bool Forward;
    bool operator<(const TWord& o) const { return std::tie(Key, Contig, Forward) < std::tie(o.Key, o.Contig, o.Forward); }
};

// The words of plain bases (no gap, no ambiguity) of a code string, with their 0-based starts.
template <class Use> void ForEachWord(std::string_view codes, size_t from, size_t to, Use use) {
    uint64_t key = 0;
    int valid = 0;
    for (size_t k = from; k < to && k < codes.size(); ++k) {
        const auto c = static_cast<uint8_t>(codes[k]);
        int digit = c == 1 ? 0 : c == 2 ? 1 : c == 4 ? 2 : c == 8 ? 3 : -1;
        if (digit < 0) {
            valid = 0;
            continue;
        }
        key = ((key << 2) | static_cast<uint64_t>(digit)) & ((uint64_t{1} << (2 * kWordLength)) - 1);
        if (++valid >= kWordLength) use(key);
    }
}
} // namespace

namespace {
// The alignment of an end of S to the other end of K (K turned round where `turned`): S's right
// end to K's left end, or S's left end to K's right end. The whole strings of long contigs share
// their longest identical stretch anywhere, often a repeat far from their ends.
TSequenceDiagonalArray AlignEnds(TAssemblyProject& P, const std::string& S, const std::string& K, bool sRightEnd, bool turned) {
    const auto ls = static_cast<int64_t>(S.size()), lk = static_cast<int64_t>(K.size()), w = kEndWindow;
    const TSpan endOfS = sRightEnd ? TSpan{ls - w + 1, ls} : TSpan{1, w};
    const TSpan endOfK = sRightEnd ? TSpan{1, w} : TSpan{lk - w + 1, lk};
    return P.AlignForJoin(S, endOfS, K, endOfK, turned);
}

// Merges contig i into contig j, turned round first when they overlap on opposite strands.
bool TryEndMerge(TAssemblyProject& P, size_t i, size_t j, bool sameStrand) {
    const TContig& source = P.Contig[i];
    for (bool sRightEnd : {true, false}) {
        const TSequenceDiagonalArray blocks = AlignEnds(P, source.Consensus, P.Contig[j].Consensus, sRightEnd, !sameStrand);
        if (blocks.empty()) continue;
        if (!sameStrand) P.ReverseComplementContig(static_cast<int>(j));
        return P.JoinAlongBlocks(source.SeqID, source.Consensus, source.Offset, static_cast<int>(j), static_cast<int>(i) + 1,
                                 blocks);
    }
    return false;
}
} // namespace

size_t TAssemblyProject::MergeContigsAtTheirEnds(size_t AFirstContig) {
    auto& P = *this;
    const size_t FirstNewContig = AFirstContig;
    size_t merges = 0;
    std::set<std::tuple<uint32_t, uint32_t, bool>> failed; // pairs tried since the last merge
    // One merge at a time: a merge moves the last contig into the place of the merged one.
    while (P.Contig.size() > FirstNewContig + 1) {
        std::vector<TWord> words;
        for (size_t c = FirstNewContig; c < P.Contig.size(); ++c) {
            const std::string& K = P.Contig[c].Consensus;
            const std::string R = ReverseComplementCodes(K);
            ForEachWord(K, 0, K.size(), [&](uint64_t key) { words.push_back({key, static_cast<uint32_t>(c), true}); });
            ForEachWord(R, 0, R.size(), [&](uint64_t key) { words.push_back({key, static_cast<uint32_t>(c), false}); });
        }
        std::sort(words.begin(), words.end());
        // Partners of each contig's two ends, by the number of words they share with them.
        std::map<std::tuple<uint32_t, uint32_t, bool>, size_t> shared;
        for (size_t c = FirstNewContig; c < P.Contig.size(); ++c) {
            const std::string& K = P.Contig[c].Consensus;
            auto look = [&](uint64_t key) {
                auto it = std::lower_bound(words.begin(), words.end(), TWord{key, 0, false});
                for (; it != words.end() && it->Key == key; ++it)
                    if (it->Contig != c) ++shared[{static_cast<uint32_t>(c), it->Contig, it->Forward}];
            };
            const size_t window = std::min<size_t>(kEndWindow, K.size());
            ForEachWord(K, 0, window, look);
            ForEachWord(K, K.size() - window, K.size(), look);
        }
        std::vector<std::pair<size_t, std::tuple<uint32_t, uint32_t, bool>>> candidates;
        for (const auto& [pair, n] : shared) candidates.push_back({n, pair});
        std::stable_sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        bool merged = false;
        for (const auto& [n, pair] : candidates) {
            if (failed.count(pair)) continue;
            const auto [i, j, forward] = pair;
            if (TryEndMerge(P, i, j, forward)) {
                ++merges;
                merged = true;
                failed.clear(); // the contigs changed: every pair may be tried again
                break;
            }
            failed.insert(pair);
        }
        if (!merged) return merges;
    }
    return merges;
}
