#include "assembly/NB_Consensus.h"
#include "assembly/NB_ContigEditing.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_Specimens.h"
#include "core/NB_Invariants.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"

#include "core/NB_NameRule.h"
#include <filesystem>
#include <random>

using namespace ampliko;

using testsupport::SharedFile;
using testsupport::TTempDir;

TEST(Specimens, NamesAndDirections) {
    const std::vector<std::string> primers{"LCO1490", "HCO2198", "M13R(-27)"};
    const TNameRule rule(DefaultSpecimenPattern(primers));
    const struct {
        const char* name;
        const char* specimen; // "" when the rule does not match
        bool reverse;
    } cases[] = {
        {"Sample12_F", "Sample12", false},
        {"Sample12_R", "Sample12", true},
        {"X_1_F", "X", false},
        {"X_2_R", "X", true},
        {"X-fwd", "X", false},
        {"X-rev", "X", true},
        {"Plate3.A01.forward", "Plate3.A01", false},
        {"Plate3.A01.Reverse", "Plate3.A01", true},
        {"S7_LCO1490", "S7", false},
        {"S7_HCO2198", "S7", true},
        {"S8_m13r(-27)", "S8", true},
        {"Achl_ACHLO006-09_1_F", "Achl_ACHLO006-09", false},
        {"lonely", "", false},
        {"Gene X\r\ncomplete cds_R", "Gene X\r\ncomplete cds", true}, // a multi-line definition
        {"FRED", "", false},
    };
    for (const auto& c : cases) {
        std::string specimen;
        const bool matched = rule.FullMatch(c.name, &specimen);
        EXPECT_EQ(matched ? specimen : std::string(), c.specimen) << c.name;
        EXPECT_EQ(NameMarksReverseRead(c.name, primers), c.reverse) << c.name;
    }
}

// The forward and reverse reads of the eight specimens, all in one project: one contig each,
// named after its specimen, reading in the forward read's direction.
TEST(Specimens, APlateOfPairsGivesOneForwardContigPerSpecimen) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    for (const auto& e : std::filesystem::directory_iterator(SharedFile("abif/overlap")))
        if (e.path().extension() == ".ab1") testsupport::LoadFile(p, e.path().string());
    ASSERT_EQ(p.Sample.size(), 16u);
    p.DoQualityScoreClipping = true;
    p.ProbabilityClippingValue = 20;
    p.AssembleEachSpecimen = true;
    p.NewContigConsensusType = ctQuality;
    TrimSequences(p, p);
    AssembleBySpecimen(p, p);
    ASSERT_EQ(p.SpecimenResults.size(), 8u);
    ASSERT_EQ(p.Contig.size(), 8u);
    for (const TSpecimenResult& r : p.SpecimenResults) {
        SCOPED_TRACE(r.Name);
        ASSERT_GE(r.Contig, 0);
        const TContig& c = p.Contig[static_cast<size_t>(r.Contig)];
        EXPECT_EQ(c.Name, r.Name);
        ASSERT_EQ(c.SeqID.size(), 2u);
        for (uint32_t id : c.SeqID) {
            const TSample& s = p.Sample[id];
            EXPECT_EQ(s.Name.rfind(r.Name + "_", 0), 0u) << s.Name;
            EXPECT_EQ(s.IsReverseComplementary, s.Name.ends_with("_R")) << s.Name << " reads in the forward read's direction";
        }
        EXPECT_EQ(r.Reads, 2u);
        EXPECT_GT(r.ConsensusLength, 600u);
        EXPECT_GT(r.OverlapLength, 550u);
        EXPECT_GT(r.OverlapIdentity, 94.0);
        EXPECT_TRUE(r.HasQuality);
        EXPECT_GT(r.MeanQuality, 50.0);
        EXPECT_TRUE(r.Status == "ok" || r.Status == "conflicts") << r.Status;
    }
    EXPECT_TRUE(ProjectInvariantViolations(p).empty());
}

// Pairs named after their primers: each specimen's assembly sees the project's primer records
// (its settings are one value, copied whole), so the reverse primer's read is the one turned.
TEST(Specimens, PairsNamedByPrimersReadForward) {
    std::mt19937 rng(52);
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    p.ClippingRecord = {{false, "primer", "LCO1490", "", "", "", "", LettersToCodes("GGTCAACAAATCATAAAGATATTGG"), ""},
                        {false, "primer", "HCO2198", "", "", "", "", LettersToCodes("TAAACTTCAGGGTGACCAAAAAATCA"), ""}};
    std::vector<std::string> amplicons;
    for (const char* specimen : {"S1", "S2", "S3"}) {
        amplicons.push_back(testsupport::RandomLetters(rng, 700));
        const std::string& a = amplicons.back();
        // Laid out so that the assembly keeps the reverse read as read and turns the forward one;
        // only the primer names tell that the contig is to be turned.
        p.Sample[static_cast<size_t>(testsupport::AddRead(p, ReverseComplementLetters(a.substr(250, 450))))].Name =
            std::string(specimen) + "_HCO2198";
        p.Sample[static_cast<size_t>(testsupport::AddRead(p, a.substr(0, 600)))].Name = std::string(specimen) + "_LCO1490";
    }
    p.AssembleEachSpecimen = true;
    AssembleBySpecimen(p, p);
    ASSERT_EQ(p.Contig.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(p.Contig[k].Name);
        EXPECT_TRUE(p.Sample[2 * k].IsReverseComplementary);
        EXPECT_FALSE(p.Sample[2 * k + 1].IsReverseComplementary) << "the forward primer's read reads forward";
        EXPECT_EQ(CodesToLetters(p.Contig[k].Consensus), amplicons[k]);
    }
}

// Names and rules from outside: a 60,000-character pair, and a rule that backtracking matchers
// take minutes over, both done at once; a rule without a group is refused before anything changes.
TEST(Specimens, LongNamesAndHostileRules) {
    std::mt19937 rng(53);
    const std::string a = testsupport::RandomLetters(rng, 700);
    TAssemblyProject p;
    const std::string longName(60000, 'x');
    p.Sample[static_cast<size_t>(testsupport::AddRead(p, a.substr(0, 500)))].Name = longName + "_F";
    p.Sample[static_cast<size_t>(testsupport::AddRead(p, ReverseComplementLetters(a.substr(200, 500))))].Name = longName + "_R";
    AssembleBySpecimen(p, p);
    ASSERT_EQ(p.SpecimenResults.size(), 1u);
    EXPECT_EQ(p.SpecimenResults[0].Name, longName);

    TAssemblyProject q;
    for (int i = 0; i < 4; ++i)
        q.Sample[static_cast<size_t>(testsupport::AddRead(q, a.substr(0, 100)))].Name = std::string(30, 'a') + "b";
    q.SpecimenPattern = "(a+)+$";
    AssembleBySpecimen(q, q);
    EXPECT_EQ(q.SpecimenResults.size(), 1u) << "no name fits: each read name is its own specimen, all alike";
    q.SpecimenPattern = "a+";
    EXPECT_THROW(AssembleBySpecimen(q, q), std::invalid_argument);
    EXPECT_NE(SpecimenRuleProblem("(a"), "");
}

// After edits the table follows the reads: a dissolved contig leaves its specimen not joined,
// the other specimen finds its contig at its new index, and a removed read drops out.
TEST(Specimens, ResultsFollowEditsAndRefresh) {
    std::mt19937 rng(53);
    TAssemblyProject p;
    for (const char* specimen : {"S1", "S2"}) {
        const std::string a = testsupport::RandomLetters(rng, 600);
        p.Sample[static_cast<size_t>(testsupport::AddRead(p, a.substr(0, 450)))].Name = std::string(specimen) + "_F";
        p.Sample[static_cast<size_t>(testsupport::AddRead(p, ReverseComplementLetters(a.substr(150, 450))))].Name =
            std::string(specimen) + "_R";
    }
    p.AssembleEachSpecimen = true;
    AssembleBySpecimen(p, p);
    ASSERT_EQ(p.SpecimenResults.size(), 2u);
    ASSERT_EQ(p.SpecimenResults[1].Contig, 1);
    TSpecimenResultArray results = p.SpecimenResults;
    DissolveContig(p, 0);
    RefreshSpecimenResults(p, results);
    EXPECT_EQ(results[0].Contig, -1);
    EXPECT_EQ(results[0].Status, "not joined");
    EXPECT_EQ(results[1].Contig, 0);
    EXPECT_EQ(results[1].Status, p.SpecimenResults[1].Status);
    EXPECT_EQ(results[1].ConsensusLength, p.SpecimenResults[1].ConsensusLength);
    // Read 0 removed: the others move up one place.
    FollowSpecimenResults(results, TProjectChange(chSamples, {-1, 0, 1, 2}));
    EXPECT_EQ(results[0].Samples, (TLongWordArray{0}));
    EXPECT_EQ(results[1].Samples, (TLongWordArray{1, 2}));
}

// A conflict is named by its place in the consensus, the number the contig editor's ruler shows
// there, whatever the contig's Offset.
TEST(Specimens, ConflictsAreNumberedAsTheRulerNumbersThem) {
    std::mt19937 rng(12);
    const std::string a = testsupport::RandomLetters(rng, 100);
    std::string b = a;
    b[29] = a[29] == 'A' ? 'C' : 'A';
    for (const int32_t offset : {0, 15}) {
        TAssemblyProject p;
        for (const std::string& letters : {a, b}) {
            TSample& s = p.Sample[static_cast<size_t>(testsupport::AddRead(p, letters))];
            s.ContigID = 1;
            s.Offset = offset;
            s.QualityScores = std::string(letters.size(), '\x0a'); // Q10: nothing settles the column
        }
        TContig& c = p.Contig.emplace_back();
        c.SeqID = {0, 1};
        c.Offset = offset;
        RebuildConsensus(p, 0);
        const TSpecimenResult r = ContigAsSpecimen(p, 0);
        EXPECT_EQ(r.ConflictColumns, (std::vector<int64_t>{30})) << offset;
        EXPECT_EQ(r.FirstConflict, 30);
    }
}
