#include "cli/NB_Summary.h"

#include "assembly/NB_Specimens.h"

#include <nlohmann/json.hpp>

#include <charconv>

using namespace ampliko;
using TJSON = nlohmann::ordered_json; // keys in the order they are set

namespace {
// Names are bytes read as ISO-8859-1; written with ensure_ascii, each non-ASCII byte comes out
// as \u00XX.
TJSON NameValue(const std::string& bytes) {
    std::string utf8;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string Dumped(const TJSON& value) {
    return value.dump(-1, ' ', true, TJSON::error_handler_t::replace);
}

TJSON SampleJSON(size_t index, const TSample& s) {
    TJSON o;
    o["index"] = index;
    o["name"] = NameValue(s.Name);
    o["length"] = s.SSSeq.size();
    o["left_trim"] = s.LeftTrim;
    o["right_trim"] = s.RightTrim;
    o["contig_id"] = s.ContigID == 0 ? TJSON() : TJSON(s.ContigID - 1);
    o["offset"] = s.Offset;
    o["reverse"] = s.IsReverseComplementary;
    o["selected"] = s.IsSelected;
    o["src_type"] = static_cast<int>(s.SrcType);
    o["quality_length"] = s.QualityScores.size();
    o["annotations"] = s.Annotation.size();
    o["signal"] = s.SignalData ? TJSON(s.SignalData->SignalKind()) : TJSON();
    return o;
}

TJSON ContigJSON(size_t index, const TContig& c) {
    TJSON o;
    o["index"] = index;
    o["name"] = NameValue(c.Name);
    o["length"] = c.Consensus.size();
    o["offset"] = c.Offset;
    o["samples"] = c.SeqID;
    return o;
}

// A cell of the specimen table: a number where it holds one, null where it is empty, text
// otherwise (the name, the status and the well).
TJSON SpecimenCell(const std::string& column, const std::string& cell) {
    if (column == "specimen") return cell; // a name, whatever it looks like; UTF-8 already
    if (cell.empty()) return TJSON();
    double number = 0;
    const auto read = std::from_chars(cell.data(), cell.data() + cell.size(), number);
    if (read.ec == std::errc() && read.ptr == cell.data() + cell.size()) return TJSON::parse(cell);
    return cell;
}

// One object a line, as the summary has always been laid out.
template <typename TItems, typename TMake> std::string ArrayLines(const TItems& items, TMake make) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\n  " : "\n  ") + Dumped(make(i, items[i]));
    return out + "]";
}
} // namespace

std::string ampliko::ProjectSummaryJSON(const TAssemblyProject& p) {
    std::string out = "{\"samples\":" + ArrayLines(p.Sample, SampleJSON);
    out += ",\n \"contigs\":" + ArrayLines(p.Contig, ContigJSON);
    if (!p.SpecimenResults.empty()) {
        const auto& columns = SpecimenTableColumns();
        out += ",\n \"specimens\":" + ArrayLines(p.SpecimenResults, [&](size_t, const TSpecimenResult& r) {
                   const std::vector<std::string> row = SpecimenTableRow(r);
                   TJSON o = TJSON::object();
                   for (size_t c = 0; c < columns.size(); ++c) o[columns[c]] = SpecimenCell(columns[c], row[c]);
                   return o;
               });
    }
    return out + "}\n";
}
