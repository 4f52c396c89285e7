#pragma once

// How well a genome edit worked, read from Sanger traces: the edited cell pool (or clone) and
// an unedited control of the same amplicon. Up to the cut both traces read the same; beyond it
// the edited trace is a mixture of every allele the cells carry, each out of step with the
// control by its own indel. Each position's channel proportions are fitted as a non-negative
// mixture of candidate alleles (the wild type, deletions and insertions at the cut, duplications
// beside it, the donor's sequence), the approach of Brinkman et al. (2014, Nucleic Acids Res.
// 42:e168) widened to large and templated indels, knock-ins and two guides as Conant et al.
// (2022) and Bloh et al. (2021) describe. Base edits are read at each position of the guide
// against the noise the traces show at positions of the same base (Kluesner et al. 2018).

#include "core/NB_Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ampliko {
// One base conversion asked for, on the guide's strand ("C>T").
struct TConversion {
    char From = 'C', To = 'T';
    bool operator==(const TConversion&) const = default;
};

struct TEditingSettings {
    std::vector<std::string> Guides;      // letters, 5'->3' as the protospacer reads, one or two
    std::string Pam = "NGG";              // IUPAC letters 3' of the protospacer
    int CutOffset = -3;                   // bases from the protospacer's 3' end to the cut
    int64_t Cut = 0;                      // > 0: cut after this base of the control instead of a guide's
    std::string Donor;                    // knock-in template: homology arms around the new sequence
    std::vector<TConversion> Conversions; // empty: every conversion
    int WindowFirst = 0, WindowLast = 0;  // guide positions of the base-edit window; 0: the protospacer
    bool BaseEdits = false;               // read base edits also when there is a control
};

// Limits of the search, as the help and the manual give them.
inline constexpr int kLongestEditingDeletion = 50;
inline constexpr int kLongestTemplatedInsertion = 50;
inline constexpr int kShortestGuide = 17, kLongestGuide = 23;

// "C>T" and the like (letters A C G T); none for other text.
std::optional<TConversion> ParseConversion(const std::string& text);
// "A-B" guide positions, A <= B, each -30..60; none for other text.
bool ParseEditWindow(const std::string& text, int& first, int& last);
// A guide or donor as typed: letters A C G T (any case, spaces and dashes left out). Empty when
// it holds anything else.
std::string GuideLetters(const std::string& text);

// Alleles with the same change are summed: "wt", "donor", "-7", "+1", "-134" (between two cuts).
struct TEditingAllele {
    std::string Change;
    double SharePct = 0;
    bool Frameshift = false; // a knock-out allele: frameshift or 21 bases or more
};

struct TBaseEdit {
    int64_t Position = 0;      // on the reference, else the control's bases, else the edited trace's
    int GuidePosition = 0;     // 1 = the protospacer's 5' base
    char From = 'C', To = 'T'; // on the guide's strand
    double Percent = 0;        // the edited trace's share of To, less the noise the control shows there
    double SignalPct = 0;      // the share of To in the edited trace's peaks as they stand
    double PValue = 1;         // of that share under the noise model of From-positions
};

// A trace around the cut, oriented as the analysis reads it, for pictures.
struct TTraceWindow {
    std::array<std::vector<uint16_t>, 4> Lanes; // A C G T
    std::vector<int32_t> Peaks;                 // scan of each call within Lanes
    std::string Calls;                          // letters
    int32_t CutScan = -1;                       // between two calls; -1 when not in the window
};

struct TEditingResult {
    std::string Name;    // the edited trace
    std::string Control; // empty for base editing without one
    double EfficiencyPct = 0, KnockoutPct = 0, KnockinPct = 0, RSquared = 0;
    bool HasSpectrum = false;            // the indel fit ran (it needs a control)
    std::vector<TEditingAllele> Alleles; // largest share first
    std::vector<TBaseEdit> BaseEdits;
    std::string Genotype;              // "-7 / +1, compound heterozygous frameshift", "pool of 5 alleles"
    std::vector<int64_t> CutPositions; // each cut lies after this base, numbered as Position
    std::string Numbering;             // "reference", "control" or "edited"
    // Per position as the analysis reads them: 1 - the share of the control's base call in each trace.
    std::vector<int64_t> DiscordancePositions;
    std::vector<double> EditedDiscordance, ControlDiscordance;
    double DiscordanceBeforePct = 0, DiscordanceAfterPct = 0; // mean of the edited trace's
    TTraceWindow EditedTrace, ControlTrace;
    std::vector<std::string> Notes;
};

struct TEditingOutcome {
    std::optional<TEditingResult> Result;
    std::string Error; // why there is none, naming the traces
};

// `edited` and `control` are reads with chromatograms; their clear ranges are read. `reference`
// (may be null) numbers the positions.
TEditingOutcome AnalyseEditing(const TSample& edited, const TSample* control, const TSample* reference,
                               const TEditingSettings& settings);
} // namespace ampliko
