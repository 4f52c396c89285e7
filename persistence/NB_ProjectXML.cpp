/*
 * Saves a whole project as one XML document, and adds such a document to a project that may
 * already hold data. SaveXMLFile writes contigs before samples and puts annotations, coding
 * regions and signal inside their sample; the reader walks the elements in document order and
 * hangs such details on the sample stored last. It then repairs, checks and sorts. New data goes
 * behind the old, so the counts taken at the start turn the file's contig numbers into project
 * numbers and mark how far to cut back after an error.
 */
#include "persistence/NB_ProjectXML.h"
#include "core/NB_ContigLayout.h"
#include "core/NB_DataObjects.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Invariants.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_Base64EncoderDecoder.h"
#include "persistence/NB_SignalXML.h"
#include "persistence/internal/NB_XMLText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <set>

using namespace ampliko;

namespace {

// Takes text that is already escaped. Pass a std::string and not a literal: a char pointer
// converts to bool more readily than to std::string, so the attribute would read "true".
std::string Attr(const char* name, const std::string& escapedValue) {
    return std::string(" ") + name + "=\"" + escapedValue + "\"";
}
// Callers widen with int64_t{...} because a plain int suits this overload and the bool one equally
// well, and the call would not compile.
std::string Attr(const char* name, int64_t value) {
    return Attr(name, std::to_string(value));
}
// ReadSample compares with exactly "true", so another spelling here would be read as false.
std::string Attr(const char* name, bool value) {
    return Attr(name, std::string(value ? "true" : "false"));
}

// A name or caption as an attribute. Control characters that XML cannot carry are written as
// blanks there, and the exact bytes go beside it in Base64 under the name + "64", which this
// reader prefers; other readers still parse the file and see the blanks.
std::string TextAttr(const char* name, const std::string& value, std::string (*escape)(std::string_view)) {
    // escape must suit the encoding of value: XMLEscapeLatin1 for UTF-8 text, XMLEscapeBytes for
    // single-byte names. The companion holds value itself, before escaping, so the reader must not
    // convert it again.
    std::string out = Attr(name, escape(value));
    if (HasCharsXMLCannotCarry(value)) out += Attr((std::string(name) + "64").c_str(), Base64Encode(value));
    return out;
}
std::string TextAttr(const char* name, const std::string& utf8) {
    return TextAttr(name, utf8, XMLEscapeLatin1);
}
// Read back by Bytes(), as the two-argument TextAttr is by Text(). Mixing the pairs would change
// the encoding of a name with characters outside ASCII.
std::string BytesAttr(const char* name, const std::string& bytes) {
    return TextAttr(name, bytes, XMLEscapeBytes);
}

// The consensus quality is written for other programs; this reader computes it from the reads.
std::string ContigElement(const TAssemblyProject& p, size_t index) {
    // The contig's reads are not listed here; ReadSample rebuilds SeqID from the contigid of each
    // sample.
    const TContig& c = p.Contig[index];
    return "    <contig" + TextAttr("name", c.Name) + Attr("consensus", CodesToLetters(SourceNibbles(c.Consensus))) +
           Attr("consensustype", int64_t{c.ConsensusType}) +
           Attr("basestate", Base64Encode(std::string(c.BaseState.begin(), c.BaseState.end()))) +
           Attr("offset", int64_t{c.Offset}) +
           Attr("consensusquality", Base64Encode(CreateConsensusQuality(p, static_cast<int>(index)))) + ">\r\n    </contig>\r\n";
}

std::string SampleElement(const TSample& s) {
    // Each byte of SSSeq carries two codes; they go out as two letter strings and are joined again
    // by CombineNibbles. contigid counts from 1, with 0 for a read in no contig, and so relies on
    // the contigs being written in their project order.
    std::string out =
        "    <sample" + BytesAttr("name", s.Name) + Attr("src_sequence", CodesToLetters(SourceNibbles(s.SSSeq))) +
        Attr("edit_sequence", CodesToLetters(EditNibbles(s.SSSeq))) + Attr("sampletype", int64_t{s.SampleType}) +
        Attr("qualityscores", Base64Encode(s.QualityScores)) + Attr("qualityoffset", int64_t{s.QualityOffset}) +
        Attr("lefttrim", int64_t{s.LeftTrim}) + Attr("righttrim", int64_t{s.RightTrim}) + Attr("contigid", int64_t{s.ContigID}) +
        Attr("offset", int64_t{s.Offset}) + Attr("isselected", s.IsSelected) + Attr("reverse", s.IsReverseComplementary) +
        Attr("srctype", int64_t{s.SrcType}) + Attr("srcfile", URLEncode(s.SrcFile)) +
        (s.SecondaryCalls.empty() ? std::string() : Attr("secondary_calls", CodesToLetters(s.SecondaryCalls))) + ">";
    for (const auto& a : s.Annotation)
        out += "      <annotation" + Attr("position", int64_t{a.Pos}) + Attr("length", int64_t{a.Length}) +
               Attr("color", int64_t{a.Color}) + TextAttr("caption", a.Caption) + TextAttr("comment", a.Comment) + " />";
    for (const TCodingRegion& r : s.CodingRegions)
        out += "      <codingregion" + TextAttr("label", r.Label) + TextAttr("location", r.Location) +
               Attr("codonstart", int64_t{r.CodonStart}) + Attr("table", int64_t{r.Table}) + " />";
    if (s.SignalData) out += SignalAsXML(*s.SignalData);
    return out + "  </sample>\r\n";
}

} // namespace

void ampliko::SaveXMLFile(const TAssemblyProject& project, const std::string& AInFile) {
    TAtomicFileWriter file(AInFile);
    std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                      "<!-- ===================================================================== -->\r\n"
                      "<!--  Sequencing reads, contigs and their edits                          -->\r\n"
                      "<!--  Project:   Saved from Ampliko                                     -->\r\n"
                      "<!-- ===================================================================== -->\r\n";
    out += "<project" + Attr("application", std::string("Ampliko")) + Attr("version", std::string("1.0")) +
           TextAttr("name", project.ProjectName) + ">\r\n";
    // Converted to Latin-1 and then encoded; the reader decodes first and converts after. The
    // Base64 alphabet has no character that needs escaping.
    out += "<comments" + Attr("content", Base64Encode(Latin1FromUTF8(project.ProjectComments))) + " />\r\n";
    // Contigs have to come before samples, since the reader limits a sample's contigid by the
    // contig elements met so far. It does not use the count attributes.
    if (!project.Contig.empty()) {
        out += "  <contigs" + Attr("count", static_cast<int64_t>(project.Contig.size())) + ">\r\n";
        for (size_t c = 0; c < project.Contig.size(); ++c) out += ContigElement(project, c);
        out += "  </contigs>\r\n";
    }
    file.Write(out);
    // Samples one by one: a project of traces runs to hundreds of megabytes.
    if (!project.Sample.empty()) {
        file.Write("  <samples" + Attr("count", static_cast<int64_t>(project.Sample.size())) + ">\r\n");
        for (const auto& s : project.Sample) file.Write(SampleElement(s));
        file.Write("</samples>\r\n");
    }
    file.Write("</project>\r\n");
    // Reached only when each write above has returned; an exception on the way skips the commit.
    file.Commit();
}

namespace {

// Lines of a message, at most twenty of them.
std::string JoinLines(const std::vector<std::string>& lines) {
    // Of 23 lines the first twenty are given, followed by "… and 3 more".
    std::string out;
    for (size_t i = 0; i < lines.size() && i < 20; ++i) out += (i ? "\n" : "") + lines[i];
    if (lines.size() > 20) out += "\n… and " + std::to_string(lines.size() - 20) + " more";
    return out;
}

// Reads one project file into the project; on any error the project is put back as it was.
class TProjectFileReader {
public:
    TProjectFileReader(TAssemblyProject& p, std::string file) : P(p), File(std::move(file)) {}

    void Read() {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_file(File.c_str());
        // Parsing comes before the project is touched, so a failure here leaves nothing to undo.
        if (!parsed)
            throw EFileError(File, std::string("not a readable project file: ") + parsed.description() + " at byte " +
                                       std::to_string(parsed.offset));
        FileSize = std::filesystem::file_size(File);
        // Samples and contigs are appended, so their old counts are enough to cut them off again.
        // Name and comments are overwritten by the file's and need copies.
        const size_t samplesBefore = P.Sample.size();
        const std::string nameBefore = P.ProjectName, commentsBefore = P.ProjectComments;
        ContigBase = P.Contig.size();
        SampleBase = samplesBefore;
        try {
            VisitAll(doc);
            // The order matters. CheckOffsets runs before CheckContigs because the latter measures
            // columns by those offsets and may clear a consensus that counts towards the offset
            // limit. CheckInvariants comes last, to judge the repaired values and not refuse a
            // file for something already mended.
            for (size_t i = SampleBase; i < P.Sample.size(); ++i) RepairSampleValues(i);
            CheckOffsets();
            CheckContigs();
            CheckInvariants();
        } catch (...) {
            P.Sample.resize(samplesBefore);
            P.Contig.resize(ContigBase);
            P.ProjectName = nameBefore;
            P.ProjectComments = commentsBefore;
            throw;
        }
        SortAllContigs(P);
        // Said only once the file is accepted; a refused file is reported by its exception alone.
        if (!Repairs.empty()) P.Host().ShowMessage("Values out of range were repaired on reading:\n" + JoinLines(Repairs), File);
    }

private:
    // Depth first, in document order, without recursion: a file nested hundreds of thousands
    // of levels deep must not exhaust the stack.
    void VisitAll(const pugi::xml_document& doc) {
        // For an element a holding b and c the order is a, b, c; from c the inner loop climbs to
        // a, finds no sibling there either, reaches the document and ends. Act runs before the
        // step down, so a sample is stored by the time its annotations and signal come. Comments
        // and text nodes are passed over.
        pugi::xml_node n = doc.first_child();
        while (n) {
            const bool element = n.type() == pugi::node_element;
            if (element) Act(n);
            if (element && n.first_child()) {
                n = n.first_child();
                continue;
            }
            while (n && !n.next_sibling()) {
                n = n.parent();
                if (n == doc) return;
            }
            if (n) n = n.next_sibling();
        }
    }

    [[noreturn]] void Fail(const pugi::xml_node& e, const std::string& reason) const {
        throw EFileError(File,
                         "element <" + std::string(e.name()) + "> at byte " + std::to_string(e.offset_debug()) + ": " + reason);
    }

    int64_t Number(const pugi::xml_node& e, const char* name) const {
        // A missing or empty attribute counts as 0. Otherwise the whole text must be one number:
        // "12a", " 12" and "+12" are refused, and so is a number too large for 64 bits, with the
        // same message.
        const char* text = e.attribute(name).value();
        if (!*text) return 0;
        int64_t v = 0;
        const char* end = text + std::char_traits<char>::length(text);
        auto [ptr, ec] = std::from_chars(text, end, v);
        if (ec != std::errc() || ptr != end)
            Fail(e, std::string("attribute ") + name + " holds \"" + text + "\", not a whole number");
        return v;
    }

    // Base64 data of an attribute; a character outside the code would silently cut the data
    // short, so the file is refused instead.
    std::string Decoded(const pugi::xml_node& e, const char* name) const {
        // A "=" at the end is refused too, as it is not in the alphabet; SignalData is more
        // lenient. The position in the message counts from 1.
        const std::string_view text = e.attribute(name).value();
        if (const size_t bad = FirstNonBase64(text); bad != std::string_view::npos)
            Fail(e, std::string("attribute ") + name + " is not Base64 data (character " + std::to_string(bad + 1) + ")");
        return Base64Decode(text);
    }

    // Text as written by TextAttr: the exact bytes from the Base64 companion where there is one.
    std::string Text(const pugi::xml_node& e, const char* name) const {
        const std::string exact = std::string(name) + "64";
        if (e.attribute(exact.c_str())) return Decoded(e, exact.c_str());
        return e.attribute(name).value();
    }
    // Like Text, but for names kept as single bytes: pugixml delivers UTF-8, so the plain
    // attribute is turned back into Latin-1. The companion already holds the exact bytes and is
    // not converted.
    std::string Bytes(const pugi::xml_node& e, const char* name) const {
        const std::string exact = std::string(name) + "64";
        if (e.attribute(exact.c_str())) return Decoded(e, exact.c_str());
        return Latin1FromUTF8(e.attribute(name).value());
    }

    void Repair(const std::string& where, const std::string& what) { Repairs.push_back(where + ": " + what); }
    static std::string SampleWhere(const std::string& name, ptrdiff_t byte) {
        return "sample \"" + NameForMessage(name) + "\" (element <sample> at byte " + std::to_string(byte) + ")";
    }
    // For samples already stored. SampleBytes starts with this file's first sample, hence the
    // subtraction, and i must not be below SampleBase. ReadSample, whose sample is not stored yet,
    // passes name and byte itself.
    std::string SampleWhere(size_t i) const { return SampleWhere(P.Sample[i].Name, SampleBytes[i - SampleBase]); }
    static std::string ContigWhere(const std::string& name, ptrdiff_t byte) {
        return "contig \"" + NameForMessage(name) + "\" (element <contig> at byte " + std::to_string(byte) + ")";
    }

    TSample& LastSample(const pugi::xml_node& e) {
        if (P.Sample.empty()) Fail(e, "comes before any sample");
        return P.Sample.back();
    }

    void Act(const pugi::xml_node& e) {
        // Names match in any letter case. What is not named here goes on to ReadSignal, which
        // ignores names it does not know; containers such as contigs and samples thus have no
        // effect of their own, while their children are still visited.
        std::string name = e.name();
        for (auto& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (name == "project") {
            P.ProjectName = Text(e, "name");
            if (P.ProjectName.empty()) P.ProjectName = ExtractFileBaseName(File);
        } else if (name == "comments") {
            P.ProjectComments = UTF8FromLatin1(Decoded(e, "content"));
        } else if (name == "contig") {
            ReadContig(e);
        } else if (name == "sample") {
            ReadSample(e);
        } else if (name == "annotation") {
            LastSample(e).Annotation.push_back({static_cast<int32_t>(NumberWithin(e, "position", INT32_MIN, INT32_MAX)),
                                                static_cast<int32_t>(NumberWithin(e, "length", INT32_MIN, INT32_MAX)),
                                                static_cast<int32_t>(NumberWithin(e, "color", INT32_MIN, INT32_MAX)),
                                                Text(e, "caption"), Text(e, "comment")});
        } else if (name == "codingregion") {
            LastSample(e).CodingRegions.push_back({Text(e, "label"), Text(e, "location"),
                                                   static_cast<int>(NumberWithin(e, "codonstart", 1, 3)),
                                                   static_cast<int>(NumberWithin(e, "table", INT32_MIN, INT32_MAX))});
        } else {
            ReadSignal(e, name);
        }
    }

    // Any layout the program writes reopens: offsets are bounded only by the data, so no
    // column lies further right than all bases of the file put end to end (larger offsets
    // cannot come from a real layout and would make layouts of gigabytes of gaps).
    void CheckOffsets() const {
        // With one consensus of 500 columns and reads of 400 and 300 bases the limit is 1200: the
        // longer read may start at offset 800 (800 + 400 = 1200) but not at 801. Only this file's
        // contigs and samples count, not those the project held before.
        uint64_t limit = 0;
        for (size_t c = ContigBase; c < P.Contig.size(); ++c) limit += P.Contig[c].Consensus.size();
        for (size_t i = SampleBase; i < P.Sample.size(); ++i) limit += P.Sample[i].SSSeq.size();
        for (size_t i = SampleBase; i < P.Sample.size(); ++i) {
            const TSample& s = P.Sample[i];
            if (s.ContigID == 0) continue;
            if (s.Offset + s.SSSeq.size() > limit)
                throw EFileError(File, "element <sample> at byte " + std::to_string(SampleBytes[i - SampleBase]) + ": offset " +
                                           std::to_string(s.Offset) + " lies beyond the end of its contig (at most " +
                                           std::to_string(limit) + " columns)");
        }
    }

    // Both ends are allowed. A missing attribute counts as 0 and is therefore refused where 0 lies
    // outside the range, as for codonstart with its 1 to 3.
    int64_t NumberWithin(const pugi::xml_node& e, const char* name, int64_t low, int64_t high) const {
        const int64_t v = Number(e, name);
        if (v < low || v > high)
            Fail(e, std::string("attribute ") + name + " holds " + std::to_string(v) + ", outside " + std::to_string(low) +
                        " to " + std::to_string(high));
        return v;
    }

    void ReadContig(const pugi::xml_node& e) {
        TContig c;
        c.Name = Text(e, "name");
        c.Consensus = LettersToCodes(e.attribute("consensus").value());
        for (auto& code : c.Consensus) code = static_cast<char>(static_cast<uint8_t>(code) & 15);
        c.ConsensusType = static_cast<int32_t>(NumberWithin(e, "consensustype", INT32_MIN, INT32_MAX));
        // Every value but majority (0) reads as strict in the file's own rule; an unknown one
        // is strict, said so.
        if (c.ConsensusType < ctMajorityRule || c.ConsensusType > ctMixedBases) {
            Repair(ContigWhere(c.Name, e.offset_debug()),
                   "consensustype " + std::to_string(c.ConsensusType) + " is none of 0 to 3; strict (1) taken");
            c.ConsensusType = ctStrict;
        }
        const std::string states = Decoded(e, "basestate");
        c.BaseState.assign(states.begin(), states.end());
        // Capping at INT32_MAX keeps the cast below from overflowing. Negative offsets get through
        // here and are refused by CheckContigs, which can also name the columns allowed.
        const auto bound = static_cast<int64_t>(std::min<uint64_t>(FileSize, INT32_MAX));
        c.Offset = static_cast<int32_t>(NumberWithin(e, "offset", -bound, bound));
        P.Contig.push_back(std::move(c));
        // Contigs that ReadSample makes on its own get no entry here; CheckContigs gives -1 as the
        // byte of a contig past the end of this list.
        ContigBytes.push_back(e.offset_debug());
        ++ContigsRead;
    }

    void ReadSample(const pugi::xml_node& e) {
        TSample s;
        s.Name = Bytes(e, "name");
        const pugi::xml_attribute edit = e.attribute("edit_sequence"), source = e.attribute("src_sequence");
        // Both attributes are needed. With either missing the read has no bases, and the steps
        // below keep it out of any contig.
        if (edit && source) {
            // Both halves of each byte; the shorter string is padded with gaps.
            std::string editCodes = LettersToCodes(edit.value()), sourceCodes = LettersToCodes(source.value());
            for (std::string* codes : {&editCodes, &sourceCodes})
                for (auto& c : *codes) c = static_cast<char>(static_cast<uint8_t>(c) & 15);
            s.SSSeq = CombineNibbles(sourceCodes, editCodes);
        }
        const int64_t sampleType = Number(e, "sampletype");
        s.SampleType = sampleType == stReference ? stReference : stRead;
        if (sampleType != stRead && sampleType != stReference)
            Repair(SampleWhere(s.Name, e.offset_debug()),
                   "sampletype " + std::to_string(sampleType) + " is neither 0 (read) nor 1 (reference); 0 taken");
        s.QualityScores = Decoded(e, "qualityscores");
        s.LeftTrim = static_cast<uint32_t>(NumberWithin(e, "lefttrim", 0, UINT32_MAX));
        s.RightTrim = static_cast<uint32_t>(NumberWithin(e, "righttrim", 0, UINT32_MAX));
        // A contig number names a contig of this file: those listed before the samples and at
        // most one more per sample; a larger number would make empty contigs without end.
        const int64_t contig =
            NumberWithin(e, "contigid", 0, static_cast<int64_t>(ContigsRead + P.Sample.size() - SampleBase + 1));
        s.Offset =
            static_cast<uint32_t>(NumberWithin(e, "offset", 0, static_cast<int64_t>(std::min<uint64_t>(FileSize, UINT32_MAX))));
        s.IsSelected = std::string(e.attribute("isselected").value()) == "true";
        s.IsReverseComplementary = std::string(e.attribute("reverse").value()) == "true";
        const int64_t srcType = Number(e, "srctype");
        // The range is tested before the cast, so a number outside the enumeration becomes TNone.
        // The comparison after it detects the change, since s.SrcType then differs from the number
        // read.
        s.SrcType = srcType >= TNone && srcType <= TFASTAQ ? static_cast<TSrcType>(srcType) : TNone;
        if (srcType != s.SrcType)
            Repair(SampleWhere(s.Name, e.offset_debug()),
                   "srctype " + std::to_string(srcType) + " is none of 0 to " + std::to_string(TFASTAQ) + "; 0 (none) taken");
        s.SrcFile = URLDecode(e.attribute("srcfile").value());
        s.SecondaryCalls = LettersToCodes(e.attribute("secondary_calls").value());
        // Files written before offsets were kept tell it by their source and characters.
        s.QualityOffset = *e.attribute("qualityoffset").value()
                              ? static_cast<uint8_t>(NumberWithin(e, "qualityoffset", 0, kIlluminaQualityOffset))
                              : InferQualityOffset(s);
        // A read without bases has no place in a contig: at its offset it would only stretch the
        // contig's columns, past what any base of it covers (and past what the file, saved
        // again, would allow).
        if (contig > 0 && s.SSSeq.empty()) {
            Repair(SampleWhere(s.Name, e.offset_debug()),
                   "a read without bases in contig " + std::to_string(contig) + "; taken out of it");
            // The block below is skipped for such a read, so no contig lists it and its offset has
            // no meaning left.
            s.Offset = 0;
        }
        if (contig > 0 && !s.SSSeq.empty()) {
            // The file counts its contigs from 1. In a project that held 5 contigs, the file's
            // contig 2 becomes number 7, stored at index 6.
            const size_t id = ContigBase + static_cast<size_t>(contig);
            if (P.Contig.size() < id) {
                // Worded before the resize because the text is built from the old size. With 2
                // contigs in an otherwise empty project, contigid 4 reports that contigs 3 to 4
                // were made; contig 3 starts without reads.
                Repair(SampleWhere(s.Name, e.offset_debug()),
                       "contigid " + std::to_string(contig) + " names no contig of the file; " +
                           (P.Contig.size() + 1 == id ? "contig " + std::to_string(contig) + " was"
                                                      : "contigs " + std::to_string(P.Contig.size() - ContigBase + 1) + " to " +
                                                            std::to_string(contig) + " were") +
                           " made for it");
                P.Contig.resize(id);
            }
            s.ContigID = static_cast<uint32_t>(id);
            // SeqID holds positions counted from 0, while ContigID counts from 1. The sample is
            // not stored yet, so the present size is the position it is about to get; storing it
            // first would make this entry one too high.
            P.Contig[id - 1].SeqID.push_back(static_cast<uint32_t>(P.Sample.size()));
        }
        P.Sample.push_back(std::move(s));
        SampleBytes.push_back(e.offset_debug());
    }

    // Values a hand-edited file may hold that no layout has: each is set to what the program
    // would have written, and said.
    void RepairSampleValues(size_t i) {
        TSample& s = P.Sample[i];
        const auto n = static_cast<uint32_t>(std::min<size_t>(s.SSSeq.size(), UINT32_MAX));
        // Trims count bases from 1, so n itself is still allowed. With 100 bases a left trim of
        // 150 becomes 1 and a right trim of 150 becomes 100; without bases both become 0. A trim
        // of 0 is left alone.
        auto trim = [&](uint32_t& value, const char* name, uint32_t repaired) {
            if (value <= n) return;
            Repair(SampleWhere(i), std::string(name) + " " + std::to_string(value) + " lies beyond its " + std::to_string(n) +
                                       " bases; " + std::to_string(repaired) + " taken");
            value = repaired;
        };
        trim(s.LeftTrim, "lefttrim", n > 0 ? 1 : 0);
        trim(s.RightTrim, "righttrim", n);
        // Compared only after both trims fit the read. A left trim of 60 with a right trim of 40
        // leaves no base between them, so in a read of 100 bases they become 1 and 100. A right
        // trim of 0 does not count as a crossing.
        if (s.LeftTrim > 1 && s.RightTrim > 0 && s.LeftTrim > s.RightTrim) {
            Repair(SampleWhere(i), "lefttrim " + std::to_string(s.LeftTrim) + " lies after righttrim " +
                                       std::to_string(s.RightTrim) + "; the whole read taken");
            s.LeftTrim = n > 0 ? 1 : 0;
            s.RightTrim = n;
        }
        // No scores at all is a valid state and stays so. Otherwise there must be one score per
        // base.
        if (!s.QualityScores.empty() && s.QualityScores.size() != s.SSSeq.size()) {
            Repair(SampleWhere(i),
                   std::to_string(s.QualityScores.size()) + " quality values for " + std::to_string(s.SSSeq.size()) + " bases; " +
                       (s.QualityScores.size() > s.SSSeq.size() ? "the extra ones dropped" : "the missing ones 0"));
            s.QualityScores.resize(s.SSSeq.size(), '\0');
        }
        if (s.ContigID == 0 && s.Offset != 0) {
            Repair(SampleWhere(i), "offset " + std::to_string(s.Offset) + " on a read in no contig; 0 taken");
            s.Offset = 0;
        }
        for (TAnnotation& a : s.Annotation) {
            // Computed in 64 bits, since position and length may each be near the 32-bit limit.
            // The last base is included: position 90 with length 20 ends at 109. A length of 0
            // ends one before its position and is allowed.
            const int64_t last = int64_t{a.Pos} + a.Length - 1;
            if (a.Pos >= 1 && a.Length >= 0 && last <= static_cast<int64_t>(n)) continue;
            Repair(SampleWhere(i), "annotation \"" + a.Caption + "\" at " + std::to_string(a.Pos) + " of length " +
                                       std::to_string(a.Length) + " lies outside its " + std::to_string(n) +
                                       " bases; cut to the read");
            // In a read of 100 bases, position 90 with length 20 keeps its start and gets length
            // 100 - 90 + 1 = 11. Position 0 with length 5 ends at 4 and becomes position 1, length
            // 4. One that ends before the read becomes length 0 at position 1. Without bases the
            // result is position 1, length 0.
            const int64_t first = std::clamp<int64_t>(a.Pos, 1, std::max<int64_t>(n, 1));
            a.Length = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(last, n) - first + 1, 0, n));
            a.Pos = static_cast<int32_t>(first);
        }
    }

    // A contig's consensus starts at or after its first sample column and before its last:
    // elsewhere no base of it would lie on a read.
    void CheckContigs() {
        for (size_t c = ContigBase; c < P.Contig.size(); ++c) {
            TContig& contig = P.Contig[c];
            // The end of the read that reaches furthest: reads of 100 bases at offset 0 and 80
            // bases at offset 50 give 130. It stays 0 for a contig without reads, for which only a
            // negative offset is refused.
            int64_t lastColumn = 0;
            for (uint32_t id : contig.SeqID)
                lastColumn = std::max<int64_t>(lastColumn, int64_t{P.Sample[id].Offset} + P.Sample[id].SSSeq.size());
            const int64_t byte = c - ContigBase < ContigBytes.size() ? ContigBytes[c - ContigBase] : -1;
            if (contig.Offset < 0 || (!contig.SeqID.empty() && contig.Offset > lastColumn))
                throw EFileError(File, "element <contig> at byte " + std::to_string(byte) + ": offset " +
                                           std::to_string(contig.Offset) + " lies outside the columns of its samples (0 to " +
                                           std::to_string(lastColumn) + ")");
            // A consensus longer than the columns its reads span, or none under reads, is no
            // consensus of them: it is made anew from the reads after reading.
            const int64_t width = lastColumn - contig.Offset;
            // With reads reaching column 130 and a contig offset of 10 the width is 120: a
            // consensus of 120 columns is kept, one of 121 is cleared. A contig without reads
            // keeps its consensus whatever the length. The base states go along, as they describe
            // the columns of the cleared consensus.
            if (!contig.SeqID.empty() && (contig.Consensus.empty() || static_cast<int64_t>(contig.Consensus.size()) > width)) {
                Repair(ContigWhere(contig.Name, byte), "a consensus of " + std::to_string(contig.Consensus.size()) +
                                                           " columns where its reads span " + std::to_string(width) +
                                                           "; made anew from its reads");
                contig.Consensus.clear();
                contig.BaseState.clear();
            }
            // Base states number one more than the consensus columns, 121 for 120. An empty list
            // is accepted, which also covers the contigs cleared just above.
            if (!contig.BaseState.empty() && contig.BaseState.size() != contig.Consensus.size() + 1) {
                Repair(ContigWhere(contig.Name, byte), "base states for " + std::to_string(contig.BaseState.size()) +
                                                           " columns where the consensus has " +
                                                           std::to_string(contig.Consensus.size() + 1) + "; set anew");
                contig.BaseState.assign(contig.Consensus.size() + 1, 0);
            }
        }
    }

    // What no repair above mends (a sample listed twice, a contig that does not list its
    // sample) refuses the file.
    void CheckInvariants() const {
        // Takes in the whole project, not just the part that came from this file.
        const std::vector<std::string> violations = ProjectInvariantViolations(P, true);
        if (!violations.empty()) throw EFileError(File, "the project does not hold together: " + JoinLines(violations));
    }

    TTraceDataObject& Trace(const pugi::xml_node& e) {
        // The cast gives null when the sample has no signal as well as when it has one of the
        // other kind. The signal element with its type must therefore come before the elements
        // that fill it.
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
        // RawTrace, ProcTrace and TraceQualityValues are indexed with this number, so it is
        // checked first. A missing channel counts as 0.
        if (lane < 0 || lane > 3) Fail(e, "channel " + std::to_string(lane) + " is not one of 0 to 3");
        return static_cast<size_t>(lane);
    }

    // The signal's Base64 text: decoding ends at the first character outside the code, as it
    // always has; trailing "=" and white space are nothing, but data after such a character is
    // lost, and that is said.
    std::string SignalData(const pugi::xml_node& e) {
        // "AB==" decodes silently, since only padding follows the B. In "AB*CD" the third
        // character is reported and the 2 after it are counted as dropped. A line break inside the
        // data ends it as well, and is reported when more data follows.
        const std::string_view text = e.text().get();
        const size_t bad = FirstNonBase64(text);
        if (bad != std::string_view::npos && text.find_first_not_of("= \t\r\n", bad) != std::string_view::npos)
            Repair(P.Sample.size() > SampleBase ? SampleWhere(P.Sample.size() - 1) : std::string("the file"),
                   "element <" + std::string(e.name()) + "> at byte " + std::to_string(e.offset_debug()) + ": character " +
                       std::to_string(bad + 1) + " (\"" + NameForMessage(text.substr(bad, 1)) +
                       "\") is not Base64 data; the data was read up to it and the " + std::to_string(text.size() - bad - 1) +
                       " characters after it were dropped");
        return Base64Decode(text);
    }

    void ReadSignal(const pugi::xml_node& e, const std::string& name) {
        static const std::set<std::string> kSignalElements{"ploc", "prob", "raw", "proc", "values", "index", "scores"};
        // Decoded only for the elements known to carry data, so the text of any other element is
        // neither checked nor reported.
        const std::string data = kSignalElements.count(name) ? SignalData(e) : std::string();
        if (name == "signal") {
            // A further signal element replaces the sample's earlier data. An unknown type creates
            // nothing, so for a sample without signal the data elements inside it are refused by
            // Trace or Flowgram.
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
            // UnpackWords joins two bytes into each word, high byte first, so these arrays must
            // have been written by PackWords or in the same order.
            Flowgram(e).FlowgramValues = UnpackWords(data);
        } else if (name == "index") {
            Flowgram(e).FlowIndex = UnpackWords(data);
        } else if (name == "scores") {
            Flowgram(e).FlowQualityValues.assign(data.begin(), data.end());
        }
    }

    TAssemblyProject& P;
    std::string File;
    // How many contigs and samples the project held before this file. Indices from here on belong
    // to the file; the repairs and the checks on offsets and contigs leave the earlier ones alone.
    size_t ContigBase = 0;
    size_t SampleBase = 0;
    // Counts contig elements only. With 2 of them and 3 samples read before, the next sample may
    // name contig 6 at most (2 + 3 + 1). Contigs made for a sample are not counted, so they cannot
    // raise that limit.
    size_t ContigsRead = 0;
    std::vector<ptrdiff_t> SampleBytes; // where each sample of this file starts, for messages
    std::vector<ptrdiff_t> ContigBytes; // and each contig
    std::vector<std::string> Repairs;   // values set to what the program would have written
    // Upper bound for the offsets in the file, applied while reading, before the base counts that
    // CheckOffsets needs are known.
    uint64_t FileSize = 0;
};

} // namespace

// A reader serves one file: its base counts, byte positions and repairs are never reset, so each
// call makes a new one.
void ampliko::AddXMLFile(TAssemblyProject& project, const std::string& AInFile) {
    TProjectFileReader(project, AInFile).Read();
}
