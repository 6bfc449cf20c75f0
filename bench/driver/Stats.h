// Order statistics of a sample.
#pragma once
#include <vector>

namespace lmbench {

// The value below which the fraction q (0..1) of the sample lies, by the
// nearest-rank rule; 0 for an empty sample.
double Percentile(std::vector<double> sample, double q);
inline double Median(const std::vector<double>& sample) { return Percentile(sample, 0.5); }

}  // namespace lmbench
