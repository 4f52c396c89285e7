#include "cli/NB_Summary.h"

#include "assembly/NB_Specimens.h"
#include "report/NB_SpecimenColumns.h"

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

// A cell of the specimen table: a number as written in the file, null where it is empty, the
// name always as text, the status and the well as text (null where empty).
TJSON SpecimenCell(const TSpecimenColumn& column, const std::string& cell) {
    if (column.Key == "specimen") return cell;
    if (cell.empty()) return TJSON();
    return column.IsNumber() ? TJSON::parse(cell) : TJSON(cell);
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
        out += ",\n \"specimens\":" + ArrayLines(p.SpecimenResults, [&](size_t, const TSpecimenResult& r) {
                   TJSON o = TJSON::object();
                   for (const TSpecimenColumn& c : SpecimenColumns()) o[std::string(c.Key)] = SpecimenCell(c, c.Cell(r).Text);
                   return o;
               });
    }
    return out + "}\n";
}
