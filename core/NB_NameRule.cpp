/*
 * Wraps one compiled RE2 pattern and answers questions about names with it. A pattern that fails
 * to compile is kept: its error can be read, it counts no groups and it matches nothing. A
 * moved-from rule holds no pattern, so it may only be assigned to or destroyed.
 */
#include "core/NB_NameRule.h"

#include <re2/re2.h>

using namespace ampliko;

namespace {
RE2::Options NameRuleOptions() {
    RE2::Options o;
    o.set_case_sensitive(false);
    o.set_dot_nl(true);
    o.set_log_errors(false);
    return o;
}
} // namespace

TNameRule::TNameRule(const std::string& pattern) : Rule(std::make_unique<RE2>(pattern, NameRuleOptions())) {}
// Defined here because destroying the pointer needs the complete RE2 type, which the header only
// declares.
TNameRule::~TNameRule() = default;
TNameRule::TNameRule(TNameRule&&) noexcept = default;
TNameRule& TNameRule::operator=(TNameRule&&) noexcept = default;

std::string TNameRule::Error() const {
    return Rule->ok() ? std::string() : Rule->error();
}

int TNameRule::Groups() const {
    return Rule->ok() ? Rule->NumberOfCapturingGroups() : 0;
}

bool TNameRule::Match(std::string_view text, bool whole, std::string* first) const {
    if (!Rule->ok()) return false;
    const int groups = Groups() > 0 ? 2 : 1;
    re2::StringPiece found[2];
    if (!Rule->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), whole ? RE2::ANCHOR_BOTH : RE2::UNANCHORED,
                     found, groups))
        return false;
    // A group that took no part, as in `a|(b)` on "a", has null data and yields an empty string.
    // On a failed match `first` keeps its old value.
    if (first) first->assign(groups > 1 && found[1].data() ? std::string(found[1].data(), found[1].size()) : std::string());
    return true;
}

bool TNameRule::FullMatch(std::string_view text, std::string* first) const {
    return Match(text, true, first);
}

bool TNameRule::Find(std::string_view text, std::string* first) const {
    return Match(text, false, first);
}

bool TNameRule::Search(std::string_view text) const {
    return Rule->ok() && Rule->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

std::string ampliko::SpecimenRuleProblem(const std::string& pattern) {
    const TNameRule rule(pattern);
    // Checked before the groups, since a broken pattern also reports none.
    if (const std::string error = rule.Error(); !error.empty()) return "is not a regular expression: " + error;
    if (rule.Groups() < 1) return "needs a group ( ) that names the specimen";
    return {};
}
