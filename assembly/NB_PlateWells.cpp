// Wells of plates, read from names and from the user's specimen table.
#include "assembly/NB_PlateWells.h"

#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_NameRule.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

using namespace ampliko;

namespace {
bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// One record of a sample sheet: its cells and the line it starts on.
struct TSheetRecord {
    std::vector<std::string> Cells;
    int Line = 0;
};

// The records of a TSV or CSV text as RFC 4180 reads them: cells in double quotes may hold the
// separator, line breaks and doubled quotes; lines end in LF, CRLF or CR alike. A UTF-8 byte
// order mark is dropped; empty lines and lines starting with '#' are skipped. The separator is
// the tab where the first record has one outside quotes, else the comma. Unquoted cells are
// trimmed.
std::vector<TSheetRecord> SheetRecords(std::string_view text, const std::string& path) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<TSheetRecord> records;
    char separator = 0;
    int line = 1;
    size_t k = 0;
    auto endOfLine = [&](size_t at) { return text[at] == '\n' || text[at] == '\r'; };
    auto skipLineEnd = [&] {
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
        ++k;
        ++line;
    };
    while (k < text.size()) {
        if (endOfLine(k)) {
            skipLineEnd();
            continue;
        }
        if (text[k] == '#') {
            while (k < text.size() && !endOfLine(k)) ++k;
            continue;
        }
        if (separator == 0) {
            bool quoted = false;
            separator = ',';
            for (size_t j = k; j < text.size() && (quoted || !endOfLine(j)); ++j)
                if (text[j] == '"')
                    quoted = !quoted;
                else if (text[j] == '\t' && !quoted) {
                    separator = '\t';
                    break;
                }
        }
        TSheetRecord record{{}, line};
        for (;;) {
            std::string cell;
            while (k < text.size() && (text[k] == ' ' || text[k] == '\t') && text[k] != separator) ++k;
            if (k < text.size() && text[k] == '"') {
                const int opened = line;
                for (++k;; ++k) {
                    if (k >= text.size())
                        throw std::runtime_error(NameForMessage(path, 200) + ", line " + std::to_string(opened) +
                                                 ": a quoted cell is not closed");
                    if (text[k] == '"' && k + 1 < text.size() && text[k + 1] == '"') {
                        cell += '"';
                        ++k;
                    } else if (text[k] == '"') {
                        ++k;
                        break;
                    } else {
                        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n'))) ++line;
                        cell += text[k];
                    }
                }
                while (k < text.size() && text[k] != separator && !endOfLine(k)) ++k; // blanks after the quote
            } else {
                const size_t start = k;
                while (k < text.size() && text[k] != separator && !endOfLine(k)) ++k;
                cell = Trimmed(std::string(text.substr(start, k - start)));
            }
            record.Cells.push_back(std::move(cell));
            if (k < text.size() && text[k] == separator) {
                ++k;
                continue;
            }
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Where each column of the sheet stands: by name after a header line, else the first four.
struct TSheetColumns {
    // The optional columns are found by name only.
    int File = 0, Specimen = 1, Well = 2, Direction = 3, Expect = -1, Control = -1, Guide = -1, Donor = -1;
};

bool IsLetterSequence(const std::string& text, size_t shortest, size_t longest) {
    size_t n = 0;
    for (char c : text) {
        if (c == ' ' || c == '-') continue;
        if (std::string_view("ACGTacgt").find(c) == std::string_view::npos) return false;
        ++n;
    }
    return n >= shortest && n <= longest;
}

// One guide or two with ";" between, each 17 to 23 bases.
std::string GuideCellProblem(const std::string& cell) {
    if (cell.empty()) return {};
    size_t guides = 0;
    for (size_t start = 0; start <= cell.size(); ++guides) {
        const size_t end = std::min(cell.find(';', start), cell.size());
        if (!IsLetterSequence(cell.substr(start, end - start), 17, 23) || guides == 2)
            return "the guide \"" + NameForMessage(cell) +
                   "\" is not one or two guides of 17 to 23 bases (A, C, G, T; \";\" between two)";
        start = end + 1;
    }
    return {};
}

char DirectionOf(const std::string& text) {
    const std::string d = Lower(text);
    if (d.empty()) return 0;
    if (d == "f" || d == "fwd" || d == "forward") return 'F';
    if (d == "r" || d == "rev" || d == "reverse") return 'R';
    throw std::invalid_argument("the direction \"" + text + "\" is not F or R");
}
} // namespace

std::optional<TWell> ampliko::ParseWell(const std::string& text) {
    if (text.size() < 2 || text.size() > 3) return std::nullopt;
    const char row = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (row < 'A' || row > 'P') return std::nullopt;
    int column = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        column = column * 10 + (text[i] - '0');
    }
    if (column < 1 || column > 24) return std::nullopt;
    return TWell{row - 'A', column};
}

std::string ampliko::WellText(const TWell& well) {
    std::string text(1, static_cast<char>('A' + well.Row));
    if (well.Column < 10) text += '0';
    return text + std::to_string(well.Column);
}

std::optional<TWell> ampliko::WellInName(const std::string& name, const std::string& pattern) {
    if (!pattern.empty()) {
        std::string found;
        const TNameRule rule(pattern);
        return rule.Find(name, &found) ? ParseWell(found) : std::nullopt;
    }
    std::optional<TWell> unpadded;
    for (size_t start = 0; start < name.size();) {
        size_t end = start;
        while (end < name.size() && IsAlnum(name[end])) ++end;
        if (end > start)
            if (const auto well = ParseWell(name.substr(start, end - start))) {
                if (end - start == 3) return well;
                if (!unpadded) unpadded = well;
            }
        start = end + 1;
    }
    return unpadded;
}

std::string ampliko::WellRuleProblem(const std::string& pattern) {
    return SpecimenRuleProblem(pattern).empty() ? std::string()
                                                : "needs to be a regular expression with a group ( ) that holds the well";
}

std::map<std::string, TSpecimenAssignment> ampliko::ReadSpecimenTableIn(const std::string& path) {
    std::vector<TSheetRecord> records = SheetRecords(ReadWholeFile(path), path);
    TSheetColumns columns;
    const auto isFile = [](const std::string& cell) { return Lower(cell) == "file"; };
    if (!records.empty() && std::any_of(records.front().Cells.begin(), records.front().Cells.end(), isFile)) {
        columns = {-1, -1, -1, -1, -1, -1, -1, -1};
        for (size_t c = 0; c < records.front().Cells.size(); ++c) {
            const std::string name = Lower(records.front().Cells[c]);
            for (auto [heading, column] : {std::pair{"file", &columns.File},
                                           {"specimen", &columns.Specimen},
                                           {"well", &columns.Well},
                                           {"direction", &columns.Direction},
                                           {"expect", &columns.Expect},
                                           {"control", &columns.Control},
                                           {"guide", &columns.Guide},
                                           {"donor", &columns.Donor}})
                if (name == heading && *column < 0) *column = static_cast<int>(c);
        }
        records.erase(records.begin());
    }
    std::map<std::string, TSpecimenAssignment> table;
    std::map<std::string, std::pair<int, TSpecimenAssignment>> aliases; // name without extension: line, entry
    for (const TSheetRecord& r : records) {
        auto fail = [&](const std::string& reason) {
            throw std::runtime_error(NameForMessage(path, 200) + ", line " + std::to_string(r.Line) + ": " + reason);
        };
        auto cell = [&](int column) {
            return column >= 0 && static_cast<size_t>(column) < r.Cells.size() ? r.Cells[static_cast<size_t>(column)]
                                                                               : std::string();
        };
        const std::string file = cell(columns.File), specimen = cell(columns.Specimen);
        if (file.empty() || specimen.empty()) fail("a line needs a file name and a specimen");
        TSpecimenAssignment a;
        a.Specimen = specimen;
        a.Expect = cell(columns.Expect);
        a.Control = cell(columns.Control);
        a.Guide = cell(columns.Guide);
        a.Donor = cell(columns.Donor);
        if (const std::string problem = GuideCellProblem(a.Guide); !problem.empty()) fail(problem);
        if (!a.Donor.empty() && !IsLetterSequence(a.Donor, 20, 100000))
            fail("the donor \"" + NameForMessage(a.Donor) + "\" is not a sequence of 20 bases or more (A, C, G, T)");
        if (const std::string text = cell(columns.Well); !text.empty()) {
            const auto well = ParseWell(text);
            if (!well) fail("\"" + NameForMessage(text) + "\" is not a well (A1 to P24)");
            a.Well = WellText(*well);
        }
        try {
            a.Direction = DirectionOf(cell(columns.Direction));
        } catch (const std::invalid_argument&) {
            fail("the direction \"" + NameForMessage(cell(columns.Direction)) + "\" is not F or R");
        }
        const std::string key = BaseName(file);
        if (!table.emplace(key, a).second) fail("the file \"" + NameForMessage(key) + "\" is named twice");
        // A read is also found by its file's name without the extension: two lines that give
        // different entries under one such name would leave one of them unused.
        const auto [alias, added] = aliases.try_emplace(WithoutExtension(key), r.Line, a);
        if (!added && !(alias->second.second == a))
            fail("\"" + NameForMessage(key) + "\" and line " + std::to_string(alias->second.first) + " name the same read \"" +
                 NameForMessage(alias->first) + "\" with different entries");
    }
    return table;
}

const TSpecimenAssignment* ampliko::AssignmentOf(const std::map<std::string, TSpecimenAssignment>& table, const TSample& read) {
    if (table.empty()) return nullptr;
    const std::string file = BaseName(read.SrcFile);
    for (const std::string& key : {file, WithoutExtension(file), read.Name})
        if (const auto it = table.find(key); !key.empty() && it != table.end()) return &it->second;
    return nullptr;
}
