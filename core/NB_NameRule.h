#pragma once

// Regular expressions that users type (the specimen rule) and that read names are matched
// against. RE2 runs in time linear in the text and without recursion, so neither a long name
// nor a pattern such as (a+)+$ can exhaust the stack or run for minutes.

#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace ampliko {
class TNameRule {
public:
    // Case is ignored; "." also matches line breaks (names may hold them).
    explicit TNameRule(const std::string& pattern);
    ~TNameRule();
    TNameRule(TNameRule&&) noexcept;
    TNameRule& operator=(TNameRule&&) noexcept;

    // "" when the pattern compiled; otherwise why not.
    std::string Error() const;
    int Groups() const;
    // The whole text matches; `first` receives the first group (empty when there is none).
    bool FullMatch(std::string_view text, std::string* first = nullptr) const;
    // Some part of the text matches; `first` receives the first group of the leftmost match.
    bool Find(std::string_view text, std::string* first) const;
    // Some part of the text matches.
    bool Search(std::string_view text) const;

private:
    bool Match(std::string_view text, bool whole, std::string* first) const;
    std::unique_ptr<re2::RE2> Rule;
};

// The reason a specimen rule cannot be used ("" when it can): it must compile and have a group
// that names the specimen.
std::string SpecimenRuleProblem(const std::string& pattern);
} // namespace ampliko
