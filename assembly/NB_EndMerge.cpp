// Contigs whose ends overlap, merged at the end of an assembly run: reads that would have
// linked them may all have joined one side, or been clipped short.
#include "assembly/NB_EndMerge.h"

#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_Join.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_Matching.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

using namespace ampliko;

namespace {
constexpr int64_t kEndWindow = 1500; // bases of each contig end looked at for a partner
constexpr int64_t kSlack = 30;       // columns more on each side of the overlap: gap columns shift it
constexpr int64_t kDiagonalBucket = 16;

struct TWord {
    uint64_t Key;
    uint32_t Contig;
    bool Forward;
    int64_t At; // 0-based start in the contig's consensus, or in its reverse complement
    bool operator<(const TWord& o) const {
        return std::tie(Key, Contig, Forward, At) < std::tie(o.Key, o.Contig, o.Forward, o.At);
    }
};

// The words of plain bases (no ambiguity) of a code string, with the 0-based start of each. Gap
// columns are stepped over: a noisy read's extra base puts one into an otherwise identical run.
template <class Use> void ForEachWord(std::string_view codes, size_t from, size_t to, int seed, Use use) {
    uint64_t key = 0;
    int valid = 0;
    std::array<int64_t, 32> starts{}; // where each base of the word stands
    for (size_t k = from; k < to && k < codes.size(); ++k) {
        const auto c = static_cast<uint8_t>(codes[k]);
        if (c == 0) continue;
        const int digit = c == 1 ? 0 : c == 2 ? 1 : c == 4 ? 2 : c == 8 ? 3 : -1;
        if (digit < 0) {
            valid = 0;
            continue;
        }
        key = ((key << 2) | static_cast<uint64_t>(digit)) & ((uint64_t{1} << (2 * seed)) - 1);
        starts[static_cast<size_t>(valid % seed)] = static_cast<int64_t>(k);
        ++valid;
        if (valid >= seed) use(key, starts[static_cast<size_t>(valid % seed)]);
    }
}

// Two contigs that share words near an end of the first: the second read forward or turned, and
// where its positions lie against the first's (position in the second = position + Diagonal).
struct TCandidate {
    size_t Words;
    uint32_t First, Second;
    bool Forward;
    int64_t Diagonal;
};

// Calls `use` with the words of a contig's two end windows.
template <class Use> void ForEachEndWord(const std::string& K, int seed, Use use) {
    const size_t window = std::min<size_t>(kEndWindow, K.size());
    ForEachWord(K, 0, window, seed, use);
    if (K.size() > window) ForEachWord(K, K.size() - window, K.size(), seed, use);
}

std::vector<TCandidate> Candidates(const TAssemblyProject& P, size_t firstContig, const TEndSearch& search) {
    // The words of every contig's two end windows, looked up by every word of the others on both
    // strands: the ends are few, so only they are sorted.
    std::vector<TWord> ends;
    for (size_t c = firstContig; c < P.Contig.size(); ++c) {
        const std::string& K = P.Contig[c].Consensus;
        const auto id = static_cast<uint32_t>(c);
        ForEachEndWord(K, search.Seed, [&](uint64_t key, int64_t at) { ends.push_back({key, id, true, at}); });
    }
    std::sort(ends.begin(), ends.end());
    // Nearly every word of a long contig is at no end: a bit per hashed key says so without a
    // search.
    constexpr int kFilterBits = 24;
    auto slot = [](uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - kFilterBits)); };
    std::vector<bool> atAnEnd(size_t{1} << kFilterBits, false);
    for (const TWord& w : ends) atAnEnd[slot(w.Key)] = true;
    // Words shared, by pair and diagonal bucket.
    std::map<std::tuple<uint32_t, uint32_t, bool, int64_t>, size_t> shared;
    for (size_t o = firstContig; o < P.Contig.size(); ++o) {
        const std::string& K = P.Contig[o].Consensus;
        for (const bool forward : {true, false}) {
            const std::string R = forward ? std::string() : ReverseComplementCodes(K);
            const std::string& codes = forward ? K : R;
            auto look = [&](uint64_t key, int64_t at) {
                if (!atAnEnd[slot(key)]) return;
                for (auto it = std::lower_bound(ends.begin(), ends.end(), TWord{key, 0, false, INT64_MIN});
                     it != ends.end() && it->Key == key; ++it)
                    if (it->Contig != o) {
                        const int64_t diagonal = at - it->At;
                        const int64_t bucket = (diagonal >= 0 ? diagonal : diagonal - kDiagonalBucket + 1) / kDiagonalBucket;
                        ++shared[{it->Contig, static_cast<uint32_t>(o), forward, bucket * kDiagonalBucket}];
                    }
            };
            if (search.EndsOnly)
                ForEachEndWord(codes, search.Seed, look);
            else
                ForEachWord(codes, 0, codes.size(), search.Seed, look);
        }
    }
    // A pair may share words on more than one diagonal (a repeat, and the true overlap at the
    // ends); each diagonal is a candidate, the best shared first.
    std::vector<TCandidate> out;
    for (const auto& [key, n] : shared) {
        if (n < search.MinWords) continue;
        const auto [first, second, forward, diagonal] = key;
        out.push_back({n, first, second, forward, diagonal + kDiagonalBucket / 2});
    }
    std::stable_sort(out.begin(), out.end(), [](const TCandidate& x, const TCandidate& y) { return x.Words > y.Words; });
    return out;
}

// The consensus quality of a contig over a span of its positions (1-based), as a string of the
// whole contig's length: a merge looks at ends only, and contigs may be long.
std::string QualityOver(const TAssemblyProject& P, uint32_t contig, TSpan span) {
    const auto n = static_cast<int64_t>(P.Contig[contig].Consensus.size());
    std::string out(static_cast<size_t>(n), '\0');
    const int64_t first = std::max<int64_t>(span.First, 1), last = std::min(span.Last, n);
    if (first > last) return out;
    const std::string part = CreateConsensusQuality(P, static_cast<int>(contig), static_cast<uint32_t>(first),
                                                    static_cast<uint32_t>(last - first + 1));
    std::copy(part.begin(), part.end(), out.begin() + (first - 1));
    return out;
}

// Merges the first contig of a candidate into the second, turned round first when they overlap
// on opposite strands, when the whole of their overlap along its diagonal agrees as well as the
// consensus qualities say it should.
bool TryEndMerge(TAssemblyProject& P, const TAssemblySettings& settings, const TCandidate& c, int seed) {
    const TContig& source = P.Contig[c.First];
    const std::string& S = source.Consensus;
    const std::string& K = P.Contig[c.Second].Consensus;
    const auto ls = static_cast<int64_t>(S.size()), lk = static_cast<int64_t>(K.size());
    // The overlap along the diagonal, 1-based positions of S, and of K as it is read.
    const int64_t first = std::max<int64_t>(1, 1 - c.Diagonal), last = std::min<int64_t>(ls, lk - c.Diagonal);
    if (last - first + 1 < seed) return false;
    const TSpan spanS{first - kSlack, last + kSlack}, spanK{first + c.Diagonal - kSlack, last + c.Diagonal + kSlack};
    // spanK counts along K as it is read; turned, that is from its far end.
    const TSpan forwardK = c.Forward ? spanK : TSpan{lk - spanK.Last + 1, lk - spanK.First + 1};
    const TEndAlignment aligned =
        AlignConsensusEnds(S, QualityOver(P, c.First, spanS), spanS, K, QualityOver(P, c.Second, forwardK), spanK, !c.Forward,
                           static_cast<int>(settings.MatrixSize), seed);
    if (aligned.Columns < seed || !aligned.FitsQualities()) return false;
    if (!c.Forward) ReverseComplementContig(P, static_cast<int>(c.Second));
    return JoinAlongBlocks(P, source.SeqID, source.Consensus, source.Offset, static_cast<int>(c.Second),
                           static_cast<int>(c.First) + 1, aligned.Blocks);
}
} // namespace

size_t ampliko::MergeContigsAtTheirEnds(TAssemblyProject& project, const TAssemblySettings& settings, size_t AFirstContig,
                                        TEndSearch search) {
    auto& P = project;
    size_t merges = 0;
    std::set<std::tuple<uint32_t, uint32_t, bool, int64_t>> failed; // tried since the last merge
    // One merge at a time: a merge moves the last contig into the place of the merged one.
    while (P.Contig.size() > AFirstContig + 1) {
        bool merged = false;
        for (const TCandidate& c : Candidates(P, AFirstContig, search)) {
            if (failed.count({c.First, c.Second, c.Forward, c.Diagonal})) continue;
            if (TryEndMerge(P, settings, c, search.Seed)) {
                ++merges;
                merged = true;
                failed.clear(); // the contigs changed: every pair may be tried again
                break;
            }
            failed.insert({c.First, c.Second, c.Forward, c.Diagonal});
        }
        if (!merged) return merges;
    }
    return merges;
}
