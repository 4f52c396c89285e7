/*
 * Turns a read's signal data into an indented XML fragment. SignalAsXML picks the writer by the
 * object's runtime type, and that writer builds one signal element whose children all pass through
 * AppendChild. Sample arrays are turned into byte strings first and then Base64 encoded, so binary
 * values can sit inside XML text. No state is kept between calls.
 */
#include "persistence/NB_SignalXML.h"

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
    // `attributes` must be empty or start with a blank, because it is joined straight to the
    // element name. `count` is the number of values, not the length of the payload: three words
    // give count 3 whatever their encoded size. The Base64 alphabet has no square bracket, so the
    // payload cannot end the CDATA section early.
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

std::string TraceAsXML(const TTraceDataObject& t) {
    std::string out = "      <signal type=\"trace\">";
    if (!t.PLOC.empty()) AppendChild(out, "ploc", " type=\"word\"", t.PLOC.size(), PackWords(t.PLOC));
    // Unlike ploc, the lanes are written even when empty, with count 0, so a trace always has four
    // children of each kind, channels 0 to 3.
    for (int lane = 0; lane < 4; ++lane)
        AppendChild(out, "prob", Channel("byte", lane), t.TraceQualityValues[lane].size(), Bytes(t.TraceQualityValues[lane]));
    for (int lane = 0; lane < 4; ++lane)
        AppendChild(out, "raw", Channel("word", lane), t.RawTrace[lane].size(), PackWords(t.RawTrace[lane]));
    for (int lane = 0; lane < 4; ++lane)
        AppendChild(out, "proc", Channel("word", lane), t.ProcTrace[lane].size(), PackWords(t.ProcTrace[lane]));
    out += "      </signal>";
    return out;
}

std::string FlowgramAsXML(const TFlowgramDataObject& f) {
    // The key and flow letters come from the file as they are: escaped like every other byte string.
    std::string out = "      <signal type=\"flowgram\" keysequence=\"" + XMLEscapeBytes(f.KeySequence) + "\" flowchars=\"" +
                      XMLEscapeBytes(f.FlowChars) + "\">";
    if (!f.FlowgramValues.empty())
        AppendChild(out, "values", " type=\"word\"", f.FlowgramValues.size(), PackWords(f.FlowgramValues));
    if (!f.FlowIndex.empty()) AppendChild(out, "index", " type=\"word\"", f.FlowIndex.size(), PackWords(f.FlowIndex));
    if (!f.FlowQualityValues.empty())
        AppendChild(out, "scores", " type=\"byte\"", f.FlowQualityValues.size(), Bytes(f.FlowQualityValues));
    out += "      </signal>";
    return out;
}
} // namespace

std::string ampliko::SignalAsXML(const TDataObject& signal) {
    if (const auto* trace = dynamic_cast<const TTraceDataObject*>(&signal)) return TraceAsXML(*trace);
    if (const auto* flowgram = dynamic_cast<const TFlowgramDataObject*>(&signal)) return FlowgramAsXML(*flowgram);
    // Any other kind of signal yields an empty string, not an empty element.
    return {};
}
