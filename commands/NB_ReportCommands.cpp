/*
 * Names and writes the run report's files. WriteRunReports builds one report and renders it for
 * each file named, so the formats share the same data and title.
 */
#include "commands/NB_ReportCommands.h"

#include "core/NB_FileIO.h"
#include "report/NB_RunReport.h"

namespace ampliko {
std::string ReportTitleFor(const std::string& file) {
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    std::string name = file.substr(file.find_last_of('/') + 1);
    // Only the last extension goes: "run.1.html" gives "run.1". A leading dot is no extension.
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return "Ampliko report: " + TextAsUTF8(name);
}

std::string ReportJsonFileBeside(const std::string& htmlFile) {
    // Only the comparison is lower-cased: "Run.HTML" gives "Run.json".
    const std::string ending = LowerCaseASCII(ExtractFileExt(htmlFile));
    if (ending == ".html" || ending == ".htm") return htmlFile.substr(0, htmlFile.size() - ending.size()) + ".json";
    return htmlFile + ".json";
}

void WriteRunReports(const TAssemblyProject& p, const TReportFiles& files, std::optional<double> seconds,
                     const std::vector<TEditingRow>& editing) {
    const std::string& named = !files.Html.empty() ? files.Html : !files.Json.empty() ? files.Json : files.MultiQC;
    if (named.empty()) return;
    TRunReport report = BuildRunReport(p, ReportTitleFor(named), seconds);
    // Must be set before the first file is rendered.
    report.Editing = editing;
    if (!files.Html.empty()) WriteFileAtomically(files.Html, RunReportHTML(report));
    if (!files.Json.empty()) WriteFileAtomically(files.Json, RunReportJSON(report));
    if (!files.MultiQC.empty()) WriteFileAtomically(files.MultiQC, RunReportMultiQC(report));
}
} // namespace ampliko
