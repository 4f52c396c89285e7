/*
 * Checks how command line arguments change a project's settings and what the batch flow does
 * around them. ResetTrimmingAndAssemblySettings sets the defaults, and ApplyCommandLineOptions
 * lays the arguments over them and returns the files, the assemble request and the clipping record
 * names it could not match. RunBatchFlow resets, applies the options and then trims, so an
 * exception from an option leaves the samples untrimmed. Text that is no integer raises
 * EConvertError, while a missing value or a number out of range raises EUsageError.
 */
#include "commands/NB_CommandLine.h"
#include "core/NB_Errors.h"
#include "core/NB_TestDataSet.h"
#include "support/TestSupport.h"

using namespace ampliko;

using testsupport::TTempDir;

namespace {
// The records made here all have the type "primer", yet -tvn selects M13 and -tpn selects -a among
// them: the match goes by name.
TClippingRecord Record(const std::string& name) {
    TClippingRecord r;
    r.cs_name = name;
    r.cs_type = "primer";
    return r;
}
} // namespace

TEST(CommandLine, LoadsFilesAndSetsAssemblyParameters) {
    TTempDir dir;
    const std::string a = dir.Write("a.fasta", ">a\nACGT\n");
    const std::string b = dir.Write("b.fasta", ">b\nGGCC\n");
    TAssemblyProject p;
    // Values unlike the defaults, so that the 80 and the cleared flags checked below must come
    // from the reset.
    p.MinMatchPercent = 55;
    p.DoLengthClipping = p.DoVectorClipping = true;
    ResetTrimmingAndAssemblySettings(p);
    // -amo replaces the default overlap of 80 with 50; the settings without an option here keep
    // what the reset gave them.
    auto r = ApplyCommandLineOptions(p, {"-f", a, "-f", b, "-amo", "50", "-a"});
    EXPECT_TRUE(r.Assemble);
    ASSERT_EQ(r.Files.size(), 2u);
    EXPECT_EQ(r.Files[1].Outcome, TImportOutcome::Read);
    EXPECT_EQ(p.Sample.size(), 2u);
    EXPECT_EQ(p.MinOverlap, 50u);
    EXPECT_EQ(p.MinMatchPercent, 80.0f);
    EXPECT_EQ(p.MatrixSize, 8);
    EXPECT_FALSE(p.DoVectorClipping || p.DoLengthClipping || p.DoSequenceQualityClipping || p.DoQualityScoreClipping);
    // Thresholds that clip only real primer and vector sites.
    EXPECT_EQ(p.PrimerClippingMinMatchPercent, 85.0f);
    EXPECT_EQ(p.VectorClippingMinLCSLength, 16);
}

TEST(CommandLine, EachOptionSetsItsSetting) {
    TAssemblyProject p;
    ResetTrimmingAndAssemblySettings(p);
    // Cleared first, so that the check at the end can pass only if -afs turned it on.
    p.Do_Fast_Search = false;
    ApplyCommandLineOptions(
        p, {"-tpp", "70", "-tvp", "12", "-tqp", "30", "-tlp", "400", "-ammp", "92", "-ams", "12", "-afs", "--unknown", "stray"});
    EXPECT_EQ(p.PrimerClippingMinMatchPercent, 70.0f);
    EXPECT_FALSE(p.DoVectorClipping) << "-tpp changes a threshold only";
    EXPECT_EQ(p.VectorClippingMinLCSLength, 12);
    // Unlike -tpp, -tqp and -tlp switch on their kind of clipping as well as setting its value.
    EXPECT_TRUE(p.DoSequenceQualityClipping);
    EXPECT_EQ(p.QualityClippingScanWidth, 30u);
    EXPECT_TRUE(p.DoLengthClipping);
    EXPECT_EQ(p.MaximumLengthClippingValue, 400u);
    EXPECT_EQ(p.MinMatchPercent, 92.0f);
    EXPECT_EQ(p.MatrixSize, 12);
    EXPECT_TRUE(p.Do_Fast_Search);
}

TEST(CommandLine, ClippingRecordsAreSelectedByName) {
    TAssemblyProject p;
    // M13 appears twice because one name must select all its records, and a record called -a is
    // spelled like the assemble option.
    p.ClippingRecord = {Record("M13"), Record("-a"), Record("T7"), Record("M13")};
    ResetTrimmingAndAssemblySettings(p);
    auto r = ApplyCommandLineOptions(p, {"-tvn", "M13", "-tpn", "-a"});
    EXPECT_TRUE(p.DoVectorClipping);
    EXPECT_TRUE(p.ClippingRecord[0].cs_selected && p.ClippingRecord[3].cs_selected);
    EXPECT_TRUE(p.ClippingRecord[1].cs_selected);
    EXPECT_FALSE(p.ClippingRecord[2].cs_selected);
    EXPECT_TRUE(r.Assemble) << "a value spelled like an option acts in the same round";

    TAssemblyProject q;
    q.ClippingRecord = {Record("M13")};
    ResetTrimmingAndAssemblySettings(q);
    const auto unknown = ApplyCommandLineOptions(q, {"-tpn", "nothing"});
    EXPECT_TRUE(q.DoVectorClipping) << "enabled even when no record matches";
    EXPECT_FALSE(q.ClippingRecord[0].cs_selected);
    // A name without a record is no error; it is handed back so that the caller can report it.
    EXPECT_EQ(unknown.UnknownClippingRecords, std::vector<std::string>{"nothing"});
}

TEST(CommandLine, NonIntegerValueStopsTheFlowBeforeTrimming) {
    TAssemblyProject p;
    CreateTestDataSet(p);
    // Trimming would raise this 0 to 1, so a 0 left at the end shows that the flow never got that
    // far.
    p.Sample[0].LeftTrim = 0;
    // Arguments are applied from left to right: -amo fails on 5x before -ams 20 is reached, which
    // leaves the matrix size at 8.
    EXPECT_THROW(RunBatchFlow(p, {"-amo", "5x", "-ams", "20", "-a"}), EConvertError);
    EXPECT_EQ(p.MatrixSize, 8) << "processing stopped at the bad value";
    EXPECT_EQ(p.Sample[0].LeftTrim, 0u) << "trimming did not run";
    // The first two lack their value. The others are well-formed integers outside the option's
    // range, such as 101 percent or an overlap of 0, and so give EUsageError, not EConvertError.
    for (auto bad : std::vector<std::vector<std::string>>{{"-amo"},
                                                          {"-tpn"},
                                                          {"-tqp", "-1"},
                                                          {"-tqp", "2147483647"},
                                                          {"-tpp", "101"},
                                                          {"-ammp", "-5"},
                                                          {"-ams", "65535"},
                                                          {"-amo", "0"},
                                                          {"-tlp", "-1"},
                                                          {"-tvp", "0"}})
        EXPECT_THROW(ApplyCommandLineOptions(p, bad), EUsageError) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
    // Nothing at all, two signs, a fraction, a leading space, and a number too large for 32 bits.
    for (auto bad : {"", "+-3", "1.5", " 7", "99999999999"}) EXPECT_THROW(StrToInt(bad), EConvertError);
    // "-f" as the last argument takes an empty value and loads nothing.
    const size_t samples = p.Sample.size();
    EXPECT_TRUE(ApplyCommandLineOptions(p, {"-amo", "30", "-f"}).Files.empty());
    EXPECT_EQ(p.Sample.size(), samples);
    EXPECT_EQ(p.MinOverlap, 30u);
    EXPECT_EQ(StrToInt("-12"), -12);
    EXPECT_EQ(StrToInt("+12"), 12);
}

TEST(CommandLine, BatchFlowResetsSettingsAndTrims) {
    TAssemblyProject p;
    CreateTestDataSet(p);
    // Both trims start at 0, so the 1 and 829 expected below can come only from the flow's
    // trimming.
    p.Sample[0].LeftTrim = 0;
    p.Sample[0].RightTrim = 0;
    p.ProbabilityClippingValue = 17;
    // The flow resets before it reads the options, and no -amo follows, so this 5 must give way to
    // 80.
    p.MinOverlap = 5;
    auto r = RunBatchFlow(p, {"-f", "/no/such/file.fasta"});
    EXPECT_FALSE(r.Assemble);
    ASSERT_EQ(r.Files.size(), 1u);
    // A missing file is recorded as an outcome and does not throw, so the flow goes on to trim the
    // samples already there.
    EXPECT_EQ(r.Files[0].Outcome, TImportOutcome::Missing);
    EXPECT_EQ(p.MinOverlap, 80u);
    EXPECT_EQ(p.ProbabilityClippingValue, 17) << "keeps its value";
    EXPECT_EQ(p.Sample[0].LeftTrim, 1u) << "trimming normalised the trims";
    EXPECT_EQ(p.Sample[0].RightTrim, 829u);
    EXPECT_TRUE(p.Sample[0].Annotation.empty());
}
