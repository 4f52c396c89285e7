// The figures of a run's report, gathered from the project as the run left it.
#include "report/NB_RunReport.h"

#include "assembly/NB_PlateWells.h"
#include "assembly/NB_Specimens.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "report/internal/NB_Markup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace ampliko;

namespace {
// Pictures are drawn for this many conflicts of a specimen; the rest are listed by column.
constexpr size_t kPicturedConflicts = 5;
bool IsSourceBase(char byte) {
    return (static_cast<uint8_t>(byte) & 0x0F) != 0;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return TextAsUTF8(slash == std::string::npos ? path : path.substr(slash + 1));
}

TReportRead ReadFigures(const TSample& s) {
    TReportRead r;
    r.Name = TextAsUTF8(s.Name);
    r.File = FileName(s.SrcFile);
    r.Reverse = s.IsReverseComplementary;
    r.Joined = s.ContigID != 0;
    const bool quality = s.QualityScores.size() == s.SSSeq.size();
    const size_t first = s.LeftTrim > 0 ? s.LeftTrim - 1 : 0, last = s.RightTrim > 0 ? s.RightTrim : s.SSSeq.size();
    uint64_t sum = 0;
    for (size_t i = 0; i < s.SSSeq.size(); ++i) {
        if (!IsSourceBase(s.SSSeq[i])) continue;
        ++r.RawLength;
        r.ClearLength += i >= first && i < last;
        if (!quality) continue;
        const int q = PhredAt(s, i);
        sum += static_cast<uint64_t>(q);
        r.Phred20Bases += q >= 20;
    }
    if (quality && r.RawLength > 0) r.MeanPhred = static_cast<double>(sum) / r.RawLength;
    return r;
}

// Why a read of a specimen of one read found no partner.
std::string UnpairedReason(const TAssemblyProject& p, const TSpecimenResult& r, const TSample& read) {
    if (p.SpecimenResults.empty()) return "no other read overlaps it";
    if (r.Samples.size() > 1) return "the specimen's other reads are too short after trimming";
    if (!p.SpecimenTableIn.empty() && !AssignmentOf(p.SpecimenTableIn, read))
        return "the specimen table does not name it, and no other read's name gives the same specimen";
    if (AssignmentOf(p.SpecimenTableIn, read)) return "the specimen table names no other read of this specimen";
    return "no other read's name gives the same specimen";
}

TReportSpecimen SpecimenFigures(const TAssemblyProject& p, const TSpecimenResult& r) {
    TReportSpecimen s;
    s.Figures = r;
    s.Name = TextAsUTF8(r.Name);
    for (uint32_t id : r.Samples) s.Reads.push_back(ReadFigures(p.Sample[id]));
    if (r.Contig >= 0)
        for (size_t k = 0; k < std::min(kPicturedConflicts, r.ConflictColumns.size()); ++k)
            if (std::string svg = TracePictureSVG(p, p.Contig[static_cast<size_t>(r.Contig)],
                                                  p.Contig[static_cast<size_t>(r.Contig)].Offset + r.ConflictColumns[k]);
                !svg.empty())
                s.Pictures.push_back({r.ConflictColumns[k], std::move(svg)});
    return s;
}

} // namespace

TSpecimenResultArray ampliko::RunSpecimens(const TAssemblyProject& p) {
    if (!p.SpecimenResults.empty()) return p.SpecimenResults;
    TSpecimenResultArray results;
    for (size_t c = 0; c < p.Contig.size(); ++c) results.push_back(ContigAsSpecimen(p, static_cast<int>(c)));
    for (uint32_t i = 0; i < p.Sample.size(); ++i) {
        const TSample& s = p.Sample[i];
        if (!s.IsSelected || s.ContigID != 0 || s.SampleType != stRead) continue;
        TSpecimenResult r;
        r.Name = s.Name;
        r.Reads = 1;
        r.Samples = {i};
        r.Status = "single read";
        results.push_back(std::move(r));
    }
    return results;
}

namespace {
THistogram HistogramOf(const std::vector<double>& values, double binWidth, size_t maxBins) {
    THistogram h;
    if (values.empty()) return h;
    const double highest = *std::max_element(values.begin(), values.end());
    while (highest / binWidth >= static_cast<double>(maxBins)) binWidth *= 2;
    h.BinWidth = binWidth;
    h.Counts.assign(static_cast<size_t>(highest / binWidth) + 1, 0);
    for (double v : values) ++h.Counts[static_cast<size_t>(std::max(0.0, v) / binWidth)];
    return h;
}

// The settings the last runs were given; the document's own where nothing ran yet.
std::vector<std::pair<std::string, std::string>> SettingsUsed(const TAssemblyProject& p) {
    const TTrimmingSettings& t = p.LastTrimmingRun ? *p.LastTrimmingRun : p;
    const TAssemblySettings& a = p.LastAssemblyRun ? *p.LastAssemblyRun : p;
    auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
    std::string records;
    for (const auto& r : p.ClippingRecord)
        if (r.cs_selected) records += (records.empty() ? "" : ", ") + TextAsUTF8(r.cs_name);
    static const char* consensus[] = {"majority", "strict", "quality", "mixed bases"};
    const int type = std::clamp<int>(a.NewContigConsensusType, ctMajorityRule, ctMixedBases);
    std::vector<std::pair<std::string, std::string>> s{
        {"Primer/vector clipping", t.DoVectorClipping ? (records.empty() ? "on, no record chosen" : records) + "; primer match " +
                                                            FixedText(t.PrimerClippingMinMatchPercent, 0) + " %, vector run " +
                                                            std::to_string(t.VectorClippingMinLCSLength)
                                                      : "off"},
        {"Quality score clipping",
         !t.DoQualityScoreClipping ? "off"
         : t.QualityScoreClippingType == TQualityScoreForm::ErrorProbability
             ? "mott, error probability " + FixedText(t.ErrorProbabilityClippingValue, 3)
             : std::string(InfoOf(t.QualityScoreClippingType).Name) + " " + std::to_string(t.ProbabilityClippingValue)},
        {"Sequence quality clipping",
         t.DoSequenceQualityClipping ? "scan width " + std::to_string(t.QualityClippingScanWidth) : "off"},
        {"Maximum length clipping", t.DoLengthClipping ? std::to_string(t.MaximumLengthClippingValue) + " bases" : "off"},
        {"Minimum overlap", std::to_string(a.MinOverlap) + " bases"},
        {"Minimum match", FixedText(a.MinMatchPercent, 0) + " %"},
        {"Search", a.Do_Fast_Search ? "fast" : "full"},
        {"Consensus", consensus[type]},
        {"Consensus ends", ConsensusEndsText(p.ConsensusEnds)},
        {"Assembly by specimen", onOff(a.AssembleEachSpecimen)},
    };
    if (a.AssembleEachSpecimen)
        s.emplace_back("Specimen rule", a.SpecimenPattern.empty() ? "default" : TextAsUTF8(a.SpecimenPattern));
    if (!a.SpecimenTableIn.empty()) s.emplace_back("Specimen table", std::to_string(a.SpecimenTableIn.size()) + " files");
    if (!a.WellPattern.empty()) s.emplace_back("Well rule", TextAsUTF8(a.WellPattern));
    return s;
}
} // namespace

const std::vector<std::string>& ampliko::ReportStatuses() {
    static const std::vector<std::string> statuses{"ok", "heterozygous", "conflicts", "low quality", "not joined", "single read"};
    return statuses;
}

TRunReport ampliko::BuildRunReport(const TAssemblyProject& p, const std::string& title, std::optional<double> seconds) {
    TRunReport report;
    report.Title = title;
    report.Version = AMPLIKO_VERSION;
    report.Settings = SettingsUsed(p);
    report.Seconds = seconds;
    for (const std::string& status : ReportStatuses()) report.StatusCounts[status] = 0;
    std::vector<double> lengths, qualities;
    for (const TSpecimenResult& r : RunSpecimens(p)) {
        TReportSpecimen s = SpecimenFigures(p, r);
        ++report.StatusCounts[s.Figures.Status];
        for (const TReportRead& read : s.Reads) {
            lengths.push_back(read.RawLength);
            if (read.MeanPhred) qualities.push_back(*read.MeanPhred);
        }
        if (r.Status == "single read")
            for (uint32_t id : r.Samples)
                report.Unpaired.push_back({TextAsUTF8(p.Sample[id].Name), UnpairedReason(p, r, p.Sample[id])});
        report.Specimens.push_back(std::move(s));
    }
    bool anyWell = false, large = false;
    for (const TReportSpecimen& s : report.Specimens)
        if (const auto well = ParseWell(s.Figures.Well)) {
            anyWell = true;
            large = large || well->Row >= 8 || well->Column > 12;
        }
    if (anyWell) {
        report.PlateRows = large ? 16 : 8;
        report.PlateColumns = large ? 24 : 12;
    }
    report.ReadLengths = HistogramOf(lengths, 100, 40);
    report.ReadMeanQualities = HistogramOf(qualities, 5, 40);
    return report;
}
