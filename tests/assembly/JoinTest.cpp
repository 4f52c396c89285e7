#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_GapOptimizer.h"
#include "assembly/NB_Join.h"
#include "core/NB_Invariants.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <random>

using namespace ampliko;

using testsupport::AddRead;
using testsupport::RandomLetters;

namespace {
void ExpectConsistent(const TAssemblyProject& p) {
    const auto problems = ProjectInvariantViolations(p);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// Positions of every sample's clear range whose current base differs from the consensus code
// of the column it stands in.
int MismatchesAgainstConsensus(const TAssemblyProject& p, int contig) {
    const TContig& c = p.Contig[contig];
    int mismatches = 0;
    for (uint32_t id : c.SeqID) {
        const TSample& s = p.Sample[id];
        for (uint32_t k = s.LeftTrim; k <= s.RightTrim; ++k) {
            const int64_t pos = static_cast<int64_t>(k) + s.Offset - c.Offset;
            const uint8_t e = static_cast<uint8_t>(s.SSSeq[k - 1]) >> 4;
            if (pos < 1 || pos > static_cast<int64_t>(c.Consensus.size()) || e != static_cast<uint8_t>(c.Consensus[pos - 1]))
                ++mismatches;
        }
    }
    return mismatches;
}
} // namespace

TEST(Join, TwoReadsSharingAStretchMakeOneContig) {
    std::mt19937 rng(1);
    TAssemblyProject p;
    const std::string ref = RandomLetters(rng, 400);
    AddRead(p, ref.substr(0, 250));
    AddRead(p, ref.substr(150, 250));
    ASSERT_TRUE(Bit4AssembleBySeqIDs(p, p, 0, 1, true, true));
    ASSERT_EQ(p.Contig.size(), 1u);
    EXPECT_EQ(p.Contig[0].Name, "Unnamed Contig");
    EXPECT_EQ(CodesToLetters(p.Contig[0].Consensus), ref);
    EXPECT_EQ(p.Contig[0].Offset, 0);
    EXPECT_EQ(p.Sample[0].Offset, 0u);
    EXPECT_EQ(p.Sample[1].Offset, 150u);
    ExpectConsistent(p);
    EXPECT_FALSE(Bit4AssembleBySeqIDs(p, p, 0, 1, true, true)) << "already in the same contig";
}

TEST(Join, LowIdentityLeavesEverythingUnassembled) {
    std::mt19937 rng(2);
    TAssemblyProject p;
    const std::string ref = RandomLetters(rng, 400);
    p.MinMatchPercent = 95;
    std::string b = ref.substr(150, 250);
    for (size_t k = 90; k < 150; k += 3) b[k] = b[k] == 'A' ? 'C' : 'A'; // poor after the motif
    AddRead(p, ref.substr(0, 300));
    AddRead(p, b);
    EXPECT_FALSE(Bit4AssembleBySeqIDs(p, p, 0, 1, true, true));
    EXPECT_TRUE(p.Contig.empty());
    EXPECT_EQ(p.Sample[1].ContigID, 0u);
    ExpectConsistent(p);
}

// A read that agrees with the other over the first 120 of the 150 bases they share and differs
// in each of the last 30 is refused for low identity: the seeds of the alignment all lie in the
// agreeing part, so only the identity over the whole aligned overlap sees the rest. The same
// read agreeing throughout joins.
TEST(Join, AnOverlapThatAgreesOnlyInPartIsRefusedForLowIdentity) {
    std::mt19937 rng(7);
    const std::string ref = RandomLetters(rng, 450);
    TAssemblyProject p;
    p.MinOverlap = 100;
    p.MinMatchPercent = 85;
    const std::string first = LettersToCodes(ref.substr(0, 300));
    std::string second = ref.substr(150, 300);
    TJoinRefusal why = TJoinRefusal::NoAlignment;
    EXPECT_FALSE(AlignForJoin(p, first, {}, LettersToCodes(second), {}, false, &why).empty());
    EXPECT_EQ(why, TJoinRefusal::None);
    for (size_t k = 120; k < 150; ++k) second[k] = second[k] == 'A' ? 'C' : 'A';
    EXPECT_TRUE(AlignForJoin(p, first, {}, LettersToCodes(second), {}, false, &why).empty());
    EXPECT_EQ(why, TJoinRefusal::LowIdentity);
}

TEST(Join, InsertionOpensAGapColumnInTheTarget) {
    std::mt19937 rng(3);
    TAssemblyProject p;
    p.MinOverlap = 40;
    const std::string ref = RandomLetters(rng, 500);
    AddRead(p, ref.substr(0, 300));   // target samples
    AddRead(p, ref.substr(230, 270)); // starts after the insertion point
    ASSERT_TRUE(Bit4AssembleBySeqIDs(p, p, 0, 1, true, true));
    std::string piece = ref.substr(100, 300);
    piece.insert(120, 1, piece[119] == 'G' ? 'C' : 'G'); // one extra base at column 221
    AddRead(p, piece);
    ASSERT_TRUE(Bit4AssembleBySeqIDs(p, p, 2, 0, true, true));
    ExpectConsistent(p);
    EXPECT_EQ(GetNumberOfGaps(p, 0), 1) << "the read spanning the column gets a gap";
    EXPECT_EQ(p.Sample[1].Offset, 231u) << "the read starting after it moves right";
    EXPECT_EQ(GetNumberOfGaps(p, 1), 0);
    EXPECT_EQ(p.Contig[0].Consensus.size(), 501u);
    EXPECT_EQ(MismatchesAgainstConsensus(p, 0), 1) << "only the inserted base disagrees";
}

TEST(Join, ReverseStrandReadIsFlippedUnlessReversingIsOff) {
    std::mt19937 rng(4);
    const std::string ref = RandomLetters(rng, 400);
    for (bool allow : {true, false}) {
        TAssemblyProject p;
        AddRead(p, ReverseComplementLetters(ref.substr(0, 250)));
        AddRead(p, ref.substr(150, 250));
        const bool joined = Bit4AssembleBySeqIDs(p, p, 0, 1, false, allow);
        EXPECT_EQ(joined, allow);
        EXPECT_EQ(p.Sample[0].IsReverseComplementary, allow);
        EXPECT_FALSE(p.Sample[1].IsReverseComplementary);
        if (allow) {
            EXPECT_EQ(CodesToLetters(p.Contig[0].Consensus), ref);
        }
        ExpectConsistent(p);
    }
}

TEST(Join, MergingContigsMovesTheLastIntoTheFreedSlot) {
    std::mt19937 rng(5);
    TAssemblyProject p;
    std::vector<std::string> refs;
    for (int c = 0; c < 4; ++c) {
        refs.push_back(RandomLetters(rng, 400));
        AddRead(p, refs[c].substr(0, 250));
        AddRead(p, refs[c].substr(150, 250));
        ASSERT_TRUE(Bit4AssembleBySeqIDs(p, p, 2 * c, 2 * c + 1, true, true));
    }
    // A read bridging contigs 1 and 3 (the second and the fourth): contig 1 joins it first.
    const std::string bridge = refs[1].substr(250, 150) + refs[3].substr(0, 150);
    const int b = AddRead(p, bridge);
    ASSERT_TRUE(Bit4AssembleBySeqIDs(p, p, b, 2, true, true));
    p.MinMatchPercent = 40; // the merged consensus agrees only over the bridge
    ASSERT_TRUE(Bit4AssembleBySeqIDs(p, p, 2, 6, true, true));
    ASSERT_EQ(p.Contig.size(), 3u);
    EXPECT_EQ(p.Sample[0].ContigID, 1u);
    EXPECT_EQ(p.Sample[4].ContigID, 3u);
    EXPECT_EQ(p.Sample[2].ContigID, p.Sample[6].ContigID);
    ExpectConsistent(p);
}

// Reads cut from a random reference, some from the other strand, some with one error, joined
// in random order: every join keeps the project consistent and the result is the reference.
TEST(Join, GeneratedReadsRebuildTheReference) {
    for (unsigned seed : {11u, 12u}) {
        std::mt19937 rng(seed);
        const std::string ref = RandomLetters(rng, 12000);
        struct TTruth {
            size_t start, end;
            bool reverse;
        };
        std::vector<TTruth> truth;
        TAssemblyProject p;
        p.MinOverlap = 40;
        for (size_t start = 0; start + 300 <= ref.size();) {
            const size_t len = std::min<size_t>(300 + rng() % 200, ref.size() - start);
            std::string read = ref.substr(start, len);
            const int error = static_cast<int>(rng() % 4);
            size_t at = 60 + rng() % (len - 120);
            // Indels away from runs of one base, where the place of a gap is ambiguous and
            // reads joined in different orders may put it in different columns.
            while (read[at - 1] == read[at] || read[at] == read[at + 1]) ++at;
            if (error == 1) read[at] = read[at] == 'A' ? 'C' : 'A';
            if (error == 2) read.erase(at, 1);
            if (error == 3) {
                const char* extra = "ACGT";
                while (*extra == read[at - 1] || *extra == read[at]) ++extra;
                read.insert(at, 1, *extra);
            }
            const bool reverse = rng() % 3 == 0;
            AddRead(p, reverse ? ReverseComplementLetters(read) : read);
            truth.push_back({start, start + len, reverse});
            start += 30 + rng() % 40;
        }
        std::vector<std::pair<int, int>> pairs;
        for (size_t i = 0; i < truth.size(); ++i)
            for (size_t j = i + 1; j < truth.size(); ++j)
                if (std::min(truth[i].end, truth[j].end) >= std::max(truth[i].start, truth[j].start) + 150)
                    pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
        std::shuffle(pairs.begin(), pairs.end(), rng);
        for (auto [i, j] : pairs) {
            Bit4AssembleBySeqIDs(p, p, i, j, truth[i].reverse == truth[j].reverse, true);
            const auto problems = ProjectInvariantViolations(p);
            ASSERT_TRUE(problems.empty()) << "seed " << seed << ": " << problems.front();
        }
        ASSERT_EQ(p.Contig.size(), 1u) << "seed " << seed;
        EXPECT_EQ(p.Contig[0].SeqID.size(), truth.size());
        PostAssemblyGapOptimizer(p, 0);
        ExpectConsistent(p);
        TContig& c = p.Contig[0];
        c.Consensus = CreateGlobalConsensusSequence(p, 0);
        std::string consensus = RemoveDashes(CodesToLetters(c.Consensus));
        if (consensus != ref) consensus = ReverseComplementLetters(consensus);
        EXPECT_EQ(consensus, ref) << "seed " << seed;
        EXPECT_LE(MismatchesAgainstConsensus(p, 0), static_cast<int>(truth.size())) << "seed " << seed;
    }
}
