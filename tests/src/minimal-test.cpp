// minimal-test.cpp - minimal generating sets: the library's answer for a set against the definition
// (every subset of one member fewer closed), and the census's counts against a pass over every set.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "equspan/equspan.hpp"
#include "src/census.hpp"
#include "src/engine.hpp"
#include "tests/src/census-support.hpp"

namespace equ {
namespace {

using test::nextSet;

// The definition, spelled out: the members whose removal leaves a
// generating set, and whether the set generates.
struct Brute {
  bool generates = false;
  std::vector<std::int32_t> removable;
};
Brute bruteMinimality(const Equ& e, const std::vector<std::int32_t>& set) {
  Brute b;
  b.generates = spanSize(e, set) == e.N();
  if (!b.generates) return b;
  for (std::size_t leave = 0; leave < set.size(); ++leave) {
    std::vector<std::int32_t> rest;
    for (std::size_t j = 0; j < set.size(); ++j) {
      if (j != leave) rest.push_back(set[j]);
    }
    if (spanSize(e, rest) == e.N()) b.removable.push_back(set[leave]);
  }
  return b;
}

void expectMinimality(const Equ& e, const std::vector<std::int32_t>& set) {
  const Minimality m = minimality(e, set);
  const Brute b = bruteMinimality(e, set);
  ASSERT_EQ(m.generates, b.generates);
  ASSERT_EQ(m.removable, b.removable);
  ASSERT_EQ(m.minimal, b.generates && b.removable.empty());
}

TEST(Minimality, EveryFiveSetOfPartFourAndASampleOfPartFive) {
  const Equ four(4);
  std::vector<std::int32_t> set(5);
  std::iota(set.begin(), set.end(), 1);
  std::int64_t minimal = 0, spare = 0;
  do {
    expectMinimality(four, set);
    const Minimality m = minimality(four, set);
    minimal += m.minimal ? 1 : 0;
    spare += m.generates && !m.minimal ? 1 : 0;
  } while (nextSet(set, four.N()));
  // Both kinds occur, so the comparison decides something.
  EXPECT_GT(minimal, 0);
  EXPECT_GT(spare, 0);

  const Equ five(5);
  std::mt19937_64 random(20261214);
  std::uniform_int_distribution<std::int32_t> pick(1, five.N());
  for (int i = 0; i < 2000; ++i) {
    std::set<std::int32_t> drawn;
    while (drawn.size() < 5) drawn.insert(pick(random));
    expectMinimality(five, std::vector<std::int32_t>(drawn.begin(), drawn.end()));
  }
}

TEST(Minimality, RepeatedMembersCountOnceAndIndicesAreChecked) {
  const Equ e(4);
  // 1 is the finest partition, 15 the coarsest: neither helps to generate.
  std::vector<std::int32_t> generating;
  std::vector<std::int32_t> set(4);
  std::iota(set.begin(), set.end(), 1);
  do {
    if (spanSize(e, set) == e.N() && std::find(set.begin(), set.end(), 1) == set.end()) generating = set;
  } while (generating.empty() && nextSet(set, e.N()));
  ASSERT_FALSE(generating.empty());
  std::vector<std::int32_t> twice = generating;
  twice.push_back(generating[0]);
  const Minimality m = minimality(e, twice);
  EXPECT_EQ(m.members, generating);
  EXPECT_TRUE(m.minimal);
  twice.push_back(1);
  EXPECT_EQ(minimality(e, twice).removable, std::vector<std::int32_t>{1});
  EXPECT_FALSE(minimality(e, std::vector<std::int32_t>{}).generates);
  EXPECT_THROW(minimality(e, std::vector<std::int32_t>{0, 3}), InputError);
}

CensusFigures censusOf(const Equ& e, std::int32_t k, CensusMethod method) {
  const ClosureEngine engine(e);
  return censusFigures(e.n(), e.N(), k, test::runAllUnits(Census(engine, k, method), e.N()), method);
}

// The census's minimal generating sets and their orbits, by both methods,
// against every k-set (the orbits by their least images).
TEST(Minimality, CensusCountsEverySetByBruteForce) {
  struct Case { int n; std::int32_t k; };
  // n = 3 and k >= 5 take the closures of the subsets; the others the
  // shortcut for at most four members.
  const Case cases[] = {{2, 2}, {3, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " k=" + std::to_string(c.k));
    const Equ e(c.n);
    const Renamings r(e);
    Wide minimal = 0;
    std::set<std::vector<std::int32_t>> orbits;
    std::vector<std::int32_t> set(static_cast<std::size_t>(c.k));
    std::iota(set.begin(), set.end(), 1);
    do {
      if (minimality(e, set).minimal) {
        ++minimal;
        orbits.insert(r.orbit(set).representative);
      }
    } while (nextSet(set, e.N()));
    for (const CensusMethod method : {CensusMethod::Orbits, CensusMethod::Extensions}) {
      const CensusFigures f = censusOf(e, c.k, method);
      EXPECT_EQ(f.failedCheck, "");
      EXPECT_TRUE(f.minimalKnown);
      EXPECT_EQ(wideText(f.minimal), wideText(minimal));
      if (method == CensusMethod::Orbits) {
        EXPECT_EQ(f.minimalOrbits, orbits.size());
      }
    }
  }
}

// Part(5), k = 5, is too large for a pass over every set: each orbit the
// census lists is checked instead, and the counts are their sum.
TEST(Minimality, CensusMarksEachOrbitOfPartFive) {
  const Equ e(5);
  const ClosureEngine engine(e);
  const Census census(engine, 5, CensusMethod::Orbits);
  auto ws = census.makeWorkspace();
  ws->listOrbits = true;
  CensusCounts total, unit;
  total.clear(e.N());
  Wide minimal = 0;
  std::uint64_t minimalOrbits = 0, spare = 0;
  for (std::int64_t u = 0; u < census.unitCount(); ++u) {
    census.runUnit(u, unit, *ws);
    total.add(unit);
    for (const OrbitRecord& o : ws->closed) {
      const std::vector<std::int32_t> set(o.members, o.members + o.k);
      const Minimality m = minimality(e, set);
      ASSERT_EQ(o.minimal, m.minimal);
      if (o.minimal) {
        minimal += o.orbitSize;
        ++minimalOrbits;
      }
      if (m.generates && !m.minimal) ++spare;
    }
  }
  const CensusFigures f = censusFigures(e.n(), e.N(), 5, total, CensusMethod::Orbits);
  EXPECT_EQ(f.failedCheck, "");
  EXPECT_EQ(wideText(f.minimal), wideText(minimal));
  EXPECT_EQ(f.minimalOrbits, minimalOrbits);
  EXPECT_GT(minimalOrbits, 0u);
  EXPECT_GT(spare, 0u);
}

}  // namespace
}  // namespace equ
