// stats.hpp - what a run's sizes say beyond its totals: the 95 % Wilson interval of a
// sampled share, and the histogram of sublattice sizes with the mean, its
// standard deviation and standard error. One home for these figures: the
// samplers, their summaries and Python read them from here.
#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

namespace equ {

/// An interval of shares, [low, high] within [0, 1].
struct ShareInterval {
  ///@{
  /// The interval's ends, low <= high.
  double low = 0.0, high = 0.0;
  ///@}
};

/// The 95 % Wilson score interval of the share g / t (0 <= g <= t, t > 0): unlike
/// the share plus or minus two standard errors it stays inside [0, 1] and is
/// not empty when g is 0 or t.
ShareInterval wilsonInterval(std::int64_t g, std::int64_t t);

/// The standard deviation (with t - 1 in the denominator) of sizes given as
/// counts per size, counts[c] sets of size c, for any integer count (a sampler's
/// 64-bit counts, a census's 128-bit ones); 0 below two sets. Squares around
/// the mean, one term per size: no sum of squares that could outgrow the count.
template <class Count>
double sizeDeviation(const std::vector<Count>& counts) {
  Count t = 0;
  for (const Count c : counts) t += c;
  if (t < Count{2}) return 0.0;
  double sum = 0.0;
  for (std::size_t c = 0; c < counts.size(); ++c) sum += static_cast<double>(c) * static_cast<double>(counts[c]);
  const double mean = sum / static_cast<double>(t);
  double squares = 0.0;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    const double d = static_cast<double>(c) - mean;
    squares += d * d * static_cast<double>(counts[c]);
  }
  return std::sqrt(squares / static_cast<double>(t - 1));
}

/// Counts of sublattice sizes 1..N; entry c counts the sets whose sublattice has c partitions.
class SizeHistogram {
 public:
  /// A histogram that holds no size: add() is not to be called.
  SizeHistogram() = default;
  /// Zero counts for the sizes 0..N of Part(n)'s sublattices (N = Bell(n)).
  explicit SizeHistogram(std::int32_t N) : counts_(static_cast<std::size_t>(N) + 1, 0) {}
  /// Whether this is the histogram made by the default constructor.
  bool empty() const { return counts_.empty(); }
  /// Counts one set whose sublattice has size elements (0 <= size <= N).
  void add(std::int32_t size) {
    assert(size >= 0 && static_cast<std::size_t>(size) < counts_.size());
    ++counts_[static_cast<std::size_t>(size)];
  }
  /// Adds count sets of sublattice size size (0 <= size <= N, count >= 0).
  void add(std::int32_t size, std::int64_t count) {
    assert(size >= 0 && static_cast<std::size_t>(size) < counts_.size() && count >= 0);
    counts_[static_cast<std::size_t>(size)] += count;
  }
  /// Adds the counts of another histogram of the same N, size by size.
  SizeHistogram& operator+=(const SizeHistogram& other);
  /// counts()[c]: the sets counted whose sublattice has c elements, c = 0..N.
  const std::vector<std::int64_t>& counts() const { return counts_; }
  /// The sets counted.
  std::int64_t total() const;
  /// The sizes' mean; 0 when no set is counted.
  double mean() const;
  /// The sizes' standard deviation (with t - 1 in the denominator); 0 below two sets.
  double standardDeviation() const;
  /// The standard error of the sizes' mean as an estimate from a sample
  /// (standardDeviation() / sqrt(t)); 0 below two sets.
  double standardError() const;

 private:
  std::vector<std::int64_t> counts_;
};

}  // namespace equ
