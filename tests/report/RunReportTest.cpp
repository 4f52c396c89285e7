/*
 * Loads or generates reads, trims and assembles them in a project, and checks the report built
 * from it. BuildRunReport turns the project into a TRunReport, whose figures are tested directly
 * and, in the plate test, again as JSON, MultiQC and HTML text. The plate test relies on an order:
 * the table and the clipping settings go into the project first, then trimming, then assembly,
 * then the report. The trace picture is drawn straight from a project and its contig, without a
 * report. The tests on shared files need that data, while the others make their reads from a
 * seeded generator, so their input is the same on each run.
 */
#include "assembly/NB_Assembler.h"
#include "assembly/NB_Specimens.h"
#include "core/NB_Project.h"
#include "report/NB_RunReport.h"
#include "support/TestAssembly.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "trimming/NB_Trimming.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

using namespace ampliko;
using testsupport::SharedFile;
using testsupport::TTempDir;

namespace {
// The search resumes one character after a hit, so overlapping occurrences count: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The pointer leads into the report's own vector and is good only while that report lives
// unchanged; null means no specimen has the name.
const TReportSpecimen* Find(const TRunReport& r, const std::string& name) {
    for (const auto& s : r.Specimens)
        if (s.Name == name) return &s;
    return nullptr;
}
} // namespace

// The eight real forward/reverse pairs as a plate whose wells only a table gives: the table
// groups and places them, turns one pair's directions round, and keeps one read on its own; the
// pair it does not name is grouped by the name rule.
TEST(RunReport, APlateFromTheSpecimenTable) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(SharedFile("abif/overlap")))
        if (e.path().extension() == ".ab1") files.push_back(e.path().filename().string());
    // A directory gives its entries in no fixed order. Sorted, the two files of a pair stand side
    // by side with _F before _R, which the i / 2 below and the fixed indexes 0, 1 and 12 rely on.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 16u);
    std::map<std::string, TSpecimenAssignment> table;
    // Two files share each value of i / 2: files 10 and 11 both become "Specimen 6" in well F03.
    for (size_t i = 0; i < 12; ++i) {
        const std::string well = std::string(1, static_cast<char>('A' + i / 2)) + "03";
        table[files[i]] = {"Specimen " + std::to_string(i / 2 + 1), well, files[i].ends_with("_R.ab1") ? 'R' : 'F'};
    }
    // Specimen 1's reads said to run the other way: its contig turns with them.
    table[files[0]].Direction = 'R';
    table[files[1]].Direction = 'F';
    // The partner, files[13], stays out of the table and so ends as a specimen of one read. Files
    // 14 and 15 are the pair left to the name rule: 6 + 1 + 1 + 1 gives the nine specimens
    // expected below.
    table[files[12]] = {"Lonely", "H12", 'F'};
    for (const auto& f : files) testsupport::LoadFile(p, SharedFile("abif/overlap/" + f));
    p.DoQualityScoreClipping = true;
    p.ProbabilityClippingValue = 20;
    p.AssembleEachSpecimen = true;
    p.NewContigConsensusType = ctQuality;
    p.SpecimenTableIn = table;
    // Trimming has to come before assembly; the check that each raw length exceeds its clear
    // length depends on it too.
    TrimSequences(p, p);
    AssembleBySpecimen(p, p);
    const TRunReport report = BuildRunReport(p, "plate <1>", std::nullopt);
    EXPECT_EQ(report.PlateRows, 8u);
    EXPECT_EQ(report.PlateColumns, 12u);
    ASSERT_EQ(report.Specimens.size(), 9u);
    const TReportSpecimen* first = Find(report, "Specimen 1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Figures.Well, "A03");
    ASSERT_EQ(first->Reads.size(), 2u);
    for (const TReportRead& r : first->Reads) {
        // The table swapped the directions of this pair, so here the _F read is the reversed one.
        EXPECT_EQ(r.Reverse, r.Name.ends_with("_F")) << r.Name;
        EXPECT_GT(r.RawLength, r.ClearLength);
        EXPECT_GT(r.Phred20Bases, 500u);
        EXPECT_TRUE(r.MeanPhred && *r.MeanPhred > 20);
    }
    EXPECT_EQ(Find(report, "Specimen 6")->Figures.Well, "F03");
    EXPECT_EQ(Find(report, "Lonely")->Figures.Status, "single read");
    EXPECT_EQ(Find(report, "Dmel_TDWGB669-10")->Figures.Well, "");
    // The lonely read and the partner the table took from it.
    ASSERT_EQ(report.Unpaired.size(), 2u);
    for (const TUnpairedRead& u : report.Unpaired) EXPECT_NE(u.Reason, "") << u.Name;
    EXPECT_EQ(report.StatusCounts.at("single read"), 2u);
    // Every loaded read is counted in one bin of the histogram, paired or not, so the bins add up
    // to the 16 files.
    uint32_t rows = 0;
    for (uint32_t n : report.ReadLengths.Counts) rows += n;
    EXPECT_EQ(rows, 16u);

    const std::string json = RunReportJSON(report);
    // Passing no duration keeps the one figure that differs between runs out of the text; the
    // "seconds" key appears only when a time is given.
    EXPECT_EQ(json, RunReportJSON(BuildRunReport(p, "plate <1>", std::nullopt))) << "the same bytes for the same input";
    const auto parsed = nlohmann::json::parse(json);
    // The library's default object is a sorted map, so parsing and dumping with an indent of one
    // gives the text back only if the writer sorted its keys and indented in the same way.
    EXPECT_EQ(parsed.dump(1) + "\n", json) << "keys sorted, as a sorted map writes them";
    EXPECT_EQ(parsed["specimens"].size(), 9u);
    EXPECT_FALSE(parsed.contains("seconds"));
    EXPECT_TRUE(nlohmann::json::parse(RunReportJSON(BuildRunReport(p, "t", 1.5))).contains("seconds"));
    const auto mqc = nlohmann::json::parse(RunReportMultiQC(report));
    EXPECT_EQ(mqc["plot_type"], "table");
    EXPECT_EQ(mqc["data"].size(), 9u);

    const std::string html = RunReportHTML(report);
    // A plate of 8 rows and 12 columns has 96 wells, the empty ones drawn too. The blank after
    // "well" limits the count to elements with a further class.
    EXPECT_EQ(Count(html, "class=\"well "), 96u);
    EXPECT_EQ(Count(html, "data-well=\"A03\""), 1u);
    EXPECT_NE(html.find("<title>plate &lt;1&gt;</title>"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos) << "nothing fetched";
    // The namespace name of an inline SVG is an identifier that browsers do not fetch, so it may
    // be the first such address in the body.
    EXPECT_EQ(html.find("http://", html.find("<body>")), html.find("http://www.w3.org/2000/svg", html.find("<body>")));
}

// A conflict's picture: each read's four channels around the column, the reverse read marked.
TEST(RunReport, TracePictureAroundAColumn) {
    REQUIRE_SHARED_DATA();
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    testsupport::AssembleRealPair(p);
    ASSERT_EQ(p.Contig.size(), 1u);
    const TContig& c = p.Contig[0];
    // Contig columns start from the contig's offset, so half the consensus length is added to it
    // to land inside the contig.
    const int64_t middle = c.Offset + static_cast<int64_t>(c.Consensus.size() / 2);
    const std::string svg = TracePictureSVG(p, c, middle);
    // Two reads with four channels each make eight lines.
    EXPECT_EQ(Count(svg, "<polyline"), 8u) << svg.substr(0, 400);
    EXPECT_EQ(Count(svg, "(reverse)"), 1u);
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_EQ(TracePictureSVG(p, c, c.Offset - 1000), "") << "no read covers it";
}

// A run without specimens: one row per contig, and reads no contig took listed as unpaired.
TEST(RunReport, AnyRunAndNamesThatAreMarkup) {
    std::mt19937 rng(3);
    TAssemblyProject p;
    const std::string a = testsupport::RandomLetters(rng, 600);
    // The first two reads share letters 200 to 399 of the same sequence and join; the third is
    // unrelated. The markup sits in a name that still ends in a well, so both the escaping and the
    // reading of the well are tested.
    p.Sample[static_cast<size_t>(testsupport::AddRead(p, a.substr(0, 400)))].Name = "<script>alert(1)</script>_B02";
    p.Sample[static_cast<size_t>(testsupport::AddRead(p, a.substr(200, 400)))].Name = "x_B02";
    p.Sample[static_cast<size_t>(testsupport::AddRead(p, testsupport::RandomLetters(rng, 300)))].Name = "stray";
    for (auto& s : p.Sample) s.IsSelected = true;
    Bit4kmerAssemble(p, p);
    ASSERT_EQ(p.Contig.size(), 1u);
    const TRunReport report = BuildRunReport(p, "any", std::nullopt);
    ASSERT_EQ(report.Specimens.size(), 2u);
    EXPECT_EQ(report.Specimens[0].Figures.Well, "B02");
    EXPECT_EQ(report.Specimens[0].Reads.size(), 2u);
    ASSERT_EQ(report.Unpaired.size(), 1u);
    EXPECT_EQ(report.Unpaired[0].Name, "stray");
    const std::string html = RunReportHTML(report);
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;_B02"), std::string::npos);
    EXPECT_EQ(Count(html, "<script>"), 1u) << "only the page's own";
}

// The report gives the settings the runs were given, not what the document holds by then.
TEST(RunReport, SettingsAreThoseTheRunsUsed) {
    std::mt19937 rng(4);
    TAssemblyProject p;
    const std::string a = testsupport::RandomLetters(rng, 600);
    testsupport::AddRead(p, a.substr(0, 400));
    testsupport::AddRead(p, a.substr(200, 400));
    // A missing setting comes back as "(none)", so a failed comparison shows that the key was
    // absent.
    auto setting = [](const TRunReport& r, const std::string& name) {
        for (const auto& [key, value] : r.Settings)
            if (key == name) return value;
        return std::string("(none)");
    };
    p.MinOverlap = 70;
    EXPECT_EQ(setting(BuildRunReport(p, "before", std::nullopt), "Minimum overlap"), "70 bases") << "nothing ran yet";
    // The settings are copied out of the project, so the changes to run and trim below leave the
    // project's own values alone.
    TAssemblySettings run = p;
    run.MinOverlap = 30;
    TTrimmingSettings trim = p;
    trim.DoLengthClipping = true;
    trim.MaximumLengthClippingValue = 390;
    TrimSequences(p, trim);
    Bit4kmerAssemble(p, run);
    // The values 70, 30 and 90 all differ, so the reported one tells whether it came from before
    // the run, from the run itself or from the later change.
    p.MinOverlap = 90; // the user changes the dialog afterwards
    p.DoLengthClipping = false;
    const TRunReport report = BuildRunReport(p, "after", std::nullopt);
    EXPECT_EQ(setting(report, "Minimum overlap"), "30 bases");
    EXPECT_EQ(setting(report, "Maximum length clipping"), "390 bases");
}
