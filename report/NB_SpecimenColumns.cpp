/*
 * Defines the specimen columns once and writes the specimen table from them. Each column carries a
 * function that turns a TSpecimenResult into a cell holding display text and, for numbers, the
 * value behind it. SpecimenTableText walks the list in order for the header and again for each
 * result, so the two cannot drift apart. The JSON report goes through the same list but reads the
 * cell's number where there is one, and picks its columns by their report key.
 */
#include "report/NB_SpecimenColumns.h"

#include "assembly/NB_Specimens.h"
#include "core/NB_FileIO.h"

#include <cstdio>
#include <stdexcept>

using namespace ampliko;

namespace {
TSpecimenCell Text(std::string text) {
    return {std::move(text), std::nullopt};
}

TSpecimenCell Count(uint32_t n) {
    return {std::to_string(n), static_cast<double>(n)};
}

// A figure with decimals, or an empty cell where the specimen has none.
TSpecimenCell Figure(bool has, double value, int decimals) {
    // The empty cell has neither text nor number: it leaves a blank field in the table and becomes
    // null in the JSON, so a missing figure is not mistaken for 0.
    if (!has) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // The text is rounded but the number is not: 99.876 with two decimals gives "99.88" beside
    // 99.876.
    return {text, value};
}
} // namespace

const std::vector<TSpecimenColumn>& ampliko::SpecimenColumns() {
    using R = const TSpecimenResult&;
    // The order here is the table's column order. Decimals is -1 for text columns. A report key
    // must be unique and must not be "reads", "conflict_columns" or "clone_check", which
    // SpecimenJSON fills itself.
    static const std::vector<TSpecimenColumn> columns = {
        {"specimen", "Specimen", -1, "name", true, [](R r) { return Text(TextAsUTF8(r.Name)); }},
        {"reads", "Reads", 0, "", true, [](R r) { return Count(r.Reads); }},
        {"reads_joined", "Joined", 0, "", false, [](R r) { return Count(r.ReadsJoined); }},
        {"consensus_length", "Consensus", 0, "consensus_length", false, [](R r) { return Count(r.ConsensusLength); }},
        {"mean_quality", "Mean Q", 1, "mean_quality", true, [](R r) { return Figure(r.HasQuality, r.MeanQuality, 1); }},
        {"lowest_quality", "Lowest Q", 0, "", false,
         [](R r) { return r.HasQuality ? Count(static_cast<uint32_t>(r.LowestQuality)) : TSpecimenCell{}; }},
        {"ambiguous", "Ambiguous", 0, "", false, [](R r) { return Count(r.Ambiguous); }},
        {"conflicting", "Conflicts", 0, "conflicts", true, [](R r) { return Count(r.Conflicting); }},
        {"overlap_length", "Overlap", 0, "", false, [](R r) { return Count(r.OverlapLength); }},
        {"overlap_identity", "Identity %", 2, "overlap_identity", true,
         [](R r) { return Figure(r.OverlapLength > 0, r.OverlapIdentity, 2); }},
        {"status", "Status", -1, "status", true, [](R r) { return Text(r.Status); }},
        {"contigs", "Contigs", 0, "contigs", false, [](R r) { return Count(r.Contigs); }},
        {"clear_consensus_length", "Clear consensus", 0, "clear_consensus_length", true,
         [](R r) { return Count(r.ClearConsensusLength); }},
        {"clear_ambiguous", "Clear N/IUPAC", 0, "ambiguous", true, [](R r) { return Count(r.ClearAmbiguous); }},
        {"well", "Well", -1, "well", true, [](R r) { return Text(r.Well); }},
        {"heterozygous", "Heterozygous", 0, "", false, [](R r) { return Count(r.Heterozygous); }},
        {"clone_check", "Clone check", -1, "", false, [](R r) { return Text(CloneCheckText(r)); }},
    };
    return columns;
}

// Looks the key up by exact match and throws for an unknown one. The reference points into the
// static list and so stays valid until the program ends.
const TSpecimenColumn& ampliko::SpecimenColumn(std::string_view key) {
    for (const TSpecimenColumn& c : SpecimenColumns())
        if (c.Key == key) return c;
    throw std::out_of_range("no specimen column " + std::string(key));
}

std::string ampliko::SpecimenTableText(const TSpecimenResultArray& results, char separator) {
    auto field = [separator](const std::string& text) {
        // Names are what the reads were called: a tab, line break or the separator must not
        // break the table.
        std::string clean = TableCell(text); // the cells are UTF-8 already
        // Tab-separated cells go out as TableCell returns them. Otherwise a cell is quoted if it
        // holds a comma or a quote or starts with an apostrophe.
        if (separator == '\t' || (clean.find_first_of(",\"") == std::string::npos && !clean.starts_with('\''))) return clean;
        std::string quoted = "\"";
        // Quotes inside a quoted field are doubled: a "b", c becomes "a ""b"", c".
        for (char c : clean) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    };
    const auto& columns = SpecimenColumns();
    std::string out;
    // The separator goes before every column but the first, so no line ends with one. Without
    // results the table is this header alone.
    for (size_t c = 0; c < columns.size(); ++c) out += (c ? std::string(1, separator) : "") + std::string(columns[c].Key);
    out += "\n";
    for (const TSpecimenResult& r : results) {
        for (size_t c = 0; c < columns.size(); ++c) out += (c ? std::string(1, separator) : "") + field(columns[c].Cell(r).Text);
        out += "\n";
    }
    return out;
}
