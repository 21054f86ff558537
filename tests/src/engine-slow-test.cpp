// engine-slow-test.cpp - the engine against the oracle on the larger tables: random
// 4-sets and scanPair rows of Part(7), random k-sets (k = 2..8) of Part(8), and
// rows of Part(10), where the engine keeps no records of a row's closures.
#include <gtest/gtest.h>

#include "partcore/table-equ.hpp"
#include "support/engine-oracle.hpp"

namespace equ::test {
namespace {

TEST(ClosureEngineSlow, RandomFourSetsOfPart7) { expectRandomFourSetsMatch(7); }

// Part(8): above the size for scanPair's use but within the tables; seeded
// random k-sets for every k the samplers allow.
TEST(ClosureEngineSlow, RandomKSetsOfPart8) {
  loadPart(8);
  ClosureEngine engine(tableEqu(), true, 3);  // tables built on three threads, tiles interleaved
  const ReferenceLattice oracle;
  auto ws = engine.makeWorkspace();
  std::mt19937_64 rng(8);
  for (int k = 2; k <= 8; ++k) {
    SCOPED_TRACE(k);
    int generating = 0;
    for (int t = 0; t < 100; ++t) {
      const std::vector<std::int32_t> set = randomSet(rng, table().N, k);
      const std::int32_t expected = oracle.close(set);
      generating += expected == table().N ? 1 : 0;
      ASSERT_EQ(engine.closeSet(set.data(), k, *ws), expected);
    }
    if (k >= 6) {  // generating sets are rare below that
      EXPECT_GT(generating, 0);
    }
  }
  // Every entry of the tables against an engine without them: its joins go
  // through the joins of the first seven elements, the tables' through the
  // plain block lists, so every pair of Part(8) is joined both ways (the
  // fast tests tie both to the reference on sampled pairs).
  const ClosureEngine computed(tableEqu(), false);
  const std::int32_t N = table().N;
  // And the closures without tables, as kspan makes them for short runs.
  auto computedWs = computed.makeWorkspace();
  for (int t = 0; t < 140; ++t) {
    const int k = 2 + t % 7;
    const std::vector<std::int32_t> set = randomSet(rng, N, k);
    ASSERT_EQ(computed.closeSet(set.data(), k, *computedWs), oracle.close(set)) << "k=" << k;
  }
  for (std::int32_t i = 1; i <= N; ++i)
    for (std::int32_t j = 1; j <= N; ++j) {
      ASSERT_EQ(engine.meetIndex(i, j), computed.meetIndex(i, j)) << i << " " << j;
      ASSERT_EQ(engine.joinIndex(i, j), computed.joinIndex(i, j)) << i << " " << j;
    }
}

// Above kRecordLimit a row's closures are not recorded (their bits would
// take gigabytes a thread): closeRow on Part(10) against closeSet, for a few
// listed extensions of triples that generate little and much.
TEST(ClosureEngineSlow, RowsOfPart10WithoutRecords) {
  loadPart(10);
  const ClosureEngine engine(tableEqu());
  ASSERT_GT(table().N, ClosureEngine::kRecordLimit);
  auto ws = engine.makeWorkspace();
  auto check = engine.makeWorkspace();
  std::mt19937_64 rng(10);
  std::vector<std::uint16_t> sizes(static_cast<std::size_t>(table().N) + 1);
  for (int r = 0; r < 3; ++r) {
    const std::vector<std::int32_t> base = randomSet(rng, table().N, 3);
    std::vector<std::int32_t> ys = randomSet(rng, table().N, 12);
    ys.push_back(base[1]);
    engine.closeRow(base.data(), 3, ys.data(), ys.size(), sizes.data(), *ws);
    for (const std::int32_t y : ys) {
      std::vector<std::int32_t> set = base;
      if (y != base[1]) set.push_back(y);
      ASSERT_EQ(sizes[static_cast<std::size_t>(y)], engine.closeSet(set.data(), static_cast<int>(set.size()), *check))
          << r << " " << y;
    }
  }
}

}  // namespace
}  // namespace equ::test
