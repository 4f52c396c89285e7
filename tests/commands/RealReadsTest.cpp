// Reads as the program's import gives them, trimmed as the batch flow trims them.
#include "commands/NB_CommandLine.h"
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_ProjectXML.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using namespace ampliko;

using testsupport::SharedFile;
using testsupport::TTempDir;

// One Phred scale whatever the file wrote: each reader states its offset.
TEST(QualityScale, PhredValuesPerSource) {
    TTempDir dir;
    struct Case {
        const char* file;
        std::string content;
        int firstPhred;
        int lastPhred;
    } cases[] = {
        {"r.fastq", "@r\nACGT\n+\n!+5I\n", 0, 40},
        {"r.sam", "r\t0\tref\t1\t30\t4M\t*\t0\t0\tACGT\t5I!+\n", 20, 10},
        {"s_1_qseq.txt", "M\t1\t1\t1\t1\t1\t0\t1\tAACGT\t@Th`\t1\n", 0, 32}, // characters of +64
        {"s_2_qseq.txt", "M\t1\t1\t1\t1\t1\t0\t1\tAACGT\t#5?I\t1\n", 2, 40}, // a character below ';': +33
        {"r.gff", "##solid-gff-version 0.2\nr\ts\tt\t1\t2\t.\t+\t.\tb=ACGT;q=30,20,10,0;\n", 30, 0},
        {"s_1_sequence.txt", "HWI:1:2:3:4:ACGT:40 30 20 10\n", 40, 10}, // numbers
        {"s_3_sequence.txt", "HWI:1:2:3:4:ACGT:h^TJ\n", 40, 10},        // characters of +64
    };
    for (const Case& c : cases) {
        TAssemblyProject p(nullptr, dir.File("data"));
        ASSERT_EQ(AddAnyReadableFile(p, dir.Write(c.file, c.content)), TImportOutcome::Read) << c.file;
        ASSERT_EQ(p.Sample.size(), 1u) << c.file;
        const TSample& s = p.Sample[0];
        ASSERT_EQ(s.QualityScores.size(), 4u) << c.file << " " << SequenceLetters(s.SSSeq);
        EXPECT_EQ(PhredAt(s, 0), c.firstPhred) << c.file;
        EXPECT_EQ(PhredAt(s, 3), c.lastPhred) << c.file;

        // The offset survives the project file, and files from before it are judged the same.
        SaveXMLFile(p, dir.File("p.xml"));
        TAssemblyProject q(nullptr, dir.File("data"));
        AddXMLFile(q, dir.File("p.xml"));
        EXPECT_EQ(q.Sample[0].QualityOffset, s.QualityOffset) << c.file;
        EXPECT_EQ(InferQualityOffset(s), s.QualityOffset) << c.file;
    }
    TSample placeholder = testsupport::ReadSample("A");
    placeholder.QualityScores = std::string(1, '\0');
    placeholder.QualityOffset = kSangerQualityOffset;
    placeholder.SrcType = TFASTAQ;
    EXPECT_EQ(PhredAt(placeholder, 0), 0) << "a placeholder is Phred 0, never negative";
}

// Every clipping form, then the end cleaning: no clear range of a real chromatogram begins or
// ends in N, and its outer ten bases hold at most one N.
TEST(QualityScale, RealChromatogramsHaveCleanEndsInEveryForm) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    for (const char* folder : {"abif", "abif/overlap"})
        for (const auto& e : std::filesystem::directory_iterator(SharedFile(folder)))
            if (e.is_regular_file() && e.path().extension() != ".md") try {
                    AddAnyReadableFile(p, e.path().string());
                } catch (const std::exception&) {
                }
    ASSERT_GT(p.Sample.size(), 25u);
    struct Form {
        const char* type;
        int64_t value;
        double probability;
        bool diversity;
    };
    for (const Form& form : {Form{"absolute", 20, 0, false}, Form{"percent", 80, 0, false}, Form{"mott", 0, 0.01, false},
                             Form{"mott", 0, 0.05, false}, Form{"absolute", 0, 0, true}}) {
        SCOPED_TRACE(std::string(form.type) + (form.diversity ? " (local diversity)" : ""));
        for (TSample& s : p.Sample) s.IsSelected = true;
        UnTrimSequences(p);
        ResetTrimmingAndAssemblySettings(p);
        p.DoQualityScoreClipping = !form.diversity;
        p.DoSequenceQualityClipping = form.diversity;
        p.QualityScoreClippingType = *ampliko::QualityScoreFormNamed(form.type);
        p.ProbabilityClippingValue = form.value;
        p.ErrorProbabilityClippingValue = form.probability;
        TrimSequences(p, p);
        for (const TSample& s : p.Sample) {
            if (s.QualityScores.size() <= 25 || s.LeftTrim == s.RightTrim) continue;
            const std::string letters = SequenceLetters(s.SSSeq);
            const std::string clear = letters.substr(s.LeftTrim - 1, s.RightTrim - s.LeftTrim + 1);
            EXPECT_NE(clear.front(), 'N') << s.Name;
            EXPECT_NE(clear.back(), 'N') << s.Name;
            const size_t ends = std::min<size_t>(10, clear.size());
            EXPECT_LE(std::count(clear.begin(), clear.begin() + static_cast<long>(ends), 'N'), 1) << s.Name;
            EXPECT_LE(std::count(clear.end() - static_cast<long>(ends), clear.end(), 'N'), 1) << s.Name;
            // Reads whose file holds no quality values (all 0) are left to the end cleaning.
            const std::string phred = PhredQualities(s);
            const bool scored = std::any_of(phred.begin(), phred.end(), [](char q) { return q != 0; });
            if (form.value == 20 && !form.diversity && scored) {
                EXPECT_GE(PhredAt(s, s.LeftTrim - 1), 20) << s.Name;
                EXPECT_GE(PhredAt(s, s.RightTrim - 1), 20) << s.Name;
            }
        }
    }
}

// The standard pUC19 record at the default minimum run: vector ends come off, good sequence
// stays (simulated reads whose origin is known).
TEST(Trimming, StandardVectorRecordClipsVectorEndsOnly) {
    REQUIRE_SHARED_DATA();
    const std::string folder = testsupport::SharedDir() + "/bench/datasets/medium/";
    std::ifstream truth(folder + "reads.truth.tsv");
    if (!truth) SKIP_OR_FAIL("benchmark set not found in " + folder);
    testsupport::TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    ASSERT_EQ(AddAnyReadableFile(p, folder + "reads.fastq"), TImportOutcome::Read);
    RunBatchFlow(p, {"-tvn", "pUC19"});
    std::map<std::string, size_t> vectorLength;
    for (std::string line; std::getline(truth, line);) {
        std::vector<std::string> f;
        for (size_t start = 0, tab; start <= line.size(); start = tab + 1) {
            tab = std::min(line.find('\t', start), line.size());
            f.push_back(line.substr(start, tab - start));
        }
        if (f.size() > 7 && f[0][0] != '#' && f[5] == "normal") vectorLength[f[0]] = std::stoul(f[7]);
    }
    size_t withVector = 0, clipped = 0, without = 0, cut = 0;
    for (const TSample& s : p.Sample) {
        const auto found = vectorLength.find(s.Name.substr(0, s.Name.find(' ')));
        if (found == vectorLength.end()) continue;
        if (found->second > 0) {
            ++withVector;
            clipped += s.LeftTrim > found->second - 3;
        } else {
            ++without;
            cut += s.LeftTrim != 1 || s.RightTrim != s.SSSeq.size();
        }
    }
    ASSERT_GT(withVector, 40u);
    EXPECT_GE(clipped * 10, withVector * 9) << clipped << " of " << withVector;
    EXPECT_LE(cut * 100, without) << cut << " of " << without << " reads without vector were cut";
}

// Error-probability clipping at 0.05 against the clear ranges an independent trimmer reports
// (0-based start and length), exact at both ends. Its end is the index of the largest running
// sum taken as the end of a slice, so the base that reaches the largest sum is left out: ours,
// which keeps that base, ends one base later on every read. Its start is the first base with a
// positive running sum, even where a poor stretch follows that brings the sum back to 0; the
// largest-sum stretch starts after such a stretch, so our start (pinned here) is the same or
// later.
TEST(QualityScale, MottClearRangesAgainstAnIndependentTrimmer) {
    REQUIRE_SHARED_DATA();
    const struct {
        const char* file;
        uint32_t start0;
        uint32_t length;
        uint32_t ourLeft;
    } facts[] = {
        {"abif/3100.ab1", 18, 678, 19},
        {"abif/3730.ab1", 14, 1075, 15},
        {"abif/no_smpl1.ab1", 33, 129, 46},
        {"abif/nonascii_encoding.ab1", 13, 1021, 31},
        {"abif/sangerseqR_heterozygous.ab1", 25, 183, 26},
        {"abif/sangerseqR_noprintabif.ab1", 11, 159, 12},
        {"abif/overlap/Achl_ACHLO006-09_1_F.ab1", 5, 682, 8},
        {"abif/overlap/Achl_ACHLO006-09_2_R.ab1", 13, 691, 17},
        {"abif/overlap/Achl_ACHLO040-09_1_F.ab1", 13, 690, 28},
        {"abif/overlap/Achl_ACHLO040-09_2_R.ab1", 22, 687, 46},
        {"abif/overlap/Achl_ACHLO041-09_1_F.ab1", 8, 682, 9},
        {"abif/overlap/Achl_ACHLO041-09_2_R.ab1", 12, 679, 17},
        {"abif/overlap/Achl_RBNII384-13_1_F.ab1", 18, 644, 19},
        {"abif/overlap/Achl_RBNII384-13_2_R.ab1", 12, 650, 16},
        {"abif/overlap/Achl_RBNII396-13_1_F.ab1", 7, 642, 8},
        {"abif/overlap/Achl_RBNII396-13_2_R.ab1", 11, 650, 15},
        {"abif/overlap/Dmel_BBDCN941-10_1_F.ab1", 22, 647, 37},
        {"abif/overlap/Dmel_BBDCN941-10_2_R.ab1", 30, 652, 49},
        {"abif/overlap/Dmel_BBDEE689-10_1_F.ab1", 16, 689, 20},
        {"abif/overlap/Dmel_BBDEE689-10_2_R.ab1", 14, 690, 23},
        {"abif/overlap/Dmel_TDWGB669-10_1_F.ab1", 15, 647, 18},
        {"abif/overlap/Dmel_TDWGB669-10_2_R.ab1", 26, 654, 27},
    };
    TTempDir dir;
    for (const auto& f : facts) {
        TAssemblyProject p(nullptr, dir.File("data"));
        AddAnyReadableFile(p, SharedFile(f.file));
        ASSERT_EQ(p.Sample.size(), 1u) << f.file;
        const TSample& s = p.Sample[0];
        uint32_t left = 1, right = static_cast<uint32_t>(s.SSSeq.size());
        ClipByErrorProbability(PhredQualities(s), 0.05, left, right);
        const uint32_t theirLeft = f.start0 + 1, theirRight = f.start0 + f.length;
        EXPECT_EQ(right, theirRight + 1) << f.file;
        EXPECT_EQ(left, f.ourLeft) << f.file;
        EXPECT_GE(left, theirLeft) << f.file;
    }
}
