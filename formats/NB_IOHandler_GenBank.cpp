#include "formats/NB_IOHandler_GenBank.h"

#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/NB_LineReader.h"

#include <array>
#include <optional>

using namespace ampliko;

namespace {
enum TFieldType {
    ftNone,
    ftLOCUS,
    ftName,
    ftACCESSION,
    ftVERSION,
    ftKEYWORDS,
    ftSOURCE,
    ftREFERENCE,
    ftFEATURES,
    ftSequence,
    ftCloseRecord
};

struct TKeyword {
    std::string_view Text;
    TFieldType Type;
};

constexpr TKeyword kGenBankKeywords[] = {{"LOCUS", ftLOCUS},       {"DEFINITION", ftName},     {"ACCESSION", ftACCESSION},
                                         {"VERSION", ftVERSION},   {"KEYWORDS", ftKEYWORDS},   {"SOURCE", ftSOURCE},
                                         {"  ORGANISM", ftSOURCE}, {"REFERENCE", ftREFERENCE}, {"  AUTHORS", ftREFERENCE},
                                         {"  TITLE", ftREFERENCE}, {"  JOURNAL", ftREFERENCE}, {"FEATURES", ftFEATURES},
                                         {"ORIGIN", ftSequence}};

constexpr TKeyword kEMBLKeywords[] = {
    {"XX", ftNone},      {"ID", ftLOCUS},  {"AC", ftACCESSION}, {"DT", ftVERSION},   {"DE", ftName},      {"KW", ftKEYWORDS},
    {"OS", ftSOURCE},    {"OC", ftSOURCE}, {"RN", ftREFERENCE}, {"RP", ftREFERENCE}, {"RA", ftREFERENCE}, {"RT", ftREFERENCE},
    {"RL", ftREFERENCE}, {"DR", ftNone},   {"FH", ftNone},      {"FT", ftFEATURES},  {"SQ", ftSequence}};

struct TFlatFileFormat {
    const TKeyword* Keywords;
    size_t KeywordCount;
    size_t KeywordColumn; // characters cut off a keyword line
    bool Embl;
};

std::optional<TFieldType> Classify(std::string_view line, const TFlatFileFormat& f) {
    for (size_t k = 0; k < f.KeywordCount; ++k)
        if (line.substr(0, f.Keywords[k].Text.size()) == f.Keywords[k].Text) return f.Keywords[k].Type;
    return std::nullopt;
}

// Letters of the sequence section up to "//" or the end of the file, upper-cased.
std::string ReadSequenceSection(TLineReader& in) {
    std::string letters;
    std::string_view line;
    while (in.Next(line)) {
        for (char c : line)
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters += static_cast<char>(c & ~0x20);
        if (line == "//") break;
    }
    return letters;
}

void ReadFlatFile(const std::string& file, TSampleArray& samples, const TFlatFileFormat& f) {
    TLineReader in(file);
    std::array<std::string, ftCloseRecord + 1> field;
    TFieldType current = ftNone;
    bool inEntry = false; // lines before the first entry (a release file's header) are not read
    std::string_view line;
    while (in.Next(line)) {
        std::string_view separator = "\r\n";
        auto type = Classify(line, f);
        inEntry = inEntry || type == ftLOCUS;
        if (!inEntry) continue;
        if (type) {
            // A keyword line that goes on with the field before it (EMBL repeats the code on
            // every line of a description) is joined like a continuation line, not glued on.
            if (*type != current || field[current].empty()) separator = {};
            current = *type;
            line = line.size() > f.KeywordColumn ? line.substr(f.KeywordColumn) : std::string_view();
            if (current == ftLOCUS)
                for (auto& text : field) text.clear();
        }
        if (current == ftNone) continue;
        if (current != ftSequence) {
            field[current].append(separator).append(line);
            continue;
        }
        TSample s = NewReadSample(file, TGENBANK);
        std::string accession = field[ftACCESSION];
        if (f.Embl && !accession.empty() && accession.back() == ';') accession.pop_back();
        s.Name = accession + " " + field[ftName];
        s.SSSeq = EncodeSequence(ReadSequenceSection(in));
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
        samples.push_back(std::move(s));
        current = ftNone;
    }
}
} // namespace

void ReadGenBankFile(const std::string& AInFile, TSampleArray& samples) {
    ReadFlatFile(AInFile, samples, {kGenBankKeywords, std::size(kGenBankKeywords), 12, false});
}

void ReadEMBLFile(const std::string& AInFile, TSampleArray& samples) {
    ReadFlatFile(AInFile, samples, {kEMBLKeywords, std::size(kEMBLKeywords), 5, true});
}
