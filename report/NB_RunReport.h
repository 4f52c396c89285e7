#pragma once

// The report of a run: a plate map, figures per specimen and per read, histograms and the
// settings used, written as one self-contained HTML page and as its JSON twin. Both hold the
// same figures and the same bytes for the same input.

#include "core/NB_Types.h"
#include "editing/NB_EditingExport.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TAssemblyProject;

namespace ampliko {
struct TReportRead {
    std::string Name; // UTF-8
    std::string File; // the file's name, without its folder
    bool Reverse = false;
    bool Joined = false;
    uint32_t RawLength = 0;    // bases read
    uint32_t ClearLength = 0;  // bases the trimming kept
    uint32_t Phred20Bases = 0; // bases of Phred 20 or more
    std::optional<double> MeanPhred;
};

// The traces of a specimen's reads around one conflicting column, as an SVG drawing.
struct TConflictPicture {
    int64_t Column = 0;
    std::string Svg;
};

struct TReportSpecimen {
    TSpecimenResult Figures; // as the specimen table gives them
    std::string Name;        // UTF-8
    std::vector<TReportRead> Reads;
    std::vector<TConflictPicture> Pictures; // of the first few conflicts
};

// A read that no other read was paired with, and why.
struct TUnpairedRead {
    std::string Name;
    std::string Reason;
};

struct THistogram {
    double From = 0, BinWidth = 1;
    std::vector<uint32_t> Counts;
};

struct TRunReport {
    std::string Title;
    std::string Version;
    std::vector<std::pair<std::string, std::string>> Settings; // in the order shown
    std::optional<double> Seconds;                             // time taken, when asked for
    uint32_t PlateRows = 0, PlateColumns = 0;                  // 8 x 12 or 16 x 24; 0 without wells
    std::vector<TReportSpecimen> Specimens;
    std::vector<TUnpairedRead> Unpaired;
    std::map<std::string, uint32_t> StatusCounts;
    THistogram ReadLengths, ReadMeanQualities;
    std::vector<TEditingRow> Editing; // genome editing, when the run read edited traces
};

// The specimens of the run: those of an assembly by specimen, else one per contig and one per
// read that no contig took.
TSpecimenResultArray RunSpecimens(const TAssemblyProject& p);

// The statuses a specimen can have, in the order the legend shows them.
const std::vector<std::string>& ReportStatuses();

// The report of the project as the last run left it: the specimens of an assembly by specimen,
// otherwise one row per contig and one per read left out of every contig.
TRunReport BuildRunReport(const TAssemblyProject& p, const std::string& title, std::optional<double> seconds);

// Keys sorted, numbers with fixed decimals, LF line ends: the same bytes for the same report.
std::string RunReportJSON(const TRunReport& report);
// A MultiQC custom-content table of the specimens (a file named *_mqc.json).
std::string RunReportMultiQC(const TRunReport& report);
// One HTML file with everything inline: styles, SVG drawings, a few lines of script that sort
// the tables (the page reads as well without them).
std::string RunReportHTML(const TRunReport& report);

// The traces of the reads of `contig` around its 1-based `column`, drawn as SVG: one strip per
// read with a chromatogram, its four channels in the editor's colours; "" when none has one.
std::string TracePictureSVG(const TAssemblyProject& p, const TContig& contig, int64_t column);
} // namespace ampliko
