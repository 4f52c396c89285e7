#pragma once

// The noise of one trace channel at positions of one base: many peaks show none of it at all,
// the rest a little. A zero-adjusted gamma (a share of zeros, a gamma by the method of moments
// on the rest), as Kluesner et al. (2018) model the noise of a Sanger trace, gives how likely a
// share this large is by noise alone.

#include <vector>

namespace ampliko {
class TZeroAdjustedGamma {
public:
    explicit TZeroAdjustedGamma(const std::vector<double>& samples);
    double Mean() const { return MeanValue; }
    // P(noise >= x).
    double UpperTail(double x) const;

private:
    double ZeroShare = 1, Shape = 1, Scale = 0, MeanValue = 0;
};

// The regularised upper incomplete gamma function Q(a, x), a > 0, x >= 0.
double UpperIncompleteGamma(double a, double x);
} // namespace ampliko
