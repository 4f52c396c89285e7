#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"
#include "trimming/NB_VectorFinder.h"

#include <fstream>
#include <map>
#include <random>

using namespace ampliko;

using testsupport::TRecordingHost;

using testsupport::RandomLetters;
using testsupport::ReadSample;

// Primer and vector records clip from the end of the read they stand at, a primer read on
// either strand; a short chance match inside a read clips nothing.
TEST(Trimming, PrimerAndVectorAtEitherEnd) {
    std::mt19937 rng(1);
    const std::string primer = RandomLetters(rng, 20), vector = RandomLetters(rng, 300);
    const std::string site = vector.substr(100, 40);
    struct Case {
        const char* what;
        bool isVector;
        std::string read;
        int threshold; // match percent of a primer, shortest common run of a vector
        uint32_t left, right;
    };
    const Case cases[] = {
        {"primer at the start", false, primer + RandomLetters(rng, 580), 50, 21, 600},
        {"primer reversed at the end", false,
         RandomLetters(rng, 479) + ReverseComplementLetters(primer) + RandomLetters(rng, 101), 95, 1, 480},
        {"vector at the start", true, RandomLetters(rng, 9) + site + RandomLetters(rng, 651), 8, 50, 700},
        {"vector at the end", true, RandomLetters(rng, 649) + site + RandomLetters(rng, 11), 8, 1, 649},
        {"a chance match inside", true, RandomLetters(rng, 300) + vector.substr(100, 15) + RandomLetters(rng, 385), 8, 1, 700},
    };
    for (const Case& c : cases) {
        uint32_t left = 1, right = static_cast<uint32_t>(c.read.size());
        if (c.isVector)
            ClipVector(LettersToCodes(c.read), LettersToCodes(vector), c.threshold, left, right);
        else
            ClipPrimer(LettersToCodes(c.read), LettersToCodes(primer), static_cast<float>(c.threshold), left, right);
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(right, c.right) << c.what;
    }
}

TEST(Trimming, PrimerThresholdRoundsToEvenCount) {
    std::mt19937 rng(2);
    const std::string primer = RandomLetters(rng, 20);
    std::string mutated = primer;
    for (int k : {0, 5, 10}) mutated[k] = mutated[k] == 'A' ? 'C' : 'A'; // 17 of 20 equal
    const std::string read = LettersToCodes(mutated + std::string(200, 'N'));
    uint32_t left = 1, right = 220;
    ClipPrimer(read, LettersToCodes(primer), 85, left, right);
    EXPECT_EQ(left, 21u) << "85 % of 20 = 17 positions suffice";
    left = 1;
    ClipPrimer(read, LettersToCodes(primer), 90, left, right);
    EXPECT_EQ(left, 1u);
}

TEST(Trimming, VectorOnBothSidesOfTheInsert) {
    std::mt19937 rng(4);
    const std::string vector = RandomLetters(rng, 200);
    // vector ... insert ... vector continuing after the cloning site
    const std::string read = vector.substr(60, 40) + RandomLetters(rng, 300) + vector.substr(100, 60);
    uint32_t left = 1, right = static_cast<uint32_t>(read.size());
    ClipVector(LettersToCodes(read), LettersToCodes(vector), 12, left, right);
    EXPECT_EQ(left, 41u);
    EXPECT_EQ(right, 340u);
}

TEST(Trimming, QualityScoresAbsoluteForm) {
    std::string q(25, '\x05');
    uint32_t left = 1, right = 25;
    EXPECT_TRUE(ClipByQualityScores(q, 20, false, left, right).empty());
    EXPECT_EQ(left, 1u) << "25 values are too few";
    // Poor 30 values, good 100, poor 30.
    q = std::string(30, '\x05') + std::string(100, '\x28') + std::string(30, '\x05');
    right = 160;
    ClipByQualityScores(q, 20, false, left, right);
    // Window sum below 420 means an average below 20.
    EXPECT_EQ(left, 17u);
    EXPECT_EQ(right, 142u);
}

// Only the first window lies below the threshold: the window rule keeps the bad stretch inside
// it (a trim of 0), so the end cleaning must still take the poor start off, as a step of its
// own; the Mott form cuts it itself, and the cleaning takes the N-rich end in both.
TEST(Trimming, EndCleaningAfterAPoorStretchInsideTheFirstWindow) {
    std::mt19937 rng(11);
    const std::string letters = std::string(12, 'N') + RandomLetters(rng, 200) + "NTNTNTGNNC";
    const std::string q = std::string(12, '\x03') + std::string(210, '\x28');
    for (const char* type : {"absolute", "mott"}) {
        SCOPED_TRACE(type);
        TAssemblyProject p;
        p.Sample.push_back(ReadSample(letters));
        p.Sample[0].QualityScores = q;
        p.DoQualityScoreClipping = true;
        p.QualityScoreClippingType = *ampliko::QualityScoreFormNamed(type);
        p.ProbabilityClippingValue = 20;
        p.ErrorProbabilityClippingValue = 0.05;
        TrimSequences(p, p);
        const TSample& s = p.Sample[0];
        EXPECT_EQ(s.LeftTrim, 13u);
        EXPECT_EQ(s.RightTrim, 214u) << "at most one N in the last ten bases";
        std::vector<std::string> captions;
        for (const TAnnotation& a : s.Annotation) captions.push_back(a.Caption);
        EXPECT_NE(std::find(captions.begin(), captions.end(), "Right clip (quality score end cleaning)"), captions.end());
        if (std::string(type) == "absolute") {
            EXPECT_NE(std::find(captions.begin(), captions.end(), "Left clip (quality score end cleaning)"), captions.end());
        }
    }
}

TEST(Trimming, QualityScoresPercentFormReports) {
    const std::string q = std::string(30, '\x05') + std::string(100, '\x28') + std::string(30, '\x05');
    uint32_t left = 1, right = 160;
    const std::string report = ClipByQualityScores(q, 60, true, left, right);
    // The best 60 % of the values are all 40, so the threshold is the middle's own value: the
    // smoothed window sums stay below it but for the first full window of the middle.
    EXPECT_EQ(left, 29u);
    EXPECT_EQ(right, 51u);
    {
        // A middle of 30s and 40s: its best 60 % reach 30, which the middle's windows pass; the
        // smoothing lets the clear range reach two or three bases into the poor ends.
        std::string varied = std::string(30, '\x05');
        for (int k = 0; k < 50; ++k) varied += "\x1e\x28";
        varied += std::string(30, '\x05');
        uint32_t l = 1, r = 160;
        ClipByQualityScores(varied, 60, true, l, r);
        EXPECT_EQ(l, 28u);
        EXPECT_EQ(r, 131u);
    }
    {
        // The best 80 % of these 100 values are exactly the 80 of 40: the threshold is 40, not
        // the 5 of the poor start, and as in the first case only the first full window of the
        // middle reaches it.
        uint32_t l = 1, r = 100;
        ClipByQualityScores(std::string(20, '\x05') + std::string(80, '\x28'), 80, true, l, r);
        EXPECT_EQ(l, 19u);
        EXPECT_EQ(r, 41u);
    }
    EXPECT_EQ(report.rfind("MaxScoreSum=", 0), 0u);
    EXPECT_NE(report.find("\r\nPos\tQV\tScoreSum\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nQVFreq="), std::string::npos);
    EXPECT_NE(report.find("\r\n40\t100\t\r\n"), std::string::npos) << "histogram line of value 40";
    left = 1;
    right = 20;
    EXPECT_TRUE(ClipByQualityScores(std::string(20, '\x28'), 60, true, left, right).empty());
}

TEST(Trimming, LocalDiversityFindsTheCleanStretch) {
    std::mt19937 rng(5);
    std::string clean;
    while (clean.size() < 300) { // neighbours always differ: no compatible pairs
        char c = "ACGT"[rng() % 4];
        if (clean.empty() || clean.back() != c) clean += c;
    }
    const std::string read = std::string(60, 'N') + clean + std::string(60, 'N');
    uint32_t left = 1, right = static_cast<uint32_t>(read.size());
    ClipByLocalDiversity(LettersToCodes(read), false, 20, left, right);
    EXPECT_GT(left, 55u);
    EXPECT_LT(left, 75u);
    EXPECT_GT(right, 345u);
    EXPECT_LT(right, 365u);

    uint32_t rleft = 1, rright = static_cast<uint32_t>(read.size());
    ClipByLocalDiversity(LettersToCodes(read), true, 20, rleft, rright);
    EXPECT_GT(rleft, 55u);
    EXPECT_LT(rright, 365u);

    const std::string allN(500, 'N');
    left = 1;
    right = 500;
    ClipByLocalDiversity(LettersToCodes(allN), true, 20, left, right);
    EXPECT_GE(left, 1u);
    EXPECT_LE(right, 500u) << "trims stay inside the read";
}

TEST(Trimming, MaximumLength) {
    uint32_t left = 21, right = 700;
    ClipToMaximumLength(false, 500, left, right);
    EXPECT_EQ(right, 520u);
    left = 21;
    right = 700;
    ClipToMaximumLength(true, 500, left, right);
    EXPECT_EQ(left, 201u);
    left = 1;
    right = 100;
    ClipToMaximumLength(false, 0xFFFFFFFFu, left, right);
    EXPECT_EQ(right, 100u) << "no overflow with a huge maximum";
}

TEST(Trimming, PipelineNormalisesAnnotatesAndSkipsAssembled) {
    std::mt19937 rng(6);
    TRecordingHost host;
    TAssemblyProject p(&host);
    const std::string primer = RandomLetters(rng, 20);
    p.ClippingRecord.push_back({true, "primer", "P1", "", "", "", "", LettersToCodes(primer), ""});
    p.DoVectorClipping = p.DoLengthClipping = true;
    p.PrimerClippingMinMatchPercent = 90; // 50 % would find a 20-mer by chance in random reads
    p.DoSequenceQualityClipping = false;
    p.DoQualityScoreClipping = false;
    p.MaximumLengthClippingValue = 300;
    p.Sample.push_back(ReadSample(primer + RandomLetters(rng, 580)));
    p.Sample.push_back(ReadSample(RandomLetters(rng, 100)));
    p.Sample[1].LeftTrim = 0;
    p.Sample[1].RightTrim = 0;
    p.Sample[1].ContigID = 1;
    p.Sample.push_back(ReadSample(RandomLetters(rng, 100)));
    p.Sample[2].LeftTrim = 0;
    p.Sample[2].RightTrim = 0;

    TrimSequences(p, p);
    const TSample& s = p.Sample[0];
    EXPECT_EQ(s.LeftTrim, 21u);
    EXPECT_EQ(s.RightTrim, 320u);
    ASSERT_EQ(s.Annotation.size(), 2u);
    EXPECT_EQ(s.Annotation[0].Caption, "Left clip (P1)");
    EXPECT_EQ(s.Annotation[0].Pos, 1);
    EXPECT_EQ(s.Annotation[0].Length, 20);
    EXPECT_EQ(s.Annotation[0].Color, 0x00EE00);
    EXPECT_EQ(s.Annotation[1].Caption, "Right clip (length trimming)");
    EXPECT_EQ(s.Annotation[1].Pos, 321);
    EXPECT_FALSE(p.Sample[1].IsSelected) << "assembled samples are deselected";
    EXPECT_EQ(p.Sample[1].LeftTrim, 0u);
    EXPECT_EQ(p.Sample[2].LeftTrim, 1u);
    EXPECT_EQ(p.Sample[2].RightTrim, 100u);
    EXPECT_TRUE(p.Sample[2].Annotation.empty());
    EXPECT_EQ(host.OwnerEnabled, 1);

    TrimSequences(p, p);
    EXPECT_EQ(p.Sample[0].Annotation.size(), 2u) << "trimming again updates, never duplicates";

    UnTrimSequences(p);
    EXPECT_EQ(p.Sample[0].LeftTrim, 1u);
    EXPECT_EQ(p.Sample[0].RightTrim, 600u);
    EXPECT_TRUE(p.Sample[0].Annotation.empty());
}

TEST(Trimming, CancelStopsAtOnce) {
    std::mt19937 rng(7);
    TRecordingHost host;
    TAssemblyProject p(&host);
    p.DoSequenceQualityClipping = p.DoLengthClipping = true;
    p.DoQualityScoreClipping = false;
    p.MaximumLengthClippingValue = 50;
    for (int i = 0; i < 4; ++i) p.Sample.push_back(ReadSample(RandomLetters(rng, 200)));
    host.CancelAfterUpdates = 4; // cancel at the first length clipping update
    TrimSequences(p, p);
    EXPECT_EQ(host.ProgressSteps.front(), "Quality clipping");
    EXPECT_EQ(host.ProgressSteps.back(), "Length clipping");
    EXPECT_EQ(host.OwnerEnabled, 0);
    for (const auto& s : p.Sample) EXPECT_GT(s.RightTrim - s.LeftTrim + 1, 100u) << "no length clipping ran";
}

TEST(VectorFinder, ReportsAVectorSharedByUnrelatedReads) {
    std::mt19937 rng(8);
    TAssemblyProject p;
    const std::string vectors[2] = {RandomLetters(rng, 40), RandomLetters(rng, 30)};
    // Two vectors, and inserts of two unrelated kinds (A/T-rich and G/C-rich clones): reads
    // with the same vector and different kinds of insert share only the vector, so their
    // overlap identity is poor.
    for (int i = 0; i < 40; ++i) {
        std::string insert = RandomLetters(rng, 300);
        for (auto& c : insert) c = i % 2 ? (c == 'A' || c == 'C' ? 'A' : 'T') : (c == 'A' || c == 'C' ? 'G' : 'C');
        p.Sample.push_back(ReadSample(vectors[(i / 2) % 2] + insert));
    }
    TVectormerItemArray found;
    Bit4FindPutativeVectors(p, found, 42);
    ASSERT_EQ(found.size(), 2u);
    for (const auto& item : found) {
        const std::string motif = CodesToLetters(item.Motif);
        EXPECT_TRUE(motif == vectors[0] || motif == vectors[1]) << motif;
        EXPECT_GT(item.Frequency, 5.0f) << "a quarter of the draws pair one vector's two kinds";
    }

    TAssemblyProject one;
    one.Sample.push_back(ReadSample(vectors[0]));
    found.clear();
    Bit4FindPutativeVectors(one, found, 1);
    EXPECT_TRUE(found.empty()) << "no pair to draw";
}

TEST(VectorFinder, NeighboursInAnAssemblyAddNothing) {
    std::mt19937 rng(9);
    TAssemblyProject p;
    const std::string ref = RandomLetters(rng, 2000);
    for (size_t start = 0; start + 400 <= ref.size(); start += 100) p.Sample.push_back(ReadSample(ref.substr(start, 400)));
    TVectormerItemArray found;
    Bit4FindPutativeVectors(p, found, 7);
    EXPECT_TRUE(found.empty());
}

// Quality clipping that leaves a read less than a fifth of its bases names it: a failed read,
// or a threshold that does not suit the reads.
TEST(Trimming, ReadsMostlyClippedByQualityAreNamed) {
    std::mt19937 rng(8);
    TAssemblyProject p;
    p.DoQualityScoreClipping = true;
    p.QualityScoreClippingType = TQualityScoreForm::Absolute;
    p.ProbabilityClippingValue = 20;
    const struct {
        const char* Name;
        size_t Good; // bases of Phred 40 in the middle of 200, the rest Phred 5
    } reads[] = {{"failed", 30}, {"fine", 150}, {"edge", 40}};
    for (const auto& r : reads) {
        TSample s = ReadSample(RandomLetters(rng, 200));
        s.Name = r.Name;
        const size_t poor = (200 - r.Good) / 2;
        s.QualityScores = std::string(poor, '\x05') + std::string(r.Good, '\x28') + std::string(200 - poor - r.Good, '\x05');
        p.Sample.push_back(s);
    }
    const std::vector<uint32_t> named = TrimSequences(p, p);
    EXPECT_EQ(named, (std::vector<uint32_t>{0}));
    EXPECT_NE(p.ProjectComments.find("Quality clipping kept less than 20 % of the bases of 1 read: failed"), std::string::npos)
        << p.ProjectComments;
}

// The settings a run is given decide what it clips; the document keeps the ones the user chose.
TEST(Trimming, ARunClipsByTheSettingsItIsGivenAndChangesNone) {
    std::mt19937 rng(3);
    TAssemblyProject p;
    p.DoQualityScoreClipping = false;
    p.DoVectorClipping = p.DoSequenceQualityClipping = p.DoLengthClipping = false;
    TSample s = ReadSample(RandomLetters(rng, 200));
    s.QualityScores = std::string(50, '\x05') + std::string(100, '\x28') + std::string(50, '\x05');
    p.Sample.push_back(s);
    const TTrimmingSettings chosen = p;
    TTrimmingSettings run = chosen;
    run.DoQualityScoreClipping = true;
    run.QualityScoreClippingType = TQualityScoreForm::Absolute;
    run.ProbabilityClippingValue = 20;
    TrimSequences(p, run);
    EXPECT_GT(p.Sample[0].LeftTrim, 40u);
    EXPECT_LT(p.Sample[0].RightTrim, 160u);
    EXPECT_FALSE(p.DoQualityScoreClipping) << "the document's own setting stays";
    EXPECT_EQ(p.ProbabilityClippingValue, chosen.ProbabilityClippingValue);
    UnTrimSequences(p);
    TrimSequences(p, p);
    EXPECT_EQ(p.Sample[0].RightTrim - p.Sample[0].LeftTrim + 1, 200u) << "the document's settings clip nothing";
}

// A read whose quality values are all 0 (a chromatogram written without them) is left alone by
// quality clipping, and the user is told which; before, it kept one base.
TEST(Trimming, ReadsWithoutQualityValuesAreLeftAloneAndNamed) {
    std::mt19937 rng(9);
    TRecordingHost host;
    TAssemblyProject p(&host);
    p.DoQualityScoreClipping = true;
    p.QualityScoreClippingType = TQualityScoreForm::Absolute;
    p.ProbabilityClippingValue = 20;
    TSample unscored = ReadSample(RandomLetters(rng, 300));
    unscored.Name = "no-values.scf";
    unscored.QualityScores = std::string(300, '\0');
    p.Sample.push_back(unscored);
    TSample scored = ReadSample(RandomLetters(rng, 300));
    scored.QualityScores = std::string(100, '\x05') + std::string(200, '\x28');
    p.Sample.push_back(scored);
    TrimSequences(p, p);
    EXPECT_EQ(p.Sample[0].LeftTrim, 1u);
    EXPECT_EQ(p.Sample[0].RightTrim, 300u);
    EXPECT_GT(p.Sample[1].LeftTrim, 90u) << "the other read is clipped as before";
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0], "Quality clipping left alone 1 read: no-values.scf (the file holds no quality values for them: "
                                "every value is 0).");
}
