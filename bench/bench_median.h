#pragma once

// The figure a benchmark reports from its repeated runs: the middle one, which
// a single run slowed by the shared machine does not move.
#include <algorithm>
#include <vector>

namespace bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace bench
