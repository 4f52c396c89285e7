/*
 * Applies command-line arguments to a project and runs the trimming and assembly that follow. Each
 * step changes the same project in place, so their order decides which setting wins: defaults
 * first, then the caller's adjustments, then the options. What the project itself does not hold,
 * such as the files loaded, the record names not found and the wish to assemble, travels back in
 * the result. A usage error leaves as an exception and stops the flow before any trimming.
 */
#include "commands/NB_CommandLine.h"

#include "commands/NB_ImportDispatcher.h"
#include "commands/NB_ProjectCommands.h"
#include "trimming/NB_Trimming.h"

#include "core/NB_Errors.h"
#include "core/NB_SettingLimits.h"

#include <set>

using namespace ampliko;

void ampliko::ResetTrimmingAndAssemblySettings(TAssemblyProject& p) {
    // The settings' own defaults; the records stay (deselected), and so do the thresholds of
    // score-based clipping.
    TTrimmingSettings trimming;
    // Both thresholds must be copied before the assignment below, which overwrites the project's
    // own values.
    trimming.ProbabilityClippingValue = p.ProbabilityClippingValue;
    trimming.ErrorProbabilityClippingValue = p.ErrorProbabilityClippingValue;
    // Assigning through this reference replaces only the trimming settings; the rest of the
    // project is untouched.
    static_cast<TTrimmingSettings&>(p) = std::move(trimming);
    for (auto& r : p.ClippingRecord) r.cs_selected = false;
    // The overlap rules start afresh; how contigs are made and named stays as the user set it.
    const TAssemblySettings defaults;
    // Copied field by field, since assigning the whole of TAssemblySettings would also reset how
    // contigs are made and named. A further overlap setting needs its own line here to be reset.
    p.MinOverlap = defaults.MinOverlap;
    p.MinMatchPercent = defaults.MinMatchPercent;
    p.MatrixSize = defaults.MatrixSize;
    p.Do_Fast_Search = defaults.Do_Fast_Search;
}

namespace {
// Selects the records of that name; false when the database has none.
bool SelectClippingRecords(TAssemblyProject& p, const std::string& name) {
    // Vector clipping goes on even if no record matches. Earlier selections stay, so repeated
    // options add up, and records sharing the name are all selected.
    p.DoVectorClipping = true;
    bool found = false;
    for (auto& r : p.ClippingRecord)
        if (r.cs_name == name) r.cs_selected = found = true;
    return found;
}

// The check comes before the caller narrows the result to its field's type, so a range must fit
// that field: MatrixSize, for one, is cast to uint16_t and cannot hold more than 65535.
int64_t InRange(const std::string& option, const std::string& text, const TSettingRange& range) {
    const int v = StrToInt(text);
    if (!range.Holds(v)) throw EUsageError(option + " " + text + ": " + range.Describe());
    return v;
}
} // namespace

TCommandLineResult ampliko::ApplyCommandLineOptions(TAssemblyProject& p, const std::vector<std::string>& args,
                                                    bool readPastFileErrors) {
    TCommandLineResult result;
    size_t i = 0;
    // A value option moves i to its value; the options after it in the same round are then
    // compared against that value, so a value spelled like an option acts twice.
    auto arg = [&]() -> std::string { return i < args.size() ? args[i] : std::string(); };
    // Moves i onto the value, and the end of the round then steps past it: for "-amo 30" at index
    // 0, i becomes 1 here and 2 for the next round. The check comes before the move, so the
    // message still names the option.
    auto value = [&]() {
        if (i + 1 >= args.size()) throw EUsageError(args[i] + " needs a value");
        ++i;
        return arg();
    };
    // A name not found is recorded and shown, but does not stop the processing.
    auto clippingRecord = [&] {
        const std::string name = value();
        if (SelectClippingRecords(p, name)) return;
        result.UnknownClippingRecords.push_back(name);
        p.Host().ShowMessage("The primer/vector database has no record named \"" + name + "\".");
    };
    while (i < args.size()) {
        // "-f" as the last argument takes an empty value: it loads nothing.
        if (arg() == "-f" && i + 1 < args.size()) {
            std::string file = value();
            try {
                // If the import throws, nothing has been pushed yet, so a failed file gets exactly
                // one entry, from the handler below.
                result.Files.push_back({file, AddAnyReadableFile(p, file), {}});
            } catch (const EFileError& e) {
                if (!readPastFileErrors) throw;
                // The outcome is Read here too; the error text is what marks the entry as failed.
                result.Files.push_back({file, TImportOutcome::Read, e.what()});
            }
        }
        if (arg() == "-tpn") clippingRecord();
        if (arg() == "-tpp")
            p.PrimerClippingMinMatchPercent = static_cast<float>(InRange("-tpp", value(), kPrimerMatchPercentRange));
        if (arg() == "-tvn") clippingRecord();
        if (arg() == "-tvp") p.VectorClippingMinLCSLength = InRange("-tvp", value(), kVectorMinRunRange);
        if (arg() == "-tqp") {
            // Giving the width also turns this clipping on, as -tlp does for length; -tpp and -tvp
            // only set a threshold.
            p.DoSequenceQualityClipping = true;
            p.QualityClippingScanWidth = static_cast<uint32_t>(InRange("-tqp", value(), kQualityScanWidthRange));
        }
        if (arg() == "-tlp") {
            p.DoLengthClipping = true;
            p.MaximumLengthClippingValue = static_cast<uint32_t>(InRange("-tlp", value(), kMaximumLengthRange));
        }
        if (arg() == "-amo") p.MinOverlap = static_cast<uint32_t>(InRange("-amo", value(), kMinOverlapRange));
        if (arg() == "-ammp") p.MinMatchPercent = static_cast<float>(InRange("-ammp", value(), kMinMatchPercentRange));
        if (arg() == "-ams") p.MatrixSize = static_cast<uint16_t>(InRange("-ams", value(), kMatrixSizeRange));
        if (arg() == "-afs") p.Do_Fast_Search = true;
        // Only noted here. Assembly waits until all options are applied and the reads are trimmed,
        // so the place of -a among the arguments does not matter.
        if (arg() == "-a") result.Assemble = true;
        ++i;
    }
    return result;
}

bool ampliko::OptionTakesValue(const std::string& option) {
    // Must match the options that call value() in ApplyCommandLineOptions; a new option with a
    // value has to be added in both places.
    static const std::set<std::string> withValue = {"-f",   "-tpn", "-tvn", "-tpp",  "-tvp",
                                                    "-tqp", "-tlp", "-amo", "-ammp", "-ams"};
    return withValue.count(option) > 0;
}

TCommandLineResult ampliko::RunBatchFlow(TAssemblyProject& p, const std::vector<std::string>& args,
                                         const std::function<void(TAssemblyProject&)>& afterReset, bool threaded,
                                         bool readPastFileErrors) {
    ResetTrimmingAndAssemblySettings(p);
    // Runs after the reset, which would wipe the caller's changes, and before the options, which
    // may override them.
    if (afterReset) afterReset(p);
    TCommandLineResult result = ApplyCommandLineOptions(p, args, readPastFileErrors);
    TrimSequences(p, p);
    if (result.Assemble) AssembleWithReport(p, threaded);
    return result;
}
