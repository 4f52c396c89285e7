#pragma once

#include "core/NB_Project.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One clipping step on one read. `R` is the read as code strings (edit nibbles), the trims are
// 1-based and inclusive and are moved in place.

namespace ampliko {
void ClipPrimer(std::string_view R, std::string_view primer, float minMatchPercent, uint32_t& LeftTrim, uint32_t& RightTrim);
} // namespace ampliko

// A vector run on both sides of the insert clips both; a lone run clips only when it lies within
// kLoneVectorHitReach bases of an end: inside a read it is more likely genome that happens to
// match the vector than vector, and clipping there would throw away up to half of the read.
inline constexpr long kLoneVectorHitReach = 60;
namespace ampliko {
void ClipVector(std::string_view R, std::string_view vector, int64_t minRunLength, uint32_t& LeftTrim, uint32_t& RightTrim);

// Returns the diagnostic report of the "percent" form (empty for the "absolute" form or when
// the read was left alone).
std::string ClipByQualityScores(std::string_view quality, int64_t threshold, bool percentForm, uint32_t& LeftTrim,
                                uint32_t& RightTrim);

// Error-probability clipping (the modified Mott algorithm): within the clear range, the stretch
// with the largest sum of (cutoff - error probability) over its bases, the error probability of
// Phred q being 10^(-q/10). Where no base scores above 0, the best single base is kept. `phred`
// holds one Phred value per position; reads without values are left alone.
void ClipByErrorProbability(std::string_view phred, double cutoff, uint32_t& LeftTrim, uint32_t& RightTrim);

// Clean read ends, the step after every quality clipping: moves each end of the clear range
// inwards until its end base is a plain base (not N or another ambiguity) with, for a threshold
// of 0 or more, a Phred value not below the threshold, and its outer kEndCleaningWindow bases
// hold at most one ambiguity. Trims of 0 mean the whole read. One base stays.
inline constexpr uint32_t kEndCleaningWindow = 10;
void CleanClearRangeEnds(std::string_view R, std::string_view phred, int threshold, uint32_t& LeftTrim, uint32_t& RightTrim);

void ClipByLocalDiversity(std::string_view R, bool isReverseComplementary, uint32_t scanWidth, uint32_t& LeftTrim,
                          uint32_t& RightTrim);

void ClipToMaximumLength(bool isReverseComplementary, uint32_t maximumLength, uint32_t& LeftTrim, uint32_t& RightTrim);
} // namespace ampliko

// Annotation colours of the stages (0x00BBGGRR).
inline constexpr int kPrimerVectorColor = 0x00EE00;
inline constexpr int kQualityScoreColor = 0x0000EE;
inline constexpr int kQualityColor = 0xEE0000;
inline constexpr int kLengthColor = 0xEE00EE;
// The end cleaning after a quality stage (orange).
inline constexpr int kEndCleaningColor = 0x0077EE;
// The assembly's own moves: a read cut at a chimeric junction (dark red), and bases kept past a
// read's own clip because only they bridge two reads (teal).
inline constexpr int kChimeraCutColor = 0x000099;
inline constexpr int kBridgedColor = 0x999900;

namespace ampliko {
// Records a move of a read's clear range from oldLeft…oldRight to newLeft…newRight (positions of
// its stored sequence) as "Left clip (word)" and "Right clip (word)" annotations over the bases
// that changed sides, whether the clip moved inwards or outwards. AnnotateTrimChange takes the
// read's present trims as the new ones.
void AnnotateTrimMove(TAssemblyProject& p, int sID, const std::string& word, int color, uint32_t oldLeft, uint32_t oldRight,
                      uint32_t newLeft, uint32_t newRight);
void AnnotateTrimChange(TAssemblyProject& p, int sID, const std::string& word, int color, uint32_t oldLeft, uint32_t oldRight);
} // namespace ampliko

// Quality clipping that keeps less than this share of a read's bases has most likely met a failed
// read or a setting that does not suit the reads: the run names them.
inline constexpr double kMostlyClippedShare = 0.2;

namespace ampliko {
// Clips the selected reads by `settings` (the document's own, as the user chose them, or a run's),
// each stage in turn, marking what each stage cut; no setting of the project changes.
// UnTrimSequences gives the selected reads their whole length back.
// Returns the reads (0-based) that quality clipping left with less than kMostlyClippedShare of
// their bases; the project comments name them.
std::vector<uint32_t> TrimSequences(TAssemblyProject& project, const TTrimmingSettings& settings);
void UnTrimSequences(TAssemblyProject& project);
} // namespace ampliko
