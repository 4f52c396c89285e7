/*
 * Runs the command line's genome-editing analysis from start to finish on traces whose edits are
 * known in advance. WritePool reads the shared control, picks a guide in it, mixes edited alleles
 * into its trace and writes the result as an SCF file. The test then passes that file, the control
 * and the guide to RunCli and compares the written report with the shares that were mixed in. One
 * project directory serves the single pair, the plate and the usage errors, so the later runs
 * reuse the first pool's file and guide.
 */
#include "commands/NB_ImportDispatcher.h"
#include "support/NB_EditedTraceMaker.h"
#include "support/NB_SCFWriter.h"
#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

using namespace ampliko::editedtraces;
using testsupport::RunCli;
using testsupport::SharedFile;
using testsupport::TRun;
using testsupport::TTempDir;

namespace {
const char* kControl = "abif/overlap/Achl_ACHLO006-09_1_F.ab1";

// Guide and File mean something only when Ok is true; a control that could not be read returns the
// defaults.
struct TPool {
    std::string Guide, File;
    bool Ok = false;
};

// An edited pool of the shared control written as a user's trace file.
TPool WritePool(const TTempDir& dir, const std::string& name, const std::vector<TAlleleTruth>& alleles,
                int64_t* cutOut = nullptr) {
    TPool pool;
    TAssemblyProject p;
    if (ampliko::AddAnyReadableFile(p, SharedFile(kControl)) != TImportOutcome::Read) return pool;
    int64_t cut = 0;
    // GuideNear also sets cut, the position the alleles below are placed against, so it has to run
    // first.
    pool.Guide = GuideNear(p.Sample.front(), 180, 260, cut);
    std::vector<TAlleleTruth> placed = alleles;
    // Callers give positions relative to the cut: 0 starts at it, -1 one base before it.
    for (TAlleleTruth& a : placed) a.At += cut;
    pool.File = dir.File(name + ".scf");
    ampliko::WriteSCF(MakeEditedTrace(p.Sample.front(), placed, {}, 0.03, 2, name), pool.File);
    if (cutOut) *cutOut = cut;
    pool.Ok = !pool.Guide.empty();
    return pool;
}
} // namespace

TEST(EditingCli, APairAPlateAndTheirFailures) {
    TTempDir dir;
    int64_t cut = 0;
    // 40% of the pool lacks 7 bases and 30% gains an A; the remaining 30% is unedited.
    const TPool pool = WritePool(dir, "pool", {{0, 7, "", 0.4}, {0, 0, "A", 0.3}}, &cut);
    if (!pool.Ok) SKIP_OR_FAIL("the shared chromatograms are not there");
    const std::string control = SharedFile(kControl);

    TRun r = RunCli({"--edited", pool.File, "--control", control, "--guide", pool.Guide, "--editing", dir.File("out.json"),
                     "--quality-score-clipping", "20"},
                    dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto json = nlohmann::json::parse(testsupport::ReadFile(dir.File("out.json")));
    ASSERT_TRUE(json.is_array());
    // A single pair is still reported as an array, of one element.
    ASSERT_EQ(json.size(), 1u);
    const auto& o = json[0];
    EXPECT_EQ(o["trace"], "pool");
    // 0.4 + 0.3 gives 70% edited. Neither 7 lost bases nor 1 gained base is a multiple of three,
    // so the knockout share is the same 70.
    EXPECT_NEAR(o["efficiency_pct"].get<double>(), 70, 5);
    EXPECT_NEAR(o["knockout_pct"].get<double>(), 70, 5);
    EXPECT_EQ(o["knockin_pct"].get<double>(), 0);
    EXPECT_GE(o["r_squared"].get<double>(), 0.95);
    EXPECT_EQ(o["alleles"][0]["change"], "-7");
    // Compares with the position WritePool handed back, so the report has to count bases as
    // GuideNear does.
    EXPECT_EQ(o["cut_after"][0], cut);

    // A plate: the sample sheet names each edited trace's control and guide; a second pool with a
    // guide its control lacks fails alone, and the run ends with status 1.
    const TPool second = WritePool(dir, "second", {{-1, 12, "", 0.5}});
    // The first row names the control with its ending and the second without; both must find it.
    // The control's own row leaves the last two columns blank.
    dir.Write("sheet.tsv", "file\tspecimen\twell\tcontrol\tguide\n"
                           "pool.scf\tP1\tA01\t" +
                               std::string("Achl_ACHLO006-09_1_F.ab1") + "\t" + pool.Guide +
                               "\n"
                               "second.scf\tP2\tA02\tAchl_ACHLO006-09_1_F\tACGTACGTTTGACCAGTACG\n"
                               "Achl_ACHLO006-09_1_F.ab1\tcontrol\tA03\t\t\n");
    // No --control here: the control is loaded with -f like the pools, and the sheet's rows refer
    // to it by name.
    r = RunCli({"-f", pool.File, "-f", second.File, "-f", control, "--specimen-table-in", dir.File("sheet.tsv"), "--editing",
                dir.File("plate.tsv"), "--report-html", dir.File("plate.html")},
               dir);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("the guide ACGTACGTTTGACCAGTACG is not in the control"), std::string::npos) << r.Err;
    const std::string tsv = testsupport::ReadFile(dir.File("plate.tsv"));
    // rfind with position 0 matches at the start of the text alone, so this checks that the header
    // comes first.
    EXPECT_EQ(tsv.rfind("trace\twell\tkind\tchange\tshare_pct\t", 0), 0u);
    EXPECT_NE(tsv.find("pool\tA01\tallele\t-7\t"), std::string::npos) << tsv;
    EXPECT_NE(tsv.find("second\tA02\terror\t"), std::string::npos) << tsv;
    const std::string html = testsupport::ReadFile(dir.File("plate.html"));
    EXPECT_NE(html.find("<h2>Genome editing</h2>"), std::string::npos);

    struct TUsage {
        std::vector<std::string> Args;
        const char* Message;
    } usage[] = {
        {{"--edited", pool.File, "--control", control, "--guide", "ACGT", "--editing", "x.json"},
         "takes a protospacer of 17 to 23"},
        {{"--edited", pool.File, "--control", control, "--editing", "x.json"}, "--edited needs a guide"},
        {{"--edited", pool.File, "--guide", pool.Guide}, "--edited needs --editing FILE"},
        {{"--edited", pool.File, "--guide", pool.Guide, "--edit", "C>C", "--editing", "x.json"}, "takes a conversion"},
        {{"--edited", pool.File, "--cut", "200", "--editing", "x.json"}, "give the control with --control"},
    };
    // Status 2 sets a wrong command line apart from the 1 of a plate with a failed row. The third
    // and fourth cases lack --control too, yet the message looked for concerns their other
    // mistake. The last gives --cut and no guide, and is asked for the control.
    for (const TUsage& u : usage) {
        r = RunCli(u.Args, dir);
        EXPECT_EQ(r.Status, 2) << u.Message;
        EXPECT_NE(r.Err.find(u.Message), std::string::npos) << r.Err;
    }
}
