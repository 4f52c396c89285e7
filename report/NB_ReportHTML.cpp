// The run report as one HTML page: nothing is fetched, every drawing is inline SVG, and the few
// lines of script only sort the tables.
#include "report/NB_RunReport.h"
#include "report/NB_SpecimenColumns.h"
#include "report/internal/NB_HtmlParts.h"
#include "report/internal/NB_Markup.h"

#include "core/NB_FileIO.h"

#include <algorithm>
#include <map>

using namespace ampliko;

namespace ampliko::reporthtml {
std::string ClassOf(const std::string& prefix, const std::string& value) {
    std::string c = prefix;
    for (char ch : value) c += ch == ' ' ? '-' : ch;
    return c;
}

std::string Cell(const std::string& text) {
    return "<td>" + MarkupEscaped(text) + "</td>";
}

std::string Number(double value, int decimals) {
    return "<td class=\"num\">" + FixedText(value, decimals) + "</td>";
}

std::string PlateMap(const TRunReport& r, const TMapColours& colours) {
    if (r.PlateRows == 0) return "<p class=\"muted\">The reads' names carry no plate wells.</p>";
    std::map<std::string, std::vector<const TReportSpecimen*>> byWell;
    for (const auto& s : r.Specimens)
        if (!s.Figures.Well.empty()) byWell[s.Figures.Well].push_back(&s);
    std::string html = "<table class=\"plate\" aria-label=\"" + std::string(colours.Label) + "\"><thead><tr><th></th>";
    for (uint32_t c = 1; c <= r.PlateColumns; ++c) html += "<th>" + std::to_string(c) + "</th>";
    html += "</tr></thead><tbody>";
    for (uint32_t row = 0; row < r.PlateRows; ++row) {
        const std::string letter(1, static_cast<char>('A' + row));
        html += "<tr><th>" + letter + "</th>";
        for (uint32_t c = 1; c <= r.PlateColumns; ++c) {
            const std::string well = letter + (c < 10 ? "0" : "") + std::to_string(c);
            const auto it = byWell.find(well);
            if (it == byWell.end()) {
                html += "<td class=\"well s-empty\" data-well=\"" + well + "\" title=\"" + well + ": empty\"></td>";
                continue;
            }
            // Several specimens in one well show the least good one.
            const TReportSpecimen* worst = it->second.front();
            std::string names;
            for (const TReportSpecimen* s : it->second) {
                const auto& order = colours.Order;
                if (std::find(order.begin(), order.end(), colours.Of(*s)) >
                    std::find(order.begin(), order.end(), colours.Of(*worst)))
                    worst = s;
                names += (names.empty() ? "" : ", ") + s->Name + " (" + colours.Of(*s) + ")";
            }
            html += "<td class=\"well " + ClassOf(colours.Prefix, colours.Of(*worst)) + "\" data-well=\"" + well + "\" title=\"" +
                    MarkupEscaped(well + ": " + names) + "\">" + well + "</td>";
        }
        html += "</tr>";
    }
    return html + "</tbody></table>";
}

} // namespace ampliko::reporthtml

using namespace ampliko::reporthtml;

namespace {
const char* kStyle = R"(body{font-family:system-ui,"DejaVu Sans",sans-serif;margin:1.5em;color:#202020;background:#fff}
h1{font-size:1.5em;margin-bottom:.2em}h2{font-size:1.2em;margin-top:1.6em;border-bottom:1px solid #ccc}
table{border-collapse:collapse;font-size:.9em}th,td{border:1px solid #d0d0d0;padding:.2em .5em;vertical-align:top}
th{background:#eef2f6;text-align:left}table.sortable th{cursor:pointer}table.sortable th:focus{outline:2px solid #3070c0}
td.num{text-align:right;font-variant-numeric:tabular-nums}
.plate td.well{width:3.4em;height:2.2em;text-align:center;font-size:.75em;overflow:hidden}
.plate th{text-align:center}
.s-ok{background:#a6dba0}.s-heterozygous{background:#c2a5cf}.s-conflicts{background:#f4b266}.s-low-quality{background:#f2e27d}
.s-not-joined{background:#e58b8b}.s-single-read{background:#a9c6ea}.s-empty{background:#f6f6f6;color:#999}
#clone-check{margin-top:1em}.c-matches{background:#a6dba0}.c-incomplete{background:#f2e27d}.c-differs{background:#e58b8b}.c-unchecked{background:#e4e4e4}
.chip{display:inline-block;padding:.15em .6em;margin:.1em .3em .1em 0;border-radius:.8em;border:1px solid #bbb}
.plots svg{margin-right:2em}.plots text,.trace text{font-size:10px;font-family:sans-serif}
figure{display:inline-block;margin:.4em 1em .4em 0}figcaption{font-size:.8em;color:#555}
.muted{color:#666}td.reads{font-size:.8em;min-width:22em}
.e-90-to-100{background:#1a9850;color:#fff}.e-50-to-90{background:#91cf60}.e-10-to-50{background:#fee08b}.e-below-10{background:#fc8d59}
.e-failed{background:#d73027;color:#fff}.e-not-edited{background:#e4e4e4}#editing{margin-top:1em})";

// Sorts a table by the clicked header: numbers by value (data-v where the cell gives one), text
// alphabetically; a second click reverses the order.
const char* kScript = R"(document.querySelectorAll('table.sortable').forEach(function(t){
t.querySelectorAll('th').forEach(function(th,i){th.tabIndex=0;function go(){
var b=t.tBodies[0],rows=Array.from(b.rows),up=th.getAttribute('aria-sort')!=='ascending';
function v(r){var c=r.cells[i];var d=c.getAttribute('data-v');return d!==null?d:c.textContent.trim();}
var num=rows.every(function(r){var x=v(r);return x===''||!isNaN(parseFloat(x));});
rows.sort(function(a,c){var x=v(a),y=v(c);var r=num?(parseFloat(x||'-1e308')-parseFloat(y||'-1e308')):x.localeCompare(y);return up?r:-r;});
t.querySelectorAll('th').forEach(function(h){h.removeAttribute('aria-sort');});
th.setAttribute('aria-sort',up?'ascending':'descending');rows.forEach(function(r){b.appendChild(r);});}
th.addEventListener('click',go);th.addEventListener('keydown',function(e){if(e.key==='Enter'||e.key===' '){e.preventDefault();go();}});});});)";

std::string StatusClass(const std::string& status) {
    return ClassOf("s-", status);
}

// The clone check's verdicts, best first; a specimen without one is "unchecked".
const std::vector<std::string>& Verdicts() {
    static const std::vector<std::string> verdicts{"matches", "incomplete", "differs", "unchecked"};
    return verdicts;
}

std::string VerdictOf(const TReportSpecimen& s) {
    return s.Figures.CloneVerdict.empty() ? "unchecked" : s.Figures.CloneVerdict;
}

std::string StatusOf(const TReportSpecimen& s) {
    return s.Figures.Status;
}

std::string Optional(const std::optional<double>& value, int decimals) {
    return value ? Number(*value, decimals) : "<td class=\"num\" data-v=\"\"></td>";
}

std::string StatusLegend(const TRunReport& r) {
    std::string html = "<p>";
    for (const std::string& status : ReportStatuses())
        html += "<span class=\"chip " + StatusClass(status) + "\">" + MarkupEscaped(status) + ": " +
                std::to_string(r.StatusCounts.count(status) ? r.StatusCounts.at(status) : 0) + "</span>";
    return html + "</p>";
}

std::string VerdictLegend(const TRunReport& r) {
    std::map<std::string, size_t> counts;
    for (const auto& s : r.Specimens) ++counts[VerdictOf(s)];
    std::string html = "<p>";
    for (const std::string& verdict : Verdicts())
        html +=
            "<span class=\"chip " + ClassOf("c-", verdict) + "\">" + verdict + ": " + std::to_string(counts[verdict]) + "</span>";
    return html + "</p>";
}

// Each checked specimen's differences and the stretches both strands leave uncovered.
std::vector<std::string> Utf8(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const std::string& item : items) out.push_back(TextAsUTF8(item));
    return out;
}

std::string CloneTable(const TRunReport& r) {
    std::string html = "<table class=\"sortable\" id=\"clone-check\"><thead><tr><th>Well</th><th>Specimen</th>"
                       "<th>Verdict</th><th>Differences</th><th>Not covered by both strands</th></tr></thead><tbody>";
    auto lines = [](const std::vector<std::string>& items) {
        std::string cell = "<td>";
        for (size_t i = 0; i < items.size(); ++i) cell += (i ? "<br>" : "") + MarkupEscaped(items[i]);
        return cell + "</td>";
    };
    for (const auto& s : r.Specimens) {
        if (s.Figures.CloneVerdict.empty()) continue;
        html += "<tr>" + Cell(s.Figures.Well) + Cell(s.Name) + "<td class=\"" + ClassOf("c-", s.Figures.CloneVerdict) + "\">" +
                MarkupEscaped(s.Figures.CloneVerdict) + "</td>" + lines(Utf8(s.Figures.CloneDifferences)) +
                lines(s.Figures.CloneUncovered) + "</tr>";
    }
    return html + "</tbody></table>";
}

std::string HistogramSVG(const THistogram& h, const std::string& title, const std::string& unit) {
    constexpr int width = 360, height = 160, left = 36, bottom = 28;
    if (h.Counts.empty()) return "<p class=\"muted\">" + MarkupEscaped(title) + ": no values.</p>";
    const uint32_t highest = std::max<uint32_t>(1, *std::max_element(h.Counts.begin(), h.Counts.end()));
    const double bar = static_cast<double>(width - left - 4) / static_cast<double>(h.Counts.size());
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" role=\"img\"><title>" + MarkupEscaped(title) + "</title>";
    for (size_t i = 0; i < h.Counts.size(); ++i) {
        const double barHeight = (height - bottom - 18) * static_cast<double>(h.Counts[i]) / highest;
        const double from = h.From + h.BinWidth * static_cast<double>(i);
        svg += "<rect x=\"" + FixedText(left + bar * static_cast<double>(i), 1) + "\" y=\"" +
               FixedText(height - bottom - barHeight, 1) + "\" width=\"" + FixedText(std::max(bar - 1, 1.0), 1) + "\" height=\"" +
               FixedText(barHeight, 1) + "\" fill=\"#5b84b1\"><title>" + FixedText(from, 0) + "–" +
               FixedText(from + h.BinWidth, 0) + " " + unit + ": " + std::to_string(h.Counts[i]) + "</title></rect>";
    }
    svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width) + "\" y1=\"" +
           std::to_string(height - bottom) + "\" y2=\"" + std::to_string(height - bottom) + "\" stroke=\"#444\"/>";
    svg += "<text x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(height - bottom + 12) + "\">" + FixedText(h.From, 0) +
           "</text>";
    svg += "<text x=\"" + std::to_string(width - 4) + "\" y=\"" + std::to_string(height - bottom + 12) +
           "\" text-anchor=\"end\">" + FixedText(h.From + h.BinWidth * static_cast<double>(h.Counts.size()), 0) + " " +
           MarkupEscaped(unit) + "</text>";
    svg += "<text x=\"" + std::to_string(left - 4) + "\" y=\"22\" text-anchor=\"end\">" + std::to_string(highest) + "</text>";
    svg += "<text x=\"" + std::to_string(left) + "\" y=\"12\">" + MarkupEscaped(title) + "</text>";
    return svg + "</svg>";
}

std::string ReadsCell(const TReportSpecimen& s) {
    std::string html = "<td class=\"reads\">";
    for (const auto& r : s.Reads) {
        html += MarkupEscaped(r.Name) + (r.Reverse ? " (reverse)" : "") + ": " + std::to_string(r.RawLength) + " / " +
                std::to_string(r.ClearLength) + " bases, Q20 " + std::to_string(r.Phred20Bases) +
                (r.MeanPhred ? ", mean Q " + FixedText(*r.MeanPhred, 1) : std::string()) + (r.Joined ? "" : ", not joined") +
                "<br>";
    }
    return html + "</td>";
}

// The page's columns: the well, the specimen and its status first, then the others the page
// shows in the table's order.
std::vector<const TSpecimenColumn*> PageColumns() {
    std::vector<const TSpecimenColumn*> columns;
    for (std::string_view key : {"well", "specimen", "status"}) columns.push_back(&SpecimenColumn(key));
    for (const TSpecimenColumn& c : SpecimenColumns())
        if (c.OnPage && std::find(columns.begin(), columns.end(), &c) == columns.end()) columns.push_back(&c);
    return columns;
}

std::string PageCell(const TSpecimenColumn& column, const TReportSpecimen& s, size_t index) {
    const TSpecimenCell cell = column.Cell(s.Figures);
    if (column.IsNumber()) return cell.Number ? Number(*cell.Number, column.Decimals) : "<td class=\"num\" data-v=\"\"></td>";
    if (column.Key == "status") return "<td class=\"" + StatusClass(cell.Text) + "\">" + MarkupEscaped(cell.Text) + "</td>";
    if (column.Key == "specimen" && !s.Figures.ConflictColumns.empty())
        return "<td><a href=\"#conflicts-" + std::to_string(index) + "\">" + MarkupEscaped(cell.Text) + "</a></td>";
    return Cell(cell.Text);
}

std::string SpecimenTable(const TRunReport& r) {
    const std::vector<const TSpecimenColumn*> columns = PageColumns();
    std::string html = "<table class=\"sortable\" id=\"specimens\"><thead><tr>";
    for (const TSpecimenColumn* c : columns) html += "<th>" + MarkupEscaped(std::string(c->Header)) + "</th>";
    html += "<th>Read bases</th><th>Phred ≥ 20 bases</th><th>Mean read Phred</th><th>Reads: raw / clear</th></tr></thead><tbody>";
    for (size_t k = 0; k < r.Specimens.size(); ++k) {
        const TReportSpecimen& s = r.Specimens[k];
        uint32_t bases = 0, phred20 = 0;
        double qualitySum = 0;
        uint32_t withQuality = 0;
        for (const auto& read : s.Reads) {
            bases += read.RawLength;
            phred20 += read.Phred20Bases;
            if (read.MeanPhred) {
                qualitySum += *read.MeanPhred * read.RawLength;
                withQuality += read.RawLength;
            }
        }
        html += "<tr>";
        for (const TSpecimenColumn* c : columns) html += PageCell(*c, s, k);
        html += Number(bases) + Number(phred20) +
                Optional(withQuality ? std::optional<double>(qualitySum / withQuality) : std::nullopt, 1) + ReadsCell(s) +
                "</tr>";
    }
    return html + "</tbody></table>";
}

std::string ConflictSection(const TRunReport& r) {
    std::string html;
    for (size_t k = 0; k < r.Specimens.size(); ++k) {
        const TReportSpecimen& s = r.Specimens[k];
        if (s.Figures.ConflictColumns.empty()) continue;
        html += "<h3 id=\"conflicts-" + std::to_string(k) + "\">" + MarkupEscaped(s.Name) +
                (s.Figures.Well.empty() ? "" : " (" + s.Figures.Well + ")") + "</h3><p>Columns: ";
        for (size_t i = 0; i < s.Figures.ConflictColumns.size(); ++i)
            html += (i ? ", " : "") + std::to_string(s.Figures.ConflictColumns[i]);
        html += "</p>";
        for (const auto& picture : s.Pictures)
            html += "<figure>" + picture.Svg + "<figcaption>Column " + std::to_string(picture.Column) + "</figcaption></figure>";
    }
    return html.empty() ? "<p class=\"muted\">No conflicting columns.</p>" : html;
}

std::string UnpairedSection(const TRunReport& r) {
    if (r.Unpaired.empty()) return "<p class=\"muted\">Every read was paired.</p>";
    std::string html = "<table class=\"sortable\" id=\"unpaired\"><thead><tr><th>Read</th><th>Why</th></tr></thead><tbody>";
    for (const auto& u : r.Unpaired) html += "<tr>" + Cell(u.Name) + Cell(u.Reason) + "</tr>";
    return html + "</tbody></table>";
}

std::string SettingsSection(const TRunReport& r) {
    std::string html = "<table id=\"settings\"><tbody>";
    for (const auto& [name, value] : r.Settings) html += "<tr><th>" + MarkupEscaped(name) + "</th>" + Cell(value) + "</tr>";
    return html + "</tbody></table>";
}
} // namespace

std::string ampliko::RunReportHTML(const TRunReport& r) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<link rel=\"icon\" href=\"data:,\">\n<title>" +
                       MarkupEscaped(r.Title) + "</title>\n<style>\n" + kStyle + "\n</style>\n</head>\n<body>\n";
    html += "<h1>" + MarkupEscaped(r.Title) + "</h1>\n<p class=\"muted\">Ampliko " + MarkupEscaped(r.Version) + " · " +
            std::to_string(r.Specimens.size()) + " specimens" +
            (r.Seconds ? " · time taken " + FixedText(*r.Seconds, 2) + " s" : std::string()) + "</p>\n";
    html += "<h2>Plate</h2>\n" + StatusLegend(r) + PlateMap(r, {ReportStatuses(), StatusOf, "s-", "Plate map"}) + "\n";
    if (std::any_of(r.Specimens.begin(), r.Specimens.end(),
                    [](const TReportSpecimen& s) { return !s.Figures.CloneVerdict.empty(); }))
        html += "<h2>Clone check</h2>\n" + VerdictLegend(r) + PlateMap(r, {Verdicts(), VerdictOf, "c-", "Clone check map"}) +
                "\n" + CloneTable(r) + "\n";
    html += "<h2>Reads</h2>\n<div class=\"plots\">" + HistogramSVG(r.ReadLengths, "Read length", "bases") +
            HistogramSVG(r.ReadMeanQualities, "Mean read quality", "Phred") + "</div>\n";
    html += "<h2>Specimens</h2>\n" + SpecimenTable(r) + "\n";
    html += "<h2>Conflicts</h2>\n" + ConflictSection(r) + "\n";
    if (!r.Editing.empty()) html += "<h2>Genome editing</h2>\n" + EditingSection(r) + "\n";
    html += "<h2>Unpaired reads</h2>\n" + UnpairedSection(r) + "\n";
    html += "<h2>Settings</h2>\n" + SettingsSection(r) + "\n";
    html += "<script>\n" + std::string(kScript) + "\n</script>\n</body>\n</html>\n";
    return html;
}
