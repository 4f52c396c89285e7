#pragma once

// The run report as both programs write it: one title rule, one set of files, the same bytes.

#include "core/NB_Project.h"
#include "editing/NB_EditingExport.h"

#include <optional>
#include <string>
#include <vector>

namespace ampliko {
// The files a report goes to; an empty name is not written.
struct TReportFiles {
    std::string Html, Json, MultiQC;
};

// "Ampliko report: " and the name of the file it goes to, without folder and extension.
std::string ReportTitleFor(const std::string& file);
// The JSON twin of a report page: the same name with .json for .html or .htm, else added.
std::string ReportJsonFileBeside(const std::string& htmlFile);

// The report of the project as it stands, titled after the first file named (the page, else the
// JSON, else the MultiQC table), with the genome-editing rows when there are any and the time
// taken when given; each file written the safe way.
void WriteRunReports(const TAssemblyProject& p, const TReportFiles& files, std::optional<double> seconds = std::nullopt,
                     const std::vector<TEditingRow>& editing = {});
} // namespace ampliko
