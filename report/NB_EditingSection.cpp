// The report's genome-editing section: the plate by editing efficiency, the table of edited
// traces, and per trace its allele shares and both traces around the cut as SVG.
#include "core/NB_FileIO.h"
#include "report/NB_RunReport.h"
#include "report/internal/NB_HtmlParts.h"
#include "report/internal/NB_Markup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace ampliko::reporthtml {
namespace {
// Builds the section as one growing HTML string; its functions share no changing state and only
// read the report. EditingSection counts the rows by class for the chips, adds the plate map and
// the table, then walks the rows again and gives each one with a result a heading and the drawings
// its data allow. The trace helpers return an empty string when there is nothing to draw, and
// their callers then leave the strip or the figure out. Sizes are in pixels, and the lane colours
// follow the base order A, C, G, T that the traces and the base edit grid index by.
constexpr int kChartWidth = 360, kChartHeight = 170, kTraceWidth = 480, kTraceHeight = 70;
const char* const kLaneColours[4] = {"#1a9c1a", "#1f4fd8", "#202020", "#d62020"}; // A C G T

// Efficiency classes, best first, as the map orders them.
const std::vector<std::string>& EfficiencyClasses() {
    // The order and the spelling both matter: PlateMap treats a later entry as the worse one, and
    // ClassOf turns each text into a style name, so "90 to 100" needs the rule .e-90-to-100 in the
    // page's style sheet. EfficiencyClass has to return exactly these texts.
    static const std::vector<std::string> classes{"90 to 100", "50 to 90", "10 to 50", "below 10", "failed", "not edited"};
    return classes;
}

// A null row means the specimen has no editing row at all, a row without a result is a failed
// analysis, and a result without a spectrum carries no efficiency to grade. The lower limits are
// inclusive: exactly 50 falls in "50 to 90", 49.9 in "10 to 50".
std::string EfficiencyClass(const TEditingRow* row) {
    if (!row) return "not edited";
    if (!row->Result) return "failed";
    if (!row->Result->HasSpectrum) return "not edited";
    const double e = row->Result->EfficiencyPct;
    return e >= 90 ? "90 to 100" : e >= 50 ? "50 to 90" : e >= 10 ? "10 to 50" : "below 10";
}

// The first row that fits by specimen name or by well wins. The tests for empty text keep a row
// without a name or well from matching every specimen that lacks one too. The pointer leads into
// r.Editing and holds only as long as that vector is unchanged.
const TEditingRow* RowOf(const TRunReport& r, const TReportSpecimen& s) {
    for (const TEditingRow& row : r.Editing)
        if ((!row.Specimen.empty() && row.Specimen == s.Name) || (!row.Well.empty() && row.Well == s.Figures.Well)) return &row;
    return nullptr;
}

// One pair for a polyline's points, to a tenth of a pixel: 12.345 and 60 give "12.3,60.0".
std::string Point(double x, double y) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f,%.1f", x, y);
    return text;
}

std::string SharesChart(const TEditingResult& result, const std::string& name) {
    // The left margin holds the percent labels; the bottom one holds two lines of text under each
    // bar, the change and its share.
    constexpr int left = 34, bottom = 34, top = 8;
    // Only the first twelve alleles are drawn, in the order the result lists them, so the bars
    // stay wide enough to label.
    const size_t shown = std::min<size_t>(result.Alleles.size(), 12);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"trace\" width=\"" + std::to_string(kChartWidth) +
                      "\" height=\"" + std::to_string(kChartHeight) + "\" role=\"img\"><title>Allele shares of " +
                      MarkupEscaped(name) + "</title>";
    // 170 - 34 - 8 leaves 128 pixels for 100 %. SVG counts y downwards, so the 50 % line lies at 8
    // + 64 = 72.
    const double plot = kChartHeight - bottom - top;
    for (int pct : {0, 50, 100}) {
        const double y = top + plot * (1 - pct / 100.0);
        svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(kChartWidth) + "\" y1=\"" + FixedText(y, 1) +
               "\" y2=\"" + FixedText(y, 1) + "\" stroke=\"#ddd\"/><text x=\"2\" y=\"" + FixedText(y + 4, 1) + "\">" +
               std::to_string(pct) + "%</text>";
    }
    // Twelve alleles get 322 / 12, about 26.8 pixels each. Without alleles the division is skipped
    // and only the grid lines appear.
    const double slot = shown ? static_cast<double>(kChartWidth - left - 4) / static_cast<double>(shown) : 0;
    for (size_t i = 0; i < shown; ++i) {
        const TEditingAllele& a = result.Alleles[i];
        // The clamp keeps a bar inside the plot, while the texts below still print the share as it
        // is. A share of 25 % gives a bar 32 pixels high that starts at y = 104.
        const double h = plot * std::clamp(a.SharePct, 0.0, 100.0) / 100, x = left + slot * static_cast<double>(i) + 2;
        // "wt" and "donor" are tested before the frameshift flag, so a donor allele keeps its blue
        // even when it is flagged.
        const char* fill = a.Change == "wt" ? "#9e9e9e" : a.Change == "donor" ? "#2c7fb8" : a.Frameshift ? "#d7301f" : "#fdae61";
        svg += "<rect x=\"" + FixedText(x, 1) + "\" y=\"" + FixedText(top + plot - h, 1) + "\" width=\"" +
               FixedText(slot - 4, 1) + "\" height=\"" + FixedText(h, 1) + "\" fill=\"" + fill + "\"><title>" +
               MarkupEscaped(a.Change) + ": " + FixedText(a.SharePct, 1) + " %</title></rect><text x=\"" + FixedText(x, 1) +
               "\" y=\"" + std::to_string(kChartHeight - bottom + 14) + "\">" + MarkupEscaped(a.Change) + "</text><text x=\"" +
               FixedText(x, 1) + "\" y=\"" + std::to_string(kChartHeight - bottom + 26) + "\">" + FixedText(a.SharePct, 1) +
               "</text>";
    }
    return svg + "</svg>";
}

// One trace's strip: its four channels, its calls, the cut as a dashed line.
std::string TraceStrip(const TTraceWindow& w, const std::string& label, int y) {
    // The first lane sets the number of scans. With fewer than two there is no width to spread
    // them over, and xOf would divide by zero.
    const size_t scans = w.Lanes[0].size();
    if (scans < 2) return {};
    // All four lanes share one scale, so peaks of different bases can be compared by height.
    // Starting at 1 avoids a division by zero when every value is 0.
    uint16_t highest = 1;
    for (const auto& lane : w.Lanes)
        for (uint16_t v : lane) highest = std::max(highest, v);
    std::string svg = "<text x=\"2\" y=\"" + std::to_string(y + 11) + "\">" + MarkupEscaped(label) + "</text>";
    // Of the strip's 70 pixels, 14 above go to the label and 12 below to the called bases, which
    // leaves 44 for the curves.
    const int top = y + 14, height = kTraceHeight - 26;
    const auto xOf = [&](double scan) { return scan / static_cast<double>(scans - 1) * kTraceWidth; };
    // Long windows are thinned to keep the page small: 1000 scans give a step of 4 and 250 points
    // per lane, while up to 479 scans are drawn in full.
    const size_t step = std::max<size_t>(1, scans / 240);
    for (size_t lane = 0; lane < 4; ++lane) {
        // A lane of another length would not line up with the common scan axis, and a shorter one
        // would be read past its end.
        if (w.Lanes[lane].size() != scans) continue;
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(kLaneColours[lane]) + "\" points=\"";
        for (size_t i = 0; i < scans; i += step) {
            if (i) svg += ' ';
            svg += Point(xOf(static_cast<double>(i)), top + height - height * w.Lanes[lane][i] / double(highest));
        }
        svg += "\"/>";
    }
    // Stops at the shorter of the two lists, so each letter drawn has a position. T and any call
    // other than A, C or G take the last colour.
    for (size_t i = 0; i < w.Peaks.size() && i < w.Calls.size(); ++i) {
        const char c = w.Calls[i];
        const size_t lane = c == 'A' ? 0 : c == 'C' ? 1 : c == 'G' ? 2 : 3;
        svg += "<text x=\"" + FixedText(xOf(w.Peaks[i]) - 3, 1) + "\" y=\"" + std::to_string(top + height + 11) + "\" fill=\"" +
               kLaneColours[lane] + "\">" + std::string(1, c) + "</text>";
    }
    // A negative CutScan means there is no cut to mark in this window.
    if (w.CutScan >= 0)
        svg += "<line x1=\"" + FixedText(xOf(w.CutScan), 1) + "\" x2=\"" + FixedText(xOf(w.CutScan), 1) + "\" y1=\"" +
               std::to_string(top) + "\" y2=\"" + std::to_string(top + height) +
               "\" stroke=\"#c08000\" stroke-dasharray=\"4,3\"/>";
    return svg;
}

std::string TracesAroundCut(const TEditingResult& result, const std::string& name) {
    std::string strips;
    // Moves on only after a strip that was drawn, so a missing control trace leaves no gap and y
    // ends as the height of the whole picture.
    int y = 0;
    for (const auto& [w, label] : {std::pair{&result.ControlTrace, "control " + TextAsUTF8(result.Control)},
                                   std::pair{&result.EditedTrace, "edited " + TextAsUTF8(name)}}) {
        const std::string strip = TraceStrip(*w, label, y);
        if (strip.empty()) continue;
        strips += strip;
        y += kTraceHeight;
    }
    if (strips.empty()) return {};
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"trace\" width=\"" + std::to_string(kTraceWidth) + "\" height=\"" +
           std::to_string(y) + "\" role=\"img\"><title>Traces around the cut of " + MarkupEscaped(name) + "</title>" + strips +
           "</svg>";
}

// The guide's positions as columns, the four bases as rows: each cell the percent of that base
// (the guide's own base what the others leave), darker for more; an edit the noise does not
// explain (p below 0.01) framed red.
std::string BaseEditGrid(const TEditingResult& result, const std::string& name) {
    constexpr int cell = 24, left = 18, top = 14;
    // The outer map puts the columns in order of guide position, and only positions with an entry
    // get one: 4, 5 and 8 stand side by side. If a position lists the same target base twice, the
    // later entry is shown.
    std::map<int, std::map<char, const TBaseEdit*>> byPosition;
    for (const TBaseEdit& e : result.BaseEdits) byPosition[e.GuidePosition][e.To] = &e;
    if (byPosition.empty()) return {};
    const int columns = static_cast<int>(byPosition.size());
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"trace\" width=\"" +
                      std::to_string(left + cell * columns + 2) + "\" height=\"" + std::to_string(top + 4 * cell + 2) +
                      "\" role=\"img\"><title>Base edits of " + MarkupEscaped(name) + "</title>";
    const std::string bases = "ACGT";
    for (int row = 0; row < 4; ++row)
        svg += "<text x=\"2\" y=\"" + std::to_string(top + row * cell + 16) + "\">" + bases[static_cast<size_t>(row)] + "</text>";
    int column = 0;
    for (const auto& [g, edits] : byPosition) {
        const int x = left + column * cell;
        svg += "<text x=\"" + std::to_string(x + 4) + "\" y=\"10\">" + std::to_string(g) + "</text>";
        // The guide's base is read from the first entry, which relies on all entries of a position
        // having the same From. The inner map is never empty here, so begin() is valid.
        const char from = edits.begin()->second->From;
        double others = 0;
        for (const auto& [to, e] : edits) others += e->Percent;
        for (int row = 0; row < 4; ++row) {
            const char base = bases[static_cast<size_t>(row)];
            const auto it = edits.find(base);
            // With C>T at 30 % and C>A at 2 %, the C cell shows 68 %. The lower bound of 0 covers
            // edits that add up to more than 100.
            const double pct = base == from ? std::max(0.0, 100 - others) : it != edits.end() ? it->second->Percent : 0;
            // The frame also needs at least 1 %, so an edit of 0.4 % stays unframed however small
            // its p-value.
            const bool significant = it != edits.end() && it->second->PValue < 0.01 && pct >= 1;
            // The opacity runs from 0.08 to 0.88, so a cell at 0 % is still faintly visible and 50
            // % gives 0.48.
            svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(top + row * cell) + "\" width=\"" +
                   std::to_string(cell - 1) + "\" height=\"" + std::to_string(cell - 1) + "\" fill=\"" + kLaneColours[row] +
                   "\" fill-opacity=\"" + FixedText(0.08 + 0.8 * pct / 100, 2) + "\"" +
                   (significant ? " stroke=\"#d00000\" stroke-width=\"2\"" : "") + "><title>" + std::string{from, '>', base} +
                   " " + FixedText(pct, 1) + " %</title></rect>";
            if (pct >= 1)
                svg += "<text x=\"" + std::to_string(x + 3) + "\" y=\"" + std::to_string(top + row * cell + 15) + "\">" +
                       std::to_string(std::lround(pct)) + "</text>";
        }
        ++column;
    }
    return svg + "</svg>";
}

std::string BaseEditTable(const TEditingResult& result) {
    std::string html = "<table class=\"sortable\"><thead><tr><th>Guide position</th><th>Position</th><th>Edit</th>"
                       "<th>Percent</th><th>p-value</th></tr></thead><tbody>";
    for (const TBaseEdit& e : result.BaseEdits) {
        char p[32];
        // Three significant digits keep tiny p-values readable, such as 1.23e-05, a form the
        // page's sorting script still reads as a number.
        std::snprintf(p, sizeof p, "%.3g", e.PValue);
        html += "<tr>" + Number(e.GuidePosition) + Number(static_cast<double>(e.Position)) +
                Cell(std::string{e.From, '>', e.To}) + Number(e.Percent, 1) + "<td class=\"num\">" + p + "</td></tr>";
    }
    return html + "</tbody></table>";
}

std::string EditingTable(const TRunReport& r) {
    std::string html = "<table class=\"sortable\" id=\"editing\"><thead><tr><th>Well</th><th>Specimen</th><th>Trace</th>"
                       "<th>Control</th><th>Efficiency %</th><th>Knock-out %</th><th>Knock-in %</th><th>R²</th>"
                       "<th>Alleles</th></tr></thead><tbody>";
    for (const TEditingRow& row : r.Editing) {
        html += "<tr>" + Cell(row.Well) + Cell(TextAsUTF8(row.Specimen)) + Cell(TextAsUTF8(row.Trace));
        // A failed row has its first three cells and then one message across the other six
        // columns. This span, and the one of four for base edits only, must change with the
        // header.
        if (!row.Result) {
            html += "<td colspan=\"6\" class=\"e-failed\">" + MarkupEscaped(TextAsUTF8(row.Error)) + "</td></tr>";
            continue;
        }
        const TEditingResult& e = *row.Result;
        // The summary names the genotype, if there is one, and at most the first four alleles with
        // their shares.
        std::string alleles = e.Genotype.empty() ? "" : e.Genotype + ": ";
        for (size_t i = 0; i < e.Alleles.size() && i < 4; ++i)
            alleles += (i ? ", " : "") + e.Alleles[i].Change + " " + FixedText(e.Alleles[i].SharePct, 1) + " %";
        html += Cell(TextAsUTF8(e.Control));
        html += e.HasSpectrum
                    ? Number(e.EfficiencyPct, 1) + Number(e.KnockoutPct, 1) + Number(e.KnockinPct, 1) + Number(e.RSquared, 3)
                    : "<td colspan=\"4\" class=\"muted\">base edits only</td>";
        html += Cell(alleles) + "</tr>";
    }
    return html + "</tbody></table>";
}
} // namespace

std::string EditingSection(const TRunReport& r) {
    std::string html = "<p>";
    std::map<std::string, size_t> counts;
    // Counts rows of r.Editing, not specimens of the plate, so a specimen without a row adds
    // nothing here.
    for (const TEditingRow& row : r.Editing) ++counts[EfficiencyClass(&row)];
    for (const std::string& c : EfficiencyClasses())
        if (c != "not edited")
            html += "<span class=\"chip " + ClassOf("e-", c) + "\">" +
                    MarkupEscaped(c == "failed" ? c : "efficiency " + c + " %") + ": " + std::to_string(counts[c]) + "</span>";
    html += "</p>";
    // PlateMap would print a message for a report without wells; the section leaves the map out
    // instead.
    if (r.PlateRows > 0)
        html += PlateMap(r, {EfficiencyClasses(), [&](const TReportSpecimen& s) { return EfficiencyClass(RowOf(r, s)); }, "e-",
                             "Editing efficiency map"});
    html += EditingTable(r);
    // The row's index makes the heading's id unique even when two rows name the same trace. Failed
    // rows use up a number but get no heading.
    for (size_t k = 0; k < r.Editing.size(); ++k) {
        const TEditingRow& row = r.Editing[k];
        if (!row.Result) continue;
        const TEditingResult& e = *row.Result;
        const std::string name = TextAsUTF8(row.Trace);
        html += "<h3 id=\"editing-" + std::to_string(k) + "\">" + MarkupEscaped(name) +
                (row.Well.empty() ? "" : " (" + row.Well + ")") + "</h3>";
        if (e.HasSpectrum)
            html += "<figure>" + SharesChart(e, name) + "<figcaption>Allele shares (R² " + FixedText(e.RSquared, 3) +
                    ")</figcaption></figure>";
        if (const std::string traces = TracesAroundCut(e, name); !traces.empty())
            html += "<figure>" + traces + "<figcaption>Both traces around the cut</figcaption></figure>";
        if (!e.BaseEdits.empty())
            html += "<figure>" + BaseEditGrid(e, name) + "<figcaption>Base edits by guide position</figcaption></figure>" +
                    BaseEditTable(e);
        for (const std::string& note : e.Notes) html += "<p class=\"muted\">" + MarkupEscaped(TextAsUTF8(note)) + "</p>";
    }
    return html;
}
} // namespace ampliko::reporthtml
