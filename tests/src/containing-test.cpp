// containing-test.cpp - the census of the k-sets containing given partitions against a pass over
// every such set (sizes, strata, minimal sets, and orbits under the renamings that fix the partitions).
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "equspan/equspan.hpp"

namespace equ {
namespace {

struct Brute {
  Wide t = 0, g = 0, S = 0, nonAntichain = 0, minimal = 0;
  std::vector<Wide> sizes;
  std::uint64_t orbits = 0, generatingOrbits = 0;
  std::map<std::uint32_t, Wide> typeSets;
};

// Every k-set holding q, closed in one batch; with orbits, its orbit under
// the renamings that map q onto itself by its least image among theirs.
Brute bruteContaining(const Equ& e, std::int32_t k, std::vector<std::int32_t> q, bool orbits) {
  // Sorting and removing duplicates turns a request like {4, 4, 11} into {4, 11}. Each k-set then
  // holds the distinct members of q plus rest others, and q can be searched with binary_search and
  // compared with its renamed images.
  std::sort(q.begin(), q.end());
  q.erase(std::unique(q.begin(), q.end()), q.end());
  // The renamings that fix q are found by trying every permutation of 1..n, which is 720 for n =
  // 6. The walk starts from the identity because next_permutation stops after the last ordering,
  // so starting sorted covers every ordering.
  const Renamings r(e);
  std::vector<std::vector<int>> fixing;
  std::vector<int> perm(static_cast<std::size_t>(e.n()));
  std::iota(perm.begin(), perm.end(), 1);
  do {
    if (r.image(q, perm) == q) fixing.push_back(perm);
  } while (std::next_permutation(perm.begin(), perm.end()));
  // The others are the candidates for the free places: every partition index from 1 to N outside
  // q.
  std::vector<std::int32_t> others;
  for (std::int32_t x = 1; x <= e.N(); ++x) {
    if (!std::binary_search(q.begin(), q.end(), x)) others.push_back(x);
  }
  const auto rest = static_cast<std::size_t>(k) - q.size();
  std::vector<std::vector<std::int32_t>> sets;
  // The choice vector holds rest increasing indices into others, so the loop goes through the
  // combinations in lexicographic order. For four others and rest = 2 that is {0,1}, {0,2}, {0,3},
  // {1,2}, {1,3}, {2,3}. When rest is 0, q alone is pushed once and the loop then breaks.
  std::vector<std::size_t> choice(rest);
  std::iota(choice.begin(), choice.end(), std::size_t{0});
  while (rest <= others.size()) {
    std::vector<std::int32_t> set = q;
    for (const std::size_t c : choice) set.push_back(others[c]);
    std::sort(set.begin(), set.end());
    sets.push_back(set);
    std::size_t i = rest;
    while (i > 0 && choice[i - 1] == others.size() - rest + i - 1) --i;
    if (i == 0) break;
    ++choice[i - 1];
    for (std::size_t l = i; l < rest; ++l) choice[l] = choice[l - 1] + 1;
  }
  // All sets are flattened into k members apiece, so the closure sizes can be computed in one
  // call. sizes[i] is the span size of sets[i].
  std::vector<std::int32_t> flat;
  for (const auto& s : sets) flat.insert(flat.end(), s.begin(), s.end());
  const std::vector<std::int32_t> sizes = spanSizes(e, flat, k, 2);
  Brute b;
  // The sizes tally is indexed by span size, from 0 to N.
  b.sizes.assign(static_cast<std::size_t>(e.N()) + 1, 0);
  std::set<std::vector<std::int32_t>> seen;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const std::vector<std::int32_t>& set = sets[i];
    const std::int32_t size = sizes[i];
    ++b.t;
    ++b.sizes[static_cast<std::size_t>(size)];
    b.S += static_cast<Wide>(size);
    std::vector<std::int32_t> blocks;
    for (const std::int32_t x : set) blocks.push_back(e.blockCount(x));
    std::sort(blocks.begin(), blocks.end());
    std::uint32_t type = 0;
    // The sorted block counts are packed four bits each into the type. For example, block counts
    // 1, 2, 2 give 0x122.
    for (const std::int32_t c : blocks) type = type << 4 | static_cast<std::uint32_t>(c);
    ++b.typeSets[type];
    bool first = false;
    if (orbits) {
      // The orbit's representative is the least image of the set under the fixing renamings. The
      // identity is among them, so least is never above the set itself. Only the first set that
      // reaches a given representative counts as a new orbit.
      std::vector<std::int32_t> least = set;
      for (const auto& p : fixing) least = std::min(least, r.image(set, p));
      first = seen.insert(least).second;
    }
    b.orbits += first ? 1 : 0;
    // A set generates exactly when its span has all N partitions. Only those sets feed g,
    // generatingOrbits, nonAntichain and minimal.
    if (size == e.N()) {
      ++b.g;
      b.generatingOrbits += first ? 1 : 0;
      if (!comparablePairs(e, set).empty()) ++b.nonAntichain;
      if (minimality(e, set).minimal) ++b.minimal;
    }
  }
  return b;
}

CensusFigures containingCensus(const Equ& e, std::int32_t k, const std::vector<std::int32_t>& q) {
  CensusOptions options;
  options.containing = q;
  options.threads = 2;
  return census(e, k, options);
}

// Wide values are compared as text. Orbit counts are checked only when the brute pass computed
// them.
void expectSame(const CensusFigures& f, const Brute& b, bool orbits) {
  EXPECT_EQ(f.failedCheck, "");
  EXPECT_EQ(wideText(f.t), wideText(b.t));
  EXPECT_EQ(wideText(f.g), wideText(b.g));
  EXPECT_EQ(wideText(f.S), wideText(b.S));
  EXPECT_EQ(wideText(f.nonAntichain), wideText(b.nonAntichain));
  EXPECT_EQ(wideText(f.minimal), wideText(b.minimal));
  EXPECT_TRUE(f.sizes == b.sizes);
  if (orbits) {
    EXPECT_EQ(f.setOrbits, b.orbits);
    EXPECT_EQ(f.generatingOrbits, b.generatingOrbits);
  }
  std::map<std::uint32_t, Wide> typeSets;
  // Strata with no sets are dropped, because the brute map only holds types that occurred.
  for (const auto& [type, s] : f.strata) {
    if (s.t != 0) typeSets[type] = s.t;
  }
  EXPECT_TRUE(typeSets == b.typeSets);
}

TEST(Containing, EqualsEverySetHoldingThePartitions) {
  struct Case { int n; std::int32_t k; std::vector<std::int32_t> q; };
  std::vector<Case> cases;
  // Every partition of Part(4), and pairs and triples of it and Part(5);
  // Part(6) for two partitions, its 1,353,400 sets without their orbits.
  for (std::int32_t p = 1; p <= 15; ++p) cases.push_back({4, 5, {p}});
  for (const auto& q : std::vector<std::vector<std::int32_t>>{{2, 9}, {5, 6, 12}, {4, 4, 11}}) cases.push_back({4, 4, q});
  for (const std::int32_t p : {1, 7, 20, 33, 52}) cases.push_back({5, 4, {p}});
  cases.push_back({5, 4, {12, 30}});
  cases.push_back({5, 5, {3, 18, 40}});
  for (const std::int32_t p : {60, 150}) cases.push_back({6, 4, {p}});
  cases.push_back({4, 2, {1, 2, 3}});  // more partitions than members: no set
  for (const Case& c : cases) {
    std::string name = "n=" + std::to_string(c.n) + " k=" + std::to_string(c.k) + " q=";
    for (const std::int32_t x : c.q) name += std::to_string(x) + " ";
    SCOPED_TRACE(name);
    const Equ e(c.n);
    const CensusFigures f = containingCensus(e, c.k, c.q);
    std::vector<std::int32_t> distinct = c.q;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(f.containing, distinct);
    if (distinct.size() > static_cast<std::size_t>(c.k)) {
      EXPECT_EQ(wideText(f.t), "0");
      continue;
    }
    // Orbits are skipped for n = 6, where the two cases have 1,353,400 sets.
    const bool orbits = c.n <= 5;
    expectSame(f, bruteContaining(e, c.k, c.q, orbits), orbits);
  }
}

// Each generating k-set holds k partitions, so summing over every P the
// generating k-sets that contain it counts each k times.
TEST(Containing, SumOverEveryPartitionIsKTimesG) {
  const Equ e(5);
  const CensusFigures all = census(e, 4);
  Wide sum = 0, minimal = 0;
  for (std::int32_t p = 1; p <= e.N(); ++p) {
    const CensusFigures f = containingCensus(e, 4, {p});
    ASSERT_EQ(f.failedCheck, "");
    sum += f.g;
    minimal += f.minimal;
  }
  EXPECT_EQ(wideText(sum), wideText(4 * all.g));
  EXPECT_EQ(wideText(minimal), wideText(4 * all.minimal));
}

TEST(Containing, RefusesWhatItCannotCount) {
  const Equ e(4);
  CensusOptions byExtensions;
  byExtensions.method = CensusMethod::Extensions;
  byExtensions.containing = {3};
  EXPECT_THROW(census(e, 4, byExtensions), InputError);
  CensusOptions outside;
  outside.containing = {16};
  EXPECT_THROW(census(e, 4, outside), InputError);
  CensusOptions visiting;
  visiting.containing = {3};
  visiting.visit = [](const OrbitRecord&) {};
  EXPECT_THROW(census(e, 4, visiting), InputError);
}

}  // namespace
}  // namespace equ
