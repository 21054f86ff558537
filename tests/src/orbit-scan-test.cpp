// orbit-scan-test.cpp - sizes found through the renamings of the base set
// against the reference closures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "partcore/table-equ.hpp"
#include "support/engine-oracle.hpp"
#include "src/engine.hpp"
#include "src/orbit-scan.hpp"

namespace equ {
namespace {

TEST(OrbitScanner, EveryFourSetUpToPart4) {
  for (int n : {1, 2, 3, 4}) {
    SCOPED_TRACE(n);
    test::loadPart(n, kSmallLimits);
    ClosureEngine engine(tableEqu());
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
  ClosureEngine engine(tableEqu());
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
    ClosureEngine engine(tableEqu());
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
  ClosureEngine engine(tableEqu());
  OrbitScanner orbits(engine);
  for (const std::int32_t s : {40, 25, 10, 1}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(test::scannerRange(orbits, engine, s, 2), test::engineRange(engine, s));
  }
  const OrbitScanner::Counts counts = orbits.counts();
  EXPECT_GT(counts.fills, counts.triples) << "some triples were filled in several steps";
  EXPECT_GT(counts.shared, 0) << "some sizes were read from orbits closed through other triples";
  EXPECT_LE(counts.sizes + counts.shared, counts.triples * table().N) << "no entry filled twice";
}

// The least image of a four-set, found here by trying every renaming of
// the base set on the partitions' blocks.
std::uint64_t leastImageByAllRenamings(const std::int32_t set[4]) {
  const PartitionTable& tab = table();
  const int n = tab.ne;
  auto blocksOf = [&](std::int32_t x) {
    std::vector<int> block(static_cast<std::size_t>(n));
    int b = 0;
    for (std::int32_t p = 0; p < tab.L && tab.code(x)[p] != 0; ++p) {
      if (tab.code(x)[p] == 1)
        ++b;
      else
        block[tab.code(x)[p] - 2u] = b;
    }
    return block;
  };
  // A partition as the least element of each element's block.
  auto leastOfBlocks = [&](const std::vector<int>& block) {
    std::vector<int> least(block.size());
    for (std::size_t e = 0; e < block.size(); ++e) {
      least[e] = static_cast<int>(e);
      for (std::size_t f = 0; f < e; ++f) {
        if (block[f] == block[e]) {
          least[e] = static_cast<int>(f);
          break;
        }
      }
    }
    return least;
  };
  std::map<std::vector<int>, std::int32_t> indexOf;
  for (std::int32_t x = 1; x <= tab.N; ++x) indexOf[leastOfBlocks(blocksOf(x))] = x;
  std::vector<int> perm(static_cast<std::size_t>(n));
  std::iota(perm.begin(), perm.end(), 0);
  std::array<std::int32_t, 4> best{tab.N + 1, 0, 0, 0};
  do {
    std::array<std::int32_t, 4> image{};
    for (int i = 0; i < 4; ++i) {
      const std::vector<int> block = blocksOf(set[i]);
      std::vector<int> moved(block.size());
      for (std::size_t e = 0; e < block.size(); ++e) moved[static_cast<std::size_t>(perm[e])] = block[e];
      image[static_cast<std::size_t>(i)] = indexOf.at(leastOfBlocks(moved));
    }
    std::sort(image.begin(), image.end());
    best = std::min(best, image);
  } while (std::next_permutation(perm.begin(), perm.end()));
  return static_cast<std::uint64_t>(best[0]) << 30 | static_cast<std::uint64_t>(best[1]) << 20 |
         static_cast<std::uint64_t>(best[2]) << 10 | static_cast<std::uint64_t>(best[3]);
}

// The orbit key ranges share sizes by must be the same for every set of an
// orbit and differ between orbits: it is the least image, whatever the
// order the members are given in. Every four-set of Part(4), sampled ones
// of Part(5) and Part(6).
TEST(OrbitScanner, OrbitKeyIsTheLeastImageUnderAllRenamings) {
  struct Case {
    int n;
    int samples;  // 0: every four-set
  };
  for (const Case c : {Case{4, 0}, Case{5, 300}, Case{6, 60}}) {
    SCOPED_TRACE(c.n);
    test::loadPart(c.n, kSmallLimits);
    ClosureEngine engine(tableEqu());
    OrbitScanner orbits(engine);
    const std::int32_t N = table().N;
    std::mt19937 rng(static_cast<unsigned>(c.n));
    std::vector<std::array<std::int32_t, 4>> sets;
    if (c.samples == 0) {
      for (std::int32_t a = 1; a <= N; ++a)
        for (std::int32_t b = a + 1; b <= N; ++b)
          for (std::int32_t d = b + 1; d <= N; ++d)
            for (std::int32_t e = d + 1; e <= N; ++e) sets.push_back({a, b, d, e});
    } else {
      std::uniform_int_distribution<std::int32_t> pick(1, N);
      while (static_cast<int>(sets.size()) < c.samples) {
        std::array<std::int32_t, 4> s{pick(rng), pick(rng), pick(rng), pick(rng)};
        std::array<std::int32_t, 4> sorted = s;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) sets.push_back(s);
      }
    }
    int mismatches = 0;
    for (std::array<std::int32_t, 4> s : sets) {
      std::shuffle(s.begin(), s.end(), rng);
      const std::uint64_t expected = leastImageByAllRenamings(s.data());
      if (orbits.orbitKey(s[0], s[1], s[2], s[3]) != expected && ++mismatches <= 5)
        ADD_FAILURE() << "{" << s[0] << ", " << s[1] << ", " << s[2] << ", " << s[3] << "}";
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace equ
