// stats.cpp - the Wilson interval and the size histogram's moments.
#include "equspan/stats.hpp"

#include <algorithm>
#include <cmath>

namespace equ {

ShareInterval wilsonInterval(std::int64_t g, std::int64_t t) {
  if (t <= 0) return {};
  constexpr double z = 1.959963984540054;  // the normal distribution's 97.5 % quantile
  const double n = static_cast<double>(t);
  const double p = static_cast<double>(g) / n;
  const double z2n = z * z / n;
  const double centre = (p + z2n / 2.0) / (1.0 + z2n);
  const double half = z / (1.0 + z2n) * std::sqrt(p * (1.0 - p) / n + z2n / (4.0 * n));
  // At g = 0 or g = t one end is exactly the share; rounding must not move it.
  return {g == 0 ? 0.0 : std::max(0.0, centre - half), g == t ? 1.0 : std::min(1.0, centre + half)};
}

std::int64_t SizeHistogram::total() const {
  std::int64_t t = 0;
  for (const std::int64_t c : counts_) t += c;
  return t;
}

SizeHistogram& SizeHistogram::operator+=(const SizeHistogram& other) {
  assert(other.counts_.size() == counts_.size());
  for (std::size_t c = 0; c < counts_.size() && c < other.counts_.size(); ++c) counts_[c] += other.counts_[c];
  return *this;
}

double SizeHistogram::mean() const {
  const std::int64_t t = total();
  if (t == 0) return 0.0;
  double sum = 0.0;
  for (std::size_t c = 0; c < counts_.size(); ++c) sum += static_cast<double>(c) * static_cast<double>(counts_[c]);
  return sum / static_cast<double>(t);
}

double SizeHistogram::standardDeviation() const { return sizeDeviation(counts_); }

double SizeHistogram::standardError() const {
  const std::int64_t t = total();
  return t < 2 ? 0.0 : standardDeviation() / std::sqrt(static_cast<double>(t));
}

}  // namespace equ
