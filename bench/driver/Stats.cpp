#include "bench/driver/Stats.h"

#include <algorithm>
#include <cmath>

namespace lmbench {

double Percentile(std::vector<double> sample, double q) {
    if (sample.empty()) return 0.0;
    const auto n = sample.size();
    size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(n)));
    rank = std::clamp<size_t>(rank, 1, n);
    std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(rank - 1), sample.end());
    return sample[rank - 1];
}

}  // namespace lmbench
