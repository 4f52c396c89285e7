#pragma once

// Wells of 96- and 384-well plates as read names and specimen tables give them, and the table a
// user writes for plates whose names follow no rule.

#include "core/NB_Types.h"

#include <map>
#include <optional>
#include <string>

namespace ampliko {
struct TWell {
    int Row = 0;    // 0 = A ... 15 = P
    int Column = 0; // 1 ... 24
    bool operator==(const TWell&) const = default;
};

// "A1", "a01", "H12", "P24" (a letter A-P and a number 1-24, nothing else); none otherwise.
std::optional<TWell> ParseWell(const std::string& text);
// "A01" ... "P24".
std::string WellText(const TWell& well);
// The well in a read's name: the first group of `pattern` where one is given; otherwise a well
// standing on its own between separators, a zero-padded one ("P1_A01": A01) first.
std::optional<TWell> WellInName(const std::string& name, const std::string& pattern);
// The reason a well rule cannot be used ("" when it can).
std::string WellRuleProblem(const std::string& pattern);

// Reads a specimen table: one line per read file, tab- or comma-separated: file, specimen, and
// optionally well and direction (F/R, forward/reverse, fwd/rev). A first line naming the
// columns ("file ...") is skipped, as are empty lines and lines starting with '#'. Keys are file
// names without their folder. Throws std::runtime_error naming the file, line and reason.
std::map<std::string, TSpecimenAssignment> ReadSpecimenTableIn(const std::string& path);
// The table's entry for a read: by its file's name, its file's name without the extension, or
// the read's own name; none when the table does not name it.
const TSpecimenAssignment* AssignmentOf(const std::map<std::string, TSpecimenAssignment>& table, const TSample& read);
} // namespace ampliko
