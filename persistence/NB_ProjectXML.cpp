#include "core/NB_DataObjects.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_Base64EncoderDecoder.h"
#include "persistence/NB_XMLText.h"

#include <pugixml.hpp>

#include <charconv>
#include <filesystem>

namespace {

std::string Attr(const char* name, const std::string& escapedValue) {
    return std::string(" ") + name + "=\"" + escapedValue + "\"";
}
std::string Attr(const char* name, int64_t value) { return Attr(name, std::to_string(value)); }
std::string Attr(const char* name, bool value) { return Attr(name, std::string(value ? "true" : "false")); }

std::string ContigElement(const TContig& c) {
    return "    <contig" + Attr("name", XMLEscapeLatin1(c.Name)) +
           Attr("consensus", CodesToLetters(SourceNibbles(c.Consensus))) +
           Attr("consensustype", int64_t{c.ConsensusType}) +
           Attr("basestate", Base64Encode(std::string(c.BaseState.begin(), c.BaseState.end()))) +
           Attr("offset", int64_t{c.Offset}) + ">\r\n    </contig>\r\n";
}

std::string SampleElement(const TSample& s) {
    std::string out = "    <sample" + Attr("name", XMLEscapeBytes(s.Name)) +
                      Attr("src_sequence", CodesToLetters(SourceNibbles(s.SSSeq))) +
                      Attr("edit_sequence", CodesToLetters(EditNibbles(s.SSSeq))) +
                      Attr("sampletype", int64_t{s.SampleType}) +
                      Attr("qualityscores", Base64Encode(s.QualityScores)) +
                      Attr("lefttrim", int64_t{s.LeftTrim}) + Attr("righttrim", int64_t{s.RightTrim}) +
                      Attr("contigid", int64_t{s.ContigID}) + Attr("offset", int64_t{s.Offset}) +
                      Attr("isselected", s.IsSelected) + Attr("reverse", s.IsReverseComplementary) +
                      Attr("srctype", int64_t{s.SrcType}) + Attr("srcfile", URLEncode(s.SrcFile)) + ">";
    for (const auto& a : s.Annotation)
        out += "      <annotation" + Attr("position", int64_t{a.Pos}) + Attr("length", int64_t{a.Length}) +
               Attr("color", int64_t{a.Color}) + Attr("caption", XMLEscapeLatin1(a.Caption)) +
               Attr("comment", XMLEscapeLatin1(a.Comment)) + " />";
    if (s.SignalData) out += s.SignalData->AsXML();
    return out + "  </sample>\r\n";
}

} // namespace

void TAssemblyProject::SaveXMLFile(const std::string& AInFile) const {
    TAtomicFileWriter file(AInFile);
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                      "<!-- ===================================================================== -->\r\n"
                      "<!--  Sequencing reads, contigs and their edits                          -->\r\n"
                      "<!--  Project:   Saved from Ampliko                                     -->\r\n"
                      "<!-- ===================================================================== -->\r\n";
    out += "<project" + Attr("application", std::string("Ampliko")) + Attr("version", std::string("1.0")) +
           Attr("name", XMLEscapeLatin1(ProjectName)) + ">\r\n";
    out += "<comments" + Attr("content", Base64Encode(Latin1FromUTF8(ProjectComments))) + " />\r\n";
    if (!Contig.empty()) {
        out += "  <contigs" + Attr("count", static_cast<int64_t>(Contig.size())) + ">\r\n";
        for (const auto& c : Contig) out += ContigElement(c);
        out += "  </contigs>\r\n";
    }
    file.Write(out);
    // Samples one by one: a project of traces runs to hundreds of megabytes.
    if (!Sample.empty()) {
        file.Write("  <samples" + Attr("count", static_cast<int64_t>(Sample.size())) + ">\r\n");
        for (const auto& s : Sample) file.Write(SampleElement(s));
        file.Write("</samples>\r\n");
    }
    file.Write("</project>\r\n");
    file.Commit();
}

namespace {

// Reads one project file into the project; on any error the project is put back as it was.
class TProjectFileReader {
public:
    TProjectFileReader(TAssemblyProject& p, std::string file) : P(p), File(std::move(file)) {}

    void Read() {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_file(File.c_str());
        if (!parsed)
            throw EFileError(File, std::string("not a readable project file: ") + parsed.description() +
                                       " at byte " + std::to_string(parsed.offset));
        FileSize = std::filesystem::file_size(File);
        const size_t samplesBefore = P.Sample.size();
        const std::string nameBefore = P.ProjectName, commentsBefore = P.ProjectComments;
        ContigBase = P.Contig.size();
        try {
            for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) Visit(n);
        } catch (...) {
            P.Sample.resize(samplesBefore);
            P.Contig.resize(ContigBase);
            P.ProjectName = nameBefore;
            P.ProjectComments = commentsBefore;
            throw;
        }
        P.SortAllContigs();
    }

private:
    void Visit(const pugi::xml_node& n) {
        if (n.type() != pugi::node_element) return;
        Act(n);
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) Visit(c);
    }

    [[noreturn]] void Fail(const pugi::xml_node& e, const std::string& reason) const {
        throw EFileError(File, "element <" + std::string(e.name()) + "> at byte " +
                                   std::to_string(e.offset_debug()) + ": " + reason);
    }

    int64_t Number(const pugi::xml_node& e, const char* name) const {
        const char* text = e.attribute(name).value();
        if (!*text) return 0;
        int64_t v = 0;
        const char* end = text + std::char_traits<char>::length(text);
        auto [ptr, ec] = std::from_chars(text, end, v);
        if (ec != std::errc() || ptr != end)
            Fail(e, std::string("attribute ") + name + " holds \"" + text + "\", not a whole number");
        return v;
    }

    TSample& LastSample(const pugi::xml_node& e) {
        if (P.Sample.empty()) Fail(e, "comes before any sample");
        return P.Sample.back();
    }

    void Act(const pugi::xml_node& e) {
        std::string name = e.name();
        for (auto& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (name == "project") {
            P.ProjectName = e.attribute("name").value();
            if (P.ProjectName.empty()) P.ProjectName = ExtractFileBaseName(File);
        } else if (name == "comments") {
            P.ProjectComments = UTF8FromLatin1(Base64Decode(e.attribute("content").value()));
        } else if (name == "contig") {
            ReadContig(e);
        } else if (name == "sample") {
            ReadSample(e);
        } else if (name == "annotation") {
            LastSample(e).Annotation.push_back({static_cast<int32_t>(Number(e, "position")),
                                                static_cast<int32_t>(Number(e, "length")),
                                                static_cast<int32_t>(Number(e, "color")),
                                                e.attribute("caption").value(), e.attribute("comment").value()});
        } else {
            ReadSignal(e, name);
        }
    }

    void ReadContig(const pugi::xml_node& e) {
        TContig c;
        c.Name = e.attribute("name").value();
        c.Consensus = LettersToCodes(e.attribute("consensus").value());
        for (auto& code : c.Consensus) code = static_cast<char>(static_cast<uint8_t>(code) & 15);
        c.ConsensusType = static_cast<int32_t>(Number(e, "consensustype"));
        const std::string states = Base64Decode(e.attribute("basestate").value());
        c.BaseState.assign(states.begin(), states.end());
        c.Offset = static_cast<int32_t>(Number(e, "offset"));
        P.Contig.push_back(std::move(c));
    }

    void ReadSample(const pugi::xml_node& e) {
        TSample s;
        s.Name = Latin1FromUTF8(e.attribute("name").value());
        const pugi::xml_attribute edit = e.attribute("edit_sequence"), source = e.attribute("src_sequence");
        if (edit && source) {
            // Both halves of each byte; the shorter string is padded with gaps.
            std::string editCodes = LettersToCodes(edit.value()), sourceCodes = LettersToCodes(source.value());
            for (std::string* codes : {&editCodes, &sourceCodes})
                for (auto& c : *codes) c = static_cast<char>(static_cast<uint8_t>(c) & 15);
            s.SSSeq = CombineNibbles(sourceCodes, editCodes);
        }
        s.SampleType = static_cast<int32_t>(Number(e, "sampletype"));
        s.QualityScores = Base64Decode(e.attribute("qualityscores").value());
        s.LeftTrim = static_cast<uint32_t>(Number(e, "lefttrim"));
        s.RightTrim = static_cast<uint32_t>(Number(e, "righttrim"));
        const int64_t contig = Number(e, "contigid");
        if (contig < 0) Fail(e, "contigid is negative");
        s.Offset = static_cast<uint32_t>(Number(e, "offset"));
        s.IsSelected = std::string(e.attribute("isselected").value()) == "true";
        s.IsReverseComplementary = std::string(e.attribute("reverse").value()) == "true";
        const int64_t srcType = Number(e, "srctype");
        s.SrcType = srcType >= TNone && srcType <= TFASTAQ ? static_cast<TSrcType>(srcType) : TNone;
        s.SrcFile = URLDecode(e.attribute("srcfile").value());
        if (contig > 0) {
            const size_t id = ContigBase + static_cast<size_t>(contig);
            // A file cannot describe more contigs than it has bytes; a larger number would make
            // empty contigs without end.
            if (static_cast<uint64_t>(contig) > FileSize)
                Fail(e, "contigid " + std::to_string(contig) + " is out of range");
            if (P.Contig.size() < id) P.Contig.resize(id);
            s.ContigID = static_cast<uint32_t>(id);
            P.Contig[id - 1].SeqID.push_back(static_cast<uint32_t>(P.Sample.size()));
        }
        P.Sample.push_back(std::move(s));
    }

    TTraceDataObject& Trace(const pugi::xml_node& e) {
        auto* t = dynamic_cast<TTraceDataObject*>(LastSample(e).SignalData.get());
        if (!t) Fail(e, "belongs to trace data, but the sample has none");
        return *t;
    }
    TFlowgramDataObject& Flowgram(const pugi::xml_node& e) {
        auto* f = dynamic_cast<TFlowgramDataObject*>(LastSample(e).SignalData.get());
        if (!f) Fail(e, "belongs to flowgram data, but the sample has none");
        return *f;
    }
    size_t Lane(const pugi::xml_node& e) {
        const int64_t lane = Number(e, "channel");
        if (lane < 0 || lane > 3) Fail(e, "channel " + std::to_string(lane) + " is not one of 0 to 3");
        return static_cast<size_t>(lane);
    }

    void ReadSignal(const pugi::xml_node& e, const std::string& name) {
        const std::string data = Base64Decode(e.text().get());
        if (name == "signal") {
            const std::string type = e.attribute("type").value();
            if (type == "trace") {
                LastSample(e).SignalData = std::make_unique<TTraceDataObject>();
            } else if (type == "flowgram") {
                auto f = std::make_unique<TFlowgramDataObject>();
                f->KeySequence = Latin1FromUTF8(e.attribute("keysequence").value());
                f->FlowChars = Latin1FromUTF8(e.attribute("flowchars").value());
                LastSample(e).SignalData = std::move(f);
            }
        } else if (name == "ploc") {
            Trace(e).PLOC = UnpackWords(data);
        } else if (name == "prob") {
            TTraceDataObject& t = Trace(e);
            t.TraceQualityValues[Lane(e)].assign(data.begin(), data.end());
        } else if (name == "raw") {
            TTraceDataObject& t = Trace(e);
            t.RawTrace[Lane(e)] = UnpackWords(data);
        } else if (name == "proc") {
            TTraceDataObject& t = Trace(e);
            t.ProcTrace[Lane(e)] = UnpackWords(data);
        } else if (name == "values") {
            Flowgram(e).FlowgramValues = UnpackWords(data);
        } else if (name == "index") {
            Flowgram(e).FlowIndex = UnpackWords(data);
        } else if (name == "scores") {
            Flowgram(e).FlowQualityValues.assign(data.begin(), data.end());
        }
    }

    TAssemblyProject& P;
    std::string File;
    size_t ContigBase = 0;
    uint64_t FileSize = 0;
};

} // namespace

void TAssemblyProject::AddXMLFile(const std::string& AInFile) { TProjectFileReader(*this, AInFile).Read(); }
