#include "cli/NB_Summary.h"

#include "assembly/NB_Specimens.h"

#include <cstdio>

using namespace ampliko;

namespace {
// Names are bytes; anything outside printable ASCII is written as \u00XX, reading the byte as
// ISO-8859-1.
std::string JSONString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Appends "key":value pairs to one JSON object.
class TJSONObject {
public:
    TJSONObject& Field(const char* key, const std::string& rawValue) {
        Text += Text.size() > 1 ? ",\"" : "\"";
        Text += key;
        Text += "\":";
        Text += rawValue;
        return *this;
    }
    TJSONObject& Field(const char* key, uint64_t value) { return Field(key, std::to_string(value)); }
    TJSONObject& Field(const char* key, bool value) { return Field(key, std::string(value ? "true" : "false")); }
    std::string Close() { return Text + "}"; }

private:
    std::string Text = "{";
};

std::string SampleJSON(size_t index, const TSample& s) {
    std::string signal = "null";
    if (s.SignalData) {
        signal = "\"";
        signal += s.SignalData->SignalKind();
        signal += "\"";
    }
    return TJSONObject()
        .Field("index", uint64_t{index})
        .Field("name", JSONString(s.Name))
        .Field("length", uint64_t{s.SSSeq.size()})
        .Field("left_trim", uint64_t{s.LeftTrim})
        .Field("right_trim", uint64_t{s.RightTrim})
        .Field("contig_id", s.ContigID == 0 ? std::string("null") : std::to_string(s.ContigID - 1))
        .Field("offset", uint64_t{s.Offset})
        .Field("reverse", s.IsReverseComplementary)
        .Field("selected", s.IsSelected)
        .Field("src_type", uint64_t(static_cast<int>(s.SrcType)))
        .Field("quality_length", uint64_t{s.QualityScores.size()})
        .Field("annotations", uint64_t{s.Annotation.size()})
        .Field("signal", signal)
        .Close();
}

std::string ContigJSON(size_t index, const TContig& c) {
    std::string ids = "[";
    for (uint32_t id : c.SeqID) {
        if (ids.size() > 1) ids += ',';
        ids += std::to_string(id);
    }
    ids += ']';
    return TJSONObject()
        .Field("index", uint64_t{index})
        .Field("name", JSONString(c.Name))
        .Field("length", uint64_t{c.Consensus.size()})
        .Field("offset", std::to_string(c.Offset))
        .Field("samples", ids)
        .Close();
}
} // namespace

std::string ampliko::ProjectSummaryJSON(const TAssemblyProject& p) {
    std::string out = "{\"samples\":[";
    for (size_t i = 0; i < p.Sample.size(); ++i) out += (i ? ",\n  " : "\n  ") + SampleJSON(i, p.Sample[i]);
    out += "],\n \"contigs\":[";
    for (size_t i = 0; i < p.Contig.size(); ++i) out += (i ? ",\n  " : "\n  ") + ContigJSON(i, p.Contig[i]);
    out += "]";
    if (!p.SpecimenResults.empty()) {
        out += ",\n \"specimens\":[";
        const auto& columns = SpecimenTableColumns();
        for (size_t i = 0; i < p.SpecimenResults.size(); ++i) {
            const auto row = SpecimenTableRow(p.SpecimenResults[i]);
            TJSONObject o;
            for (size_t c = 0; c < columns.size(); ++c) {
                // Numbers as numbers, missing quality figures as null, names and status as text.
                const bool text = columns[c] == "specimen" || columns[c] == "status";
                o.Field(columns[c].c_str(), text ? JSONString(row[c]) : row[c].empty() ? std::string("null") : row[c]);
            }
            out += (i ? ",\n  " : "\n  ") + o.Close();
        }
        out += "]";
    }
    out += "}\n";
    return out;
}
