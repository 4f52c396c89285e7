/*
 * Turns the outcome of each edited trace into text, either a JSON array or a tab-separated table,
 * and writes it to disk. EditingJSON builds one object per row through ResultJSON; EditingTSV
 * writes lines of 16 columns, one per allele and one per base edit, or a single line for a row
 * without a result. WriteEditingFile picks between the two and hands the finished text to
 * WriteFileAtomically. In both forms a row's Error is used when its Result is empty.
 */
#include "editing/NB_EditingExport.h"

#include "core/NB_FileIO.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace ampliko {
namespace {
using nlohmann::json;

// std::round takes halves away from zero: 33.333 gives 33.33 and -0.126 gives -0.13.
double Rounded(double value) {
    return std::round(value * 100) / 100;
}

// Goes through text and back so that the JSON number prints short: 0.000123456 becomes 0.0001235.
// Two decimals, as in Rounded(), would turn such a p-value into 0.
double Significant(double p) {
    if (p <= 0) return 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", p);
    return std::strtod(text, nullptr);
}

json ResultJSON(const TEditingResult& r) {
    json alleles = json::array(), edits = json::array(), cuts = json::array();
    for (const TEditingAllele& a : r.Alleles)
        alleles.push_back(
            {{"change", a.Change}, {"share_pct", Rounded(a.SharePct)}, {"knockout", a.Frameshift && a.Change != "wt"}});
    for (const TBaseEdit& e : r.BaseEdits)
        edits.push_back({{"position", e.Position},
                         {"guide_position", e.GuidePosition},
                         {"from", std::string(1, e.From)},
                         {"to", std::string(1, e.To)},
                         {"percent", Rounded(e.Percent)},
                         {"signal_pct", Rounded(e.SignalPct)},
                         {"p_value", Significant(e.PValue)}});
    for (int64_t c : r.CutPositions) cuts.push_back(c);
    json discordance = json::array();
    // The three lists run in parallel, one entry per position. Discordance is held as 0 to 1 and
    // written as percent, 0.25 as 25.
    for (size_t i = 0; i < r.DiscordancePositions.size(); ++i)
        discordance.push_back(
            {r.DiscordancePositions[i], Rounded(100 * r.EditedDiscordance[i]), Rounded(100 * r.ControlDiscordance[i])});
    json notes = json::array();
    for (const std::string& n : r.Notes) notes.push_back(TextAsUTF8(n));
    // Without a fit these figures are null, so a reader can tell "not measured" from a measured 0.
    const auto spectrum = [&](double v) { return r.HasSpectrum ? json(Rounded(v)) : json(nullptr); };
    return {{"control", r.Control.empty() ? json(nullptr) : json(TextAsUTF8(r.Control))},
            {"efficiency_pct", spectrum(r.EfficiencyPct)},
            {"knockout_pct", spectrum(r.KnockoutPct)},
            {"knockin_pct", spectrum(r.KnockinPct)},
            {"r_squared", r.HasSpectrum ? json(std::round(r.RSquared * 1000) / 1000) : json(nullptr)},
            {"genotype", r.Genotype},
            {"alleles", alleles},
            {"base_edits", edits},
            {"cut_after", cuts},
            {"numbering", r.Numbering},
            {"discordance_before_pct", spectrum(r.DiscordanceBeforePct)},
            {"discordance_after_pct", spectrum(r.DiscordanceAfterPct)},
            // [position, edited %, control %] per position
            {"discordance", discordance},
            {"notes", notes}};
}

std::string Cell(const std::string& text) {
    return TableCell(text);
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}
} // namespace

std::string EditingJSON(const std::vector<TEditingRow>& rows) {
    json out = json::array();
    for (const TEditingRow& row : rows) {
        // A failed row starts as an empty object, so it carries the four keys set below and none
        // of the figures.
        json o = row.Result ? ResultJSON(*row.Result) : json::object();
        o["trace"] = TextAsUTF8(row.Trace);
        o["well"] = row.Well.empty() ? json(nullptr) : json(row.Well);
        o["specimen"] = row.Specimen.empty() ? json(nullptr) : json(TextAsUTF8(row.Specimen));
        o["error"] = row.Result ? json(nullptr) : json(TextAsUTF8(row.Error));
        out.push_back(std::move(o));
    }
    // dump() throws on text that is not valid UTF-8, which is why names, notes and errors pass
    // through TextAsUTF8 before they get here.
    return out.dump(2) + "\n";
}

std::string EditingTSV(const std::vector<TEditingRow>& rows) {
    std::string out = "trace\twell\tkind\tchange\tshare_pct\tposition\tfrom\tto\tpercent\tp_value\tefficiency_pct\t"
                      "knockout_pct\tknockin_pct\tr_squared\tgenotype\terror\n";
    for (const TEditingRow& row : rows) {
        const std::string lead = Cell(row.Trace) + "\t" + row.Well + "\t";
        if (!row.Result) {
            // Thirteen tabs lead from column 3, kind, to column 16, error.
            out += lead + "error\t\t\t\t\t\t\t\t\t\t\t\t\t" + Cell(row.Error) + "\n";
            continue;
        }
        const TEditingResult& r = *row.Result;
        // Columns 11 to 15, each closed by a tab so that column 16, error, stays empty. Without a
        // spectrum five bare tabs keep the columns in place.
        const std::string figures = r.HasSpectrum
                                        ? Fixed(r.EfficiencyPct) + "\t" + Fixed(r.KnockoutPct) + "\t" + Fixed(r.KnockinPct) +
                                              "\t" + Fixed(r.RSquared).substr(0, 5) + "\t" + Cell(r.Genotype) + "\t"
                                        : std::string("\t\t\t\t\t");
        for (const TEditingAllele& a : r.Alleles)
            out += lead + "allele\t" + a.Change + "\t" + Fixed(a.SharePct) + "\t\t\t\t\t\t" + figures + "\n";
        for (const TBaseEdit& e : r.BaseEdits) {
            char p[32];
            std::snprintf(p, sizeof p, "%.4g", e.PValue);
            out += lead + "base_edit\t\t\t" + std::to_string(e.Position) + "\t" + e.From + "\t" + e.To + "\t" + Fixed(e.Percent) +
                   "\t" + p + "\t" + figures + "\n";
        }
    }
    return out;
}

void WriteEditingFile(const std::vector<TEditingRow>& rows, const std::string& path) {
    const std::string ending = LowerCaseASCII(ExtractFileExt(path));
    WriteFileAtomically(path, ending == ".json" ? EditingJSON(rows) : EditingTSV(rows));
}
} // namespace ampliko
