/*
 * Checks the genome editing analysis from its numeric parts up to whole chromatograms whose true
 * alleles are known. After the solver and the noise model, most tests load a real control with
 * LoadControl, which also picks a guide and its cut, make an edited trace from it with
 * MakeEditedTrace and compare what AnalyseEditing reports with what was put in, mostly within 5
 * percentage points. Positions are worked out from the loaded control's cut rather than written
 * down. An outcome carries either a result or an error text, so the tests assert Result before
 * they read it.
 */
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"
#include "editing/NB_GenomeEditing.h"
#include "editing/NB_NoiseModel.h"
#include "editing/NB_NonNegativeLeastSquares.h"
#include "support/NB_EditedTraceMaker.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <bit>
#include <filesystem>
#include <map>
#include <random>

using namespace ampliko;
using namespace ampliko::editedtraces;
using testsupport::SharedFile;

TEST(Editing, NonNegativeLeastSquaresKeepsEveryValueAtOrAboveZero) {
    // Unconstrained, the best fit of b is 2 a0 - 1 a1; with x >= 0 the second column drops out.
    Eigen::MatrixXd A(3, 2);
    A << 1, 0, 1, 1, 0, 1;
    // This makes b = (2, 1, -1), which x = (2, -1) fits exactly, so a plain solver would return
    // the negative value. Setting that value to zero afterwards would leave 2 for the first; the
    // right answer, 1.5, needs a new fit with the second column left out.
    const Eigen::VectorXd b = A * Eigen::Vector2d(2, -1);
    const TNonNegativeFit fit = NonNegativeLeastSquares(A, b);
    EXPECT_TRUE(fit.Converged);
    EXPECT_NEAR(fit.X(0), 1.5, 1e-9); // (1*2 + 1*1) / 2
    EXPECT_EQ(fit.X(1), 0);
    // A non-negative mixture of nearly collinear columns comes back whole.
    Eigen::MatrixXd M = Eigen::MatrixXd::Random(40, 6);
    // The last two columns differ by about a hundredth, yet the solver must split them into 0.2
    // and 0.3 rather than give one of them the whole 0.5. The right-hand side is an exact product,
    // which is what makes the tight tolerance possible.
    M.col(5) = M.col(4) + 0.01 * Eigen::VectorXd::Random(40);
    Eigen::VectorXd truth(6);
    truth << 0.1, 0, 0.4, 0, 0.2, 0.3;
    const TNonNegativeFit mixed = NonNegativeLeastSquares(M, M * truth);
    EXPECT_TRUE(mixed.Converged);
    EXPECT_LT((mixed.X - truth).cwiseAbs().maxCoeff(), 1e-6);
}

TEST(Editing, NoiseModelTails) {
    EXPECT_NEAR(UpperIncompleteGamma(1, 2), std::exp(-2.0), 1e-12);
    // The function is the regularised one, divided by the complete gamma. For a = 3 that divisor
    // is 2, so without it the result would be twice the value expected here.
    EXPECT_NEAR(UpperIncompleteGamma(3, 0.5), std::exp(-0.5) * (1 + 0.5 + 0.125), 1e-12);
    std::vector<double> noise(50, 0);
    // A quarter of the sample is exactly zero and the rest runs evenly from 0.02 to 0.0498. So
    // 0.03 lies among the noise and keeps a sizeable tail, while 0.3, six times the largest value,
    // must come out as practically impossible.
    for (int i = 0; i < 150; ++i) noise.push_back(0.02 + 0.0002 * i);
    const TZeroAdjustedGamma model(noise);
    EXPECT_EQ(model.UpperTail(0), 1);
    EXPECT_GT(model.UpperTail(0.03), 0.1);
    EXPECT_LT(model.UpperTail(0.3), 1e-6);
}

namespace {
// A loaded control together with the guide chosen on it. An empty Guide means that there is
// nothing to work with, which NEED_CONTROL tests.
struct TControl {
    TSample Sample;
    std::string Letters, Guide;
    // The number of bases left of the cut, and so also the zero-based index in Letters of the
    // first base right of it.
    int64_t Cut = 0;
};

TControl LoadControl(const std::string& file, int64_t skip = 0) {
    TControl c;
    TAssemblyProject p;
    // Nothing loaded gives back an empty control instead of failing here, so that the calling test
    // can decide to skip.
    if (testsupport::LoadFile(p, SharedFile(file)) == 0) return c;
    c.Sample = p.Sample.front();
    // A code with one bit set is a single base; one with several, such as 12 for A (8) and C (4)
    // together, becomes N. Writing one letter per call keeps the indexes in Letters in step with
    // the calls, which the cut arithmetic relies on.
    for (char code : CallsInTraceOrder(c.Sample))
        c.Letters += std::popcount(static_cast<uint8_t>(code)) == 1 ? CodeToLetter(static_cast<uint8_t>(code)) : 'N';
    // GuideNear returns the guide and writes its cut into c.Cut through the reference.
    c.Guide = GuideNear(c.Sample, 180, 260, c.Cut, skip);
    return c;
}

// A macro rather than a function, because skipping or failing in GoogleTest returns from the
// function it stands in, and that has to be the test itself.
#define NEED_CONTROL(c)                                                                                                          \
    if ((c).Guide.empty()) SKIP_OR_FAIL("the shared chromatograms are not there")

// Shares in percent, keyed by the change's text, such as "wt", "-7" or "donor". The map is a copy,
// so a test may use [] on it: a missing allele then reads as 0 and misses its expected share.
std::map<std::string, double> SharesOf(const TEditingResult& r) {
    std::map<std::string, double> out;
    for (const TEditingAllele& a : r.Alleles) out[a.Change] = a.SharePct;
    return out;
}
} // namespace

// Pools and clones made from a real control: every allele's share within 5 points, the
// efficiency, knock-out and knock-in figures, and a clone's genotype named.
TEST(Editing, InSilicoPoolsAndClones) {
    const TControl c = LoadControl("abif/overlap/Achl_ACHLO006-09_1_F.ab1");
    NEED_CONTROL(c);
    const std::string insert = "GATTACAGATTACACCGGTTAACC";
    // The donor carries the 24-base insert between two arms of 40 bases, copied from the control
    // on either side of the cut. The cut therefore has to lie at least 40 bases into the read.
    const std::string donor =
        c.Letters.substr(static_cast<size_t>(c.Cut - 40), 40) + insert + c.Letters.substr(static_cast<size_t>(c.Cut), 40);
    // Inserting the 12 bases that stand just before the cut again at the cut gives a tandem
    // duplication.
    const std::string dup12 = c.Letters.substr(static_cast<size_t>(c.Cut - 12), 12);
    struct TCase {
        const char* Name;
        // Position, bases deleted, bases inserted, and fraction of the pool. What the fractions
        // leave short of 1 stays unedited: 0.30, 0.20 and 0.15 leave the 35 percent expected for
        // wt.
        std::vector<TAlleleTruth> Alleles;
        bool Donor;
        std::map<std::string, double> Expected; // wt included
        // Small in-frame changes do not count as knock-out: -3 and +12 give 0. A long deletion
        // counts even when its length divides by three, so the first pool adds 30, 20 and the 15
        // of -30 to reach 65. The donor allele counts as knock-in only.
        double Knockout, Knockin;
        const char* Genotype; // "" when not checked
    };
    const std::vector<TCase> cases = {
        {"pool of three",
         {{c.Cut, 7, "", 0.30}, {c.Cut, 0, "A", 0.20}, {c.Cut - 2, 30, "", 0.15}},
         false,
         {{"wt", 35}, {"-7", 30}, {"+1", 20}, {"-30", 15}},
         65,
         0,
         "pool of 4 alleles"},
        {"in frame and a duplication",
         {{c.Cut, 3, "", 0.40}, {c.Cut, 0, dup12, 0.25}},
         false,
         {{"wt", 35}, {"-3", 40}, {"+12", 25}},
         0,
         0,
         ""},
        {"knock-in",
         {{c.Cut, 0, insert, 0.30}, {c.Cut - 1, 5, "", 0.20}},
         true,
         {{"wt", 50}, {"donor", 30}, {"-5", 20}},
         20,
         30,
         ""},
        {"compound heterozygous clone",
         {{c.Cut, 7, "", 0.5}, {c.Cut, 0, "T", 0.5}},
         false,
         {{"-7", 50}, {"+1", 50}},
         100,
         0,
         "compound heterozygous frameshift"},
        {"homozygous clone", {{c.Cut, 2, "", 1.0}}, false, {{"-2", 100}}, 100, 0, "-2 / -2, homozygous frameshift"},
        {"a deletion of fifty",
         {{c.Cut - 1, 50, "", 0.6}},
         false,
         {{"wt", 40}, {"-50", 60}},
         60,
         0,
         "wt / -50, heterozygous frameshift"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        const TSample pool = MakeEditedTrace(c.Sample, k.Alleles, {}, 0.03, 7, "pool");
        TEditingSettings s;
        s.Guides = {c.Guide};
        if (k.Donor) s.Donor = donor;
        const TEditingOutcome out = AnalyseEditing(pool, &c.Sample, nullptr, s);
        ASSERT_TRUE(out.Result) << out.Error;
        const auto got = SharesOf(*out.Result);
        for (const auto& [change, share] : k.Expected) {
            const auto it = got.find(change);
            // An allele that was not found is compared as 0, so the failure message still names
            // the change and the share it should have had.
            EXPECT_NEAR(it == got.end() ? 0 : it->second, share, 5) << change;
        }
        // Efficiency is everything that is not wt. Clones with no unedited allele have no wt entry
        // in the table and so are expected at 100.
        EXPECT_NEAR(out.Result->EfficiencyPct, 100 - (k.Expected.count("wt") ? k.Expected.at("wt") : 0), 5);
        EXPECT_NEAR(out.Result->KnockoutPct, k.Knockout, 5);
        EXPECT_NEAR(out.Result->KnockinPct, k.Knockin, 5);
        EXPECT_GE(out.Result->RSquared, 0.95);
        EXPECT_NE(out.Result->Genotype.find(k.Genotype), std::string::npos) << out.Result->Genotype;
    }
}

TEST(Editing, TwoGuidesFitTheDeletionBetweenTheCuts) {
    const TControl c = LoadControl("abif/overlap/Achl_ACHLO006-09_1_F.ab1");
    NEED_CONTROL(c);
    int64_t cut2 = 0;
    // The search starts 60 bases past the first cut, which keeps the two cuts well apart; cut2 is
    // filled in by the call.
    const std::string guide2 = GuideNear(c.Sample, c.Cut + 60, 200, cut2);
    ASSERT_FALSE(guide2.empty());
    const int64_t between = cut2 - c.Cut;
    ASSERT_GT(between, 50);
    // The first allele loses exactly the stretch from one cut to the other, the second only four
    // bases at the second cut, and 40 percent stays unedited. The size of the large deletion
    // depends on the guides found, so its label is built from between.
    const TSample pool = MakeEditedTrace(c.Sample, {{c.Cut, between, "", 0.4}, {cut2, 4, "", 0.2}}, {}, 0.03, 3, "pool");
    TEditingSettings s;
    s.Guides = {c.Guide, guide2};
    const TEditingOutcome out = AnalyseEditing(pool, &c.Sample, nullptr, s);
    ASSERT_TRUE(out.Result) << out.Error;
    auto got = SharesOf(*out.Result);
    EXPECT_NEAR(got["-" + std::to_string(between)], 40, 5);
    EXPECT_NEAR(got["-4"], 20, 5);
    EXPECT_NEAR(got["wt"], 40, 5);
    EXPECT_EQ(out.Result->CutPositions.size(), 2u);
}

// The pool from another run (scans stretched and shifted) and read by another caller (its peaks
// found again in the mixture): the same shares.
TEST(Editing, ASecondRunReadByAnotherCallerGivesTheSameShares) {
    const TControl c = LoadControl("abif/overlap/Achl_ACHLO006-09_1_F.ab1");
    NEED_CONTROL(c);
    TSample pool = MakeEditedTrace(c.Sample, {{c.Cut, 36, "", 0.45}, {c.Cut, 0, "CA", 0.25}}, {}, 0.03, 6, "pool");
    // The scans are changed before the peaks are called again, so that the new calls belong to the
    // signal the analysis will read.
    AsAnotherRun(pool, 1.05, 41);
    CallPeaksAgain(pool);
    TEditingSettings s;
    s.Guides = {c.Guide};
    const TEditingOutcome out = AnalyseEditing(pool, &c.Sample, nullptr, s);
    ASSERT_TRUE(out.Result) << out.Error;
    auto got = SharesOf(*out.Result);
    EXPECT_NEAR(got["-36"], 45, 5);
    EXPECT_NEAR(got["+2"], 25, 5);
    EXPECT_NEAR(got["wt"], 30, 5);
    EXPECT_GE(out.Result->RSquared, 0.95);
}

// Quality clipping takes the mixed peaks beyond the cut for poor bases; they are read all the same.
TEST(Editing, AnEditedTraceClippedAtTheCutIsReadBeyondIt) {
    const TControl c = LoadControl("abif/overlap/Achl_ACHLO006-09_1_F.ab1");
    NEED_CONTROL(c);
    TSample pool = MakeEditedTrace(c.Sample, {{c.Cut, 5, "", 0.5}}, {}, 0.03, 8, "pool");
    // Only three bases past the cut stay inside the trim, too few to tell a five-base deletion at
    // half share from the unedited sequence. The expected 50 percent can be reached only by
    // reading past the trim.
    pool.RightTrim = static_cast<uint32_t>(c.Cut + 3);
    TEditingSettings s;
    s.Guides = {c.Guide};
    const TEditingOutcome out = AnalyseEditing(pool, &c.Sample, nullptr, s);
    ASSERT_TRUE(out.Result) << out.Error;
    EXPECT_NEAR(SharesOf(*out.Result)["-5"], 50, 5);
}

// A pool read from the other strand (its reverse primer's read, clean up to the cut as it
// reads), and a second run of the control against the control.
TEST(Editing, EitherOrientationAndAControlAgainstItself) {
    const TControl c = LoadControl("abif/overlap/Achl_ACHLO040-09_1_F.ab1");
    NEED_CONTROL(c);
    TEditingSettings s;
    s.Guides = {c.Guide};
    const auto n = static_cast<int64_t>(c.Letters.size());
    const TSample forward = MakeEditedTrace(c.Sample, {{c.Cut, 9, "", 0.35}}, {}, 0.03, 11, "forward pool");
    // Reversing a read of n bases turns the bases right of the cut into those left of it, so the
    // cut moves to n - Cut: with 500 bases and a cut at 200, to 300. The nine bases removed there
    // lie on the other side of the cut from the forward pool's, yet the change is still called -9.
    const TSample reverse =
        MakeEditedTrace(ReversedTrace(c.Sample, "control reversed"), {{n - c.Cut, 9, "", 0.35}}, {}, 0.03, 11, "reverse pool");
    for (const TSample* edited : {&forward, &reverse}) {
        SCOPED_TRACE(edited->Name);
        const TEditingOutcome out = AnalyseEditing(*edited, &c.Sample, nullptr, s);
        ASSERT_TRUE(out.Result) << out.Error;
        EXPECT_NEAR(SharesOf(*out.Result)["-9"], 35, 5);
        EXPECT_EQ(out.Result->CutPositions, std::vector<int64_t>{c.Cut}) << "numbered on the control's own bases";
    }
    // A guide typed with its PAM cuts where its protospacer does.
    s.Guides = {c.Letters.substr(static_cast<size_t>(c.Cut - 17), 23)};
    const TEditingOutcome withPam = AnalyseEditing(forward, &c.Sample, nullptr, s);
    ASSERT_TRUE(withPam.Result) << withPam.Error;
    EXPECT_EQ(withPam.Result->CutPositions, std::vector<int64_t>{c.Cut});
    s.Guides = {c.Guide};
    // No alleles and no base edits go in, so any efficiency reported here comes from the method
    // itself; up to 2 percent is tolerated.
    const TSample again = MakeEditedTrace(c.Sample, {}, {}, 0.03, 5, "again");
    const TEditingOutcome self = AnalyseEditing(again, &c.Sample, nullptr, s);
    ASSERT_TRUE(self.Result) << self.Error;
    EXPECT_LE(self.Result->EfficiencyPct, 2);
    EXPECT_EQ(self.Result->Genotype, "wt / wt, unedited");
}

TEST(Editing, BaseEditsAgainstTheNoise) {
    const TControl c = LoadControl("abif/overlap/Achl_ACHLO006-09_1_F.ab1");
    NEED_CONTROL(c);
    // The protospacer's Cs: three edited, the others left.
    std::vector<TBaseEditTruth> edits;
    // Expected percentages by position in the guide, the numbering in which the analysis reports
    // its base edits.
    std::map<int, double> truth;
    const double fractions[] = {0.2, 0.5, 0.7};
    // Stopping at three edits also keeps the index into fractions in range.
    for (int g = 1; g <= 20 && edits.size() < 3; ++g) {
        // Guide position 1 lies 17 bases before the cut, position 17 is the last base before it,
        // and position 20 is at Cut + 2.
        const int64_t at = c.Cut - 17 + g - 1;
        if (c.Letters[static_cast<size_t>(at)] != 'C') continue;
        edits.push_back({at, 'T', fractions[edits.size()]});
        truth[g] = 100 * edits.back().Fraction;
    }
    // A guide without a C would leave nothing to compare, and the loops below would pass without
    // testing the edits.
    ASSERT_FALSE(edits.empty());
    const TSample edited = MakeEditedTrace(c.Sample, {}, edits, 0.03, 9, "edited");
    TEditingSettings s;
    s.Guides = {c.Guide};
    s.Conversions = {{'C', 'T'}};
    s.BaseEdits = true;
    // The cast gives both list entries the same pointer type, which the braced list needs to
    // compile. With the null pointer, the edits have to be told from noise without a control.
    for (const TSample* control : {&c.Sample, static_cast<const TSample*>(nullptr)}) {
        SCOPED_TRACE(control ? "with its control" : "on its own");
        const TEditingOutcome out = AnalyseEditing(edited, control, nullptr, s);
        ASSERT_TRUE(out.Result) << out.Error;
        int edited_ = 0;
        for (const TBaseEdit& e : out.Result->BaseEdits) {
            EXPECT_EQ(e.From, 'C');
            EXPECT_EQ(e.To, 'T');
            if (truth.count(e.GuidePosition)) {
                // Counting the hits catches an edit missing from the report, which the checks
                // inside this loop would never see.
                ++edited_;
                EXPECT_NEAR(e.Percent, truth[e.GuidePosition], 5) << e.GuidePosition;
                EXPECT_LT(e.PValue, 0.01);
            } else {
                EXPECT_LT(e.Percent, 5) << e.GuidePosition;
            }
        }
        EXPECT_EQ(edited_, static_cast<int>(truth.size()));
        // The allele spectrum needs a control to compare with; base edits are reported either way.
        EXPECT_EQ(out.Result->HasSpectrum, control != nullptr);
    }
}

TEST(Editing, FailuresNameTheTraceAndTheReason) {
    const TControl c = LoadControl("abif/overlap/Achl_ACHLO006-09_1_F.ab1");
    const TControl other = LoadControl("abif/3730.ab1");
    NEED_CONTROL(c);
    const TSample pool = MakeEditedTrace(c.Sample, {{c.Cut, 7, "", 0.4}}, {}, 0.03, 1, "pool");
    // This read has bases but no signal data, unlike the loaded ones.
    TSample plain;
    plain.Name = "letters only";
    plain.SSSeq = testsupport::Seq(c.Letters);
    struct TCase {
        const char* Name;
        const TSample* Edited;
        const TSample* Control;
        std::string Guide;
        int64_t Cut;
        std::string Donor;
        const char* Error;
    };
    const std::vector<TCase> cases = {
        {"guide not there", &pool, &c.Sample, "ACGTACGTTTGACCAGTACG", 0, "",
         "the guide ACGTACGTTTGACCAGTACG is not in the control"},
        {"another amplicon", &other.Sample, &c.Sample, c.Guide, 0, "", "are they of the same amplicon?"},
        {"cut near the start", &pool, &c.Sample, "", 30, "", "too few good bases upstream of the cut"},
        {"donor not placed", &pool, &c.Sample, c.Guide, 0, std::string(60, 'A'), "the donor's ends"},
        {"no trace", &plain, &c.Sample, c.Guide, 0, "", "the edited trace letters only has no chromatogram"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        TEditingSettings s;
        // A row without a guide leaves Guides unset, so that the position comes from Cut alone, as
        // in the case with the cut at 30.
        if (!k.Guide.empty()) s.Guides = {k.Guide};
        s.Cut = k.Cut;
        s.Donor = k.Donor;
        const TEditingOutcome out = AnalyseEditing(*k.Edited, k.Control, nullptr, s);
        EXPECT_FALSE(out.Result);
        // Only part of the message has to match, so the text around it may change; rewording one
        // of the phrases in the table means changing it here too.
        EXPECT_NE(out.Error.find(k.Error), std::string::npos) << out.Error;
    }
}

// Every shared chromatogram (odd ones included) as edited trace and as control, with a guide of
// one of them: an answer or a reason, never a fault.
TEST(Editing, AnyTracePairGivesAResultOrAReason) {
    std::vector<TSample> traces;
    for (const char* dir : {"abif", "abif/overlap", "scf"}) {
        const std::string folder = SharedFile(dir);
        if (folder.empty() || !std::filesystem::is_directory(folder)) continue;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            // A new project for each file keeps the reads of one file from being collected again
            // with the next.
            TAssemblyProject p;
            const std::string ending = e.path().extension().string();
            if (!e.is_regular_file() || (ending != ".ab1" && ending != ".abi" && ending != ".fsa" && ending != ".scf")) continue;
            try {
                testsupport::LoadFile(p, e.path().string());
            } catch (const std::exception&) { // a damaged file gives no trace to pair
            }
            for (TSample& s : p.Sample) traces.push_back(std::move(s));
        }
    }
    // A handful of traces is treated like none at all, so that a partly filled folder does not
    // pass for a real run.
    if (traces.size() < 10) SKIP_OR_FAIL("the shared chromatograms are not there");
    const TControl c = LoadControl("abif/overlap/Achl_ACHLO006-09_1_F.ab1");
    TEditingSettings s;
    s.Guides = {c.Guide};
    s.BaseEdits = true;
    for (const TSample& t : traces) {
        // The trace is paired with a control of its own, with itself and with none, as foreign,
        // identical and missing controls take the analysis down different paths.
        for (const TSample* control : {&c.Sample, &t, static_cast<const TSample*>(nullptr)}) {
            const TEditingOutcome out = AnalyseEditing(t, control, nullptr, s);
            // True only when exactly one of the two is there: a result together with an error text
            // fails, and so does neither.
            EXPECT_TRUE(out.Result.has_value() != !out.Error.empty()) << t.Name;
            // The roles are swapped here, so that an odd trace also serves as control, and as the
            // third argument, which is null in the other calls.
            const TEditingOutcome back = AnalyseEditing(c.Sample, &t, &t, s);
            EXPECT_TRUE(back.Result.has_value() != !back.Error.empty()) << t.Name;
        }
    }
}
