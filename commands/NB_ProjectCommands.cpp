/*
 * Carries out changes that reach across the whole project, in place, and tells the caller how
 * contig indices moved where a command shifts them. Dissolving composes one map from its single
 * removals, while assembling works its map out afterwards from a read remembered for each old
 * contig. AssembleWithReport wraps AssembleSelected and writes to the project's comments before
 * and after the run.
 */
#include "commands/NB_ProjectCommands.h"

#include "assembly/NB_Assembler.h"
#include "assembly/NB_ContigEditing.h"
#include "assembly/NB_ContigOperations.h"
#include "assembly/NB_Specimens.h"
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Errors.h"
#include "core/NB_SecondaryPeaks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace ampliko {
namespace {
// The local time of day as the report writes it ("2026-12-16 11:45:02").
std::string ClockText(std::chrono::system_clock::time_point t) {
    // localtime_r fills the caller's own struct, so other threads asking for the time cannot
    // change it meanwhile.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
} // namespace

size_t LoadReference(TAssemblyProject& p, const std::string& file) {
    const size_t before = p.Sample.size();
    // ImportProblem has no text for an unrecognised format, so that case gets its own wording
    // here.
    if (const TImportOutcome outcome = ampliko::AddAnyReadableFile(p, file); outcome != TImportOutcome::Read)
        throw EFileError(file,
                         outcome == TImportOutcome::Unrecognized ? "is in no format Ampliko reads" : ImportProblem(outcome));
    for (size_t i = before; i < p.Sample.size(); ++i) {
        p.Sample[i].SampleType = stReference;
        p.Sample[i].IsSelected = false; // a reference is no read to trim or assemble
    }
    // Can be 0 without an error: a project file that holds no samples still counts as read.
    return p.Sample.size() - before;
}

// The ratio is stored as well as applied, since later imports take it from the project. Second
// bases are renewed for all reads before any consensus is rebuilt from them.
void SetSecondaryPeakRatio(TAssemblyProject& p, double ratio) {
    p.SecondaryPeakRatio = ratio;
    for (TSample& s : p.Sample) UpdateSecondaryCalls(s, ratio);
    // The mixed-bases consensus follows the second bases.
    for (size_t c = 0; c < p.Contig.size(); ++c)
        if (p.Contig[c].ConsensusType == ctMixedBases) RebuildConsensus(p, static_cast<int>(c));
}

TIndexMap DissolveContigs(TAssemblyProject& p, std::vector<int> contigs) {
    // Higher indices first, so each removal leaves the lower ones where they are.
    std::sort(contigs.begin(), contigs.end(), std::greater<>());
    // Needs the sorted order. {2, 5, 2} becomes 5, 2; a second 2 would dissolve whichever contig
    // had moved into that place.
    contigs.erase(std::unique(contigs.begin(), contigs.end()), contigs.end());
    TIndexMap moved;
    for (int c : contigs) moved = ComposeMaps(moved, ampliko::DissolveContig(p, c));
    return moved;
}

// Each old contig is followed by its first read, noted before the run, because the run may reorder
// contigs. ContigID counts from 1: if contig 0 began with sample 7 and that sample ends with
// ContigID 3, ContigMap[0] is 2. A contig without reads maps to -1. Contigs made by the run have
// no entry of their own.
TProjectChange AssembleSelected(TAssemblyProject& p, bool threaded, unsigned searchWorkers) {
    std::vector<int> anchor;
    for (const TContig& c : p.Contig) anchor.push_back(c.SeqID.empty() ? -1 : static_cast<int>(c.SeqID.front()));
    // The run takes the settings the user chose, as they stand when it starts.
    const TAssemblySettings& settings = p;
    // Assembly by specimen takes precedence: `threaded` and `searchWorkers` have no effect then.
    if (settings.AssembleEachSpecimen)
        ampliko::AssembleBySpecimen(p, settings);
    else if (threaded)
        ampliko::Bit4kmerAssembleThreaded(p, settings);
    else
        ampliko::Bit4kmerAssemble(p, settings, searchWorkers);
    TProjectChange change{chSamples | chTrims | chBases | chContigs};
    change.ContigMap.resize(anchor.size());
    for (size_t c = 0; c < anchor.size(); ++c)
        change.ContigMap[c] = anchor[c] < 0 ? -1 : static_cast<int>(p.Sample[static_cast<size_t>(anchor[c])].ContigID) - 1;
    return change;
}

TProjectChange AssembleWithReport(TAssemblyProject& p, bool threaded, unsigned searchWorkers) {
    // The steady clock measures the duration, as the system clock may be set while the run goes
    // on; the system clock supplies only the times of day.
    const auto started = std::chrono::steady_clock::now();
    const auto startTime = std::chrono::system_clock::now();
    p.AddProjectCommentLine("\r\n*** Contig Assembly **********************************************");
    p.AddProjectCommentLine("  Assembly parameters: ");
    p.AddProjectCommentLine("    - Minimum Overlap Length: \t" + std::to_string(p.MinOverlap) + " bases");
    p.AddProjectCommentLine("    - Minimum Matching Percent: \t" + FormatDecimal(p.MinMatchPercent) + "%");
    p.AddProjectCommentLine("    - Matrix Size: \t" + std::to_string(p.MatrixSize) + " nucs");
    p.AddProjectCommentLine(p.Do_Fast_Search ? "    - Search mode: \tfast" : "    - Search mode: \tcomplete");
    // The parameter lines are already written, so they stay in the comments even if the run
    // throws; the time lines would then be missing.
    const TProjectChange change = AssembleSelected(p, threaded, searchWorkers);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    p.AddProjectCommentLine("* Start time: \t" + ClockText(startTime));
    p.AddProjectCommentLine("* End time: \t" + ClockText(std::chrono::system_clock::now()));
    p.AddProjectCommentLine("* Total time required: \t" + FormatElapsedTime(static_cast<uint64_t>(ms.count())));
    p.AddProjectCommentLine(std::string(66, '*'));
    return change;
}

// Seven significant digits, not decimals: 12.3456789 gives "12.34568", and 10000000 gives "1e+07".
std::string FormatDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

} // namespace ampliko
