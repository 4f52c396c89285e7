// ampliko-cli: the batch front end of the engine. It takes the program's own command-line
// options with the same processing rules, plus long options of its own (taken out first).

#include "assembly/NB_PlateWells.h"
#include "assembly/NB_Specimens.h"
#include "cli/NB_CliHost.h"
#include "cli/NB_Summary.h"
#include "commands/NB_CommandLine.h"
#include "commands/NB_EditingCommands.h"
#include "commands/NB_ExportTable.h"
#include "commands/NB_FormatRegistry.h"
#include "commands/NB_ImportDispatcher.h"
#include "commands/NB_ProjectCommands.h"
#include "commands/NB_ReportCommands.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_NameRule.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "core/NB_SettingLimits.h"
#include "core/NB_TestDataSet.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "persistence/NB_ProjectXML.h"
#include "persistence/NB_VectorPrimerDatabase.h"
#include "report/NB_RunReport.h"
#include "report/NB_SpecimenColumns.h"
#include "trimming/NB_VectorFinder.h"
#include "variants/NB_ReferenceVariants.h"
#include "variants/NB_VariantExport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ampliko;

namespace {

// Status 1 covers work that was accepted but not done in full: a file not read, an unknown
// clipping record, an output that could not be made, or an exception. Status 2 is for a command
// line that cannot be carried out as given.
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;

// Printed by --help, with the text of ExportHelp after it. The ranges and defaults quoted here are
// plain text, so a change to a limit in the option checks below needs the same change here.
const char* kHelp = R"(Usage: ampliko-cli [OPTIONS]
Loads reads, trims them and, with -a, assembles them into contigs.

Standard options (processed in order, as the program's own command line):
  -f FILE        load a read or project file (may be given many times)
  -tpn NAME      primer/vector clipping with the database record NAME
  -tvn NAME      the same as -tpn
  -tpp N         primer clipping: minimum match percent (default 85)
  -tvp N         vector clipping: minimum common run length (default 16)
  -tqp N         sequence quality clipping with scan width N
  -tlp N         maximum length clipping to N bases
  -amo N         assembly: minimum overlap (bases)
  -ammp N        assembly: minimum match percent
  -ams N         assembly: matrix size
  -afs           assembly: fast search
  -a             assemble after trimming

Batch options:
  --demo                           add the nine built-in test reads first
  --save FILE                      save the project (XML) when done
  --fasta FILE                     write all samples in alignment layout
  --summary                        print a JSON summary of the project
  --report                         print the project comments when done
  --find-vectors                   print motifs that many unrelated reads share (putative
                                   vector or primer sequence) with their frequencies
  --full-search                    full search instead of fast search
  --threaded                       index with several threads
  --quality-score-clipping V       clip by quality: V is a Phred quality (absolute form, 0 to 93),
                                   a percentage (percent form) or a cut-off error probability
                                   (mott form, for example 0.05)
  --quality-score-type absolute|percent|mott
                                   absolute: windows of mean Phred quality below V are cut;
                                   percent: the best V percent of the quality values decide;
                                   mott: the stretch of best summed (V - error probability)
  --consensus majority|strict|quality|mixed
                                   consensus rule of new contigs: the most frequent base, every
                                   base seen, the base with the largest sum of Phred qualities,
                                   or that with a two-base code where traces of both strands
                                   show a heterozygous base
  --het-ratio R                    a base call has a second base where another channel's peak
                                   reaches R times its height (0.05 to 1; default 0.33)
  --reference FILE                 load the records of FILE (any readable format) as reference
                                   sequences: they give variants their coordinates
  --variants FILE                  write every contig's differences from the reference it aligns
                                   to as TSV (position, alleles, hom/het, quality, strand depths,
                                   HGVS g. notation); a read in no contig (a single trace) is
                                   genotyped on its own; status 1 when nothing aligns
  --vcf FILE                       write the same as VCF 4.2, one sample column per contig
                                   or read
  --alleles FILE                   write both alleles of every read whose trace shows a
                                   heterozygous indel as FASTA (">READ allele=1 share=0.51
                                   change=-7"); needs --reference
  --expect FILE                    check each specimen against its expected sequence (a clone
                                   check): matches, differs (the differences listed) or
                                   incomplete (stretches not covered by both strands); with
                                   several records the sample sheet's expect column names
                                   each specimen's (else the record named as the specimen);
                                   shown in the specimen table and reports
  --edited FILE                    genome editing: an edited trace (a cell pool or clone) read
                                   against its control; may be given many times; trimmed as any
                                   read, -a is not needed
  --control FILE                   its unedited control trace (same amplicon); needed for the
                                   indel spectrum, optional for base edits
  --guide SEQ                      the guide's protospacer (17 to 23 bases; either strand of
                                   the control); may be given twice for two guides
  --pam SEQ                        the PAM beside the guide (IUPAC letters; default NGG)
  --cut-offset N                   bases from the protospacer's 3' end to the cut (default -3)
  --cut N                          the cut lies after base N of the control, instead of a guide's
  --donor SEQ                      knock-in template: homology arms (10 bases or more each)
                                   around the new sequence
  --edit X>Y                       base editing: read this conversion on the guide's strand
                                   (C>T, A>G, ...; may be given many times; default every one);
                                   with a control, also asks for base edits
  --edit-window A-B                base editing: guide positions A to B (default the protospacer)
  --editing FILE                   write the editing results as JSON (FILE ending in .json) or
                                   TSV: per trace the editing efficiency, knock-out and knock-in
                                   shares, the fit's R², each allele's share (deletions up to
                                   50 bases, insertions, duplications, the donor) and the base
                                   edits with their p-values; with a sample sheet, every read
                                   whose line names a guide (its control and donor columns too)
  --by-specimen                    assemble each specimen's reads on their own (forward and
                                   reverse reads of a plate); contigs are named after it
  --specimen-pattern REGEX         the specimen of a read: the first group of REGEX in its name
                                   (default: the name without a trailing _F, _R, -fwd, -rev,
                                   .forward, _1_F ... or primer name)
  --specimen-table FILE            write the table of specimens as TSV
  --specimen-table-in FILE         read the specimen, well and direction of each read file from
                                   FILE (tab- or comma-separated: file, specimen, well, F/R),
                                   for plates whose names follow no rule; implies --by-specimen
  --well-pattern REGEX             the plate well of a read: the first group of REGEX in its
                                   name (default: A1 to P24 standing between separators)
  --report-html FILE               write the run's report as one self-contained HTML page
                                   (plate map, figures per specimen and read, plots, settings)
  --report-json FILE               write the same figures as JSON (keys sorted; the same
                                   bytes for the same input)
  --report-multiqc FILE            write the specimens as a MultiQC custom-content table
                                   (name it *_mqc.json)
  --report-timing                  also put the time taken in the reports (their bytes then
                                   differ from run to run)
  --consensus-ends all|depth2|both-strands|quality:Q
                                   the part of each consensus that is exported and counted as
                                   clear: every column, from the first to the last column two
                                   reads cover, that both strands cover, or of consensus
                                   Phred quality Q or more
  --same-strand-first on|off       join overlaps found on the same strand before those found on
                                   opposite strands
  --max-expansion RATIO            a compressed input file may expand to at most RATIO times its
                                   size (default 100; real reads compress 3 to 20 times)
  --max-input-size SIZE            and to at most SIZE bytes (a number, or with K, M, G or T;
                                   default 64G)
  --data-dir DIR                   use DIR as the per-user data folder
  --quiet                          no progress bar
  --verbose                        also print diagnostic reports
  --read-endings                   print the endings of read files in a plate's folder, one a
                                   line (the plate workflow picks its files by them)
  --help, --version
)";

// The export options, from the export table: the option and its text wrapped beside it.
std::string ExportHelp() {
    // The help texts start at column 35, and a line holds at most 96 characters, not counting the
    // space after its last word, which is cut off when the line is stored.
    constexpr size_t kIndent = 35, kWidth = 96;
    std::string out = "\nExports (each file gzip compressed when its name ends in .gz):\n";
    for (const TExport& e : ExportTable()) {
        std::string line = "  " + std::string(e.Flag) + " FILE";
        // Padding to the indent must still leave one space after FILE. An option whose line is
        // already 40 characters long grows to 41, so its text starts right of the column instead
        // of being cut by the resize.
        line.resize(std::max(line.size() + 1, kIndent), ' ');
        std::string_view words = e.Help;
        while (!words.empty()) {
            const size_t space = words.find(' ');
            const std::string_view word = words.substr(0, space);
            // The second test keeps a word too long for any line from being wrapped off a line
            // that holds nothing but the indent. Without it, that line would be stored first, and
            // since its spaces are trimmed away the help would show a blank line.
            if (line.size() + word.size() > kWidth && line.size() > kIndent) {
                out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
                line = std::string(kIndent, ' ');
            }
            line.append(word).append(" ");
            // The last word has no space after it, so space is npos and space + 1 wraps round to
            // 0. Taking the substring from there would give the same word again and the loop would
            // never end, hence the separate case.
            words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        }
        // The loop stores a line only when the next word does not fit, so the last line is still
        // pending here.
        out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return out;
}

// What the command line asked for, before any project exists. An empty optional means the option
// was not given, which lets ApplyBatchSettings leave the project's own value alone. Standard keeps
// the arguments that RunBatchFlow will process, in the order they were typed, with the -f pairs
// that ParseEditingOption adds among them.
struct TCliOptions {
    std::vector<std::string> Standard;
    bool Demo = false, Summary = false, Report = false, FullSearch = false, Threaded = false;
    bool FindVectors = false;
    bool Quiet = false, Verbose = false;
    std::optional<std::string> Save, Fasta, DataDir;
    // The key is the address of the entry in the export table, which WriteOutputs looks up again,
    // so the table's entries must stay where they are between parsing and writing. An option given
    // twice keeps the last file.
    std::map<const TExport*, std::string> Exports; // the export table's entries asked for, with their files
    std::optional<std::string> QualityScoreClipping;
    std::optional<TQualityScoreForm> QualityScoreType;
    std::optional<int32_t> Consensus;
    bool BySpecimen = false;
    std::optional<std::string> SpecimenPattern, SpecimenTable, SpecimenTableIn, WellPattern;
    std::optional<std::string> ReportHtml, ReportJson, ReportMultiQC;
    bool ReportTiming = false;
    std::optional<bool> SameStrandFirst;
    std::optional<TConsensusEnds> ConsensusEnds;
    std::optional<double> HetRatio, MaxExpansion;
    std::optional<uint64_t> MaxInputSize;
    std::optional<std::string> Reference, Variants, Vcf, Alleles, Expect;
    std::vector<std::string> Edited;
    std::optional<std::string> Control, Editing;
    TEditingSettings EditingSettings;
};

// Thrown for a bad batch option while the command line is parsed. Run turns it into a message and
// status 2. The inherited constructors keep the access they have in std::runtime_error, so the
// exception can be thrown from outside although the using line stands in the private part.
class EUsage : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A specimen pattern must be a regular expression with a group that names the specimen.
std::string CheckedPattern(const std::string& pattern) {
    // An empty text from SpecimenRuleProblem means the pattern can be used. Checking while parsing
    // ends the run before any read has been loaded.
    if (const std::string problem = SpecimenRuleProblem(pattern); !problem.empty())
        throw EUsage("--specimen-pattern \"" + pattern + "\" " + problem);
    return pattern;
}

// A number with a point as typed for an option, within its limits.
double CheckedDecimal(const std::string& option, const std::string& text, double low, double high, const char* limits) {
    // The whole text must be used up: "0.33x" stops at the x and is refused, as is an empty value.
    // The range tests are written as negations because from_chars also reads "nan", and a NaN
    // fails every comparison, so value < low would let it through. The limits text is only for the
    // message and must be kept in step with low and high.
    double value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || !(value >= low) || !(value <= high))
        throw EUsage(option + " " + text + ": takes a number from " + limits);
    return value;
}

// A size as typed: a whole number of bytes, or of K, M, G or T (powers of 1024).
uint64_t CheckedSize(const std::string& text) {
    // Whatever follows the digits is the unit. For "2g", n is 2 and the unit is "g"; its upper
    // case G stands at index 2 of units, so power is 3 and the result is 2 << 30, or 2147483648
    // bytes. An unlisted letter makes find return npos, and npos + 1 is 0, which marks it as
    // unknown. Text with no number, or with one too large for 64 bits, gets the unit "?" and fails
    // the same way.
    uint64_t n = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), n);
    const std::string unit = read.ec == std::errc() ? std::string(read.ptr, text.data() + text.size()) : "?";
    const std::string units = "KMGT";
    const size_t power = unit.empty() ? 0 : unit.size() == 1 ? units.find(static_cast<char>(std::toupper(unit[0]))) + 1 : 0;
    const bool known = unit.empty() || (unit.size() == 1 && power > 0);
    // The comparison comes before the shift, so no bits can be lost. With T the largest n is
    // UINT64_MAX >> 40, or 16777215; 16777216T would be 2 to the power 64 and becomes 0 here,
    // which the lower limit then refuses.
    const uint64_t bytes = known && power < 5 && n <= (UINT64_MAX >> (10 * power)) ? n << (10 * power) : 0;
    if (!known || bytes < kLowestMaxInputSize)
        throw EUsage("--max-input-size " + text + ": takes a size of at least 1M, as a number of bytes or with K, M, G or T");
    return bytes;
}

// A Phred quality for the absolute form, a percentage for the percent form, an error
// probability between 0 and 1 for the mott form.
void CheckQualityThreshold(const std::string& text, TQualityScoreForm form) {
    // ParseOptions calls this once all arguments are read, because the form decides what the
    // number means: 0.05 fits the mott form, while 20 is refused there.
    if (form == TQualityScoreForm::ErrorProbability) {
        char* end = nullptr;
        const double p = std::strtod(text.c_str(), &end);
        // For an empty text strtod leaves end on the terminator, just as after a complete number,
        // so emptiness needs its own test. Negating the range test refuses a NaN as well.
        if (text.empty() || *end != '\0' || !(p > 0 && p < 1))
            throw EUsage("--quality-score-clipping " + text + ": the mott form takes an error probability above 0 and below 1");
        return;
    }
    // The range is tested on the result of StrToInt, the same conversion ApplyBatchSettings uses
    // when it stores the threshold, so the number checked is the number used.
    const TSettingRange& range = form == TQualityScoreForm::Percent ? kPercentThresholdRange : kPhredThresholdRange;
    if (!range.Holds(StrToInt(text))) throw EUsage("--quality-score-clipping " + text + ": " + range.Describe());
}

// Reads the whole text as a decimal integer, both limits included. "3.5" stops at the point and is
// refused, and so is a number too large for an int, which from_chars reports as an error. A minus
// sign is read, but a leading plus is not.
int CheckedInteger(const std::string& option, const std::string& text, int low, int high) {
    int value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || value < low || value > high)
        throw EUsage(option + " " + text + ": takes a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// The edited and control traces are loaded as any read (-f), so the trimming options apply.
void ParseEditingOption(const std::string& a, const std::string& v, TCliOptions& o) {
    TEditingSettings& e = o.EditingSettings;
    if (a == "--edited") {
        o.Edited.push_back(v);
        // The name is kept twice: in Edited, from which RunGenomeEditing builds its requests, and
        // as a -f pair in Standard, which has the batch flow load the trace. The pair goes in at
        // the point where the option stands on the command line, so the loading order follows the
        // typing order.
        o.Standard.insert(o.Standard.end(), {"-f", v});
    } else if (a == "--control") {
        // RunGenomeEditing pairs every edited trace with this one control, so a second one is
        // refused rather than replacing the first.
        if (o.Control) throw EUsage("--control may be given once: one control for the edited traces");
        o.Control = v;
        o.Standard.insert(o.Standard.end(), {"-f", v});
    } else if (a == "--guide") {
        // The length is measured on what GuideLetters returns, not on the text as typed, and that
        // result is also what is stored.
        const std::string g = GuideLetters(v);
        if (g.size() < static_cast<size_t>(kShortestGuide) || g.size() > static_cast<size_t>(kLongestGuide))
            throw EUsage("--guide " + v + ": takes a protospacer of 17 to 23 bases (A, C, G, T)");
        if (e.Guides.size() == 2) throw EUsage("--guide may be given twice at most");
        e.Guides.push_back(g);
    } else if (a == "--pam") {
        // The isalpha test refuses digits and signs whatever LetterToCode gives for them. The
        // casts to unsigned char are needed because isalpha and toupper have no defined result for
        // the negative values that bytes above 127 take where char is signed.
        if (v.size() > 8 || std::any_of(v.begin(), v.end(), [](char c) {
                return !std::isalpha(static_cast<unsigned char>(c)) ||
                       LetterToCode(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))) == 0;
            }))
            throw EUsage("--pam " + v + ": takes up to 8 IUPAC letters (NGG, NNGRRT, ...)");
        // The letters replace the default PAM, and a second --pam replaces the first, unlike
        // --guide and --edit, which add to a list.
        e.Pam.clear();
        for (char c : v) e.Pam += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (a == "--cut-offset") {
        e.CutOffset = CheckedInteger(a, v, -30, 30);
    } else if (a == "--cut") {
        // Positions count from 1, which leaves 0 free to mean that no cut was given.
        // CheckEditingOptions relies on this.
        e.Cut = CheckedInteger(a, v, 1, 1000000);
    } else if (a == "--donor") {
        e.Donor = GuideLetters(v);
        // Twenty bases are the least that two homology arms of 10 can take up.
        if (e.Donor.size() < 20) throw EUsage("--donor: takes a sequence of 20 bases or more (A, C, G, T)");
    } else if (a == "--edit") {
        // Each --edit adds one conversion. Naming a conversion or a window also switches base
        // editing on, so no separate option is needed for it.
        const auto c = ParseConversion(v);
        if (!c) throw EUsage("--edit " + v + ": takes a conversion such as C>T or A>G");
        e.Conversions.push_back(*c);
        e.BaseEdits = true;
    } else if (a == "--edit-window") {
        if (!ParseEditWindow(v, e.WindowFirst, e.WindowLast))
            throw EUsage("--edit-window " + v + ": takes guide positions A-B, A not above B, from -30 to 60");
        e.BaseEdits = true;
    } else {
        // This last branch stands for --editing without testing the name. It is right only because
        // ParseOptions passes on no names but the ones handled here; a name added to its list also
        // needs a branch above, or its value would be taken as the results file.
        o.Editing = v;
    }
}

// Rules that tie several options together. They can be checked only after the last argument,
// because the options may come in any order.
void CheckEditingOptions(const TCliOptions& o) {
    const TEditingSettings& e = o.EditingSettings;
    const bool sheet = o.SpecimenTableIn.has_value();
    if (!o.Edited.empty() && !o.Editing) throw EUsage("--edited needs --editing FILE for the results");
    // A sample sheet is accepted here unread. Whether one of its lines names a guide comes out
    // later, in RunGenomeEditing, which reports a sheet without guides and makes the run end with
    // status 1.
    if (o.Editing && o.Edited.empty() && !sheet)
        throw EUsage(
            "--editing needs an edited trace: --edited FILE, or a sample sheet (--specimen-table-in) with a guide column");
    if (!o.Edited.empty() && e.Guides.empty() && e.Cut == 0)
        throw EUsage("--edited needs a guide (--guide SEQ) or a cut position (--cut N)");
    // This holds with or without --edited, so a cut position combined with a sample sheet needs
    // --control too.
    if (e.Cut > 0 && !o.Control)
        throw EUsage("--cut N is a position on the control's bases: give the control with --control FILE");
}

// Splits the arguments in two: those starting with "--" are the batch options handled here, and
// the others go unchanged into Standard for the batch flow. Throws EUsage at the first argument it
// cannot accept, so a result that is returned has passed all the checks.
TCliOptions ParseOptions(int argc, char** argv) {
    TCliOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A file name after -f or a number after -amo also passes through here, as an argument of
        // its own. Keeping the order is what keeps such pairs together.
        if (a.rfind("--", 0) != 0) {
            o.Standard.push_back(a);
            continue;
        }
        // Moves i on, so the loop does not look at the value again. The value is taken whatever it
        // begins with, which is what lets "--cut-offset -3" work; left to the loop, the -3 would
        // land in Standard.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw EUsage("option " + a + " needs a value");
            return argv[++i];
        };
        if (a == "--demo")
            o.Demo = true;
        else if (a == "--summary")
            o.Summary = true;
        else if (a == "--report")
            o.Report = true;
        else if (a == "--full-search")
            o.FullSearch = true;
        else if (a == "--threaded")
            o.Threaded = true;
        else if (a == "--find-vectors")
            o.FindVectors = true;
        else if (a == "--quiet")
            o.Quiet = true;
        else if (a == "--verbose")
            o.Verbose = true;
        else if (a == "--save")
            o.Save = value();
        else if (a == "--fasta")
            o.Fasta = value();
        else if (const TExport* e = ExportOf(a))
            o.Exports[e] = value();
        else if (a == "--data-dir")
            o.DataDir = value();
        else if (a == "--quality-score-clipping")
            o.QualityScoreClipping = value();
        else if (a == "--by-specimen")
            o.BySpecimen = true;
        else if (a == "--specimen-pattern")
            o.SpecimenPattern = CheckedPattern(value());
        else if (a == "--specimen-table")
            o.SpecimenTable = value();
        else if (a == "--specimen-table-in")
            o.SpecimenTableIn = value();
        else if (a == "--well-pattern") {
            // The pattern is stored before it is tested, which does no harm: the exception
            // discards the whole option set.
            o.WellPattern = value();
            if (const std::string problem = WellRuleProblem(*o.WellPattern); !problem.empty())
                throw EUsage("--well-pattern \"" + *o.WellPattern + "\" " + problem);
        } else if (a == "--report-html")
            o.ReportHtml = value();
        else if (a == "--report-json")
            o.ReportJson = value();
        else if (a == "--report-multiqc")
            o.ReportMultiQC = value();
        else if (a == "--report-timing")
            o.ReportTiming = true;
        else if (a == "--het-ratio")
            o.HetRatio = CheckedDecimal(a, value(), kLowestSecondaryPeakRatio, kHighestSecondaryPeakRatio, "0.05 to 1");
        else if (a == "--max-expansion")
            o.MaxExpansion = CheckedDecimal(a, value(), kLowestMaxInputExpansion, kHighestMaxInputExpansion, "20 to 1000000");
        else if (a == "--max-input-size")
            o.MaxInputSize = CheckedSize(value());
        else if (a == "--reference")
            o.Reference = value();
        else if (a == "--variants")
            o.Variants = value();
        else if (a == "--vcf")
            o.Vcf = value();
        else if (a == "--alleles")
            o.Alleles = value();
        else if (a == "--expect")
            o.Expect = value();
        else if (a == "--edited" || a == "--control" || a == "--guide" || a == "--pam" || a == "--cut-offset" || a == "--cut" ||
                 a == "--donor" || a == "--edit" || a == "--edit-window" || a == "--editing")
            ParseEditingOption(a, value(), o);
        else if (a == "--consensus") {
            const std::string rule = value();
            if (rule == "majority")
                o.Consensus = ctMajorityRule;
            else if (rule == "strict")
                o.Consensus = ctStrict;
            else if (rule == "quality")
                o.Consensus = ctQuality;
            else if (rule == "mixed")
                o.Consensus = ctMixedBases;
            else
                throw EUsage("--consensus takes majority, strict, quality or mixed");
        } else if (a == "--consensus-ends") {
            // ParseConsensusEnds fills a local value, and the option is set only after it
            // succeeds.
            TConsensusEnds ends;
            if (!ParseConsensusEnds(value(), ends))
                throw EUsage("--consensus-ends takes all, depth2, both-strands or quality:Q (Q a Phred quality 0 to 93)");
            o.ConsensusEnds = ends;
        } else if (a == "--same-strand-first") {
            const std::string on = value();
            if (on != "on" && on != "off") throw EUsage("--same-strand-first takes on or off");
            o.SameStrandFirst = on == "on";
        } else if (a == "--quality-score-type") {
            // An unknown name comes back as an empty optional, the same state as an option not
            // given, so it has to be refused at once or it would pass unnoticed.
            o.QualityScoreType = QualityScoreFormNamed(value());
            if (!o.QualityScoreType) throw EUsage("--quality-score-type takes absolute, percent or mott");
        } else
            throw EUsage("unknown option " + a);
    }
    // Left until after the loop so that --quality-score-type may stand before or after the
    // threshold. "--quality-score-clipping 0.05 --quality-score-type mott" is accepted in either
    // order. Without a type the value is checked as a Phred quality.
    if (o.QualityScoreClipping)
        CheckQualityThreshold(*o.QualityScoreClipping, o.QualityScoreType.value_or(TQualityScoreForm::Absolute));
    CheckEditingOptions(o);
    return o;
}

// The batch tool's own settings, applied after the start-up reset like the dialogs' values.
void ApplyBatchSettings(const TCliOptions& o, const std::map<std::string, TSpecimenAssignment>& table, TAssemblyProject& p) {
    // Most lines below act only when their option was given, so that a value already in the
    // project survives. This one can only turn the fast search off, never on.
    if (o.FullSearch) p.Do_Fast_Search = false;
    if (o.Consensus) p.NewContigConsensusType = *o.Consensus;
    // Unlike its neighbours, this line and the next assign in every case: without the options the
    // project assembles its reads together and gets an empty table. A sample sheet is enough to
    // turn assembly by specimen on.
    p.AssembleEachSpecimen = o.BySpecimen || o.SpecimenTableIn;
    p.SpecimenTableIn = table;
    if (o.WellPattern) p.WellPattern = *o.WellPattern;
    if (o.SpecimenPattern) p.SpecimenPattern = *o.SpecimenPattern;
    if (o.SameStrandFirst) p.JoinSameStrandFirst = *o.SameStrandFirst;
    if (o.ConsensusEnds) p.ConsensusEnds = *o.ConsensusEnds;
    if (o.HetRatio) SetSecondaryPeakRatio(p, *o.HetRatio);
    if (o.MaxExpansion) p.MaxInputExpansion = *o.MaxExpansion;
    if (o.MaxInputSize) p.MaxInputSize = *o.MaxInputSize;
    // The type must be set before the threshold, because the block below reads it from the project
    // to choose between the two threshold fields.
    if (o.QualityScoreType) p.QualityScoreClippingType = *o.QualityScoreType;
    if (o.QualityScoreClipping) {
        p.DoQualityScoreClipping = true;
        if (p.QualityScoreClippingType == TQualityScoreForm::ErrorProbability)
            p.ErrorProbabilityClippingValue = std::strtod(o.QualityScoreClipping->c_str(), nullptr);
        else
            p.ProbabilityClippingValue = StrToInt(*o.QualityScoreClipping);
    }
}

// Reports files the flow could not load; true when all were read and every clipping record
// named was found.
bool ReportUnloadedFiles(const TCommandLineResult& result) {
    // Starts as false when a clipping record was not found, so the run ends with status 1 even if
    // all the files were read.
    bool allRead = result.UnknownClippingRecords.empty();
    for (const auto& f : result.Files) {
        if (!f.Error.empty()) std::fprintf(stderr, "ampliko-cli: %s\n", NameForText(f.Error).c_str());
        // A file counts as read only if its outcome is Read and it carries no error. One that was
        // read in part, with an error, has had that error printed above and still makes the result
        // false.
        if (f.Outcome == TImportOutcome::Read && f.Error.empty()) continue;
        allRead = false;
        if (const std::string problem = ImportProblem(f.Outcome); !problem.empty())
            std::fprintf(stderr, "ampliko-cli: %s: %s\n", NameForText(f.File).c_str(), problem.c_str());
    }
    return allRead;
}

// Prints one motif a line to stdout, with a tab before its frequency. The frequency is printed as
// it stands, so 12.5 comes out as "12.50%".
void PrintPutativeVectors(TAssemblyProject& p) {
    TVectormerItemArray motifs;
    Bit4FindPutativeVectors(p, motifs);
    for (const auto& m : motifs) std::printf("%s\t%.2f%%\n", CodesToLetters(m.Motif).c_str(), static_cast<double>(m.Frequency));
}

// Runs after WriteOutputs, which supplies the editing rows and may fill the specimen results. An
// empty name stands for a report that was not asked for, and the names must keep the order HTML,
// JSON, MultiQC. The seconds are handed over only with --report-timing, so that otherwise the time
// taken cannot change the reports.
void WriteReports(const TCliOptions& o, const TAssemblyProject& p, const std::vector<TEditingRow>& editing, double seconds) {
    WriteRunReports(p, {o.ReportHtml.value_or(""), o.ReportJson.value_or(""), o.ReportMultiQC.value_or("")},
                    o.ReportTiming ? std::optional<double>(seconds) : std::nullopt, editing);
}

// Every specimen against its expected sequence; the run's specimens become the project's
// table so that the table and the reports show the verdicts. False when the file held none.
bool CheckExpectedClones(const std::string& file, TAssemblyProject& p) {
    // The expected sequences are loaded into a second project that shares the settings, so they
    // never appear among the samples of p, in its exports or in its summary.
    const auto records = TAssemblyProject::WorkingCopyOfSettings(p);
    LoadReference(*records, file);
    if (records->Sample.empty()) {
        std::fprintf(stderr, "ampliko-cli: %s: holds no sequence to check the specimens against\n", NameForText(file).c_str());
        return false;
    }
    // Results already there, as after an assembly by specimen, are kept, and RunSpecimens is
    // called only when there are none. What CheckClones returns is printed as notes and does not
    // make the check fail.
    if (p.SpecimenResults.empty()) p.SpecimenResults = RunSpecimens(p);
    for (const std::string& unchecked : CheckClones(p, p.SpecimenResults, records->Sample))
        std::fprintf(stderr, "ampliko-cli: clone check: %s\n", NameForText(unchecked).c_str());
    return true;
}

// The edited traces named on the command line against their control, or those the sample
// sheet gives guides for; false when one could not be analysed (its row says why).
bool RunGenomeEditing(const TCliOptions& o, const TAssemblyProject& p, std::vector<TEditingRow>& rows) {
    std::vector<TEditingRequest> requests;
    // Every trace from the command line gets the same control and settings, and an empty control
    // name means none was given. The sheet is consulted only when there is no --edited, so traces
    // named on the command line take precedence over it.
    for (const std::string& f : o.Edited) requests.push_back({f, o.Control.value_or(""), o.EditingSettings});
    if (o.Edited.empty()) requests = EditingRequestsOfSheet(p, o.EditingSettings);
    if (requests.empty()) {
        std::fprintf(stderr, "ampliko-cli: genome editing: no line of the sample sheet names a guide\n");
        return false;
    }
    rows = RunEditing(p, requests);
    bool all = true;
    // A row has either a result, whose notes are printed without counting as a failure, or an
    // error, which makes the return value false. One failed trace does not stop the others.
    for (const TEditingRow& r : rows) {
        if (r.Result)
            for (const std::string& note : r.Result->Notes)
                std::fprintf(stderr, "ampliko-cli: %s: %s\n", NameForText(r.Trace).c_str(), NameForText(note).c_str());
        if (r.Result) continue;
        std::fprintf(stderr, "ampliko-cli: genome editing: %s\n", NameForText(r.Error).c_str());
        all = false;
    }
    // Written even when some rows failed, so the file also covers the traces that worked. It is
    // not written when there were no requests at all, because the function has returned by then.
    // The caller makes sure that Editing holds a name.
    WriteEditingFile(rows, *o.Editing);
    return all;
}

// False when variants were asked for and nothing could be aligned to the reference.
bool WriteOutputs(const TCliOptions& o, TAssemblyProject& p, std::vector<TEditingRow>& editing) {
    // A step that returns false only lowers the final status, and the later outputs are still
    // written; an exception, in contrast, ends the rest. The clone check has to come before the
    // specimen table and the reports, since it puts the verdicts into p.SpecimenResults, which
    // they read.
    bool made = true;
    if (o.Editing && !RunGenomeEditing(o, p, editing)) made = false;
    if (o.Expect && !CheckExpectedClones(*o.Expect, p)) made = false;
    if (o.FindVectors) PrintPutativeVectors(p);
    if (o.Save) SaveXMLFile(p, *o.Save);
    if (o.Fasta) SaveFASTAFile(p, *o.Fasta);
    // Files are written in the order of the table, not of the command line. The loop variable must
    // stay a reference: the address of a copy would match no key in Exports, and nothing would be
    // written.
    for (const TExport& e : ExportTable())
        if (const auto it = o.Exports.find(&e); it != o.Exports.end()) e.Write(p, EverythingFor(p, e.Source), it->second);
    if (o.Variants || o.Vcf || o.Alleles) {
        // The variants are called once and the same result goes to all three writers, so the TSV,
        // VCF and FASTA files cannot disagree about a call.
        const TVariantCall call = CallVariants(p);
        for (const std::string& note : call.Notes) std::fprintf(stderr, "ampliko-cli: %s\n", NameForText(note).c_str());
        const std::vector<std::string> alone = ReadsGenotypedAlone(p, call);
        if (!alone.empty()) {
            std::string names;
            for (const std::string& name : alone) names += (names.empty() ? "" : ", ") + name;
            std::fprintf(stderr, "ampliko-cli: genotyped on its own (in no contig): %s\n", NameForText(names).c_str());
        }
        if (o.Variants) WriteVariantsTSV(p, call, *o.Variants);
        if (o.Vcf) WriteVariantsVCF(p, call, *o.Vcf);
        if (o.Alleles) WriteAllelesFASTA(p, call, *o.Alleles);
        // The files are still written (empty), and the run ends with status 1.
        if (const std::string why = WhyNothingWasAligned(p, call); !why.empty()) {
            std::fprintf(stderr, "ampliko-cli: no variants could be called: %s\n", why.c_str());
            made = false;
        }
    }
    // SpecimenResults can be empty here when no step has worked the specimens out; the file is
    // written all the same.
    if (o.SpecimenTable) WriteFileAtomically(*o.SpecimenTable, SpecimenTableText(p.SpecimenResults, '\t'));
    // Results go to stdout and messages to stderr, so the JSON can be piped on. --find-vectors and
    // --report also print to stdout, so combining them with --summary puts other text around the
    // JSON.
    if (o.Summary) std::cout << ProjectSummaryJSON(p);
    if (o.Report) std::cout << p.ProjectComments << "\n";
    return made;
}

// Carries out the whole run and returns the exit status: parse, read the sample sheet, set up the
// project, load and assemble, then write the outputs and reports. Each stage reports its own
// failures, and a stage that fails outright ends the run.
int Run(int argc, char** argv) {
    // These options are looked for before anything is parsed, so --help answers even next to an
    // option that would be refused. The first one found wins and no project is created.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kHelp, stdout);
            std::fputs(ExportHelp().c_str(), stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("ampliko-cli %s\n", AMPLIKO_VERSION);
            return 0;
        }
        if (a == "--read-endings") {
            for (const std::string& ending : ampliko::PlateReadEndings()) std::puts(ending.c_str());
            return 0;
        }
    }
    TCliOptions o;
    try {
        o = ParseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ampliko-cli: %s\nTry 'ampliko-cli --help'.\n", e.what());
        return kExitUsage;
    }

    // A steady clock is not moved when the system time is set. The time counted includes reading
    // the sample sheet and writing the outputs, but not the reports, which are given the figure.
    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, TSpecimenAssignment> table;
    try {
        // Read before the project is created, so an unreadable sheet ends the run before any reads
        // are loaded.
        if (o.SpecimenTableIn) table = ReadSpecimenTableIn(*o.SpecimenTableIn);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ampliko-cli: %s\n", e.what());
        return kExitFileError;
    }
    // The progress bar appears only when stderr is a terminal, which keeps it out of log files.
    // The project is given the address of the host, so the host must be declared first: locals are
    // destroyed in reverse order, and it then outlives the project.
    TCliHost host(!o.Quiet && ::isatty(STDERR_FILENO), o.Verbose);
    // Done only when the default data folder is in use, and before the project and its clipping
    // records are set up.
    if (!o.DataDir) MoveLegacyUserFilesToDefaultFolders();
    TAssemblyProject project(&host, o.DataDir.value_or(""));
    // The clipping records must be in place before the batch flow runs, because -tpn and -tvn
    // select them by name. The demo reads are added here too, so they come ahead of the files
    // loaded with -f.
    ReadCreateVectorPrimerDB(project);
    if (o.Demo) CreateTestDataSet(project);
    // Declared outside the try block because the file outcomes are reported after it. The batch
    // settings are passed to the flow as a callback, since they have to be applied in the middle
    // of it, after its reset and not before.
    TCommandLineResult result;
    try {
        // A file that cannot be read to its end does not stop the run: the other files are
        // read, the run goes on with what was read, and the tool ends with status 1.
        result = RunBatchFlow(
            project, o.Standard, [&](TAssemblyProject& p) { ApplyBatchSettings(o, table, p); }, o.Threaded, true);
    } catch (const EUsageError& e) {
        // The standard options are not checked by ParseOptions, so a wrong one surfaces only here,
        // as the flow's own exception type. It ends with the same message and status as a wrong
        // batch option.
        std::fprintf(stderr, "ampliko-cli: %s\nTry 'ampliko-cli --help'.\n", e.what());
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ampliko-cli: %s\n", e.what());
        return kExitFileError;
    }
    bool allRead = ReportUnloadedFiles(result);
    // Only a warning: allRead is left as it is, so a trailing -f alone does not change the exit
    // status.
    if (!o.Standard.empty() && o.Standard.back() == "-f")
        std::fprintf(stderr, "ampliko-cli: -f is the last argument and names no file; nothing was loaded for it\n");
    try {
        // After the assembly, so the reference joins no contig.
        if (o.Reference) LoadReference(project, *o.Reference);
        // The test looks at the samples and not at the --reference option, so a reference that
        // came in with a loaded project file is enough. It has to follow LoadReference, and it
        // stands before WriteOutputs so that nothing is written when the reference is missing.
        if ((o.Variants || o.Vcf || o.Alleles) && std::none_of(project.Sample.begin(), project.Sample.end(),
                                                               [](const TSample& s) { return s.SampleType == stReference; })) {
            std::fprintf(stderr, "ampliko-cli: --variants, --vcf and --alleles need a reference sequence: give one with "
                                 "--reference FILE\nTry 'ampliko-cli --help'.\n");
            return kExitUsage;
        }
        // Filled by WriteOutputs when editing was asked for and otherwise empty; the reports need
        // these rows, so they are written second.
        std::vector<TEditingRow> editing;
        // From here on allRead stands for the whole run, not only for the input files. The reports
        // are written even when an output step returned false.
        if (!WriteOutputs(o, project, editing)) allRead = false;
        WriteReports(o, project, editing, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ampliko-cli: %s\n", e.what());
        return kExitFileError;
    }
    return allRead ? 0 : kExitFileError;
}

} // namespace

// Catches what is thrown outside the try blocks of Run, for instance while the project is set up,
// so that it ends in a message and status 1 instead of terminating the program. The bad_alloc
// handler must stay first: std::exception is its base class and would otherwise catch it.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ampliko-cli: there is not enough memory for this work on this machine\n");
        return kExitFileError;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ampliko-cli: %s\n", e.what());
        return kExitFileError;
    }
}
