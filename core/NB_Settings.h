#pragma once

// The settings of a project as values with one set of defaults each, copied whole: trimming,
// assembly, the user's preferences kept in the configuration file, and the desktop program's own.

#include "core/NB_Colors.h"
#include "core/NB_Types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kDefaultQualityConsensusMargin = 5;
inline constexpr int kDefaultContigEditorListWidth = 181;
inline constexpr double kDefaultSecondaryPeakRatio = 0.33;

// The shortest run a read must share with a vector record to be clipped. A whole vector
// shares runs of 8 with nearly every read by chance (pUC19 with most reads of 800 bases, cutting
// good sequence); from 16 on, chance runs are rare and vector ends are still found.
inline constexpr int64_t kDefaultVectorMinRun = 16;

// Score-based clipping's threshold until the user sets one: Phred 20, one error in 100 bases.
inline constexpr int64_t kDefaultPhredClippingValue = 20;

// How far a compressed input file may expand: real reads compress 3 to 20 times, so a file that
// expands more than this is damaged or built to exhaust memory. Every file may expand to
// kFloorInputExpansion whatever its ratio, so small files of one repeated letter still read.
inline constexpr double kDefaultMaxInputExpansion = 100;
inline constexpr uint64_t kDefaultMaxInputSize = uint64_t{64} << 30;
inline constexpr uint64_t kFloorInputExpansion = uint64_t{1} << 20;

// The forms of score-based clipping: a minimum average Phred quality over a window, the share of
// a read's best quality values, or the stretch of lowest error probabilities (modified Mott).
enum class TQualityScoreForm { Absolute, Percent, ErrorProbability };

struct TQualityScoreFormInfo {
    TQualityScoreForm Form;
    const char* Name;    // as the batch tool takes it: "absolute", "percent", "mott"
    const char* Caption; // the trimming dialog's item
    const char* Unit;    // what its value counts
    const char* Default; // the value a scientist starts from in this form
};

// Both programs start from these values: every stage off until the user or an option turns it on.
struct TTrimmingSettings {
    bool DoVectorClipping = false;
    bool DoSequenceQualityClipping = false;
    bool DoLengthClipping = false;
    bool DoQualityScoreClipping = false;
    TQualityScoreForm QualityScoreClippingType = TQualityScoreForm::Absolute;
    // At 50 % a 25-base primer "matches" inside nearly every read by chance (on COI barcode
    // reads it cut up to 596 good bases from reads made with other primers); at 85 % only the
    // real sites are found.
    float PrimerClippingMinMatchPercent = 85.0f;
    int64_t VectorClippingMinLCSLength = kDefaultVectorMinRun;
    uint32_t QualityClippingScanWidth = 20;
    uint32_t MaximumLengthClippingValue = 500;
    int64_t ProbabilityClippingValue = kDefaultPhredClippingValue;
    // The cut-off error probability of the "mott" form of score-based clipping.
    double ErrorProbabilityClippingValue = 0.05;
};

struct TAssemblySettings {
    uint32_t MinOverlap = 80;
    float MinMatchPercent = 80.0f;
    uint16_t MatrixSize = 8;
    bool Do_Fast_Search = true;
    // The consensus type an assembly run gives its new contigs.
    int32_t NewContigConsensusType = ctMajorityRule;
    // Overlaps found on opposite strands are joined after those on the same strand.
    bool JoinSameStrandFirst = true;
    // Assembly of each specimen's reads on their own; the specimen is named by the first group
    // of SpecimenPattern (empty: DefaultSpecimenPattern) in a read's name.
    bool AssembleEachSpecimen = false;
    std::string SpecimenPattern;
    // Read files the user assigned to specimens by a table, keyed by file name (without its
    // folder); a read the table names is grouped by it instead of the rule.
    std::map<std::string, TSpecimenAssignment> SpecimenTableIn;
    // Where a plate well sits in a read's name: the first group of this expression (empty: a
    // letter A-P and a number 1-24 standing on its own, as in "A01_..." or "..._H12_F").
    std::string WellPattern;
};

// A window's size as the user last left it; 0 × 0 until then.
struct TWindowSize {
    int Width = 0, Height = 0;
    bool operator==(const TWindowSize&) const = default;
};

// What the configuration file keeps from one run to the next that the operations read: the
// document carries it.
struct TUserPreferences {
    TBaseColorTable BaseColors = ampliko::DefaultBaseColors();
    // The quality consensus writes an ambiguity code where bases' summed Phred qualities lie
    // within this much of the best.
    int QualityConsensusMargin = kDefaultQualityConsensusMargin;
    // A base call has a second base where another channel's peak reaches this part of its own.
    double SecondaryPeakRatio = kDefaultSecondaryPeakRatio;
    // The part of each consensus that exports write and the specimen table counts.
    TConsensusEnds ConsensusEnds;
    // Compressed input: at most this many times its own size, and at most this many bytes,
    // uncompressed.
    double MaxInputExpansion = kDefaultMaxInputExpansion;
    uint64_t MaxInputSize = kDefaultMaxInputSize;
};

// What the configuration file keeps of the desktop program itself: its windows, its recent
// projects and where it asks for updates. The program holds it, not the document.
struct TProgramPreferences {
    // Width of the contig editor's read list as the user last left it, in pixels.
    int ContigEditorListWidth = kDefaultContigEditorListWidth;
    // The editors' windows open at the size last given to one of their kind, and the contig
    // editor with quality rows shown or not as last chosen.
    TWindowSize ContigEditorSize, SequenceViewerSize;
    bool ContigEditorShowsQuality = false;
    // Where the program asks for newer releases: the server's address (none: no request is ever
    // made), an extra trusted certificate, the releases' signing key.
    std::string UpdateServer, UpdateCAFile, UpdateKeyFile;
    bool CheckForUpdatesAtStartup = true;
    // Project files last saved or opened, the newest first, at most kRecentProjects.
    std::vector<std::string> RecentProjects;
};
inline constexpr size_t kRecentProjects = 8;

namespace ampliko {
// The forms in the order the dialog lists them.
const std::vector<TQualityScoreFormInfo>& QualityScoreForms();
const TQualityScoreFormInfo& InfoOf(TQualityScoreForm form);
// The form of a name as the batch tool takes it; none for another name.
std::optional<TQualityScoreForm> QualityScoreFormNamed(const std::string& name);

// Puts a project file at the front of the list, once, keeping at most kRecentProjects.
void RememberRecentProject(std::vector<std::string>& recent, const std::string& file);
} // namespace ampliko
