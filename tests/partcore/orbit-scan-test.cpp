// orbit-scan-test.cpp - sizes found through the renamings of the base set
// against the reference closures.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "support/engine-oracle.hpp"
#include "partcore/engine.hpp"
#include "partcore/orbit-scan.hpp"

namespace equ {
namespace {

TEST(OrbitScanner, EveryFourSetUpToPart4) {
  for (int n : {1, 2, 3, 4}) {
    SCOPED_TRACE(n);
    test::loadPart(n, kSmallLimits);
    ClosureEngine engine;
    OrbitScanner orbits(engine);
    auto ws = engine.makeWorkspace();
    const std::int32_t N = table().N;
    long compared = 0;
    for (std::int32_t i1 = 1; i1 <= N; ++i1) {
      for (std::int32_t i2 = i1 + 1; i2 <= N; ++i2) compared += test::comparePair(orbits, *ws, i1, i2, [] { return true; });
    }
    const long all = N < 4 ? 0 : static_cast<long>(N) * (N - 1) * (N - 2) * (N - 3) / 24;
    EXPECT_EQ(compared, all);
  }
}

TEST(OrbitScanner, SampledFourSetsOfPart5) { test::sampleLargeTable(5, 200, 10); }

// Threads that share one scanner meet the same canonical triples at the same
// time; a row whose triple another thread is closing is filled later, in its
// place. Every thread scans the same rows in the same order, the worst case.
TEST(OrbitScanner, ThreadsSharingOneScannerGetTheEngineSizes) {
  test::loadPart(5, kSmallLimits);
  ClosureEngine engine;
  OrbitScanner orbits(engine);
  const std::int32_t N = table().N;
  constexpr int kThreads = 3;
  std::vector<std::vector<std::int32_t>> got(kThreads);
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t) {
    pool.emplace_back([&, t] {
      auto ws = engine.makeWorkspace();
      std::vector<std::int32_t>& sizes = got[static_cast<std::size_t>(t)];
      for (std::int32_t i1 = 1; i1 <= 4; ++i1)
        for (std::int32_t i2 = i1 + 1; i2 <= N; ++i2) orbits.scanPair(i1, i2, sizes, *ws);
    });
  }
  for (std::thread& t : pool) t.join();
  auto ws = engine.makeWorkspace();
  std::vector<std::int32_t> expected;
  for (std::int32_t i1 = 1; i1 <= 4; ++i1)
    for (std::int32_t i2 = i1 + 1; i2 <= N; ++i2) engine.scanPair(i1, i2, expected, *ws);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[static_cast<std::size_t>(t)], expected) << "thread " << t;
}

// A scan from a late start index fills each canonical triple only where its
// rows need sizes; a fresh scanner per range, on one and two threads, must
// give the engine's sizes for every set of the range.
TEST(OrbitScanner, RangesFromAStartIndexGetTheEngineSizes) {
  struct Case {
    int n;
    std::int32_t s;
  };
  const Case cases[] = {{5, 1}, {5, 20}, {5, 44}, {6, 150}, {6, 196}};
  for (const Case& c : cases) {
    test::loadPart(c.n, kSmallLimits);
    ClosureEngine engine;
    const std::vector<std::int32_t> expected = test::engineRange(engine, c.s);
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "Part(" << c.n << ") from " << c.s << " on " << threads << " threads");
      OrbitScanner orbits(engine);
      EXPECT_EQ(test::scannerRange(orbits, engine, c.s, threads), expected);
      EXPECT_LE(orbits.counts().sizes, static_cast<std::int64_t>(expected.size()))
          << "never more sizes found than the range has sets";
    }
  }
}

// One scanner that served late ranges first holds triples with some sizes
// known and others not; the ranges after them, down to the whole scan, must
// still read and fill them right.
TEST(OrbitScanner, PartlyFilledTriplesServeTheRangesAfterThem) {
  test::loadPart(5, kSmallLimits);
  ClosureEngine engine;
  OrbitScanner orbits(engine);
  for (const std::int32_t s : {40, 25, 10, 1}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(test::scannerRange(orbits, engine, s, 2), test::engineRange(engine, s));
  }
  const OrbitScanner::Counts counts = orbits.counts();
  EXPECT_GT(counts.closures, counts.triples) << "some triples were filled in several steps";
  EXPECT_LE(counts.sizes, counts.triples * table().N) << "no size found twice";
}

}  // namespace
}  // namespace equ
