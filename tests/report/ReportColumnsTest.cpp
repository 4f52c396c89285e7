#include "assembly/NB_Consensus.h"
#include "assembly/NB_Specimens.h"
#include "core/NB_SeqUtils.h"
#include "report/NB_RunReport.h"
#include "report/NB_SpecimenColumns.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace ampliko;

// Every table of specimen figures shows the columns of the one list: a column added there is in
// the file, the report's JSON and the page with its value.
TEST(SpecimenColumns, TheFileTheJsonAndThePageShowEveryColumnOfTheList) {
    TSpecimenResult r;
    r.Name = "S1";
    r.Well = "B07";
    r.Status = "conflicts";
    r.Reads = 3;
    r.ReadsJoined = 2;
    r.ConsensusLength = 701;
    r.ClearConsensusLength = 655;
    r.ClearAmbiguous = 4;
    r.Ambiguous = 6;
    r.Conflicting = 2;
    r.HasQuality = true;
    r.MeanQuality = 41.25;
    r.OverlapLength = 300;
    r.OverlapIdentity = 99.5;
    TRunReport report;
    report.Specimens.push_back({r, "S1", {}, {}});

    const std::string tsv = SpecimenTableText({r}, '\t');
    std::string header;
    for (const TSpecimenColumn& c : SpecimenColumns()) header += (header.empty() ? "" : "\t") + std::string(c.Key);
    EXPECT_EQ(tsv.substr(0, tsv.find('\n')), header);
    EXPECT_NE(tsv.find("S1\t3\t2\t701\t41.2"), std::string::npos) << tsv;

    const nlohmann::json specimen = nlohmann::json::parse(RunReportJSON(report))["specimens"][0];
    const std::string page = RunReportHTML(report);
    for (const TSpecimenColumn& c : SpecimenColumns()) {
        const TSpecimenCell cell = c.Cell(r);
        if (!c.ReportKey.empty()) {
            const nlohmann::json& value = specimen.at(std::string(c.ReportKey));
            if (c.IsNumber()) {
                EXPECT_DOUBLE_EQ(value.get<double>(), std::round(*cell.Number * 100) / 100) << c.Key;
            } else {
                EXPECT_EQ(value, cell.Text) << c.Key;
            }
        }
        if (c.OnPage) {
            EXPECT_NE(page.find("<th>" + std::string(c.Header) + "</th>"), std::string::npos) << c.Key;
        }
    }
    EXPECT_EQ(specimen["ambiguous"], 4) << "the page's and the JSON's N/IUPAC count the clear consensus";
    EXPECT_EQ(specimen["conflicts"], 2);
}

// A specimen whose second read is too short to take part is a single read; a pattern of one's
// own groups the reads; the table has its columns.
TEST(Specimens, SingleReadsCustomPatternsAndTheTable) {
    std::mt19937 rng(51);
    const std::string a = testsupport::RandomLetters(rng, 700), b = testsupport::RandomLetters(rng, 700);
    TAssemblyProject p;
    auto add = [&](const std::string& name, const std::string& letters) {
        const int id = testsupport::AddRead(p, letters);
        p.Sample[static_cast<size_t>(id)].Name = name;
    };
    add("plateA|wellA1|fw", a.substr(0, 500));
    add("plateA|wellA1|rv", ReverseComplementLetters(a.substr(200, 500)));
    add("plateA|wellB1|fw", b.substr(0, 500));
    add("plateA|wellB1|rv", b.substr(200, 40)); // too short to take part
    p.AssembleEachSpecimen = true;
    p.SpecimenPattern = "^plateA\\|([^|]+)\\|.*$";
    AssembleBySpecimen(p, p);
    ASSERT_EQ(p.SpecimenResults.size(), 2u);
    EXPECT_EQ(p.SpecimenResults[0].Name, "wellA1");
    EXPECT_EQ(p.SpecimenResults[0].ReadsJoined, 2u);
    EXPECT_EQ(p.SpecimenResults[0].Status, "ok");
    EXPECT_FALSE(p.SpecimenResults[0].HasQuality);
    EXPECT_EQ(p.SpecimenResults[1].Name, "wellB1");
    EXPECT_EQ(p.SpecimenResults[1].Status, "single read");
    ASSERT_EQ(p.Contig.size(), 1u);
    EXPECT_EQ(p.Contig[0].Name, "wellA1");
    EXPECT_NE(p.ProjectComments.find("Specimens: \t2"), std::string::npos) << "a tab, not a backslash and t";

    const std::string tsv = SpecimenTableText(p.SpecimenResults, '\t');
    EXPECT_EQ(tsv.substr(0, tsv.find('\n')),
              "specimen\treads\treads_joined\tconsensus_length\tmean_quality\tlowest_quality\tambiguous\tconflicting\t"
              "overlap_length\toverlap_identity\tstatus\tcontigs\tclear_consensus_length\tclear_ambiguous\twell\theterozygous\t"
              "clone_check");
    // Without a clone check its cell stays empty.
    EXPECT_NE(tsv.find("\nwellA1\t2\t2\t700\t\t\t0\t0\t300\t100.00\tok\t1\t700\t0\t\t0\t\n"), std::string::npos) << tsv;
    EXPECT_NE(tsv.find("\nwellB1\t1\t0\t0\t\t\t0\t0\t0\t\tsingle read\t0\t0\t0\t\t0\t\n"), std::string::npos) << tsv;
    // The table counts the part of the consensus the consensus-ends choice keeps: here the
    // 300 columns both reads cover.
    p.ConsensusEnds = {TConsensusEndsKind::BothStrands, 20};
    const TSpan both = ConsensusClearSpan(p, 0, p.ConsensusEnds);
    EXPECT_EQ(both.Last - both.First + 1, 300);
    TSpecimenResult odd;
    odd.Name = "with, comma \"quoted\"";
    EXPECT_NE(SpecimenTableText({odd}, ',').find("\n\"with, comma \"\"quoted\"\"\","), std::string::npos);
    // Text, not formulas, in CSV and TSV alike (spreadsheets open both), no control characters,
    // and UTF-8 whatever the names' bytes were.
    struct {
        const char *name, *csv, *tsv;
    } cells[] = {{"=HYPERLINK(1)", "\"'=HYPERLINK(1)\"", "'=HYPERLINK(1)"},
                 {"+1+2", "\"'+1+2\"", "'+1+2"},
                 {"-3", "\"'-3\"", "'-3"},
                 {"@SUM(A1)", "\"'@SUM(A1)\"", "'@SUM(A1)"},
                 {"a\x1b[31mred", "a [31mred", "a [31mred"},
                 {"Gr\xf6\xdf"
                  "e",
                  "Gr\xc3\xb6\xc3\x9f"
                  "e",
                  "Gr\xc3\xb6\xc3\x9f"
                  "e"},
                 {"Gr\xc3\xb6\xc3\x9f"
                  "e",
                  "Gr\xc3\xb6\xc3\x9f"
                  "e",
                  "Gr\xc3\xb6\xc3\x9f"
                  "e"}};
    for (const auto& cell : cells) {
        odd.Name = cell.name;
        for (const auto& [separator, expected] : {std::pair{',', cell.csv}, std::pair{'\t', cell.tsv}}) {
            const std::string text = SpecimenTableText({odd}, separator);
            EXPECT_EQ(text.substr(text.find('\n') + 1, std::string(expected).size() + 1), std::string(expected) + separator)
                << cell.name;
        }
    }
}
