#include "assembly/NB_Assembler.h"

#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_EndMerge.h"
#include "assembly/NB_GapOptimizer.h"
#include "assembly/NB_Join.h"
#include "assembly/NB_ReadDirections.h"
#include "assembly/internal/NB_AssemblyRun.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_Matching.h"
#include "core/NB_SeqUtils.h"
#include "trimming/NB_Trimming.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace ampliko;

std::string ampliko::FormatElapsedTime(uint64_t t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%dh : %dm : %ds : %dms", static_cast<int>(t / 3600000),
                  static_cast<int>((t % 3600000) / 60000), static_cast<int>((t % 60000) / 1000), static_cast<int>(t % 1000));
    return buf;
}

uint16_t ampliko::KmerKey(std::string_view seqBytes, size_t start) {
    unsigned key = 0;
    for (size_t i = start; i < start + 8 && i < seqBytes.size(); ++i)
        key = (key << 2) | KmerDigit(static_cast<uint8_t>(seqBytes[i]));
    return static_cast<uint16_t>(key);
}

const std::array<uint16_t, 65536>& ampliko::ReverseComplementKeys() {
    static const auto table = [] {
        std::array<uint16_t, 65536> t{};
        for (unsigned key = 0; key < 65536; ++key) {
            unsigned rc = 0;
            for (int d = 0; d < 8; ++d) rc = (rc << 2) | (3 - ((key >> (2 * d)) & 3));
            t[key] = static_cast<uint16_t>(rc);
        }
        return t;
    }();
    return table;
}

TFastSearchSchedule::TFastSearchSchedule(uint32_t limit) : Every(limit / 10) {}

// --- searching -----------------------------------------------------------------------------

TAssemblyRun::TSearcher::TSearcher(const TAssemblyRun& run) : Run(run), Marks(run.P.Sample.size(), 0) {}

namespace {
// Index entries are in the order the samples are taken, and along each sample: by rank, then
// position.
struct TIndexOrder {
    const std::vector<uint32_t>& Rank;
    bool operator()(const TAssemblyRun::TIndexEntry& e, std::pair<size_t, uint32_t> at) const {
        return Rank[e.sID] < at.first || (Rank[e.sID] == at.first && e.kmerPos < at.second);
    }
};
} // namespace

void TAssemblyRun::TSearcher::Search(uint16_t key, uint32_t a, uint32_t b, size_t rank) {
    Candidates.clear();
    const TIndexOrder order{Run.Rank};
    // The same-strand list up to the query's own entry, the opposite-strand list up to the
    // query sample: what had been indexed when a run indexing and searching in turn reached it.
    const auto& list = Run.Index[key];
    const size_t own = static_cast<size_t>(
        std::lower_bound(list.begin(), list.end(), std::pair<size_t, uint32_t>{rank, b}, order) - list.begin());
    CollectSameStrand(key, own, a, b);
    const uint16_t opposite = ReverseComplementKeys()[key];
    const auto& oppositeList = Run.Index[opposite];
    const size_t before = static_cast<size_t>(
        std::lower_bound(oppositeList.begin(), oppositeList.end(), std::pair<size_t, uint32_t>{rank, 0}, order) -
        oppositeList.begin());
    CollectOppositeStrand(opposite, before, a, b);
    // Marks do not depend on scores, so scoring after collecting files the same overlaps in the
    // same order as scoring each candidate as it is found.
    for (const TCandidate& c : Candidates) ScoreAndFile(c, a);
}

namespace {
// Number of equal bytes at the start of x and y, at most n; eight at a time.
size_t CommonPrefixLength(const char* x, const char* y, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t wx, wy;
        std::memcpy(&wx, x + i, 8);
        std::memcpy(&wy, y + i, 8);
        if (const uint64_t diff = wx ^ wy) return i + static_cast<size_t>(std::countr_zero(diff)) / 8;
    }
    while (i < n && x[i] == y[i]) ++i;
    return i;
}
} // namespace

namespace {
// Key of the eight codes from 0-based index `from` of a code string; kNoFollower when fewer
// than eight are there.
uint32_t FollowerKey(const std::string& codes, size_t from) {
    if (from + 8 > codes.size()) return TAssemblyRun::kNoFollower;
    uint32_t key = 0;
    for (size_t i = from; i < from + 8; ++i) key = (key << 2) | KmerDigit(static_cast<uint8_t>(codes[i] << 4));
    return key;
}

// True when the candidate certainly shares fewer than MinOverlap codes with the query: their
// followers differ, so fewer than 16 agree, and at least 16 are needed.
bool FollowersRuleOut(uint32_t candidate, uint32_t query, uint32_t minOverlap) {
    return minOverlap >= 16 && candidate != TAssemblyRun::kNoFollower && query != TAssemblyRun::kNoFollower && candidate != query;
}
} // namespace

template <class Visit>
void TAssemblyRun::TSearcher::ForEachEntryBefore(uint16_t key, size_t limit, uint32_t follower, Visit visit) const {
    const auto& list = Run.Index[key];
    const auto& byFollower = Run.ByFollower[key];
    if (byFollower.empty() || follower == kNoFollower || Run.S.MinOverlap < 16) {
        for (size_t e = 0; e < limit; ++e) visit(list[e]);
        return;
    }
    // Only entries with the query's follower, or with none, can share 16 codes with it: the two
    // runs of the sorted view are walked together, in list order.
    auto range = [&](uint32_t f) {
        const auto first =
            std::partition_point(byFollower.begin(), byFollower.end(), [&](uint32_t e) { return list[e].Follower < f; });
        const auto last = std::partition_point(first, byFollower.end(), [&](uint32_t e) { return list[e].Follower == f; });
        return std::pair{first, last};
    };
    auto [i, iEnd] = range(follower);
    auto [j, jEnd] = range(kNoFollower);
    while (true) {
        const uint32_t ei = i != iEnd ? *i : UINT32_MAX, ej = j != jEnd ? *j : UINT32_MAX;
        const uint32_t e = std::min(ei, ej);
        if (e >= limit) return;
        visit(list[e]);
        (ei < ej ? ++i : ++j);
    }
}

void TAssemblyRun::TSearcher::CollectSameStrand(uint16_t key, size_t own, uint32_t a, uint32_t b) {
    const auto& list = Run.Index[key];
    if (own == 0 || list[own - 1].sID == a) return;
    const std::string& A = Run.Codes[a];
    // Equal codes from positions k + 8 and b + 8 on (1-based), i.e. indices k + 7 and b + 7. A
    // run too short for the overlap asked for, from either side's length alone, is not read.
    const size_t fromA = b + 7, roomA = A.size() - std::min(A.size(), fromA);
    if (8 + roomA < Run.S.MinOverlap) return;
    const bool aReverse = Run.P.Sample[a].IsReverseComplementary;
    const uint32_t follower = FollowerKey(A, fromA);
    ForEachEntryBefore(key, own, follower, [&](const TIndexEntry& entry) {
        const uint32_t s = entry.sID, k = entry.kmerPos;
        if (s == a || Marks[s] == a + 1 || FollowersRuleOut(entry.Follower, follower, Run.S.MinOverlap)) return;
        const size_t fromS = k + 7, room = std::min(Run.CodeLength[s] - std::min<size_t>(Run.CodeLength[s], fromS), roomA);
        if (8 + room < Run.S.MinOverlap) return;
        const std::string& S = Run.Codes[s];
        const size_t run = 8 + CommonPrefixLength(S.data() + fromS, A.data() + fromA, room);
        if (run < Run.S.MinOverlap) return;
        Marks[s] = a + 1;
        Candidates.push_back({s, true, Run.P.Sample[s].IsReverseComplementary == aReverse});
    });
}

void TAssemblyRun::TSearcher::CollectOppositeStrand(uint16_t key, size_t before, uint32_t a, uint32_t b) {
    const std::string& A = Run.Codes[a];
    const std::string& RC = Run.RevComp[a];
    const bool aReverse = Run.P.Sample[a].IsReverseComplementary;
    // At most the b - 1 codes before the 8-mer of a can extend a run.
    if (8 + static_cast<size_t>(b) - 1 < Run.S.MinOverlap) return;
    const uint32_t follower = RC.empty() ? kNoFollower : FollowerKey(RC, A.size() - b + 1);
    ForEachEntryBefore(key, before, follower, [&](const TIndexEntry& entry) {
        const uint32_t s = entry.sID, k = entry.kmerPos;
        if (s == a || Marks[s] == a + 1 || FollowersRuleOut(entry.Follower, follower, Run.S.MinOverlap)) return;
        // s is read to the right from k + 8, a to the left from b - 1 (1-based) and
        // complemented: that is the reverse complement of a read to the right from index
        // |a| - b + 1.
        const size_t fromS = k + 7;
        if (8 + std::min<size_t>(Run.CodeLength[s] - std::min<size_t>(Run.CodeLength[s], fromS), b - 1) < Run.S.MinOverlap)
            return;
        const std::string& S = Run.Codes[s];
        size_t run = 8;
        if (!RC.empty()) {
            const size_t fromR = A.size() - b + 1;
            const size_t room = std::min(S.size() - std::min(S.size(), fromS), RC.size() - std::min(RC.size(), fromR));
            run += CommonPrefixLength(S.data() + fromS, RC.data() + fromR, room);
        } else {
            while (fromS + (run - 8) < S.size() && b >= 1 + (run - 8) + 1 &&
                   static_cast<uint8_t>(S[fromS + run - 8]) == ComplementCode(static_cast<uint8_t>(A[b - 2 - (run - 8)])))
                ++run;
        }
        if (run < Run.S.MinOverlap) return;
        Marks[s] = a + 1;
        Candidates.push_back({s, false, Run.P.Sample[s].IsReverseComplementary != aReverse});
    });
}

namespace {
std::string_view ClearRangeOf(const std::string& codes, const TSample& s) {
    const size_t first = std::max<uint32_t>(s.LeftTrim, 1) - 1;
    const size_t last = std::min<size_t>(s.RightTrim, codes.size());
    return last > first ? std::string_view(codes).substr(first, last - first) : std::string_view();
}
} // namespace

void TAssemblyRun::TSearcher::ScoreAndFile(const TCandidate& c, uint32_t a) {
    const TSample& sa = Run.P.Sample[a];
    const std::string_view S = ClearRangeOf(Run.Codes[c.s], Run.P.Sample[c.s]);
    const std::string_view A = ClearRangeOf(Run.Codes[a], sa);
    std::string_view R;
    const std::string& rc = Run.RevComp[a];
    if (!rc.empty()) {
        const size_t from = rc.size() - std::min<size_t>(sa.RightTrim, rc.size());
        R = std::string_view(rc).substr(from, A.size());
    }
    const int minimum = static_cast<int>(std::min<uint32_t>(Run.S.MinOverlap, 0x7fffffff));
    const std::string_view first = c.SameStrand ? A : R, second = c.SameStrand ? R : A;
    TOverlapIdentity r1 = OverlapIdentity(S, first, minimum);
    // The other strand can only win with a higher identity; none is above 100.
    const TOverlapIdentity r2 = r1.Identity >= 100.0f ? TOverlapIdentity{} : OverlapIdentity(S, second, r1.MotifLength);
    const float mmp = Run.S.MinMatchPercent;
    if (!(r1.Identity >= mmp || r2.Identity >= mmp)) return;
    bool sameDirection = c.SameDirection, reversed = !c.SameStrand;
    if (r2.Identity > r1.Identity) {
        r1 = r2;
        sameDirection = !sameDirection;
        reversed = !reversed;
    }
    double score = static_cast<double>(r1.MotifLength) * static_cast<double>(r1.Identity);
    // Where set, opposite-strand finds join after same-strand ones of equal motif and identity.
    if (!c.SameStrand && Run.S.JoinSameStrandFirst) score /= 100.0;
    // Where the motif lies in both reads' codes, for the chimera screen.
    const int64_t seed = static_cast<int64_t>(S.data() - Run.Codes[c.s].data()) + r1.StartA - 1;
    const int64_t other =
        static_cast<int64_t>((reversed ? R.data() - rc.data() : A.data() - Run.Codes[a].data())) + r1.StartB - 1;
    const TOverlapGeometry geometry{c.s, a, reversed, static_cast<int32_t>(other - seed),
                                    static_cast<uint32_t>(std::max<int64_t>(seed, 0))};
    Filed.push_back({static_cast<int64_t>(std::nearbyint(score)), {c.s, a, sameDirection}, geometry});
}

namespace {
// The clear range a sample is indexed over and the last position whose 8-mer is taken; false
// when the clear range is shorter than one 8-mer (the sample then stays unassembled).
bool IndexedRange(const TSample& s, uint32_t& left, uint32_t& last) {
    left = std::max<uint32_t>(s.LeftTrim, 1);
    const uint32_t right = std::min<uint32_t>(s.RightTrim, static_cast<uint32_t>(s.SSSeq.size()));
    if (right < left || right - left + 1 < 8) return false;
    last = std::min<uint32_t>(std::max<uint32_t>(right, 9), static_cast<uint32_t>(s.SSSeq.size()));
    return true;
}

uint16_t NextKey(uint16_t key, const std::string& seq, uint32_t p) {
    return static_cast<uint16_t>(((key & 0x3FFF) << 2) | KmerDigit(static_cast<uint8_t>(seq[p - 1])));
}
} // namespace

std::vector<TAssemblyRun::TFiledOverlap> TAssemblyRun::TSearcher::SearchSample(size_t rank) {
    Filed.clear();
    const uint32_t a = Run.Reads[rank];
    const TSample& s = Run.P.Sample[a];
    uint32_t left = 0, last = 0;
    if (!IndexedRange(s, left, last)) return {};
    uint16_t key = KmerKey(s.SSSeq, left - 1);
    Search(key, a, left, rank);
    // Fast search looks up only some 8-mers; every one is indexed.
    TFastSearchSchedule schedule(std::max<uint32_t>(std::min<uint32_t>(s.RightTrim, static_cast<uint32_t>(s.SSSeq.size())), 9));
    for (uint32_t p = left + 8; p <= last; ++p) {
        key = NextKey(key, s.SSSeq, p);
        if (!Run.S.Do_Fast_Search || schedule.SearchNext()) Search(key, a, p - 7, rank);
    }
    return std::move(Filed);
}

// --- the run -------------------------------------------------------------------------------

TAssemblyRun::TAssemblyRun(TAssemblyProject& project, const TAssemblySettings& settings, bool threaded, unsigned searchWorkers)
    : P(project), S(settings), Threaded(threaded), SearchWorkers(std::max(1u, searchWorkers)) {}

std::string TAssemblyRun::Elapsed() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    return FormatElapsedTime(static_cast<uint64_t>(ms.count()));
}

void TAssemblyRun::Run() {
    P.LastAssemblyRun = S;
    if (P.Sample.empty()) {
        P.Host().ShowMessage("No sequences are in the project. Please load some sequences first!");
        return;
    }
    Start = std::chrono::steady_clock::now();
    Progress = P.Host().CreateProgress("Assembly");
    Reads.clear();
    if (!Prepare()) return;
    FirstNewContig = P.Contig.size();
    BuildIndex();
    SearchOverlaps(SearchWorkers);
    Index.clear();
    ByFollower.clear();
    ScreenChimeras();
    const bool joined = JoinOverlaps();
    if (joined) MergeEnds();
    RestoreOwnClips(P, FirstNewContig, Reads, Bridges);
    Finish(!joined);
}

void TAssemblyRun::PrepareSample(uint32_t i) {
    TSample& s = P.Sample[i];
    if (s.ContigID == 0) {
        RemoveSampleGaps(s);
        Codes[i] = EditNibbles(s.SSSeq);
        RevComp[i] = ReverseComplementCodes(Codes[i]);
    } else {
        Codes[i] = EditNibbles(s.SSSeq);
    }
    CodeLength[i] = static_cast<uint32_t>(Codes[i].size());
}

bool TAssemblyRun::Prepare() {
    const size_t n = P.Sample.size();
    Codes.assign(n, {});
    RevComp.assign(n, {});
    CodeLength.assign(n, 0);
    Bridges.assign(n, {});
    for (uint32_t i = 0; i < n; ++i) {
        Progress->Update("Step 1/4: Preparing samples", 100.0 * static_cast<double>(i + 1) / static_cast<double>(n), "");
        const TSample& s = P.Sample[i];
        if (!s.IsSelected || s.RightTrim - s.LeftTrim + 1 < S.MinOverlap) continue;
        Reads.push_back(i);
        PrepareSample(i);
        if (P.Sample[i].ContigID == 0) Bridges[i] = ExtendForBridging(P.Sample[i]);
    }
    const std::string count = std::to_string(Reads.size());
    Progress->Update((Threaded ? "Step 2/4: Sorting " : "Step 1/4: Sorting ") + count + " samples", 0, "");
    if (!Reads.empty()) SortByClearRangeLength(0, static_cast<long>(Reads.size()) - 1);
    if (Reads.size() < 2) {
        RestoreOwnClips(P, P.Contig.size(), Reads, Bridges);
        Progress.reset();
        P.Host().ShowMessage("Less than two sequences remain for assembly. Therefore, an assembly cannot be carried out.");
        P.Host().EnableOwner();
        return false;
    }
    Rank.assign(n, 0);
    for (size_t r = 0; r < Reads.size(); ++r) Rank[Reads[r]] = static_cast<uint32_t>(r);
    Refused.assign(n, false);
    P.AddProjectCommentLine("  Preparing/Sorting:");
    P.AddProjectCommentLine("    - Number of remaining samples: \t" + count);
    P.AddProjectCommentLine("    - Elapsed time: \t" + Elapsed());
    P.AddProjectCommentLine("  Indexing:");
    return true;
}

// Quicksort with Hoare partitioning, longest clear range first. Samples of equal length end
// up in the order this partitioning leaves them, which decides the joining order.
void TAssemblyRun::SortByClearRangeLength(long lo, long hi) {
    auto& v = Reads;
    auto length = [&](uint32_t id) { return static_cast<int64_t>(P.Sample[id].RightTrim) - P.Sample[id].LeftTrim + 1; };
    long i = lo, j = hi;
    const int64_t pivot = length(v[(lo + hi) / 2]);
    do {
        while (length(v[i]) > pivot) ++i;
        while (length(v[j]) < pivot) --j;
        if (i <= j) {
            std::swap(v[i], v[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) SortByClearRangeLength(lo, j);
    if (i < hi) SortByClearRangeLength(i, hi);
}

void TAssemblyRun::BuildIndex() {
    // The keys of each sample's 8-mers in turn; an entry's follower is the key eight on, or
    // read from the codes where the clear range ends first.
    auto forEachSample = [&](auto&& use) {
        std::vector<uint16_t> keys;
        for (uint32_t a : Reads) {
            const TSample& s = P.Sample[a];
            uint32_t left = 0, last = 0;
            if (!IndexedRange(s, left, last)) continue;
            keys.assign(1, KmerKey(s.SSSeq, left - 1));
            for (uint32_t p = left + 8; p <= last; ++p) keys.push_back(NextKey(keys.back(), s.SSSeq, p));
            use(a, left, keys);
        }
    };
    // Counted first, so each list is allocated once at its final size.
    std::vector<uint32_t> sizes(65536, 0);
    forEachSample([&](uint32_t, uint32_t, const std::vector<uint16_t>& keys) {
        for (uint16_t key : keys) ++sizes[key];
    });
    Index.assign(65536, {});
    for (size_t key = 0; key < 65536; ++key) Index[key].reserve(sizes[key]);
    forEachSample([&](uint32_t a, uint32_t left, const std::vector<uint16_t>& keys) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const auto b = static_cast<uint32_t>(left + i);
            const uint32_t follower = i + 8 < keys.size() ? keys[i + 8] : FollowerKey(Codes[a], b + 7);
            Index[keys[i]].push_back({{a, b}, follower});
        }
    });
    // Long lists (low-complexity and frequent 8-mers) get a view sorted by follower, entries of
    // one follower in list order.
    ByFollower.assign(65536, {});
    std::vector<uint64_t> order;
    for (size_t key = 0; key < 65536; ++key) {
        const auto& list = Index[key];
        if (list.size() < kSortedViewFrom) continue;
        order.resize(list.size());
        for (uint32_t e = 0; e < list.size(); ++e) order[e] = uint64_t{list[e].Follower} << 32 | e;
        std::sort(order.begin(), order.end());
        auto& view = ByFollower[key];
        view.resize(order.size());
        for (size_t e = 0; e < order.size(); ++e) view[e] = static_cast<uint32_t>(order[e]);
    }
}

void TAssemblyRun::MergeEnds() {
    Joins.EndMerges = MergeContigsAtTheirEnds(P, S, FirstNewContig);
    if (P.Contig.size() > FirstNewContig + 1 && ReachOutAtContigEnds(P, FirstNewContig, Bridges) > 0)
        Joins.EndMerges += MergeContigsAtTheirEnds(P, S, FirstNewContig, kTailReachSearch);
}

void TAssemblyRun::ScreenChimeras() {
    std::vector<TOverlapGeometry> geometry;
    geometry.reserve(Overlaps.size());
    for (const TFiledOverlap& o : Overlaps) geometry.push_back(o.Geometry);
    std::vector<bool> holds;
    for (const TChimeraCut& cut : FindChimericReads(P, Codes, RevComp, geometry, holds)) {
        CutAtJunction(cut);
        ++Joins.ChimerasCut;
    }
    size_t kept = 0;
    for (size_t k = 0; k < Overlaps.size(); ++k)
        if (holds[k]) Overlaps[kept++] = Overlaps[k];
    Overlaps.resize(kept);
}

void TAssemblyRun::CutAtJunction(const TChimeraCut& cut) {
    // The read is unplaced and ungapped here, its clear range its own clip widened by the bridge
    // extension. A cut end no longer has an extension to give back (only the part of it beyond
    // a cut made inside the extension), and the annotation records what the cut took from the
    // read's own clip.
    TSample& s = P.Sample[cut.Sample];
    TBridgeExtension& bridge = Bridges[cut.Sample];
    const uint32_t ownLeft = s.LeftTrim + bridge.Left, ownRight = s.RightTrim - bridge.Right;
    if (cut.LeftTrim != s.LeftTrim) bridge.Left = cut.LeftTrim < ownLeft ? ownLeft - cut.LeftTrim : 0;
    if (cut.RightTrim != s.RightTrim) bridge.Right = cut.RightTrim > ownRight ? cut.RightTrim - ownRight : 0;
    s.LeftTrim = cut.LeftTrim;
    s.RightTrim = cut.RightTrim;
    AnnotateTrimMove(P, static_cast<int>(cut.Sample), "chimera cut", kChimeraCutColor, ownLeft, ownRight,
                     std::max(ownLeft, cut.LeftTrim), std::min(ownRight, cut.RightTrim));
}

bool TAssemblyRun::JoinOverlaps() {
    // Highest bucket first; inside a bucket in filing order.
    std::stable_sort(Overlaps.begin(), Overlaps.end(),
                     [](const TFiledOverlap& x, const TFiledOverlap& y) { return x.Bucket > y.Bucket; });
    const std::string step =
        (Threaded ? "Step 4/4: Assembling " : "Step 3/4: Assembling ") + std::to_string(Reads.size()) + " samples";
    const size_t total = Overlaps.size();
    auto cancelled = [&](size_t joined) {
        return Progress->Update(step, total ? 100.0 * static_cast<double>(joined) / static_cast<double>(total) : 0.0,
                                "Number of contigs: " + std::to_string(P.Contig.size()));
    };
    for (size_t k = 0; k < total; ++k) {
        if (!Threaded && cancelled(k)) return false;
        JoinOverlap(Overlaps[k].Overlap);
        // The threaded run reports once per bucket.
        if (Threaded && (k + 1 == total || Overlaps[k + 1].Bucket != Overlaps[k].Bucket) && cancelled(k + 1)) return false;
    }
    return true;
}

TAssemblyRun::TContigState TAssemblyRun::StateOf(size_t contig) const {
    const TContig& c = P.Contig[contig];
    uint64_t samples = 1469598103934665603ull, ends = 1469598103934665603ull;
    for (uint32_t id : c.SeqID) samples = (samples ^ id) * 1099511628211ull;
    const size_t n = c.Consensus.size(), edge = std::min<size_t>(n, 32);
    for (size_t k = 0; k < edge; ++k) ends = (ends ^ static_cast<uint8_t>(c.Consensus[k])) * 1099511628211ull;
    for (size_t k = n - edge; k < n; ++k) ends = (ends ^ static_cast<uint8_t>(c.Consensus[k])) * 1099511628211ull;
    return {samples, n, ends};
}

bool TAssemblyRun::JoinOverlap(const TLayoutOverlap& o) {
    const uint32_t c1 = P.Sample[o.sID1].ContigID, c2 = P.Sample[o.sID2].ContigID;
    const bool merge = c1 != 0 && c2 != 0 && c1 != c2;
    TMergeState state;
    if (merge) {
        // A merge that failed is not tried again while both contigs stand as they did.
        const bool flip = o.SameDirection != (P.Sample[o.sID1].IsReverseComplementary == P.Sample[o.sID2].IsReverseComplementary);
        state = {StateOf(c1 - 1), StateOf(c2 - 1), flip};
        if (FailedMerges.count(state)) {
            ++Joins.SkippedMerges;
            return false;
        }
    }
    TJoinRefusal why = TJoinRefusal::None;
    // A contig is turned round for a merge only when the merge takes place: failing merges
    // between the same contigs would otherwise turn a large contig again and again.
    const bool joined =
        merge ? MergeContigsOfSamples(P, S, static_cast<int>(o.sID1), static_cast<int>(o.sID2), std::get<2>(state), &why)
              : Bit4AssembleBySeqIDs(P, S, static_cast<int>(o.sID1), static_cast<int>(o.sID2), o.SameDirection, true, &why);
    if (joined) return true;
    if (why == TJoinRefusal::LowIdentity) {
        ++Joins.Refused;
        Refused[o.sID1] = Refused[o.sID2] = true;
    }
    if (merge) FailedMerges.insert(state);
    return false;
}

void ampliko::AlignQualityWithGaps(TSample& s) {
    if (s.QualityScores.empty() || s.QualityScores.size() == s.SSSeq.size()) return;
    std::string q(s.SSSeq.size(), '\0');
    size_t next = 0;
    for (size_t k = 0; k < s.SSSeq.size(); ++k)
        if ((static_cast<uint8_t>(s.SSSeq[k]) & 15) != 0 && next < s.QualityScores.size()) q[k] = s.QualityScores[next++];
    s.QualityScores = std::move(q);
}

void TAssemblyRun::Finish(bool cancelled) {
    for (size_t c = FirstNewContig; c < P.Contig.size(); ++c) {
        const int id = static_cast<int>(c);
        PostAssemblyGapOptimizer(P, id);
        // The consensus rule of new contigs is a setting; the quality rule needs the quality
        // strings in line with the gaps first.
        for (uint32_t sample : P.Contig[c].SeqID) AlignQualityWithGaps(P.Sample[sample]);
        P.Contig[c].ConsensusType = S.NewContigConsensusType;
        P.Contig[c].Consensus =
            CreateLocalConsensusSequence(P, id, 1, static_cast<uint32_t>(P.Contig[c].Consensus.size()), S.NewContigConsensusType);
        SetBaseStatesInConsensusSequence(P, id);
    }
    // A contig is shown in the direction most of its reads were read in.
    OrientContigsForward(P, FirstNewContig);
    Progress->Update("Step 4/4: Sorting contigs ...", 0, "");
    SortAllContigs(P);
    for (size_t c = FirstNewContig; c < P.Contig.size(); ++c) P.Contig[c].Name = "Contig " + std::to_string(c + 1);
    for (auto& s : P.Sample)
        if (s.ContigID != 0) s.IsSelected = false;
    Progress.reset();
    P.Host().EnableOwner();
    for (auto& s : P.Sample) AlignQualityWithGaps(s);
    if (cancelled) {
        P.AddProjectCommentLine(">>>>> Assembly aborted by user! <<<<<");
        return;
    }
    if (!P.Contig.empty()) {
        std::vector<size_t> order(P.Contig.size());
        for (size_t c = 0; c < order.size(); ++c) order[c] = c;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t x, size_t y) { return P.Contig[x].Consensus.size() > P.Contig[y].Consensus.size(); });
        TContigArray sorted;
        sorted.reserve(order.size());
        for (size_t c = 0; c < order.size(); ++c) {
            sorted.push_back(std::move(P.Contig[order[c]]));
            for (uint32_t id : sorted.back().SeqID) P.Sample[id].ContigID = static_cast<uint32_t>(c) + 1;
        }
        P.Contig = std::move(sorted);
    }
    P.AddProjectCommentLine("  Assembly:");
    P.AddProjectCommentLine("    - Number of contigs found: \t" +
                            std::to_string(static_cast<long>(P.Contig.size()) - static_cast<long>(FirstNewContig)));
    ReportJoins();
}

void TAssemblyRun::ReportJoins() {
    for (uint32_t id : Reads)
        if (Refused[id] && P.Sample[id].ContigID == 0) ++Joins.ProbableChimeras;
    P.AddProjectCommentLine("    - Reads cut at a chimeric junction: \t" + std::to_string(Joins.ChimerasCut));
    P.AddProjectCommentLine("    - Reads left out as probable chimeras: \t" + std::to_string(Joins.ProbableChimeras));
    P.AddProjectCommentLine("    - Joins refused (too little identity in the aligned overlap): \t" +
                            std::to_string(Joins.Refused));
    P.AddProjectCommentLine("    - Merges skipped as already failed: \t" + std::to_string(Joins.SkippedMerges));
    P.AddProjectCommentLine("    - Contigs merged at their ends: \t" + std::to_string(Joins.EndMerges));
}

void ampliko::Bit4kmerAssemble(TAssemblyProject& project, const TAssemblySettings& settings, unsigned searchWorkers) {
    TAssemblyRun(project, settings, false, searchWorkers).Run();
}
