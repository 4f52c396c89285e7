#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace ampliko;

using testsupport::SharedFile;
using testsupport::TTempDir;

namespace {
TSample QualityRead(const std::string& letters, const std::string& quality, uint8_t offset, TSrcType type) {
    TSample s = testsupport::ReadSample(letters);
    s.QualityScores = quality;
    s.QualityOffset = offset;
    s.SrcType = type;
    return s;
}

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}
} // namespace

// Clipping at 20 means Phred 20 for a FASTQ read as for a chromatogram.
TEST(QualityScale, ScoreClippingOfFASTQAtPhred20) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    const std::string letters = Repeat('A', 40) + "ACGTTGCAACGTTGCAACGTTGCAACGTTGCAACGTTGCA" + Repeat('C', 40);
    const std::string quality = Repeat('#', 40) + Repeat('I', 40) + Repeat('#', 40);  // Phred 2, 40, 2
    p.Sample.push_back(QualityRead(letters, quality, kSangerQualityOffset, TFASTAQ)); // as the FASTQ reader reads it
    p.DoQualityScoreClipping = true;
    p.ProbabilityClippingValue = 20;
    TrimSequences(p, p);
    const TSample& s = p.Sample[0];
    EXPECT_EQ(s.LeftTrim, 41u);
    EXPECT_EQ(s.RightTrim, 80u);
}

// A clear range never starts or ends in N, nor (absolute form) in a base below the threshold,
// and its outer ten bases hold at most one N; good interior sequence is kept.
TEST(QualityScale, CleanEnds) {
    struct Case {
        const char* letters;
        std::vector<int> poorPositions; // 1-based positions at Phred 5, the rest at 30
        int threshold;
        uint32_t left, right; // given; 0 means the whole read
        uint32_t wantLeft, wantRight;
        const char* why;
    };
    const Case cases[] = {
        {"NNACGTNACGTNACGTAN", {3, 17}, 20, 1, 18, 8, 16, "poor end bases go, then the first of two Ns near an end"},
        {"NNACGTNACGTNACGTAN", {}, -1, 1, 18, 8, 17, "without a threshold only Ns count"},
        {"ACGTNACGTACGTACGTACG", {}, -1, 1, 20, 1, 20, "one N within ten bases of an end stays"},
        {"NACGTACGTACGTACGTACGN", {}, -1, 0, 0, 2, 20, "trims of 0 mean the whole read"},
        {"ACGTACGTRYACGTACGTAC", {}, -1, 1, 20, 11, 20, "other ambiguity codes count as N"},
        {"NNNN", {}, -1, 1, 4, 4, 4, "one base stays"},
    };
    for (const Case& c : cases) {
        const std::string R = LettersToCodes(c.letters);
        std::string phred(R.size(), 30);
        for (int p : c.poorPositions) phred[static_cast<size_t>(p - 1)] = 5;
        uint32_t left = c.left, right = c.right;
        CleanClearRangeEnds(R, phred, c.threshold, left, right);
        EXPECT_EQ(left, c.wantLeft) << c.why;
        EXPECT_EQ(right, c.wantRight) << c.why;
    }
}

// Error-probability clipping worked by hand at the cut-off 0.05: a base of Phred q scores
// 0.05 - 10^(-q/10), so Q30 +0.049, Q20 +0.04, Q14 +0.0102, Q13 -0.0001, Q12 -0.0131, Q10 -0.05
// and Q0 -0.95; the clear range is the stretch of largest sum, the first of equals.
TEST(QualityScale, MottClippingByHand) {
    const struct {
        std::vector<uint8_t> Phred;
        uint32_t Left, Right;         // the clear range before
        uint32_t WantLeft, WantRight; // and after
    } cases[] = {
        {{20, 20, 20, 20, 20, 20, 20, 20, 20, 20}, 1, 10, 1, 10},                // all good: the whole read
        {{30, 30, 30, 30, 0}, 1, 5, 1, 4},                                       // a poor last base goes
        {{0, 0, 30, 30, 30, 0, 0}, 1, 7, 3, 5},                                  // poor ends both sides
        {{30, 30, 30, 0, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}, 1, 14, 5, 14}, // 0.147 - 0.95 < 0: restart
        {{30, 30, 30, 30, 30, 30, 12, 30}, 1, 8, 1, 8},                          // a slight dip inside is kept
        {{10, 10, 13, 10}, 1, 4, 3, 3},                                          // none above: the best single base
        {{14, 12, 14}, 1, 3, 1, 1},                                              // equal sums: the first
        {{30, 30, 30, 30, 30, 30, 30, 30, 30, 30}, 3, 6, 3, 6},                  // only within the clear range
        {{}, 2, 5, 2, 5},                                                        // no values: left alone
    };
    for (const auto& c : cases) {
        uint32_t left = c.Left, right = c.Right;
        ClipByErrorProbability(std::string(c.Phred.begin(), c.Phred.end()), 0.05, left, right);
        EXPECT_EQ(left, c.WantLeft) << ::testing::PrintToString(c.Phred);
        EXPECT_EQ(right, c.WantRight) << ::testing::PrintToString(c.Phred);
    }
}
