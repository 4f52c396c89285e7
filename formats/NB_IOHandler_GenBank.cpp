/*
 * Turns GenBank and EMBL flat files into samples, one for each entry that reaches its sequence
 * section. Both formats run through ReadFlatFile, steered by a keyword table and a column width:
 * Classify tells which field a line opens, the texts gather in an array, and the sequence keyword
 * makes a sample out of what has gathered so far. Annotation therefore counts only when it stands
 * before the sequence. FeaturesOf and CodingRegionsOf then turn the feature table into coding
 * regions, and doubtful numbers there become remarks instead of stopping the read.
 */
#include "formats/NB_IOHandler_GenBank.h"

#include "core/NB_FileIO.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/NB_LineReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <optional>
#include <vector>

using namespace ampliko;

namespace {
// The values index the field array in ReadFlatFile, so they run from 0 without gaps, and
// ftCloseRecord, the last, sets its size; a new kind belongs before it.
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

// Compared with the start of the line, leading blanks included, which is why the subkeywords carry
// their two blanks. A heading that is not listed here counts as more text of the field before it.
constexpr TKeyword kGenBankKeywords[] = {{"LOCUS", ftLOCUS},       {"DEFINITION", ftName},     {"ACCESSION", ftACCESSION},
                                         {"VERSION", ftVERSION},   {"KEYWORDS", ftKEYWORDS},   {"SOURCE", ftSOURCE},
                                         {"  ORGANISM", ftSOURCE}, {"REFERENCE", ftREFERENCE}, {"  AUTHORS", ftREFERENCE},
                                         {"  TITLE", ftREFERENCE}, {"  JOURNAL", ftREFERENCE}, {"FEATURES", ftFEATURES},
                                         {"ORIGIN", ftSequence}};

// XX, DR and FH are listed as ftNone so that they end the field before them; unlisted, their lines
// would be appended to it.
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

// No value means a continuation line, which stays with the current field, whereas ftNone is a
// known line whose text is dropped.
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
        // Position numbers and blanks fall out by the letter test. Clearing bit 0x20 upper-cases
        // ASCII: 'a' (0x61) becomes 'A' (0x41).
        for (char c : line)
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters += static_cast<char>(c & ~0x20);
        if (line == "//") break;
    }
    return letters;
}

std::string_view Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string Unquoted(std::string_view value) {
    // The size test keeps a lone quote mark as it is: there front and back are the same character,
    // and size() - 2 would wrap round.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// A feature of the table: its key, location and qualifiers (name, value) as written.
struct TFeature {
    std::string Key, Location;
    std::vector<std::pair<std::string, std::string>> Qualifiers;
    std::string Qualifier(std::string_view name) const {
        for (const auto& [n, v] : Qualifiers)
            if (n == name) return Unquoted(v);
        return {};
    }
};

// The features of a feature table (lines joined by CR LF): a key stands `keyIndent` blanks in,
// locations and qualifiers further; a line that is neither goes on with what came before.
std::vector<TFeature> FeaturesOf(std::string_view table, size_t keyIndent) {
    std::vector<TFeature> features;
    size_t from = 0;
    while (from <= table.size()) {
        const size_t end = std::min(table.find("\r\n", from), table.size());
        const std::string_view line = table.substr(from, end - from);
        from = end + 2;
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string_view::npos) continue;
        const std::string_view text = Trimmed(line);
        if (indent == keyIndent) {
            const size_t space = text.find(' ');
            features.push_back({std::string(text.substr(0, space)),
                                space == std::string_view::npos ? std::string() : std::string(Trimmed(text.substr(space))),
                                {}});
        } else if (indent > keyIndent + 8 && !features.empty()) {
            // Lines indented between the two limits are ignored. That drops the GenBank table
            // heading: "Location/Qualifiers" keeps 9 blanks after the 12-column cut, which is
            // neither 5 nor more than 13.
            TFeature& f = features.back();
            if (text.front() == '/') {
                const size_t equals = text.find('=');
                f.Qualifiers.emplace_back(
                    std::string(text.substr(1, equals == std::string_view::npos ? text.size() - 1 : equals - 1)),
                    equals == std::string_view::npos ? std::string() : std::string(text.substr(equals + 1)));
            } else if (f.Qualifiers.empty()) {
                // A location is joined without a blank, so "join(1..10," and "20..30)" give
                // "join(1..10,20..30)"; the text of a qualifier gets one between its lines.
                f.Location += text;
            } else {
                f.Qualifiers.back().second.append(" ").append(text);
            }
        }
    }
    return features;
}

// The CDS features of a record, for the effects of changes on the proteins. A codon start or
// translation table that cannot be read is taken as 1, and said in `remarks`.
std::vector<TCodingRegion> CodingRegionsOf(std::string_view table, size_t keyIndent, const std::string& record,
                                           std::vector<std::string>& remarks) {
    std::vector<TCodingRegion> regions;
    for (const TFeature& f : FeaturesOf(table, keyIndent)) {
        if (f.Key != "CDS" || f.Location.empty()) continue;
        TCodingRegion r;
        r.Location = f.Location;
        for (const char* name : {"gene", "product", "locus_tag"})
            if (r.Label.empty()) r.Label = f.Qualifier(name);
        // With limits 1 to 3, "2" gives 2, "5" is clamped to 3 with a remark, and "2x" or a number
        // too large for int gives 1 with a remark. A missing or empty qualifier gives 1 silently.
        auto number = [&](const char* qualifier, int low, int high) {
            const std::string text = f.Qualifier(qualifier);
            if (text.empty()) return 1;
            int value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            const bool read = error == std::errc() && end == text.data() + text.size();
            if (read && value >= low && value <= high) return value;
            const int taken = read ? std::clamp(value, low, high) : 1;
            remarks.push_back("record \"" + NameForMessage(record) + "\", CDS at " + NameForMessage(f.Location) + ": /" +
                              qualifier + "=" + NameForMessage(text) + (read ? " lies outside " : " is not a number from ") +
                              std::to_string(low) + " to " + std::to_string(high) + "; " + std::to_string(taken) + " was taken");
            return taken;
        };
        r.CodonStart = number("codon_start", 1, 3);
        // Any table number is kept (an unknown one is said where a translation needs it).
        r.Table = number("transl_table", INT_MIN, INT_MAX);
        regions.push_back(std::move(r));
    }
    return regions;
}

TReaderNotes ReadFlatFile(const std::string& file, TSampleArray& samples, const TFlatFileFormat& f) {
    TReaderNotes notes;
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
            // A line shorter than the column, such as a bare "XX", gives empty text; substr would
            // throw there.
            line = line.size() > f.KeywordColumn ? line.substr(f.KeywordColumn) : std::string_view();
            // Every entry starts with cleared fields, so nothing of an entry without a sequence
            // section carries over into the next.
            if (current == ftLOCUS)
                for (auto& text : field) text.clear();
        }
        if (current == ftNone) continue;
        if (current != ftSequence) {
            field[current].append(separator).append(line);
            continue;
        }
        // Reached on the sequence keyword itself; the rest of that line is dropped, so the base
        // counts of an EMBL SQ line do not end up as bases.
        TSample s = NewReadSample(file, TGENBANK);
        std::string accession = field[ftACCESSION];
        if (f.Embl && !accession.empty() && accession.back() == ';') accession.pop_back();
        s.Name = accession + " " + field[ftName];
        s.SSSeq = EncodeSequence(ReadSequenceSection(in));
        // An EMBL key stands at column 0 because the 5 leading characters of its line were cut
        // off; GenBank feature lines carry no keyword and keep their 5 blanks.
        s.CodingRegions = CodingRegionsOf(field[ftFEATURES], f.Embl ? 0 : 5, s.Name, notes.Remarks);
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
        samples.push_back(std::move(s));
        // ReadSequenceSection has used up the lines through "//"; what follows is skipped until
        // the next keyword line.
        current = ftNone;
    }
    return notes;
}
} // namespace

// The text of a GenBank keyword line starts at 12: "ACCESSION   X12345" cut there leaves "X12345".
// For EMBL it is 5, after the two-letter code and three blanks.
TReaderNotes ampliko::ReadGenBankFile(const std::string& AInFile, TSampleArray& samples) {
    return ReadFlatFile(AInFile, samples, {kGenBankKeywords, std::size(kGenBankKeywords), 12, false});
}

TReaderNotes ampliko::ReadEMBLFile(const std::string& AInFile, TSampleArray& samples) {
    return ReadFlatFile(AInFile, samples, {kEMBLKeywords, std::size(kEMBLKeywords), 5, true});
}
