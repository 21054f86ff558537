// Renamings: images, and orbits against a pass over every renaming.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "equspan/equspan.hpp"
#include "src/library-support.hpp"

namespace equ {
namespace {

struct BruteOrbit {
  std::vector<std::int32_t> least;
  std::uint64_t stabiliser = 0;
};

// Every renaming in turn: the least image and how many map the set to itself.
BruteOrbit bruteOrbit(const Renamings& r, std::vector<std::int32_t> set) {
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  std::vector<int> perm(static_cast<std::size_t>(r.n()));
  std::iota(perm.begin(), perm.end(), 1);
  BruteOrbit b;
  b.least = set;
  do {
    const std::vector<std::int32_t> image = r.image(set, perm);
    b.least = std::min(b.least, image);
    b.stabiliser += image == set ? 1u : 0u;
  } while (std::next_permutation(perm.begin(), perm.end()));
  return b;
}

TEST(RenamingsTest, OrbitsAgreeWithEveryRenaming) {
  for (int n = 1; n <= 6; ++n) {
    const Renamings r{Equ(n)};
    test::SetDraw draw{31u * static_cast<std::uint64_t>(n)};
    const std::int32_t N = r.equ().N();
    for (int k = 1; k <= std::min<std::int32_t>(5, N); ++k) {
      for (int t = 0; t < (n <= 5 ? 20 : 4); ++t) {
        std::vector<std::int32_t> set = draw.set(N, k);
        if (t == 0) set.push_back(1);  // the bottom and the top stay in place
        if (t == 1) set.push_back(N);
        const Orbit o = r.orbit(set);
        const BruteOrbit b = bruteOrbit(r, set);
        ASSERT_EQ(o.representative, b.least) << "n = " << n;
        ASSERT_EQ(o.stabiliser, b.stabiliser) << "n = " << n;
        ASSERT_EQ(o.size * o.stabiliser, r.count());
        // Any image of the set has the same orbit.
        std::vector<int> perm(static_cast<std::size_t>(n));
        std::iota(perm.begin(), perm.end(), 1);
        std::rotate(perm.begin(), perm.begin() + (t % n), perm.end());
        const Orbit moved = r.orbit(r.image(set, perm));
        ASSERT_EQ(moved.representative, o.representative);
      }
    }
  }
}

TEST(RenamingsTest, ImagesAndTheirErrors) {
  const Renamings r{Equ(4)};
  const Partition p = Partition::parse("12|34");
  EXPECT_EQ(r.image(p, std::vector<int>{2, 3, 4, 1}), Partition::parse("23|41"));
  EXPECT_EQ(r.image(Partition::parse("1|2|3|4"), std::vector<int>{4, 3, 2, 1}), Partition::parse("1|2|3|4"));
  EXPECT_THROW(r.image(p, std::vector<int>{1, 1, 2, 3}), InputError);
  EXPECT_THROW(r.image(p, std::vector<int>{1, 2, 3}), InputError);
  EXPECT_THROW(r.orbit(std::vector<std::int32_t>{16}), InputError);
  // The four partitions that generate Equ(7): a small stabiliser, a large orbit.
  const Renamings seven{Equ(7)};
  const Orbit o = seven.orbit(std::vector<std::int32_t>{222, 521, 590, 843});
  EXPECT_EQ(o.size * o.stabiliser, 5040u);
  EXPECT_EQ(spanSize(seven.equ(), o.representative), 877);
}

}  // namespace
}  // namespace equ
