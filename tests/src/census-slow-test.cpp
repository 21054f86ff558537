// census-slow-test.cpp - the census on the larger tables: Part(7) four-sets against the whole scan,
// and Part(5) five-sets against a pass over all of them with the reference closures.
#include <gtest/gtest.h>

#include <numeric>

#include "partcore/table-equ.hpp"
#include "src/census.hpp"
#include "src/engine.hpp"
#include "src/parallel.hpp"
#include "support/closure-oracle.hpp"
#include "support/part-tables.hpp"

namespace equ {
namespace {

using namespace test;

CensusCounts runAllUnits(const Census& census, int threads) {
  std::vector<std::unique_ptr<CensusWorkspace>> ws;
  for (int w = 0; w < threads; ++w) ws.push_back(census.makeWorkspace());
  CensusCounts total;
  total.clear(table().N);
  runOrdered<CensusCounts>(
      threads, census.unitCount(),
      [&](std::int64_t u, CensusCounts& c, int worker) { census.runUnit(u, c, *ws[static_cast<std::size_t>(worker)]); },
      [&](std::int64_t, CensusCounts& c) {
        total.add(c);
        return true;
      });
  return total;
}

// t and g are the whole scan's; S agrees with its average (59.77), the
// non-antichain count with the census of the earlier tables' sieve checks.
TEST(CensusSlow, Part7FourSetsEqualTheWholeScan) {
  loadPart(7);
  const ClosureEngine engine(tableEqu());
  const Census census(engine, 4);
  const CensusFigures f = censusFigures(7, 877, 4, runAllUnits(census, 2));
  EXPECT_EQ(f.failedCheck, "");
  EXPECT_EQ(wideText(f.t), "24480029875");
  EXPECT_EQ(wideText(f.g), "388103730");
  EXPECT_EQ(wideText(f.S), "1463074578434");
  EXPECT_EQ(wideText(f.nonAntichain), "249480");
}

TEST(CensusSlow, Part5FourAndFiveSetsEqualEverySetClosedByTheReference) {
  loadPart(5);
  const std::int32_t N = table().N;
  for (const int k : {4, 5}) {
    SCOPED_TRACE(k);
    // Every k-set with the reference closure, one unit per least member,
    // on two threads (the reference is slow: 2.6 million five-sets).
    std::vector<Wide> sizes(static_cast<std::size_t>(N) + 1, 0);
    runOrdered<std::vector<Wide>>(
        2, N - k + 1,
        [&](std::int64_t unit, std::vector<Wide>& part, int) {
          part.assign(static_cast<std::size_t>(N) + 1, 0);
          std::vector<std::int32_t> set(static_cast<std::size_t>(k));
          std::iota(set.begin(), set.end(), static_cast<std::int32_t>(unit) + 1);
          for (;;) {
            ++part[static_cast<std::size_t>(closedCount(set, Closure::FlagScan))];
            int i = k - 1;
            while (i >= 1 && set[static_cast<std::size_t>(i)] == N - (k - 1 - i)) --i;
            if (i < 1) break;
            ++set[static_cast<std::size_t>(i)];
            for (int j = i + 1; j < k; ++j) set[static_cast<std::size_t>(j)] = set[static_cast<std::size_t>(j) - 1] + 1;
          }
        },
        [&](std::int64_t, std::vector<Wide>& part) {
          for (std::size_t c = 0; c < part.size(); ++c) sizes[c] += part[c];
          return true;
        });
    const ClosureEngine engine(tableEqu());
    const Census census(engine, k);
    const CensusFigures f = censusFigures(5, N, k, runAllUnits(census, 2));
    EXPECT_EQ(f.failedCheck, "");
    for (std::size_t c = 0; c < sizes.size(); ++c) EXPECT_EQ(wideText(f.sizes[c]), wideText(sizes[c])) << c;
  }
}

}  // namespace
}  // namespace equ
