/*
 * Runs a batch job on a project from command-line options. RunBatchFlow resets the settings, lets
 * the caller adjust them, applies the options, then trims and, if -a was given, assembles.
 * ApplyCommandLineOptions only loads files and changes settings, leaving -a as a flag in its
 * result, so trimming sees the settings of every option, whatever its place among the files.
 */
#include "core/NB_CommandLine.h"

#include "core/NB_Errors.h"

// Clears the record selection too, so a batch run starts with none selected and uses only those
// picked by the caller's hook, -tpn or -tvn.
void ResetTrimmingAndAssemblySettings(TAssemblyProject& p) {
    for (auto& r : p.ClippingRecord) r.cs_selected = false;
    p.DoVectorClipping = false;
    p.DoSequenceQualityClipping = false;
    p.DoLengthClipping = false;
    p.DoQualityScoreClipping = false;
    p.QualityScoreClippingType = "absolute";
    p.PrimerClippingMinMatchPercent = 50;
    p.VectorClippingMinLCSLength = 8;
    p.QualityClippingScanWidth = 20;
    p.MaximumLengthClippingValue = 500;
    p.MinOverlap = 80;
    p.MinMatchPercent = 80.0f;
    p.MatrixSize = 8;
    p.Do_Fast_Search = true;
}

namespace {
void SelectClippingRecords(TAssemblyProject& p, const std::string& name) {
    p.DoVectorClipping = true;
    // Names need not be unique: every record that matches is selected, and earlier selections
    // stay, so repeated -tpn and -tvn options add up.
    for (auto& r : p.ClippingRecord)
        if (r.cs_name == name) r.cs_selected = true;
}
} // namespace

TCommandLineResult ApplyCommandLineOptions(TAssemblyProject& p,
                                           const std::vector<std::string>& args) {
    TCommandLineResult result;
    size_t i = 0;
    // A value option moves i to its value; the options after it in the same round are then
    // compared against that value, so a value spelled like an option acts twice.
    auto arg = [&]() -> std::string { return i < args.size() ? args[i] : std::string(); };
    // Past the last argument this gives an empty string, which StrToInt rejects, so a number
    // option without its value throws EConvertError.
    auto value = [&]() { ++i; return arg(); };
    // Unsigned and 16-bit settings take the integer's low bits, as a plain assignment would.
    while (i < args.size()) {
        if (arg() == "-f") {
            std::string file = value();
            result.Files.push_back({file, p.AddAnyReadableFile(file)});
        }
        if (arg() == "-tpn") SelectClippingRecords(p, value());
        if (arg() == "-tpp") p.PrimerClippingMinMatchPercent = static_cast<float>(StrToInt(value()));
        if (arg() == "-tvn") SelectClippingRecords(p, value());
        if (arg() == "-tvp") p.VectorClippingMinLCSLength = StrToInt(value());
        if (arg() == "-tqp") {
            p.DoSequenceQualityClipping = true;
            p.QualityClippingScanWidth = static_cast<uint32_t>(StrToInt(value()));
        }
        if (arg() == "-tlp") {
            p.DoLengthClipping = true;
            p.MaximumLengthClippingValue = static_cast<uint32_t>(StrToInt(value()));
        }
        if (arg() == "-amo") p.MinOverlap = static_cast<uint32_t>(StrToInt(value()));
        if (arg() == "-ammp") p.MinMatchPercent = static_cast<float>(StrToInt(value()));
        if (arg() == "-ams") p.MatrixSize = static_cast<uint16_t>(StrToInt(value()));
        if (arg() == "-afs") p.Do_Fast_Search = true;
        if (arg() == "-a") result.Assemble = true;
        ++i;
    }
    return result;
}

TCommandLineResult RunBatchFlow(TAssemblyProject& p, const std::vector<std::string>& args,
                                const std::function<void(TAssemblyProject&)>& afterReset,
                                bool threaded) {
    ResetTrimmingAndAssemblySettings(p);
    // The hook runs between reset and options: earlier, the reset would overwrite its settings;
    // later, they would override the command line.
    if (afterReset) afterReset(p);
    TCommandLineResult result = ApplyCommandLineOptions(p, args);
    p.TrimSequences();
    if (result.Assemble) {
        if (threaded)
            p.Bit4kmerAssembleThreaded();
        else
            p.Bit4kmerAssemble();
    }
    return result;
}
