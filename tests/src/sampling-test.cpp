// sampling-test.cpp - sample() against drawDistinct and spanSizes called by hand, and its
// stop, progress and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "equspan/error.hpp"
#include "equspan/sampling.hpp"
#include "equspan/sublattice.hpp"

namespace equ {
namespace {

TEST(DrawDistinct, DistinctInRangeAndTheSameOnBothSidesOfTheBitSet) {
  // k = 32 is drawn by comparison, larger k through the bit set; both must
  // reject exactly the repeats, so a set of all N indices comes out whole.
  for (const std::int32_t k : {1, 4, 32, 33, 52}) {
    SCOPED_TRACE(k);
    // A fresh generator from seed 7 for each k, so each draw starts from the same stream.
    Random rng(7);
    std::vector<std::int32_t> index(static_cast<std::size_t>(k));
    drawDistinct(rng, 52, k, index.data());
    const std::set<std::int32_t> distinct(index.begin(), index.end());
    // The set keeps only distinct values, so equal sizes mean no index repeats. For k = 52 this
    // makes the draw all of 1..52.
    EXPECT_EQ(distinct.size(), index.size());
    EXPECT_GE(*distinct.begin(), 1);
    EXPECT_LE(*distinct.rbegin(), 52);
  }
  // The first 32 indices of a 40-set (found in the bit set) are those of a
  // 32-set (found by comparison) drawn from the same seed.
  Random a(3), b(3);
  std::vector<std::int32_t> small(32), large(40);
  drawDistinct(a, 203, 32, small.data());
  drawDistinct(b, 203, 40, large.data());
  // Both paths must consume the generator alike for the first 32 draws, or the sets drawn would
  // depend on which path k selects.
  EXPECT_TRUE(std::equal(small.begin(), small.end(), large.begin()));
}

TEST(Sample, FiguresAreThoseOfTheDrawnSets) {
  const Equ e(5);
  for (const std::int32_t k : {3, 40}) {
    SCOPED_TRACE(k);
    const std::int64_t m = 3000;
    Random rng(11);
    std::vector<std::int32_t> sets(static_cast<std::size_t>(m * k));
    // The sets are laid end to end, k indices each, and drawn from seed 11. sample() gets the same
    // seed below, so both see the same sets in the same order.
    for (std::int64_t i = 0; i < m; ++i) drawDistinct(rng, 52, k, &sets[static_cast<std::size_t>(i * k)]);
    const std::vector<std::int32_t> sizes = spanSizes(e, sets, k);
    SizeHistogram expected(52);
    // g counts the sets that generate all of Equ(5), whose 52 partitions make 52 the size of the
    // whole lattice; S sums the sizes.
    std::int64_t g = 0, S = 0;
    for (const std::int32_t c : sizes) {
      expected.add(c);
      S += c;
      g += c == 52 ? 1 : 0;
    }
    // One and three threads must give identical figures, so splitting the work must not change
    // which sets are drawn.
    for (const int threads : {1, 3}) {
      SampleOptions options;
      options.threads = threads;
      const SampleFigures f = sample(e, k, m, 11, options);
      EXPECT_EQ(f.t, m);
      EXPECT_EQ(f.g, g);
      EXPECT_EQ(f.S, S);
      EXPECT_EQ(f.sizes.counts(), expected.counts());
      EXPECT_TRUE(f.complete);
      // The bounds are compared exactly, so sample() must build the interval from g and t just as
      // wilsonInterval does.
      const ShareInterval w = wilsonInterval(g, m);
      EXPECT_EQ(f.wilson.low, w.low);
      EXPECT_EQ(f.wilson.high, w.high);
      EXPECT_EQ(f.n, 5);
      EXPECT_EQ(f.seed, 11u);
    }
  }
}

TEST(Sample, StopsWhenAskedAndReportsProgress) {
  const Equ e(6);
  SampleOptions options;
  std::vector<std::pair<std::int64_t, std::int64_t>> calls;
  options.progress = [&](std::int64_t done, std::int64_t sets) { calls.emplace_back(done, sets); };
  int polls = 0;
  // Polls 1 to 3 answer no and the fourth answers yes, so the run stops long before its 2^40 sets.
  options.stopRequested = [&] { return ++polls > 3; };
  const SampleFigures stopped = sample(e, 4, std::int64_t{1} << 40, 1, options);
  EXPECT_FALSE(stopped.complete);
  EXPECT_GT(stopped.t, 0);
  EXPECT_EQ(stopped.sizes.total(), stopped.t);
  ASSERT_FALSE(calls.empty());
  // The last progress call reports the sets done, equal to t, against the sets asked for.
  EXPECT_EQ(calls.back(), std::make_pair(stopped.t, std::int64_t{1} << 40));

  calls.clear();
  options.stopRequested = nullptr;
  const SampleFigures whole = sample(e, 4, 100, 1, options);
  EXPECT_TRUE(whole.complete);
  ASSERT_EQ(calls.size(), 1u);
  // An unstopped run of 100 sets reports progress once, at its end.
  EXPECT_EQ(calls.back(), std::make_pair(std::int64_t{100}, std::int64_t{100}));
}

TEST(Sample, RefusesWhatItCannotDraw) {
  const Equ e(3);
  const struct {
    std::int32_t k;
    std::int64_t m;
    int threads;
  } cases[] = {{0, 10, 1}, {6, 10, 1}, {2, 0, 1}, {2, 10, 0}};
  // The cases are k = 0, k = 6 (more than the 5 partitions of 3 elements), m = 0, and zero
  // threads.
  for (const auto& c : cases) {
    SampleOptions options;
    options.threads = c.threads;
    EXPECT_THROW(sample(e, c.k, c.m, 1, options), InputError);
  }
  SampleOptions many;
  many.threads = 100000;  // capped, as spanSizes caps it
  EXPECT_EQ(sample(e, 2, 10, 1, many).t, 10);
}

TEST(MergeSamples, AddsTheCountsAndRecomputesTheInterval) {
  const Equ e(5);
  // Three runs with distinct seeds, merged in two steps.
  const SampleFigures a = sample(e, 4, 700, 3), b = sample(e, 4, 1300, 4), c = sample(e, 4, 500, 5);
  const SampleFigures ab = mergeSamples(a, b), abc = mergeSamples(ab, c);
  EXPECT_EQ(abc.t, 2500);
  EXPECT_EQ(abc.g, a.g + b.g + c.g);
  EXPECT_EQ(abc.S, a.S + b.S + c.S);
  for (std::size_t size = 0; size < abc.sizes.counts().size(); ++size) {
    EXPECT_EQ(abc.sizes.counts()[size], a.sizes.counts()[size] + b.sizes.counts()[size] + c.sizes.counts()[size]);
  }
  // seeds lists every run's seed in merge order, while seed keeps the first one.
  EXPECT_EQ(abc.seeds, (std::vector<std::uint64_t>{3, 4, 5}));
  EXPECT_EQ(abc.seed, 3u);
  // The Wilson score interval of the pooled share, written out.
  const double z = 1.959963984540054, n = 2500.0, p = static_cast<double>(abc.g) / n;
  // z is the normal quantile for a two-sided 95% interval. The centre and half-width follow the
  // Wilson score formula with p = g / 2500.
  const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
  ASSERT_GT(abc.g, 0);
  EXPECT_NEAR(abc.wilson.low, centre - half, 1e-12);
  EXPECT_NEAR(abc.wilson.high, centre + half, 1e-12);
  EXPECT_DOUBLE_EQ(abc.sizes.mean(), static_cast<double>(abc.S) / n);
  EXPECT_TRUE(abc.complete);

  SampleOptions stop;
  stop.stopRequested = [] { return true; };
  const SampleFigures stopped = sample(e, 4, 100, 6, stop);
  // One stopped part makes the merged figures incomplete.
  EXPECT_FALSE(mergeSamples(ab, stopped).complete);
}

TEST(MergeSamples, RefusesSamplesThatDoNotAddUp) {
  const Equ e5(5), e4(4);
  const SampleFigures a = sample(e5, 4, 200, 3);
  SampleFigures tampered = sample(e5, 4, 200, 9);
  tampered.t += 1;  // the histogram no longer holds t sets
  SampleFigures unseeded = sample(e5, 4, 200, 3);
  unseeded.seeds.clear();  // stands for {seed}, which is a's
  // Each sample is refused for a different mismatch: another k, another n, a's seed 3 with another
  // m, a t the histogram no longer matches, an empty seed list standing for 3, and a merge whose
  // seeds {8, 3} include 3.
  const SampleFigures others[] = {sample(e5, 3, 200, 4), sample(e4, 4, 200, 4), sample(e5, 4, 50, 3), tampered,
                                  unseeded, mergeSamples(sample(e5, 4, 20, 8), sample(e5, 4, 20, 3))};
  for (const SampleFigures& other : others) {
    SCOPED_TRACE(other.seed);
    EXPECT_THROW(mergeSamples(a, other), InputError);
  }
}

}  // namespace
}  // namespace equ
