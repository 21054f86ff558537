// stats.hpp - what a run's sizes say beyond its totals: the 95 % Wilson interval of a
// sampled share, and the histogram of sublattice sizes with the mean, its
// standard deviation and standard error. One home for these figures: the
// samplers, their summaries and Python read them from here.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace equ {

struct ShareInterval {
  double low = 0.0, high = 0.0;
};

// The 95 % Wilson score interval of the share g / t (0 <= g <= t, t > 0): unlike
// the share plus or minus two standard errors it stays inside [0, 1] and is
// not empty when g is 0 or t.
ShareInterval wilsonInterval(std::int64_t g, std::int64_t t);

// Counts of sublattice sizes 1..N; entry c counts the sets whose sublattice has c partitions.
class SizeHistogram {
 public:
  SizeHistogram() = default;  // holds no size: add() is not to be called
  explicit SizeHistogram(std::int32_t N) : counts_(static_cast<std::size_t>(N) + 1, 0) {}
  bool empty() const { return counts_.empty(); }
  void add(std::int32_t size) {
    assert(size >= 0 && static_cast<std::size_t>(size) < counts_.size());
    ++counts_[static_cast<std::size_t>(size)];
  }
  const std::vector<std::int64_t>& counts() const { return counts_; }
  std::int64_t total() const;
  double mean() const;
  // The sizes' standard deviation (with t - 1 in the denominator), and the
  // standard error of their mean as an estimate from a sample; 0 below two sets.
  double standardDeviation() const;
  double standardError() const;

 private:
  std::vector<std::int64_t> counts_;
};

}  // namespace equ
