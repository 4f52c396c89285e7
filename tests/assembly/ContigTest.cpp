/*
 * Checks how contigs are computed and rearranged, on layouts placed by hand instead of by an
 * assembly. TContigBuilder adds reads at chosen offsets, and the tests then change trims,
 * qualities, strands or single bytes directly before they call the function under test. The first
 * tests cover the consensus letters, column states and qualities, the next ones sorting,
 * reversing, dissolving and removing, and the last ones the shifting of gaps and the choice of
 * consensus ends. Tests that edit reads after adding them must ask for the consensus again,
 * because the builder does not follow such changes.
 */
#include "assembly/NB_Consensus.h"
#include "assembly/NB_ConsensusExport.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_GapOptimizer.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_Invariants.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "support/TestSupport.h"

#include <numeric>
#include <random>

using namespace ampliko;

using testsupport::Seq;

namespace {
// A contig built by hand: each read placed at an offset, clear over its whole length.
struct TContigBuilder {
    TAssemblyProject P;
    // Returns the index of the new sample. The contig's list takes Sample.size() before the sample
    // is pushed, which is the index it is about to get. Missing contigs are created up to the one
    // asked for, so contig 2 may be filled before contig 1.
    int Add(const std::string& letters, uint32_t offset, int contig = 0) {
        TSample s;
        s.Name = "r" + std::to_string(P.Sample.size());
        s.SSSeq = Seq(letters);
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(letters.size());
        s.Offset = offset;
        s.ContigID = static_cast<uint32_t>(contig) + 1;
        while (P.Contig.size() <= static_cast<size_t>(contig)) P.Contig.push_back({});
        P.Contig[contig].SeqID.push_back(static_cast<uint32_t>(P.Sample.size()));
        P.Sample.push_back(s);
        return static_cast<int>(P.Sample.size()) - 1;
    }
    // Works on the first contig only. The type is stored before the consensus is created, since
    // that call is not given one, and the column states come last because they describe the
    // finished consensus.
    std::string Consensus(int type = ctMajorityRule) {
        TContig& c = P.Contig[0];
        c.ConsensusType = type;
        c.Consensus = CreateGlobalConsensusSequence(P, 0);
        SetBaseStatesInConsensusSequence(P, 0);
        return CodesToLetters(c.Consensus);
    }
};
} // namespace

// Per column: the qualities of the agreeing bases minus those of the disagreeing ones, 0 to 93.
TEST(Consensus, QualityOfTheConsensusColumns) {
    TContigBuilder b;
    for (const char* read : {"TAT", "TAT", "TCT", "T-T"}) b.Add(read, 0);
    b.P.Sample[0].QualityScores = std::string("\x28\x28\x28", 3); // Q40 as stored in a chromatogram
    b.P.Sample[1].QualityScores = "III";                          // Q40 as FASTQ characters
    b.P.Sample[1].QualityOffset = 33;
    b.P.Sample[2].QualityScores = std::string("\x0a\x0a\x0a", 3); // Q10
    b.P.Sample[3].ContigID = 0;                                   // the gapped read: not yet
    // Membership is kept in two places, the sample's ContigID and the contig's SeqID, so both
    // change together. The gapped read was added last, which is why pop_back removes the right
    // one.
    b.P.Contig[0].SeqID.pop_back();
    EXPECT_EQ(b.Consensus(), "TAT");
    const std::string q = CreateConsensusQuality(b.P, 0);
    EXPECT_EQ(static_cast<int>(q[1]), 70) << "40 + 40 - 10";
    // All three reads agree here: 40 + 40 + 10.
    EXPECT_EQ(static_cast<int>(q[0]), 90);

    // A gap weighs the lower of its neighbours; reads without qualities count 20; never above 93.
    b.P.Sample[3].ContigID = 1;
    b.P.Contig[0].SeqID.push_back(3);
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The neighbours of the gap have 30 and 15, so the gap counts 15 against the A.
    b.P.Sample[3].QualityScores = std::string("\x1e\0\x0f", 3);
    EXPECT_EQ(static_cast<int>(CreateConsensusQuality(b.P, 0)[1]), 70 - 15);
    b.P.Sample[3].QualityScores.clear();
    EXPECT_EQ(static_cast<int>(CreateConsensusQuality(b.P, 0)[1]), 70 - 20);
    b.Add("TAT", 0);
    // The sum would be 40 + 40 + 10 + 20 + 20 = 130, so the upper limit applies.
    EXPECT_EQ(static_cast<int>(CreateConsensusQuality(b.P, 0)[0]), 93);
}

TEST(Consensus, MajorityAndStrictRulesWithBaseStates) {
    struct Case {
        std::vector<const char*> column; // one letter per read
        char majority, strict;
        uint8_t state;
    };
    // The majority rule takes the most frequent letter and turns a tie into an ambiguity code. The
    // strict rule combines the differing bases, so A, A, G gives R, and a gap does not outvote a
    // base. A lone N counts as a conflict although no other read disagrees.
    const Case cases[] = {
        {{"A", "A", "G"}, 'A', 'R', bsCovered | bsConflict},
        {{"A", "G"}, 'R', 'R', bsCovered | bsConflict},
        {{"-", "-", "C"}, '-', 'C', bsCovered | bsConflict},
        {{"N"}, 'N', 'N', bsCovered | bsConflict},
        {{"C", "C"}, 'C', 'C', bsCovered},
    };
    for (const Case& c : cases) {
        for (int type : {ctMajorityRule, ctStrict}) {
            TContigBuilder b;
            // The T on either side keeps the tested letter away from the ends of the reads, so
            // that a gap lies inside the clear range.
            for (const char* letter : c.column) b.Add(std::string("T") + letter + "T", 0);
            const std::string cons = b.Consensus(type);
            EXPECT_EQ(cons[1], type == ctMajorityRule ? c.majority : c.strict) << c.column[0] << type;
            if (type == ctMajorityRule) {
                EXPECT_EQ(b.P.Contig[0].BaseState[2], c.state) << c.column[0];
            }
        }
    }
}

TEST(Consensus, EditedBasesAndUncoveredColumns) {
    TContigBuilder b;
    const int r = b.Add("ACGT", 0);
    b.Add("ACGT", 0);
    // A byte of SSSeq holds the current base in its high four bits and the base as read in the low
    // four: 4 is C and 8 is A. The current letter still agrees with the other read, so the column
    // is edited but not in conflict.
    b.P.Sample[r].SSSeq[1] = static_cast<char>(0x48); // edited C over a source A
    b.P.Sample[r].LeftTrim = 2;
    b.Add("GGGG", 6); // columns 7..10 leave 5 and 6 uncovered
    EXPECT_EQ(b.Consensus(), "ACGTNNGGGG");
    EXPECT_EQ(b.P.Contig[0].BaseState[2], bsCovered | bsEdited);
    EXPECT_EQ(b.P.Contig[0].BaseState[5], 0);
    // Uncovered columns are N under the majority rule but gaps under the strict one.
    EXPECT_EQ(b.Consensus(ctStrict), "ACGT--GGGG");

    TContigBuilder late;
    late.Add("AAAACCCC", 0);
    late.P.Sample[0].LeftTrim = 5;
    EXPECT_EQ(late.Consensus(), "CCCC");
    // The consensus starts at the first clear base. The contig's Offset records the four columns
    // skipped, so consensus column 1 is layout column 5.
    EXPECT_EQ(late.P.Contig[0].Offset, 4);
    // The two numbers are a start column and a length: from column 2, two letters; a length of 0
    // gives an empty result.
    EXPECT_EQ(CreateLocalConsensusSequence(late.P, 0, 2, 2, ctMajorityRule), LettersToCodes("CC"));
    EXPECT_EQ(CreateLocalConsensusSequence(late.P, 0, 2, 0, ctMajorityRule), "");
}

TEST(ContigOperations, SortContigPutsReferencesFirstThenByStart) {
    TContigBuilder b;
    b.Add("ACGT", 30);
    b.Add("ACGT", 10);
    b.Add("ACGT", 20);
    SortContig(b.P, 0);
    EXPECT_EQ(b.P.Contig[0].SeqID, (TNBLongWordArray{1, 2, 0}));
    // Its start lies behind all the reads, so only the sample type can bring it to the front.
    const int ref = b.Add("ACGT", 50);
    b.P.Sample[ref].SampleType = stReference;
    SortAllContigs(b.P);
    EXPECT_EQ(b.P.Contig[0].SeqID, (TNBLongWordArray{3, 1, 2, 0}));
}

// Layouts of many reads and a few references: the order is the one the exchange passes gave
// where start columns differ, and reads that start in one column keep their order.
TEST(ContigOperations, SortContigMatchesTheExchangeOrderAndKeepsTies) {
    // A slow model of the expected order: references are first exchanged to the front, then each
    // type is sorted by the first clear column. Exchanges over a distance can swap equal starts,
    // so the model is compared only where the starts are distinct.
    auto exchangeOrder = [](const TAssemblyProject& p, TNBLongWordArray ids) {
        auto start = [&](uint32_t id) { return static_cast<int64_t>(p.Sample[id].Offset) + p.Sample[id].LeftTrim; };
        for (size_t i = 0; i + 1 < ids.size(); ++i)
            for (size_t j = i + 1; j < ids.size(); ++j)
                if (p.Sample[ids[j]].SampleType == stReference && p.Sample[ids[i]].SampleType == stRead)
                    std::swap(ids[i], ids[j]);
        for (size_t i = 0; i + 1 < ids.size(); ++i)
            for (size_t j = i + 1; j < ids.size(); ++j)
                if (p.Sample[ids[j]].SampleType == p.Sample[ids[i]].SampleType && start(ids[j]) < start(ids[i]))
                    std::swap(ids[i], ids[j]);
        return ids;
    };
    std::mt19937 rng(29);
    for (const bool ties : {false, true}) {
        TContigBuilder b;
        std::vector<uint32_t> columns(200);
        std::iota(columns.begin(), columns.end(), 0u);
        std::shuffle(columns.begin(), columns.end(), rng);
        for (size_t k = 0; k < columns.size(); ++k) {
            // Dividing by 8 turns 200 distinct columns into 25, each shared by eight samples.
            // Without ties, each start occurs once and the order is fully determined.
            const int id = b.Add("ACGTACGT", ties ? columns[k] / 8 : columns[k]);
            if (k % 37 == 0) b.P.Sample[id].SampleType = stReference;
        }
        const TNBLongWordArray before = b.P.Contig[0].SeqID;
        SortContig(b.P, 0);
        const TNBLongWordArray& sorted = b.P.Contig[0].SeqID;
        if (!ties) {
            EXPECT_EQ(sorted, exchangeOrder(b.P, before));
            continue;
        }
        for (size_t k = 1; k < sorted.size(); ++k) {
            const TSample &x = b.P.Sample[sorted[k - 1]], &y = b.P.Sample[sorted[k]];
            // The type may change only from reference to read, because the references stand first.
            if (x.SampleType != y.SampleType) {
                EXPECT_EQ(x.SampleType, stReference);
                continue;
            }
            ASSERT_LE(x.Offset, y.Offset);
            if (x.Offset == y.Offset) {
                // Ids were handed out in the order of adding, so ties that kept their order have
                // rising ids.
                EXPECT_LT(sorted[k - 1], sorted[k]) << "ties keep their order";
            }
        }
    }
}

TEST(ContigOperations, ReverseComplementContigTwiceRestoresEverything) {
    TContigBuilder b;
    b.Add("ACGTACGTAAGGTTCC", 0);
    b.Add("GTAAGG" + std::string(14, 'T'), 6); // reaches column 26
    b.P.Sample[1].RightTrim = 14;              // clear range ends at column 20
    // The inserted gap lengthens the read from 20 to 21 positions, so it now reaches column 27.
    // RightTrim stays at 14, and the clear range therefore still ends at column 20. The qualities
    // are then filled to the new length, one byte for each position.
    b.P.Sample[1].SSSeq.insert(3, 1, '\0');
    b.P.Sample[1].QualityScores = std::string(b.P.Sample[1].SSSeq.size(), '\x11');
    b.Consensus();
    const TAssemblyProject& p = b.P;
    // Copies, because p refers to the live project and shows the changes of both reversals.
    const auto samples = p.Sample;
    const TContig contig = p.Contig[0];
    ReverseComplementContig(b.P, 0);
    // Counted from the other end, the columns behind the clear ranges come first: 27 - 20 = 7.
    EXPECT_EQ(p.Contig[0].Offset, 7) << "longest sample reaches column 27, clear ranges end at 20";
    EXPECT_TRUE(p.Sample[0].IsReverseComplementary);
    EXPECT_EQ(p.Contig[0].Consensus, ReverseComplementCodes(contig.Consensus));
    ReverseComplementContig(b.P, 0);
    EXPECT_EQ(p.Contig[0].Consensus, contig.Consensus);
    EXPECT_EQ(p.Contig[0].BaseState, contig.BaseState);
    EXPECT_EQ(p.Contig[0].Offset, contig.Offset);
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(p.Sample[i].SSSeq, samples[i].SSSeq);
        EXPECT_EQ(p.Sample[i].QualityScores, samples[i].QualityScores);
        EXPECT_EQ(p.Sample[i].LeftTrim, samples[i].LeftTrim);
        EXPECT_EQ(p.Sample[i].RightTrim, samples[i].RightTrim);
        EXPECT_EQ(p.Sample[i].Offset, samples[i].Offset);
        EXPECT_FALSE(p.Sample[i].IsReverseComplementary);
    }
}

TEST(ContigOperations, DeContigDissolveAndRemove) {
    TContigBuilder b;
    const int s = b.Add("AACCGGTTAC", 3);
    b.P.Sample[s].SSSeq.insert(2, 3, '\0');
    b.P.Sample[s].RightTrim = 13;
    b.P.Sample[s].QualityScores = std::string("\x01\x02\0\0\0\x03\x04\x05\x06\x07\x08\x09\x0a", 13);
    ReverseComplementSample(b.P, s);
    EXPECT_EQ(GetNumberOfGaps(b.P, s), 3);
    // Undoes what the assembly did to the read: it is turned back to its own strand, the three
    // gaps go together with their quality bytes, and the right trim falls from 13 to 10.
    DeContigSample(b.P, s);
    const TSample& d = b.P.Sample[s];
    EXPECT_FALSE(d.IsReverseComplementary);
    EXPECT_EQ(SequenceLetters(d.SSSeq), "AACCGGTTAC");
    EXPECT_EQ(d.QualityScores, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"))
        << "only the placeholders go, not quality values of 0";
    EXPECT_EQ(d.RightTrim, 10u);
    EXPECT_EQ(d.Offset, 0u);
    EXPECT_EQ(d.ContigID, 0u);

    TContigBuilder three;
    three.Add("ACGT", 0, 0);
    three.Add("ACGT", 0, 1);
    three.Add("ACGT", 0, 2);
    // The map gives the new index for each old one, -1 for the contig that is gone. The later
    // contigs move down by one, and the ContigID of their samples has to follow.
    EXPECT_EQ(DissolveContig(three.P, 0), (ampliko::TIndexMap{-1, 0, 1}));
    EXPECT_EQ(three.P.Contig.size(), 2u);
    EXPECT_EQ(three.P.Sample[1].ContigID, 1u);
    EXPECT_EQ(three.P.Sample[2].ContigID, 2u);
    EXPECT_TRUE(ProjectInvariantViolations(three.P).empty());
    // There is no contig 7; the call only has to return.
    DissolveContig(three.P, 7);

    TAssemblyProject p;
    for (int i = 0; i < 5; ++i) {
        TSample x;
        x.Name = std::to_string(i);
        x.SSSeq = Seq("ACGT");
        x.IsSelected = i == 2;
        p.Sample.push_back(x);
    }
    p.Sample[4].ContigID = 1;
    p.Contig.push_back({});
    p.Contig[0].SeqID = {4};
    p.Sample[0].IsSelected = true;
    p.Sample[0].ContigID = 0;
    // Where each sample went: 0 and 2 are removed, 4 takes slot 0, 3 takes slot 2.
    EXPECT_EQ(RemoveSelectedSequences(p), (ampliko::TIndexMap{-1, 1, -1, 2, 0}));
    ASSERT_EQ(p.Sample.size(), 3u);
    // Sample 0 goes and the last (in a contig) takes its slot; then sample 2 goes and 3 moves.
    EXPECT_EQ(p.Sample[0].Name, "4");
    EXPECT_EQ(p.Sample[1].Name, "1");
    EXPECT_EQ(p.Sample[2].Name, "3");
    // The contig listed sample 4, which now sits in slot 0, so its entry must be renumbered as
    // well.
    EXPECT_EQ(p.Contig[0].SeqID, (TNBLongWordArray{0}));
    EXPECT_TRUE(ProjectInvariantViolations(p).empty());
}

TEST(GapOptimizer, MovesAGapToWhereTheOthersHaveTheirs) {
    TContigBuilder b;
    for (int i = 0; i < 3; ++i) b.Add("CCCCCCCCCA-TTTTTTTT", 0);
    b.Add("CCCCCCCCC-ATTTTTTTT", 0);
    for (auto& s : b.P.Sample)
        for (auto& c : s.SSSeq)
            if (c == 0x00) c = '\0';
    // The fourth read has its gap in column 10 and its A in column 11. Moving the gap one column
    // to the right lines the A up with the other three.
    PostAssemblyGapOptimizer(b.P, 0);
    EXPECT_EQ(SequenceLetters(b.P.Sample[3].SSSeq), "CCCCCCCCCA-TTTTTTTT");

    TContigBuilder ends;
    ends.Add("-ACGT", 0);
    ends.Add("CACGT", 0);
    ends.P.Sample[0].SSSeq[0] = '\0';
    PostAssemblyGapOptimizer(ends.P, 0);
    EXPECT_EQ(SequenceLetters(ends.P.Sample[0].SSSeq), "-ACGT") << "a gap at the clear range's end stays";
}

// Reads joined at different times put the two gaps of a homopolymer on different sides of it:
// lined up, every read holds its As first and the majority consensus has the five As they all
// read. A read with another base inside the run leaves it alone: lining up either side of that
// base would only move gaps next to the read error.
TEST(GapOptimizer, LinesUpTheGapsOfAHomopolymer) {
    TContigBuilder b;
    for (const char* read : {"GAGAAAAA--TACT", "GAGAAAAA--TACT", "GAG--AAAAATACT", "GAG--AAAAATACT", "GAGA--AAAATACT"})
        b.Add(read, 0);
    // In column 5 three of five reads have a gap, so it drops out. Columns 4 and 6 to 10 each have
    // at least three As, which makes six although each read has five.
    EXPECT_EQ(RemoveDashes(b.Consensus()), "GAGAAAAAATACT") << "before: an A too many";
    PostAssemblyGapOptimizer(b.P, 0);
    for (const TSample& s : b.P.Sample) EXPECT_EQ(SequenceLetters(s.SSSeq), "GAGAAAAA--TACT");
    EXPECT_EQ(RemoveDashes(b.Consensus()), "GAGAAAAATACT");

    TContigBuilder other;
    for (const char* read : {"GAGAAAAA--TACT", "GAG--AAAAATACT", "GAG--AACAATACT"}) other.Add(read, 0);
    // Calls this step alone, so the result does not depend on the rest of the optimizer. The C
    // inside the third read's run must keep the second read's gaps on the left.
    LineUpHomopolymerGaps(other.P, 0);
    EXPECT_EQ(SequenceLetters(other.P.Sample[1].SSSeq), "GAG--AAAAATACT");
}

TEST(GapOptimizer, ColumnScore) {
    TColumnCounts c;
    for (uint8_t e : {8, 8, 8, 2}) c.Count(e);
    EXPECT_FLOAT_EQ(ColumnScore(c), (2.0f + 0.5f) * (2.0f + 0.5f));
    EXPECT_FLOAT_EQ(ColumnScore(c, 8, 0), (3.0f + 1.0f / 3) * (3.0f + 1.0f / 3));
    // A column with nothing counted must give a real 0; a NaN would fail this comparison.
    EXPECT_FLOAT_EQ(ColumnScore(TColumnCounts{}), 0.0f);
}

// Three reads: A forward at columns 1-30, B forward at 11-40, C reverse at 21-50 with its last
// ten bases at Phred 50. Each choice keeps the columns from its first to its last qualifying one.
TEST(Consensus, ConsensusEndsChoices) {
    std::mt19937 rng(5);
    const std::string genome = testsupport::RandomLetters(rng, 50);
    TContigBuilder b;
    b.Add(genome.substr(0, 30), 0);
    b.Add(genome.substr(10, 30), 10);
    b.Add(genome.substr(20, 30), 20);
    // Only the strand flag is set. The letters already run in the direction of the contig, so the
    // consensus is unaffected.
    b.P.Sample[2].IsReverseComplementary = true;
    for (TSample& s : b.P.Sample) s.QualityScores.assign(30, '\x1e');
    std::fill(b.P.Sample[2].QualityScores.end() - 10, b.P.Sample[2].QualityScores.end(), '\x32');
    b.Consensus();
    struct Case {
        const char* choice;
        int64_t first, last;
    };
    // Reads overlap in pairs from column 11 to 40, and both strands meet from 21 to 40. The summed
    // qualities are 30 for columns 1 to 10, then 60, 90, 60 and finally 50, so 45 is reached from
    // 11 on and 93 nowhere. An empty span is written as first 1, last 0.
    for (const Case& c : {Case{"all", 1, 50}, Case{"depth2", 11, 40}, Case{"both-strands", 21, 40}, Case{"quality:45", 11, 50},
                          Case{"quality:93", 1, 0}}) {
        SCOPED_TRACE(c.choice);
        TConsensusEnds ends;
        ASSERT_TRUE(ParseConsensusEnds(c.choice, ends));
        EXPECT_EQ(ConsensusEndsText(ends), c.choice);
        const TSpan span = ConsensusClearSpan(b.P, 0, ends);
        EXPECT_EQ(span.First, c.first);
        EXPECT_EQ(span.Last, c.last);
        // The exports write that part and no more.
        b.P.ConsensusEnds = ends;
        const std::string kept =
            c.last >= c.first ? genome.substr(static_cast<size_t>(c.first - 1), static_cast<size_t>(c.last - c.first + 1)) : "";
        // With an empty span the record is still written, as its header and an empty line.
        EXPECT_EQ(FASTAExportText(b.P.Sample, b.P.Contig, {0}, {}, true, true, ConsensusClearSpans(b.P, {0})),
                  ">" + b.P.Contig[0].Name + "\r\n" + kept + "\r\n");
        // This export takes its ends from the project, so the choice must be stored there first.
        // The line breaks around the sought text make sure that a longer sequence would not match.
        const std::string fastq = FASTQConsensusText(b.P, {0});
        EXPECT_NE(fastq.find("\r\n" + kept + "\r\n+\r\n"), std::string::npos);
    }
    TConsensusEnds ends;
    // The quality may go up to 93, the highest a consensus column can have, so 94 is refused, as
    // are a missing number and unknown words.
    for (const char* bad : {"", "quality:", "quality:94", "quality:x", "both", "depth3"})
        EXPECT_FALSE(ParseConsensusEnds(bad, ends)) << bad;
}
