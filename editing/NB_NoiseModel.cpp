#include "editing/NB_NoiseModel.h"

#include <cmath>
#include <limits>

namespace ampliko {
namespace {
constexpr double kZero = 1e-9;
constexpr int kMostTerms = 500;

// Series for P(a, x), good for x < a + 1.
double LowerBySeries(double a, double x) {
    double term = 1 / a, sum = term;
    for (int n = 1; n < kMostTerms; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::abs(term) < std::abs(sum) * 1e-15) break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Continued fraction for Q(a, x) (modified Lentz), good for x >= a + 1.
double UpperByFraction(double a, double x) {
    const double tiny = std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int i = 1; i < kMostTerms; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::abs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::abs(c) < tiny) c = tiny;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::abs(delta - 1) < 1e-15) break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}
} // namespace

double UpperIncompleteGamma(double a, double x) {
    if (x <= 0) return 1;
    if (a <= 0) return 0;
    return x < a + 1 ? 1 - LowerBySeries(a, x) : UpperByFraction(a, x);
}

TZeroAdjustedGamma::TZeroAdjustedGamma(const std::vector<double>& samples) {
    if (samples.empty()) return;
    double sum = 0, sumSq = 0;
    size_t nonZero = 0;
    for (double v : samples) {
        MeanValue += v;
        if (v <= kZero) continue;
        ++nonZero;
        sum += v;
        sumSq += v * v;
    }
    MeanValue /= static_cast<double>(samples.size());
    ZeroShare = 1 - static_cast<double>(nonZero) / static_cast<double>(samples.size());
    if (nonZero == 0) return;
    const double mean = sum / static_cast<double>(nonZero);
    const double var = nonZero > 1 ? (sumSq - sum * mean) / static_cast<double>(nonZero - 1) : mean * mean;
    // All the noise alike: a gamma of large shape around it.
    const double v = var > mean * mean * 1e-6 ? var : mean * mean * 1e-6;
    Shape = mean * mean / v;
    Scale = v / mean;
}

double TZeroAdjustedGamma::UpperTail(double x) const {
    if (x <= kZero) return 1;
    if (Scale <= 0) return 0; // no noise seen at all
    return (1 - ZeroShare) * UpperIncompleteGamma(Shape, x / Scale);
}
} // namespace ampliko
