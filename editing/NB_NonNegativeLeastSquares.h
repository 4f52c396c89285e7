#pragma once

// Non-negative least squares: the x >= 0 that minimises |A x - b|, by the active-set method of
// Lawson and Hanson (Solving Least Squares Problems, 1974, ch. 23). Each step solves the
// unconstrained problem on the columns allowed to be positive with a column-pivoting
// Householder QR, so nearly collinear columns (alleles whose traces differ at few places) stay
// stable.

#include <Eigen/Dense>

namespace ampliko {
struct TNonNegativeFit {
    Eigen::VectorXd X;
    bool Converged = false;
    int Iterations = 0;
};

TNonNegativeFit NonNegativeLeastSquares(const Eigen::MatrixXd& A, const Eigen::VectorXd& b);
} // namespace ampliko
