#pragma once

#include <cstdint>
#include <string>

// The values a setting typed by a user can take. Larger ones would only cost memory or time
// (a scan width pads every read by its size, a matrix is its size squared), negative ones
// wrap round in the unsigned settings. The command line and the dialogs refuse values outside.
struct TSettingRange {
    const char* What;
    int64_t Low;
    int64_t High;
    bool Holds(int64_t v) const { return v >= Low && v <= High; }
    std::string Describe() const {
        return std::string(What) + " takes a whole number from " + std::to_string(Low) + " to " + std::to_string(High);
    }
};

inline constexpr TSettingRange kPrimerMatchPercentRange{"The primer matching percent", 0, 100};
inline constexpr TSettingRange kVectorMinRunRange{"The minimum common vector run", 1, 10000};
inline constexpr TSettingRange kQualityScanWidthRange{"The quality scan width", 1, 10000};
inline constexpr TSettingRange kMaximumLengthRange{"The maximum length", 1, INT32_MAX};
inline constexpr TSettingRange kMinOverlapRange{"The minimum overlap", 1, 1000000};
inline constexpr TSettingRange kMinMatchPercentRange{"The minimum matching percent", 0, 100};
inline constexpr TSettingRange kMatrixSizeRange{"The matrix size", 2, 128};
// Phred values run from 0 to 93 in every format that writes them as characters.
inline constexpr TSettingRange kPhredThresholdRange{"The quality threshold", 0, 93};
inline constexpr TSettingRange kPercentThresholdRange{"The quality percentage", 0, 100};

// The assembly dialog raises a value typed below these to them, as its fixed labels say ("8 bases
// or higher", "75% or higher", "8 or higher"); the batch tool takes whatever its range holds.
inline constexpr int64_t kDialogLeastMinOverlap = 8, kDialogLeastMinMatchPercent = 75, kDialogLeastMatrixSize = 8;

// What the configuration file may hold for the preferences it keeps; a value outside is brought
// to the nearest end.
inline constexpr TSettingRange kQualityConsensusMarginRange{"The quality consensus margin", 0, 200};
inline constexpr TSettingRange kContigEditorListWidthRange{"The read list's width", 40, 2000};

// A second peak below a twentieth of the called one is noise in every trace; above the called
// one it would be the call.
inline constexpr double kLowestSecondaryPeakRatio = 0.05, kHighestSecondaryPeakRatio = 1.0;

// A compressed file may always expand as much as real reads do (20 times), and at most a
// million times; the size bound lies between the floor every file has and what a 64-bit count
// holds.
inline constexpr double kLowestMaxInputExpansion = 20, kHighestMaxInputExpansion = 1e6;
inline constexpr uint64_t kLowestMaxInputSize = uint64_t{1} << 20;
