// The traces of a contig's reads around one column, drawn as SVG for the run report.
#include "core/NB_DataObjects.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "report/NB_RunReport.h"
#include "report/internal/NB_Markup.h"

#include <algorithm>
#include <cstdio>

using namespace ampliko;

namespace {
constexpr int kStripWidth = 240, kStripHeight = 48, kLabelHeight = 14;
// Bases shown either side of the column.
constexpr int64_t kBasesAround = 6;
// Points per channel at most: more than the strip's pixels only make the page larger.
constexpr int64_t kPointsPerLane = 120;

std::string Colour(int32_t bgr) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return text;
}

// The 0-based trace base under the read's 1-based position `pos`, or -1 (a gap before its first base).
int64_t TraceBaseAt(const TSample& s, int64_t pos, int64_t traceBases) {
    int64_t bases = 0;
    for (int64_t i = 0; i < pos; ++i) bases += (static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(i)]) & 0x0F) != 0;
    if (bases == 0 || bases > traceBases) return -1;
    return s.IsReverseComplementary ? traceBases - bases : bases - 1;
}

// One read's strip: the four channels between the peaks kBasesAround bases either side, mirrored
// and complemented for a reverse read so the strip reads as the contig does.
std::string Strip(const TSample& s, const TTraceDataObject& t, int64_t base, int y, const TBaseColorTable& colours) {
    const TNBFourLanesWordArray& lanes = t.ProcTrace[0].empty() ? t.RawTrace : t.ProcTrace;
    const auto n = static_cast<int64_t>(t.PLOC.size());
    const int64_t from = t.PLOC[static_cast<size_t>(std::max<int64_t>(0, base - kBasesAround))];
    const int64_t to = std::min<int64_t>(t.PLOC[static_cast<size_t>(std::min(n - 1, base + kBasesAround))],
                                         static_cast<int64_t>(lanes[0].size()) - 1);
    if (to <= from) return {};
    uint16_t highest = 1;
    for (const auto& lane : lanes)
        for (int64_t i = from; i <= to && i < static_cast<int64_t>(lane.size()); ++i)
            highest = std::max(highest, lane[static_cast<size_t>(i)]);
    std::string svg = "<text x=\"2\" y=\"" + std::to_string(y + 11) + "\">" + MarkupEscaped(TextAsUTF8(s.Name)) +
                      (s.IsReverseComplementary ? " (reverse)" : "") + "</text>";
    const int top = y + kLabelHeight;
    for (size_t lane = 0; lane < 4; ++lane) {
        if (lanes[lane].size() <= static_cast<size_t>(to)) continue;
        svg += "<polyline fill=\"none\" stroke=\"" +
               Colour(colours[s.IsReverseComplementary ? ComplementCode(kTraceLaneCodes[lane]) : kTraceLaneCodes[lane]]) +
               "\" points=\"";
        const int64_t step = std::max<int64_t>(1, (to - from) / kPointsPerLane);
        for (int64_t i = from; i <= to; i += step) {
            const double f = static_cast<double>(i - from) / static_cast<double>(to - from);
            const double x = (s.IsReverseComplementary ? 1 - f : f) * kStripWidth;
            const double v =
                kStripHeight - 1 - (kStripHeight - 2) * lanes[lane][static_cast<size_t>(i)] / static_cast<double>(highest);
            char point[48];
            std::snprintf(point, sizeof point, "%s%.1f,%.1f", i == from ? "" : " ", x, v + top);
            svg += point;
        }
        svg += "\"/>";
    }
    // The column itself, where the peak of its base lies.
    const double f = static_cast<double>(t.PLOC[static_cast<size_t>(base)] - from) / static_cast<double>(to - from);
    char marker[160];
    std::snprintf(marker, sizeof marker,
                  "<line x1=\"%.1f\" x2=\"%.1f\" y1=\"%d\" y2=\"%d\" stroke=\"#c08000\" stroke-dasharray=\"3,2\"/>",
                  (s.IsReverseComplementary ? 1 - f : f) * kStripWidth, (s.IsReverseComplementary ? 1 - f : f) * kStripWidth, top,
                  top + kStripHeight);
    return svg + marker;
}
} // namespace

std::string ampliko::TracePictureSVG(const TAssemblyProject& p, const TContig& contig, int64_t column) {
    std::string strips;
    int y = 0;
    for (uint32_t id : contig.SeqID) {
        const TSample& s = p.Sample[id];
        const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
        const int64_t pos = column - static_cast<int64_t>(s.Offset);
        if (!t || t->PLOC.empty() || pos < 1 || pos > static_cast<int64_t>(s.SSSeq.size())) continue;
        const int64_t base = TraceBaseAt(s, pos, static_cast<int64_t>(t->PLOC.size()));
        if (base < 0) continue;
        const std::string strip = Strip(s, *t, base, y, p.BaseColors);
        if (strip.empty()) continue;
        strips += strip;
        y += kLabelHeight + kStripHeight + 4;
    }
    if (strips.empty()) return {};
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"trace\" width=\"" + std::to_string(kStripWidth) + "\" height=\"" +
           std::to_string(y) + "\" viewBox=\"0 0 " + std::to_string(kStripWidth) + " " + std::to_string(y) +
           "\" role=\"img\"><title>Traces at column " + std::to_string(column) + "</title>" + strips + "</svg>";
}
