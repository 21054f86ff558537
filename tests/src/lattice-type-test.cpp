// lattice-type-test.cpp - the canonical form of lattices against hand-built
// lattices, renamings, and a plain isomorphism search.
#include "equspan/lattice-type.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>
#include <utility>

#include "equspan/equspan.hpp"
#include "tests/src/library-support.hpp"

namespace equ {
namespace {

using Covers = std::vector<IndexPair>;

// The same lattice with its elements renumbered by a random permutation and
// its pairs shuffled.
Covers relabelled(std::int32_t size, const Covers& covers, std::uint32_t seed) {
  std::vector<std::int32_t> perm(static_cast<std::size_t>(size));
  std::iota(perm.begin(), perm.end(), 0);
  std::mt19937 rng(seed);
  std::shuffle(perm.begin(), perm.end(), rng);
  Covers out;
  for (const auto& [a, b] : covers) out.emplace_back(perm[static_cast<std::size_t>(a)], perm[static_cast<std::size_t>(b)]);
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

// Equ(n) built from restricted growth strings, a cover merging two blocks;
// shares nothing with the library's numbering or its covers.
Covers handBuiltEqu(int n, std::int32_t& size) {
  std::vector<std::vector<int>> parts;
  std::vector<int> g(static_cast<std::size_t>(n), 0);
  std::function<void(int, int)> grow = [&](int i, int blocks) {
    if (i == n) {
      parts.push_back(g);
      return;
    }
    for (int b = 0; b <= blocks; ++b) {
      g[static_cast<std::size_t>(i)] = b;
      grow(i + 1, std::max(blocks, b + 1));
    }
  };
  grow(1, 1);
  auto normal = [](std::vector<int> v) {
    std::map<int, int> rename;
    for (int& x : v) x = rename.emplace(x, static_cast<int>(rename.size())).first->second;
    return v;
  };
  std::map<std::vector<int>, std::int32_t> number;
  for (const auto& p : parts) number.emplace(p, static_cast<std::int32_t>(number.size()));
  Covers covers;
  for (const auto& p : parts) {
    const int blocks = *std::max_element(p.begin(), p.end()) + 1;
    for (int a = 0; a < blocks; ++a) {
      for (int b = a + 1; b < blocks; ++b) {
        std::vector<int> q = p;
        for (int& x : q) x = x == b ? a : x;
        covers.emplace_back(number.at(p), number.at(normal(q)));
      }
    }
  }
  size = static_cast<std::int32_t>(parts.size());
  return covers;
}

struct Named {
  const char* name;
  std::int32_t size;
  Covers covers;
};

const std::vector<Named>& smallLattices() {
  static const std::vector<Named> all = {
      {"one", 1, {}},
      {"chain2", 2, {{0, 1}}},
      {"chain5", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {"square", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}},
      {"M3", 5, {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {2, 4}, {3, 4}}},
      {"N5", 5, {{0, 1}, {1, 2}, {0, 3}, {2, 4}, {3, 4}}},
      {"chain3+square", 5, {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 4}}},
  };
  return all;
}

TEST(LatticeTypeTest, HandBuiltLatticesKeepTheirTypeUnderRelabellingAndDifferFromEachOther) {
  std::map<std::string, std::string> keys;
  for (const Named& l : smallLattices()) {
    const LatticeType t = latticeType(l.size, l.covers);
    EXPECT_EQ(t.size, l.size) << l.name;
    EXPECT_EQ(t.certificate.size(), l.covers.size()) << l.name;
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
      EXPECT_EQ(latticeType(l.size, relabelled(l.size, l.covers, seed)), t) << l.name << " seed " << seed;
    const std::string key = t.key();
    EXPECT_EQ(key.rfind("L" + std::to_string(l.size) + "-", 0), 0u) << key;
    EXPECT_EQ(key.size(), std::to_string(l.size).size() + 18) << key;
    for (const auto& [other, otherKey] : keys) EXPECT_NE(otherKey, key) << l.name << " and " << other;
    keys[l.name] = key;
    // The canonical covers are themselves a copy of the lattice.
    EXPECT_EQ(latticeType(t.size, t.covers()), t) << l.name;
  }
  // The least element is 0 and the greatest size - 1 under the labelling.
  const LatticeType n5 = latticeType(5, smallLattices()[5].covers);
  EXPECT_EQ(n5.covers().front().first, 0);
  EXPECT_EQ(n5.covers().back().second, 4);
}

TEST(LatticeTypeTest, RefusesWhatIsNoLattice) {
  const struct {
    std::int32_t size;
    Covers covers;
    const char* reason;
  } cases[] = {
      {2, {{0, 2}}, "outside 0..1"},
      {2, {{1, 1}}, "itself"},
      {2, {{0, 1}, {0, 1}}, "twice"},
      {3, {{0, 1}, {1, 2}, {2, 0}}, "cycle"},
      {3, {{0, 1}, {1, 2}, {0, 2}}, "no covering pair"},
      {3, {{0, 2}, {1, 2}}, "no least element"},
      {3, {{0, 1}, {0, 2}}, "no greatest element"},
      {2, {}, "both minimal"},
      // A bounded order where 1 and 2 have two minimal upper bounds.
      {6, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}, {3, 5}, {4, 5}}, "no join"},
      {0, {{0, 1}}, "no elements"},
  };
  for (const auto& c : cases) {
    try {
      latticeType(c.size, c.covers);
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(latticeType(0, Covers{}).size, 0);
}

TEST(LatticeTypeTest, SublatticesGiveTheTypesOfHandBuiltCopies) {
  // Equ(3), Equ(4) and Equ(5), generated by their atoms, against the copies
  // built from growth strings.
  for (int n = 3; n <= 5; ++n) {
    const Equ e(n);
    std::vector<Partition> set;
    for (int a = 1; a <= n; ++a)
      for (int b = a + 1; b <= n; ++b) set.push_back(Partition::parse(std::to_string(a) + std::to_string(b), n));
    const Sublattice s = span(e, set);
    ASSERT_TRUE(s.generates) << n;
    std::int32_t size = 0;
    const Covers copy = handBuiltEqu(n, size);
    EXPECT_EQ(latticeType(s), latticeType(size, relabelled(size, copy, static_cast<std::uint32_t>(n)))) << n;
  }
  // The diamond M3 (Equ(3) itself) and the pentagon N5 inside Equ(4).
  const Equ e3(3), e4(4);
  const std::vector<Partition> diamond = {Partition::parse("12", 3), Partition::parse("13", 3),
                                          Partition::parse("23", 3)};
  EXPECT_EQ(latticeType(span(e3, diamond)), latticeType(5, smallLattices()[4].covers));
  // 1|2|3|4 < 12 < 12|34 < 1234, and 13|24 in between 1|2|3|4 and 1234 alone.
  const std::vector<Partition> pentagon = {Partition::parse("12", 4), Partition::parse("12|34", 4),
                                           Partition::parse("13|24", 4)};
  const Sublattice p = span(e4, pentagon);
  ASSERT_EQ(p.size, 5);
  EXPECT_EQ(latticeType(p), latticeType(5, smallLattices()[5].covers));
  EXPECT_FALSE(isomorphic(p, span(e3, diamond)));
  EXPECT_TRUE(isomorphic(span(e3, diamond), span(e3, diamond)));
  // A sublattice without its covers is refused.
  EXPECT_THROW(latticeType(span(e4, pentagon, SpanDetail::Elements)), Error);
}

TEST(LatticeTypeTest, EveryRenamingOfASetGeneratesTheSameType) {
  for (const int n : {5, 6}) {
    const Equ e(n);
    const Renamings r(e);
    test::SetDraw draw{static_cast<std::uint64_t>(n) * 97};
    std::vector<int> perm(static_cast<std::size_t>(n));
    for (int trial = 0; trial < 12; ++trial) {
      const std::vector<std::int32_t> set = draw.set(e.N(), 2 + trial % 3);
      const LatticeType t = latticeType(span(e, set));
      std::iota(perm.begin(), perm.end(), 1);
      std::mt19937 rng(static_cast<std::uint32_t>(trial));
      for (int g = 0; g < 10; ++g) {
        std::shuffle(perm.begin(), perm.end(), rng);
        EXPECT_EQ(latticeType(span(e, r.image(set, perm))), t) << n << " trial " << trial;
      }
    }
  }
}

// A plain isomorphism search between two lattices given as up-lists: map
// elements in height order, each to one of equal height, degrees and
// relations to those mapped before.
struct Plain {
  std::int32_t size = 0;
  std::vector<std::vector<char>> cover;  // [a][b]: b covers a
  std::vector<std::int32_t> height, down, up;
};

Plain plain(const Sublattice& s) {
  Plain p;
  p.size = s.size;
  const auto n = static_cast<std::size_t>(s.size);
  p.cover.assign(n, std::vector<char>(n, 0));
  p.height.assign(n, 0);
  p.down.assign(n, 0);
  p.up.assign(n, 0);
  auto at = [&](std::int32_t x) {
    return static_cast<std::size_t>(std::lower_bound(s.elements.begin(), s.elements.end(), x) - s.elements.begin());
  };
  for (const auto& [a, b] : s.covers) {
    p.cover[at(a)][at(b)] = 1;
    ++p.up[at(a)];
    ++p.down[at(b)];
  }
  // Elements ascend in refinement only partly; settle heights to a fixed point.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = 0; b < n; ++b)
        if (p.cover[a][b] != 0 && p.height[b] < p.height[a] + 1) {
          p.height[b] = p.height[a] + 1;
          changed = true;
        }
  }
  return p;
}

bool plainIsomorphic(const Plain& x, const Plain& y) {
  if (x.size != y.size) return false;
  const auto n = static_cast<std::size_t>(x.size);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x.height[a] < x.height[b]; });
  std::vector<std::int64_t> image(n, -1);
  std::vector<char> used(n, 0);
  std::function<bool(std::size_t)> extend = [&](std::size_t i) {
    if (i == n) return true;
    const std::size_t a = order[i];
    for (std::size_t b = 0; b < n; ++b) {
      if (used[b] != 0 || x.height[a] != y.height[b] || x.up[a] != y.up[b] || x.down[a] != y.down[b]) continue;
      bool fits = true;
      for (std::size_t j = 0; j < i && fits; ++j) {
        const std::size_t c = order[j];
        const auto d = static_cast<std::size_t>(image[c]);
        fits = x.cover[a][c] == y.cover[b][d] && x.cover[c][a] == y.cover[d][b];
      }
      if (!fits) continue;
      image[a] = static_cast<std::int64_t>(b);
      used[b] = 1;
      if (extend(i + 1)) return true;
      used[b] = 0;
    }
    image[a] = -1;
    return false;
  };
  return extend(0);
}

TEST(LatticeTypeTest, TypesSplitOrbitsExactlyAsAPlainIsomorphismSearchDoes) {
  // Every orbit of 3-sets of Part(4) and 4-sets of Part(5): two orbits have
  // equal types exactly when the plain search finds an isomorphism, so the
  // number of types is the number of isomorphism classes.
  for (const auto& [n, k] : {std::pair{4, 3}, std::pair{5, 3}, std::pair{5, 4}}) {
    const Equ e(n);
    const std::size_t size = static_cast<std::size_t>(k);  // a lambda cannot capture a structured binding
    std::vector<Sublattice> lattices;
    CensusOptions options;
    options.visit = [&](const OrbitRecord& o) {
      if (o.size != e.N()) lattices.push_back(span(e, std::span<const std::int32_t>(o.members, size)));
    };
    census(e, k, options);
    std::vector<LatticeType> types;
    std::vector<Plain> plains;
    for (const Sublattice& s : lattices) {
      types.push_back(latticeType(s));
      plains.push_back(plain(s));
    }
    // Classes by the plain search: each lattice joins the first class whose
    // representative it is isomorphic to.
    std::vector<std::size_t> reps;
    std::size_t pairsChecked = 0;
    for (std::size_t i = 0; i < lattices.size(); ++i) {
      bool found = false;
      for (const std::size_t r : reps) {
        if (plains[r].size != plains[i].size) continue;
        const bool iso = plainIsomorphic(plains[r], plains[i]);
        ++pairsChecked;
        ASSERT_EQ(iso, types[r] == types[i]) << "n " << n << " k " << k << " orbits " << r << " and " << i;
        if (iso) {
          found = true;
          break;
        }
      }
      if (!found) reps.push_back(i);
    }
    std::vector<LatticeType> distinct = types;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), reps.size()) << "n " << n << " k " << k;
    std::vector<std::string> keys;
    for (const LatticeType& t : distinct) keys.push_back(t.key());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end()) << "two types share a key";
    EXPECT_GT(pairsChecked, lattices.size() / 2);
  }
}

}  // namespace
}  // namespace equ
