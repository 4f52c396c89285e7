#include "cli/NB_Summary.h"

#include <cstdio>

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

const char* Bool(bool b) { return b ? "true" : "false"; }

std::string SampleJSON(size_t index, const TSample& s) {
    std::string signal = s.SignalData ? "\"" + std::string(s.SignalData->SignalKind()) + "\"" : "null";
    long contigId = s.ContigID == 0 ? -1 : static_cast<long>(s.ContigID) - 1;
    return "{\"index\":" + std::to_string(index) + ",\"name\":" + JSONString(s.Name) +
           ",\"length\":" + std::to_string(s.SSSeq.size()) +
           ",\"left_trim\":" + std::to_string(s.LeftTrim) +
           ",\"right_trim\":" + std::to_string(s.RightTrim) +
           ",\"contig_id\":" + (contigId < 0 ? std::string("null") : std::to_string(contigId)) +
           ",\"offset\":" + std::to_string(s.Offset) +
           ",\"reverse\":" + Bool(s.IsReverseComplementary) +
           ",\"selected\":" + Bool(s.IsSelected) +
           ",\"src_type\":" + std::to_string(static_cast<int>(s.SrcType)) +
           ",\"quality_length\":" + std::to_string(s.QualityScores.size()) +
           ",\"annotations\":" + std::to_string(s.Annotation.size()) + ",\"signal\":" + signal +
           "}";
}

std::string ContigJSON(size_t index, const TContig& c) {
    std::string ids;
    for (uint32_t id : c.SeqID) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    return "{\"index\":" + std::to_string(index) + ",\"name\":" + JSONString(c.Name) +
           ",\"length\":" + std::to_string(c.Consensus.size()) +
           ",\"offset\":" + std::to_string(c.Offset) + ",\"samples\":[" + ids + "]}";
}
} // namespace

std::string ProjectSummaryJSON(const TAssemblyProject& p) {
    std::string out = "{\"samples\":[";
    for (size_t i = 0; i < p.Sample.size(); ++i)
        out += (i ? ",\n  " : "\n  ") + SampleJSON(i, p.Sample[i]);
    out += "],\n \"contigs\":[";
    for (size_t i = 0; i < p.Contig.size(); ++i)
        out += (i ? ",\n  " : "\n  ") + ContigJSON(i, p.Contig[i]);
    out += "]}\n";
    return out;
}
