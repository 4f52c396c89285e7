// The run report's JSON twin and its MultiQC table.
#include "report/NB_RunReport.h"
#include "report/NB_SpecimenColumns.h"

#include "core/NB_FileIO.h"

#include <cmath>
#include <nlohmann/json.hpp>

using namespace ampliko;
using nlohmann::json;

namespace {
// Figures with two decimals at most, so a run's bytes never depend on the last bits of a double.
double Rounded(double value) {
    return std::round(value * 100) / 100;
}

json Optional(const std::optional<double>& value) {
    return value ? json(Rounded(*value)) : json(nullptr);
}

json HistogramJSON(const THistogram& h) {
    return {{"from", Rounded(h.From)}, {"bin_width", Rounded(h.BinWidth)}, {"counts", h.Counts}};
}

json ReadJSON(const TReportRead& r) {
    return {{"name", r.Name},
            {"file", r.File},
            {"reverse", r.Reverse},
            {"joined", r.Joined},
            {"raw_length", r.RawLength},
            {"clear_length", r.ClearLength},
            {"phred20_bases", r.Phred20Bases},
            {"mean_phred", Optional(r.MeanPhred)}};
}

// A column's cell: counts as whole numbers, figures rounded, an empty cell as null.
json CellJSON(const TSpecimenColumn& column, const TSpecimenCell& cell) {
    if (!column.IsNumber()) return cell.Text.empty() ? json(nullptr) : json(cell.Text);
    if (!cell.Number) return nullptr;
    return column.Decimals == 0 ? json(static_cast<int64_t>(*cell.Number)) : json(Rounded(*cell.Number));
}

json SpecimenJSON(const TReportSpecimen& s) {
    json reads = json::array();
    for (const auto& r : s.Reads) reads.push_back(ReadJSON(r));
    json j = {{"reads", std::move(reads)}, {"conflict_columns", s.Figures.ConflictColumns}};
    for (const TSpecimenColumn& column : SpecimenColumns())
        if (!column.ReportKey.empty()) j[column.ReportKey] = CellJSON(column, column.Cell(s.Figures));
    const TSpecimenResult& f = s.Figures;
    std::vector<std::string> differences;
    for (const std::string& d : f.CloneDifferences) differences.push_back(TextAsUTF8(d));
    j["clone_check"] = f.CloneVerdict.empty()
                           ? json(nullptr)
                           : json{{"verdict", f.CloneVerdict}, {"differences", differences}, {"uncovered", f.CloneUncovered}};
    return j;
}

std::string Text(const json& j) {
    return j.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}
} // namespace

std::string ampliko::RunReportJSON(const TRunReport& report) {
    json specimens = json::array(), unpaired = json::array(), settings = json::object();
    for (const auto& s : report.Specimens) specimens.push_back(SpecimenJSON(s));
    for (const auto& u : report.Unpaired) unpaired.push_back({{"name", u.Name}, {"reason", u.Reason}});
    for (const auto& [key, value] : report.Settings) settings[key] = value;
    json j = {
        {"title", report.Title},
        {"program", {{"name", "Ampliko"}, {"version", report.Version}}},
        {"settings", std::move(settings)},
        {"status_counts", report.StatusCounts},
        {"histograms",
         {{"read_length", HistogramJSON(report.ReadLengths)}, {"read_mean_quality", HistogramJSON(report.ReadMeanQualities)}}},
        {"specimens", std::move(specimens)},
        {"unpaired_reads", std::move(unpaired)}};
    j["plate"] = report.PlateRows ? json{{"rows", report.PlateRows}, {"columns", report.PlateColumns}} : json(nullptr);
    if (report.Seconds) j["seconds"] = Rounded(*report.Seconds);
    // The same objects as the editing file's.
    if (!report.Editing.empty()) j["genome_editing"] = json::parse(EditingJSON(report.Editing));
    return Text(j);
}

std::string ampliko::RunReportMultiQC(const TRunReport& report) {
    json data = json::object();
    for (const auto& s : report.Specimens) {
        uint32_t raw = 0, phred20 = 0;
        for (const auto& r : s.Reads) {
            raw += r.RawLength;
            phred20 += r.Phred20Bases;
        }
        // Specimens of one name (a contig and its split pieces) keep one row each.
        std::string key = s.Name;
        for (int n = 2; data.contains(key); ++n) key = s.Name + " (" + std::to_string(n) + ")";
        data[key] = {{"well", s.Figures.Well},
                     {"status", s.Figures.Status},
                     {"reads", s.Reads.size()},
                     {"read_bases", raw},
                     {"phred20_bases", phred20},
                     {"clear_consensus_length", s.Figures.ClearConsensusLength},
                     {"ambiguous", s.Figures.ClearAmbiguous},
                     {"conflicts", s.Figures.Conflicting},
                     {"mean_quality", CellJSON(SpecimenColumn("mean_quality"), SpecimenColumn("mean_quality").Cell(s.Figures))}};
    }
    return Text({{"id", "ampliko_specimens"},
                 {"section_name", "Ampliko specimens"},
                 {"description", "Specimens assembled by Ampliko: reads, clear consensus and its quality."},
                 {"plot_type", "table"},
                 {"pconfig", {{"id", "ampliko_specimens_table"}, {"title", "Ampliko: specimens"}}},
                 {"data", std::move(data)}});
}
