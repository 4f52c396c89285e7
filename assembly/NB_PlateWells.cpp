// Wells of plates, read from names and from the user's specimen table.
#include "assembly/NB_PlateWells.h"

#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_NameRule.h"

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

std::vector<std::string> Fields(const std::string& line) {
    const char separator = line.find('\t') != std::string::npos ? '\t' : ',';
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        fields.push_back(Trimmed(line.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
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
    const std::string text = ReadWholeFile(path);
    std::map<std::string, TSpecimenAssignment> table;
    size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Fields(line);
        if (number == 1 && Lower(f[0]) == "file") continue;
        auto fail = [&](const std::string& reason) {
            throw std::runtime_error(NameForText(path) + ", line " + std::to_string(number) + ": " + reason);
        };
        if (f.size() < 2 || f[0].empty() || f[1].empty()) fail("a line needs a file name and a specimen");
        TSpecimenAssignment a;
        a.Specimen = f[1];
        if (f.size() > 2 && !f[2].empty()) {
            const auto well = ParseWell(f[2]);
            if (!well) fail("\"" + f[2] + "\" is not a well (A1 to P24)");
            a.Well = WellText(*well);
        }
        try {
            if (f.size() > 3) a.Direction = DirectionOf(f[3]);
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
        const std::string key = BaseName(f[0]);
        if (!table.emplace(key, a).second) fail("the file \"" + key + "\" is named twice");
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
