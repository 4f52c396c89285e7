#include "core/NB_DataObjects.h"
#include "persistence/NB_Base64EncoderDecoder.h"
#include "persistence/internal/NB_XMLText.h"

using namespace ampliko;

namespace {
std::string Bytes(const TNBByteArray& a) {
    return std::string(a.begin(), a.end());
}

// One data child on the element's single line: eight blanks, the opening tag, ten blanks and
// the CDATA, eight blanks and the closing tag.
void AppendChild(std::string& out, const char* name, const std::string& attributes, size_t count, std::string_view payload) {
    out += "        <";
    out += name;
    out += attributes;
    out += " count=\"" + std::to_string(count) + "\">          <![CDATA[";
    out += Base64Encode(payload);
    out += "]]>        </";
    out += name;
    out += '>';
}

std::string Channel(const char* type, int lane) {
    return std::string(" type=\"") + type + "\" channel=\"" + std::to_string(lane) + "\"";
}
} // namespace

std::string TTraceDataObject::AsXML() const {
    std::string out = "      <signal type=\"trace\">";
    if (!PLOC.empty()) AppendChild(out, "ploc", " type=\"word\"", PLOC.size(), PackWords(PLOC));
    for (int lane = 0; lane < 4; ++lane)
        AppendChild(out, "prob", Channel("byte", lane), TraceQualityValues[lane].size(), Bytes(TraceQualityValues[lane]));
    for (int lane = 0; lane < 4; ++lane)
        AppendChild(out, "raw", Channel("word", lane), RawTrace[lane].size(), PackWords(RawTrace[lane]));
    for (int lane = 0; lane < 4; ++lane)
        AppendChild(out, "proc", Channel("word", lane), ProcTrace[lane].size(), PackWords(ProcTrace[lane]));
    out += "      </signal>";
    return out;
}

std::string TFlowgramDataObject::AsXML() const {
    // The key and flow letters come from the file as they are: escaped like every other byte string.
    std::string out = "      <signal type=\"flowgram\" keysequence=\"" + XMLEscapeBytes(KeySequence) + "\" flowchars=\"" +
                      XMLEscapeBytes(FlowChars) + "\">";
    if (!FlowgramValues.empty()) AppendChild(out, "values", " type=\"word\"", FlowgramValues.size(), PackWords(FlowgramValues));
    if (!FlowIndex.empty()) AppendChild(out, "index", " type=\"word\"", FlowIndex.size(), PackWords(FlowIndex));
    if (!FlowQualityValues.empty())
        AppendChild(out, "scores", " type=\"byte\"", FlowQualityValues.size(), Bytes(FlowQualityValues));
    out += "      </signal>";
    return out;
}
