#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One clipping step on one read. `R` is the read as code strings (edit nibbles), the trims are
// 1-based and inclusive and are moved in place.

void ClipPrimer(std::string_view R, std::string_view primer, float minMatchPercent,
                uint32_t& LeftTrim, uint32_t& RightTrim);

void ClipVector(std::string_view R, std::string_view vector, int64_t minRunLength,
                uint32_t& LeftTrim, uint32_t& RightTrim);

// Returns the diagnostic report of the "percent" form (empty for the "absolute" form or when
// the read was left alone).
std::string ClipByQualityScores(std::string_view quality, int64_t threshold, bool percentForm,
                                uint32_t& LeftTrim, uint32_t& RightTrim);

void ClipByLocalDiversity(std::string_view R, bool isReverseComplementary, uint32_t scanWidth,
                          uint32_t& LeftTrim, uint32_t& RightTrim);

void ClipToMaximumLength(bool isReverseComplementary, uint32_t maximumLength, uint32_t& LeftTrim,
                         uint32_t& RightTrim);

// Annotation colours of the stages (0x00BBGGRR).
inline constexpr int kPrimerVectorColor = 0x00EE00;
inline constexpr int kQualityScoreColor = 0x0000EE;
inline constexpr int kQualityColor = 0xEE0000;
inline constexpr int kLengthColor = 0xEE00EE;
