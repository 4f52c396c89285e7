/*
 * Finds the reads named by editing requests and analyses each edited trace against its control.
 * Requests come from the caller or are built from the sample sheet; both kinds name reads by text,
 * which is resolved only when the analysis runs. The project is only read. A read that cannot be
 * found becomes an error text in its own row, so the remaining requests still run.
 */
#include "commands/NB_EditingCommands.h"

#include "assembly/NB_PlateWells.h"
#include "core/NB_FileIO.h"

#include <algorithm>
#include <filesystem>

namespace ampliko {
namespace {
std::string Canonical(const std::string& path) {
    std::error_code ec;
    // Accepts a path whose last parts do not exist. With the error code, a file system failure
    // gives back the path as it was instead of throwing.
    const auto p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

std::vector<std::string> GuidesOfCell(const std::string& cell) {
    std::vector<std::string> out;
    for (size_t start = 0; start <= cell.size();) {
        // The minimum turns "not found" into the end of the cell. For "AC;GT" the pieces end at 2
        // and 5, then start becomes 6 and the loop stops; pieces left without letters are dropped.
        const size_t end = std::min(cell.find(';', start), cell.size());
        if (const std::string g = GuideLetters(cell.substr(start, end - start)); !g.empty()) out.push_back(g);
        start = end + 1;
    }
    return out;
}
} // namespace

// Each pass goes through all reads before a looser one begins, so an exact path late in the list
// beats a mere name match early in it. Within a pass the first read wins. The pointer refers into
// p.Sample and must not outlive a change to that list.
const TSample* FindReadByFile(const TAssemblyProject& p, const std::string& file) {
    const auto reads = [&](auto&& matches) -> const TSample* {
        for (const TSample& s : p.Sample)
            if (s.SampleType == stRead && matches(s)) return &s;
        return nullptr;
    };
    if (const TSample* hit = reads([&](const TSample& s) { return s.SrcFile == file; })) return hit;
    const std::string canonical = Canonical(file);
    // Resolves every read's path through the file system, hence only after the plain comparison
    // has failed.
    if (const TSample* hit = reads([&](const TSample& s) { return Canonical(s.SrcFile) == canonical; })) return hit;
    const std::string name = ExtractFileName(file);
    if (const TSample* hit = reads([&](const TSample& s) { return ExtractFileName(s.SrcFile) == name; })) return hit;
    const std::string base = ExtractFileBaseName(file);
    if (const TSample* hit = reads([&](const TSample& s) { return ExtractFileBaseName(s.SrcFile) == base; })) return hit;
    return reads([&](const TSample& s) { return s.Name == file || s.Name == base; });
}

std::vector<TEditingRequest> EditingRequestsOfSheet(const TAssemblyProject& p, const TEditingSettings& base) {
    std::vector<TEditingRequest> out;
    for (const TSample& s : p.Sample) {
        if (s.SampleType != stRead) continue;
        const TSpecimenAssignment* a = AssignmentOf(p.SpecimenTableIn, s);
        if (!a || a->Guide.empty()) continue;
        TEditingRequest r;
        // The path is the first thing FindReadByFile compares; a read without a file is found by
        // its name in the last pass.
        r.Edited = s.SrcFile.empty() ? s.Name : s.SrcFile;
        r.Control = a->Control;
        r.Settings = base;
        // Guides and donor replace those of the base settings, even where the sheet's donor cell
        // is empty.
        r.Settings.Guides = GuidesOfCell(a->Guide);
        r.Settings.Donor = GuideLetters(a->Donor);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<TEditingRow> RunEditing(const TAssemblyProject& p, const std::vector<TEditingRequest>& requests) {
    // The first reference in sample order serves all requests.
    const auto ref = std::find_if(p.Sample.begin(), p.Sample.end(), [](const TSample& s) { return s.SampleType == stReference; });
    const TSample* reference = ref == p.Sample.end() ? nullptr : &*ref;
    std::vector<TEditingRow> rows;
    for (const TEditingRequest& r : requests) {
        TEditingRow row;
        const TSample* edited = FindReadByFile(p, r.Edited);
        row.Trace = edited ? edited->Name : ExtractFileBaseName(r.Edited);
        if (edited)
            if (const TSpecimenAssignment* a = AssignmentOf(p.SpecimenTableIn, *edited)) {
                row.Well = a->Well;
                row.Specimen = a->Specimen;
            }
        // An empty control means none was asked for. It must not be looked up, as it would equal
        // the empty SrcFile of a read that came from no file.
        const TSample* control = r.Control.empty() ? nullptr : FindReadByFile(p, r.Control);
        // The edited read is tested first because the message about a missing control uses its
        // name.
        if (!edited) {
            row.Error = "the edited trace " + NameForMessage(r.Edited) + " is not among the reads loaded";
        } else if (!r.Control.empty() && !control) {
            row.Error = "the control " + NameForMessage(r.Control) + " of " + NameForMessage(edited->Name) +
                        " is not among the reads loaded (load it with -f or name its file in the sample sheet's file column)";
        } else {
            TEditingOutcome outcome = AnalyseEditing(*edited, control, reference, r.Settings);
            row.Result = std::move(outcome.Result);
            row.Error = std::move(outcome.Error);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
} // namespace ampliko
