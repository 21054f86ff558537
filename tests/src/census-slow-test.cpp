// census-slow-test.cpp - the census on the larger tables: Part(7) four-sets against the whole scan,
// and Part(5) four- and five-sets against a pass over all of them, one set at a time.
#include <gtest/gtest.h>

#include <numeric>

#include "partcore/table-equ.hpp"
#include "src/census.hpp"
#include "src/engine.hpp"
#include "src/parallel.hpp"
#include "tests/src/census-support.hpp"
#include "support/closure-oracle.hpp"
#include "support/part-tables.hpp"

namespace equ {
namespace {

using namespace test;

// t and g are the whole scan's; S agrees with its average (59.77), the
// non-antichain count with the census of the earlier tables' sieve checks.
TEST(CensusSlow, Part7FourSetsEqualTheWholeScan) {
  loadPart(7);
  const ClosureEngine engine(tableEqu());
  const Census census(engine, 4);
  const CensusFigures f = censusFigures(7, 877, 4, runAllUnits(census, table().N, 2));
  EXPECT_EQ(f.failedCheck, "");
  EXPECT_EQ(wideText(f.t), "24480029875");
  EXPECT_EQ(wideText(f.g), "388103730");
  EXPECT_EQ(wideText(f.S), "1463074578434");
  EXPECT_EQ(wideText(f.nonAntichain), "249480");
}

// Every four- and five-set of Part(5) closed one by one (2.9 million sets),
// the census's histogram against theirs. Each set is closed by the engine's
// closeSet, which knows nothing of orbits or rows; every four-set and every
// 32nd five-set by the reference closure too, which ties closeSet to it
// without the hours the reference would take over every five-set.
TEST(CensusSlow, Part5FourAndFiveSetsEqualEverySetClosedOneByOne) {
  loadPart(5);
  const std::int32_t N = table().N;
  const ClosureEngine engine(tableEqu());
  for (const int k : {4, 5}) {
    SCOPED_TRACE(k);
    const std::int64_t referenceStride = k == 4 ? 1 : 32;
    std::vector<std::unique_ptr<EngineWorkspace>> ws;
    for (int w = 0; w < 2; ++w) ws.push_back(engine.makeWorkspace());
    std::vector<Wide> sizes(static_cast<std::size_t>(N) + 1, 0);
    std::int64_t referenceChecked = 0;
    // One unit per least member, on two threads.
    struct Part {
      std::vector<Wide> sizes;
      std::int64_t checked = 0;
    };
    runOrdered<Part>(
        2, N - k + 1,
        [&](std::int64_t unit, Part& part, int worker) {
          part.sizes.assign(static_cast<std::size_t>(N) + 1, 0);
          part.checked = 0;
          std::vector<std::int32_t> set(static_cast<std::size_t>(k));
          std::iota(set.begin(), set.end(), static_cast<std::int32_t>(unit) + 1);
          for (std::int64_t position = 0;; ++position) {
            const std::int32_t size = engine.closeSet(set.data(), k, *ws[static_cast<std::size_t>(worker)]);
            ++part.sizes[static_cast<std::size_t>(size)];
            if (position % referenceStride == 0) {
              ASSERT_EQ(size, closedCount(set, Closure::FlagScan)) << set[0] << " " << set[1] << " " << set[2];
              ++part.checked;
            }
            if (!nextSet(set, N, 1)) break;
          }
        },
        [&](std::int64_t, Part& part) {
          for (std::size_t c = 0; c < part.sizes.size(); ++c) sizes[c] += part.sizes[c];
          referenceChecked += part.checked;
          return true;
        });
    EXPECT_GT(referenceChecked, k == 4 ? 270000 : 80000);
    const Census census(engine, k);
    const CensusFigures f = censusFigures(5, N, k, runAllUnits(census, table().N, 2));
    EXPECT_EQ(f.failedCheck, "");
    for (std::size_t c = 0; c < sizes.size(); ++c) EXPECT_EQ(wideText(f.sizes[c]), wideText(sizes[c])) << c;
  }
}

}  // namespace
}  // namespace equ
