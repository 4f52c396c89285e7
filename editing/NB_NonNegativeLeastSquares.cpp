#include "editing/NB_NonNegativeLeastSquares.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace ampliko {
namespace {
// The least-squares solution on the passive columns, zero elsewhere.
Eigen::VectorXd SolveOnPassive(const Eigen::MatrixXd& A, const Eigen::VectorXd& b, const std::vector<Eigen::Index>& passive) {
    Eigen::MatrixXd Ap(A.rows(), static_cast<Eigen::Index>(passive.size()));
    for (size_t j = 0; j < passive.size(); ++j) Ap.col(static_cast<Eigen::Index>(j)) = A.col(passive[j]);
    const Eigen::VectorXd z = Ap.colPivHouseholderQr().solve(b);
    Eigen::VectorXd s = Eigen::VectorXd::Zero(A.cols());
    for (size_t j = 0; j < passive.size(); ++j) s(passive[j]) = z(static_cast<Eigen::Index>(j));
    return s;
}
} // namespace

TNonNegativeFit NonNegativeLeastSquares(const Eigen::MatrixXd& A, const Eigen::VectorXd& b) {
    const Eigen::Index n = A.cols();
    TNonNegativeFit fit;
    fit.X = Eigen::VectorXd::Zero(n);
    if (n == 0 || A.rows() != b.size()) return fit;
    // Tolerance on the gradient as Lawson and Hanson scale it: by the size of the problem.
    const double tol =
        10 * std::numeric_limits<double>::epsilon() * A.cwiseAbs().maxCoeff() * static_cast<double>(std::max(A.rows(), n));
    std::vector<bool> isPassive(static_cast<size_t>(n), false);
    std::vector<Eigen::Index> passive;
    Eigen::VectorXd& x = fit.X;
    const int most = static_cast<int>(3 * n) + 10;
    while (fit.Iterations < most) {
        const Eigen::VectorXd w = A.transpose() * (b - A * x);
        Eigen::Index best = -1;
        for (Eigen::Index j = 0; j < n; ++j)
            if (!isPassive[static_cast<size_t>(j)] && w(j) > tol && (best < 0 || w(j) > w(best))) best = j;
        if (best < 0) {
            fit.Converged = true;
            break;
        }
        isPassive[static_cast<size_t>(best)] = true;
        passive.push_back(best);
        for (;;) {
            ++fit.Iterations;
            const Eigen::VectorXd s = SolveOnPassive(A, b, passive);
            bool allPositive = true;
            for (Eigen::Index j : passive) allPositive = allPositive && s(j) > 0;
            if (allPositive) {
                x = s;
                break;
            }
            // Step from x towards s as far as keeps every passive value non-negative.
            double alpha = 1;
            for (Eigen::Index j : passive)
                if (s(j) <= 0) alpha = std::min(alpha, x(j) / (x(j) - s(j)));
            x += alpha * (s - x);
            std::erase_if(passive, [&](Eigen::Index j) {
                if (x(j) > tol) return false;
                x(j) = 0;
                isPassive[static_cast<size_t>(j)] = false;
                return true;
            });
            if (passive.empty() || fit.Iterations >= most) break;
        }
    }
    return fit;
}
} // namespace ampliko
