#include "assembly/NB_Consensus.h"
#include "assembly/NB_Heterozygous.h"
#include "core/NB_SeqUtils.h"
#include "support/NB_HetTraceMaker.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "variants/NB_HetIndels.h"

using namespace ampliko;
using namespace ampliko::hettraces;
using namespace testsupport;

namespace {
// One real forward/reverse pair; its heterozygous versions are made from it case by case.
class HetPair : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (SharedDir().empty()) return;
        Maker = std::make_unique<TPairMaker>(SharedFile("abif/overlap/Achl_ACHLO006-09_1_F.ab1"),
                                             SharedFile("abif/overlap/Achl_ACHLO006-09_2_R.ab1"));
    }
    static void TearDownTestSuite() { Maker.reset(); }
    void SetUp() override {
        REQUIRE_SHARED_DATA();
        ASSERT_TRUE(Maker->Ok());
    }
    static size_t SlotAt(double share) { return static_cast<size_t>(share * static_cast<double>(Maker->Pair().Columns.size())); }
    static std::string ForwardName(const TAssemblyProject&) { return Maker->ForwardName(); }
    static std::vector<THetCall> HetCalls(const TAssemblyProject& p) {
        const TContig& c = p.Contig.at(0);
        return HeterozygousColumns(p.Sample, c.SeqID, int64_t{c.Offset} + 1, static_cast<int64_t>(c.Consensus.size()));
    }
    static inline std::unique_ptr<TPairMaker> Maker;
};
} // namespace

TEST_F(HetPair, TheHomozygousOriginalsShowNoHeterozygousBaseOrIndel) {
    TAssemblyProject loaded;
    for (const char* f : {"abif/overlap/Achl_ACHLO006-09_1_F.ab1", "abif/overlap/Achl_ACHLO006-09_2_R.ab1"})
        testsupport::LoadFile(loaded, SharedFile(f));
    const auto p = AssemblePair(loaded.Sample);
    ASSERT_EQ(p->Contig.size(), 1u);
    EXPECT_TRUE(HetCalls(*p).empty());
    EXPECT_TRUE(HeterozygousIndels(*p, 0).empty());
}

TEST_F(HetPair, SnvsBothStrandsShowAreCalledWithBothBases) {
    const TPairLayout& pair = Maker->Pair();
    std::vector<TSnvTruth> snvs;
    for (const auto& [share, fraction] : {std::pair{0.2, 0.3}, {0.4, 0.5}, {0.6, 0.7}, {0.8, 0.45}}) {
        const size_t slot = SlotAt(share);
        // A second base other than the called one, varying from case to case.
        uint8_t second = static_cast<uint8_t>(1 << (slot % 4));
        if (second == pair.Bases[slot]) second = static_cast<uint8_t>(second == 8 ? 1 : second << 1);
        snvs.push_back({slot, second, fraction});
    }
    auto p = Maker->Make(snvs, nullptr);
    ASSERT_EQ(p->Contig.size(), 1u);
    const auto calls = HetCalls(*p);
    EXPECT_EQ(calls.size(), snvs.size()) << "a heterozygous call where none was made, or one missed";
    for (const TSnvTruth& s : snvs) {
        const int64_t column = ColumnOfForwardBase(*p, ForwardName(*p), pair.ForwardIndex[s.Slot]);
        const auto found = std::find_if(calls.begin(), calls.end(), [&](const THetCall& c) { return c.Column == column; });
        ASSERT_NE(found, calls.end()) << "no call at column " << column << " (fraction " << s.Fraction << ")";
        EXPECT_EQ(found->Code(), pair.Bases[s.Slot] | s.Second);
        EXPECT_FALSE(found->OneStrand);
        EXPECT_EQ(found->SupportForward + found->SupportReverse, 2);
        // The mixed-bases consensus writes the two-base code there.
        TContig& c = p->Contig[0];
        c.ConsensusType = ctMixedBases;
        c.Consensus = CreateGlobalConsensusSequence(*p, 0);
        EXPECT_EQ(static_cast<uint8_t>(c.Consensus[static_cast<size_t>(column - c.Offset - 1)]), found->Code());
    }
}

// Each read tells the indel's length and both alleles from its own trace, whether or not the
// pair still assembles (at even mixtures the calls past the indel follow either allele); in a
// contig the two strands' reads bound it from both sides.
TEST_F(HetPair, IndelsGiveTheirLengthAndBothAlleles) {
    for (const auto& [shift, fraction] :
         {std::pair{1, 0.5}, {4, 0.4}, {-2, 0.6}, {12, 0.5}, {-7, 0.35}, {25, 0.55}, {-30, 0.65}}) {
        SCOPED_TRACE("shift " + std::to_string(shift) + ", fraction " + std::to_string(fraction));
        const TIndelTruth indel{SlotAt(0.3), shift, fraction};
        std::string secondAllele;
        size_t first = 0;
        auto p = Maker->Make({}, &indel, &secondAllele, &first);
        for (const TSample& s : p->Sample) {
            const auto read = ReadIndel(s);
            ASSERT_TRUE(read) << s.Name;
            EXPECT_EQ(read->Length, std::abs(shift)) << s.Name;
        }
        // The second allele as the forward read's trace holds it, from where the reads part.
        const TSample& forward = Maker->Forward(*p);
        const TTraceAlleles alleles = AllelesInTraceOrder(forward, *ReadIndel(forward));
        ASSERT_GE(alleles.Breakpoint, first);
        const std::string mine = shift > 0 ? alleles.Shorter : alleles.Longer;
        const std::string truth = CodesToLetters(secondAllele).substr(alleles.Breakpoint - first);
        const size_t n = std::min({mine.size(), truth.size(), size_t{200}});
        ASSERT_GT(n, 50u);
        size_t same = 0;
        for (size_t i = 0; i < n; ++i) same += mine[i] == truth[i];
        EXPECT_GE(static_cast<double>(same) / static_cast<double>(n), 0.97) << mine << "\n" << truth;
        if (p->Contig.size() != 1) continue;
        const auto found = HeterozygousIndels(*p, 0);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Length, std::abs(shift));
        EXPECT_TRUE(found[0].BothStrands());
        // Outside the indel only one strand shows double peaks: no base there is heterozygous.
        for (const THetCall& c : HetCalls(*p))
            EXPECT_TRUE(c.Column >= found[0].First && c.Column <= found[0].Last)
                << "a heterozygous base at column " << c.Column << ", the indel at " << found[0].First << "-" << found[0].Last;
    }
}
