/*
 * Reduces a benchmark's samples to a single figure, giving 0 when there are none.
 */
#pragma once
// The figures a benchmark reports over its rounds.
#include <algorithm>
#include <vector>

namespace bench {

// Sorts its own copy: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
inline double median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

inline double minimum(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

inline double maximum(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace bench
