// size-stats-test.cpp - the Wilson interval and the size histogram's moments, on known values.
#include <gtest/gtest.h>

#include <cmath>

#include "equspan/stats.hpp"

namespace equ {
namespace {

TEST(WilsonInterval, KnownValues) {
  const struct {
    std::int64_t g, t;
    double low, high;
  } cases[] = {
      {5, 10, 0.236590, 0.763410},
      {0, 10, 0.0, 0.277533},  // stays inside [0, 1] and is not empty at g = 0
      {10, 10, 0.722467, 1.0},
      {61, 3000, 0.0158624, 0.0260311},
      {1, 1000000, 1.7652e-7, 5.6649e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.g) + "/" + std::to_string(c.t));
    const ShareInterval w = wilsonInterval(c.g, c.t);
    EXPECT_NEAR(w.low, c.low, 1e-4 * c.high);
    EXPECT_NEAR(w.high, c.high, 1e-4 * c.high);
    const double share = static_cast<double>(c.g) / static_cast<double>(c.t);
    EXPECT_LE(w.low, share);
    EXPECT_GE(w.high, share);
  }
}

TEST(SizeHistogram, MeanStandardDeviationAndError) {
  SizeHistogram h(8);
  EXPECT_TRUE(SizeHistogram().empty());
  EXPECT_FALSE(h.empty());
  EXPECT_EQ(h.total(), 0);
  EXPECT_EQ(h.mean(), 0.0);
  EXPECT_EQ(h.standardError(), 0.0);
  for (const std::int32_t c : {1, 2, 3, 4}) h.add(c);
  EXPECT_EQ(h.total(), 4);
  EXPECT_DOUBLE_EQ(h.mean(), 2.5);
  EXPECT_DOUBLE_EQ(h.standardDeviation(), std::sqrt(5.0 / 3.0));
  EXPECT_DOUBLE_EQ(h.standardError(), std::sqrt(5.0 / 3.0) / 2.0);
  EXPECT_EQ(h.counts()[8], 0);
  // Counts of a whole scan of Part(7) do not overflow anything.
  SizeHistogram big(877);
  for (int i = 0; i < 3; ++i) big.add(877);
  EXPECT_DOUBLE_EQ(big.mean(), 877.0);
  EXPECT_DOUBLE_EQ(big.standardDeviation(), 0.0);
}

}  // namespace
}  // namespace equ
