// The renamings' action on table indices, its tables by transposition and by
// renaming id, against images built from the renamed blocks of each partition.
#include <gtest/gtest.h>

#include <algorithm>

#include "equspan/equspan.hpp"
#include "src/equ-data.hpp"
#include "src/permutation-action.hpp"

namespace equ {
namespace {

// The image of x as the partition whose blocks are the images of x's blocks.
std::int32_t imageByBlocks(const Equ& equ, std::int32_t x, const std::vector<std::uint8_t>& perm) {
  std::vector<std::vector<int>> blocks = equ[x].blocks();
  for (std::vector<int>& block : blocks)
    for (int& e : block) e = perm[static_cast<std::size_t>(e - 1)] + 1;
  return equ.index(Partition::fromBlocks(blocks, equ.n()));
}

// Every renaming of n <= 6 elements on every index: the renumbering, the
// product of transpositions the census reads and the scanner's row of the
// renaming's id all give the image of the renamed blocks.
TEST(PermutationAction, EveryRenamingOfEveryIndex) {
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    const Equ equ(n);
    const EquData& d = equ.data();
    const Renamings renamings(equ);
    const SwapTables swaps(d);
    const RenamingTables tables(d);
    std::vector<std::uint8_t> perm;
    for (int e = 0; e < n; ++e) perm.push_back(static_cast<std::uint8_t>(e));
    std::int32_t id = 0;
    int mismatches = 0;
    do {
      ASSERT_LT(id, tables.count());
      ASSERT_TRUE(std::equal(perm.begin(), perm.end(), tables.perm(static_cast<std::uint16_t>(id))));
      const std::int32_t* rows[Equ::kMaxElements];
      const std::int32_t count = swaps.asSwaps(perm.data(), rows);
      EXPECT_LT(count, std::max(n, 1));
      for (std::int32_t x = 1; x <= equ.N(); ++x) {
        const std::int32_t expected = imageByBlocks(equ, x, perm);
        const bool agree = renamedIndex(d, x, perm.data()) == expected &&
                           renamings.imageOf(x, perm.data()) == expected &&
                           SwapTables::image(x, rows, count) == expected &&
                           tables.act(static_cast<std::uint16_t>(id), x) == expected &&
                           tables.row(static_cast<std::uint16_t>(id))[x - 1] == expected;
        if (!agree && ++mismatches <= 5) ADD_FAILURE() << "renaming " << id << ", index " << x;
      }
      ++id;
    } while (std::next_permutation(perm.begin(), perm.end()));
    EXPECT_EQ(id, tables.count());
    EXPECT_EQ(mismatches, 0);
  }
}

// compose(a, b) is the id of a applied after b, for every pair.
TEST(PermutationAction, ComposeIsTheIdOfTheProduct) {
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    const RenamingTables tables(Equ(n).data());
    int mismatches = 0;
    for (std::int32_t a = 0; a < tables.count(); ++a) {
      for (std::int32_t b = 0; b < tables.count(); ++b) {
        const std::uint8_t* pa = tables.perm(static_cast<std::uint16_t>(a));
        const std::uint8_t* pb = tables.perm(static_cast<std::uint16_t>(b));
        const std::uint8_t* pc = tables.perm(tables.compose(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)));
        bool agree = true;
        for (int e = 0; e < n; ++e) agree = agree && pc[e] == pa[pb[e]];
        if (!agree && ++mismatches <= 5) ADD_FAILURE() << a << " after " << b;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The least image of a set is the least over the images of every renaming,
// so no renaming's image is below it, and it is an image: same orbit.
TEST(PermutationAction, LeastImageIsTheLeastOfAllImages) {
  const Equ equ(5);
  const EquData& d = equ.data();
  const RenamingTables tables(d);
  for (const std::vector<std::int32_t>& set : std::vector<std::vector<std::int32_t>>{{2}, {7, 3}, {51, 20, 9}, {40, 30, 20, 10}}) {
    const std::vector<std::int32_t> least = leastImage(d, set);
    bool reached = false;
    for (std::int32_t q = 0; q < tables.count(); ++q) {
      std::vector<std::int32_t> image;
      for (const std::int32_t x : set) image.push_back(tables.act(static_cast<std::uint16_t>(q), x));
      std::sort(image.begin(), image.end());
      EXPECT_LE(least, image);
      reached = reached || image == least;
    }
    EXPECT_TRUE(reached);
  }
}

}  // namespace
}  // namespace equ
