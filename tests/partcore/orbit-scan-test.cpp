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

}  // namespace
}  // namespace equ
