#include "report/NB_RunReport.h"
#include "report/NB_SpecimenColumns.h"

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
