// The run report's JSON twin and its MultiQC table.
#include "report/NB_RunReport.h"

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

json SpecimenJSON(const TReportSpecimen& s) {
    json reads = json::array();
    for (const auto& r : s.Reads) reads.push_back(ReadJSON(r));
    return {{"name", s.Name},
            {"well", s.Well.empty() ? json(nullptr) : json(s.Well)},
            {"status", s.Status},
            {"reads", std::move(reads)},
            {"contigs", s.Contigs},
            {"consensus_length", s.ConsensusLength},
            {"clear_consensus_length", s.ClearConsensusLength},
            {"ambiguous", s.Ambiguous},
            {"conflicts", s.Conflicts},
            {"conflict_columns", s.ConflictColumns},
            {"mean_quality", Optional(s.MeanQuality)},
            {"overlap_identity", Optional(s.OverlapIdentity)},
            {"clone_check",
             s.CloneVerdict.empty()
                 ? json(nullptr)
                 : json{{"verdict", s.CloneVerdict}, {"differences", s.CloneDifferences}, {"uncovered", s.CloneUncovered}}}};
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
        data[key] = {{"well", s.Well},           {"status", s.Status},       {"reads", s.Reads.size()},
                     {"read_bases", raw},        {"phred20_bases", phred20}, {"clear_consensus_length", s.ClearConsensusLength},
                     {"ambiguous", s.Ambiguous}, {"conflicts", s.Conflicts}, {"mean_quality", Optional(s.MeanQuality)}};
    }
    return Text({{"id", "ampliko_specimens"},
                 {"section_name", "Ampliko specimens"},
                 {"description", "Specimens assembled by Ampliko: reads, clear consensus and its quality."},
                 {"plot_type", "table"},
                 {"pconfig", {{"id", "ampliko_specimens_table"}, {"title", "Ampliko: specimens"}}},
                 {"data", std::move(data)}});
}
