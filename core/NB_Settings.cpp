/*
 * Keeps the recent project list newest first, and holds the single table of quality score forms
 * that is searched by enum value or by name.
 */
#include "core/NB_Settings.h"

#include <algorithm>

void ampliko::RememberRecentProject(std::vector<std::string>& recent, const std::string& file) {
    // Removing the entry first moves a reopened project to the front instead of listing it twice;
    // paths are compared as exact text.
    recent.erase(std::remove(recent.begin(), recent.end(), file), recent.end());
    recent.insert(recent.begin(), file);
    // Guarded because resize would pad a shorter list with empty names.
    if (recent.size() > kRecentProjects) recent.resize(kRecentProjects);
}

const std::vector<TQualityScoreFormInfo>& ampliko::QualityScoreForms() {
    // Built once, on the first call, so references into it stay valid afterwards.
    static const std::vector<TQualityScoreFormInfo> forms{
        {TQualityScoreForm::Absolute, "absolute", "average quality value higher than", "Phred quality", "20"},
        {TQualityScoreForm::Percent, "percent", "quality values contributing to x% of all quality values", "%", "50"},
        {TQualityScoreForm::ErrorProbability, "mott", "an error probability below (modified Mott)", "cut-off error probability",
         "0.05"},
    };
    return forms;
}

const TQualityScoreFormInfo& ampliko::InfoOf(TQualityScoreForm form) {
    for (const TQualityScoreFormInfo& f : QualityScoreForms())
        if (f.Form == form) return f;
    // A form absent from the table gets the first entry, "absolute".
    return QualityScoreForms().front();
}

std::optional<TQualityScoreForm> ampliko::QualityScoreFormNamed(const std::string& name) {
    // The match is case-sensitive: "mott" is found, "Mott" gives nullopt.
    for (const TQualityScoreFormInfo& f : QualityScoreForms())
        if (name == f.Name) return f.Form;
    return std::nullopt;
}
