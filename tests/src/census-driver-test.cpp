// census-driver-test.cpp - census() and its orbit visitor through the public header: the visited
// orbits against every k-set renamed by brute force, the figures against the visited orbits, the
// same run on one and two threads, the --where conditions, and a run stopped or failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>

#include "equspan/equspan.hpp"

namespace equ {
namespace {

// Packs the sorted block counts of the members into one number, four bits each, smallest count in
// the highest nibble, so the type does not depend on member order: counts 3, 2, 4, 2 sort to 2, 2,
// 3, 4 and give 0x2234.
std::uint32_t typeOf(const Equ& e, const std::vector<std::int32_t>& set) {
  std::vector<std::uint32_t> blocks;
  for (const std::int32_t x : set) blocks.push_back(static_cast<std::uint32_t>(e.blockCount(x)));
  std::sort(blocks.begin(), blocks.end());
  std::uint32_t type = 0;
  for (const std::uint32_t c : blocks) type = type << 4 | c;
  return type;
}

// The census may hold an orbit's members in any order; sorting lets visited sets be compared and
// used as orbit keys.
std::vector<std::int32_t> membersOf(const OrbitRecord& o) {
  std::vector<std::int32_t> set(o.members, o.members + o.k);
  std::sort(set.begin(), set.end());
  return set;
}

// The visitor keeps records in the order census() hands them over, which the later tests compare
// as unit order.
std::vector<OrbitRecord> visitAll(const Equ& e, std::int32_t k, std::int32_t threads = 1) {
  std::vector<OrbitRecord> seen;
  CensusOptions options;
  options.threads = threads;
  options.visit = [&](const OrbitRecord& o) { seen.push_back(o); };
  census(e, k, options);
  return seen;
}

// The least image of every k-set, from a pass over all of them: each orbit
// once, whichever of its sets the census happens to close.
TEST(CensusVisitor, MeetsEveryOrbitOnceAsBruteForceFindsIt) {
  struct Case { int n; std::int32_t k; };
  const Case cases[] = {{3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {5, 2}, {5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " k=" + std::to_string(c.k));
    const Equ e(c.n);
    const Renamings r(e);
    std::set<std::vector<std::int32_t>> expected;
    // Walks every k-set of 1..N in lexicographic order, starting from {1, ..., k}.
    std::vector<std::int32_t> set(static_cast<std::size_t>(c.k));
    std::iota(set.begin(), set.end(), 1);
    for (;;) {
      // Every set of an orbit has the same representative, so the std::set ends with one entry per
      // orbit.
      expected.insert(r.orbit(set).representative);
      // Finds the rightmost position still below its largest possible value N - (k - 1 - i); with
      // N = 5 and k = 2, {2, 5} gives i = 0 and becomes {3, 4}.
      std::int32_t i = c.k - 1;
      while (i >= 0 && set[static_cast<std::size_t>(i)] == e.N() - (c.k - 1 - i)) --i;
      // No position can grow only at the last set, {N - k + 1, ..., N}.
      if (i < 0) break;
      ++set[static_cast<std::size_t>(i)];
      // The positions after the raised one restart as a consecutive run, the smallest
      // continuation.
      for (std::int32_t j = i + 1; j < c.k; ++j) set[static_cast<std::size_t>(j)] = set[static_cast<std::size_t>(j) - 1] + 1;
    }
    std::set<std::vector<std::int32_t>> visited;
    for (const OrbitRecord& o : visitAll(e, c.k)) {
      ASSERT_EQ(o.k, c.k);
      const std::vector<std::int32_t> members = membersOf(o);
      const Orbit orbit = r.orbit(members);
      // Two visited sets from one orbit would share a representative and fail this insert.
      EXPECT_TRUE(visited.insert(orbit.representative).second) << "an orbit met twice";
      EXPECT_EQ(o.orbitSize, orbit.size);
      EXPECT_EQ(o.stabiliser, orbit.stabiliser);
      const Sublattice s = span(e, members, SpanDetail::Size);
      EXPECT_EQ(o.size, s.size);
      EXPECT_EQ(o.antichain, s.comparablePairs.empty());
      EXPECT_EQ(o.type, typeOf(e, members));
    }
    // Equal sets mean no orbit is missed and none is extra.
    EXPECT_TRUE(visited == expected);
  }
}

// The figures are the visited orbits weighed by their sizes. (Part(6) with
// k = 5 takes ten seconds; Part(5) has far fewer orbits but all the paths.)
TEST(CensusVisitor, FiguresAreTheSumOfTheVisitedOrbits) {
  for (const auto& [n, k] : {std::pair{6, 4}, std::pair{5, 5}}) {
    SCOPED_TRACE("n=" + std::to_string(n) + " k=" + std::to_string(k));
    const Equ e(n);
    CensusFigures sums;
    // Indexed by sublattice size 0..N, hence N + 1 entries.
    sums.sizes.assign(static_cast<std::size_t>(e.N()) + 1, 0);
    sums.sizeOrbits.assign(static_cast<std::size_t>(e.N()) + 1, 0);
    CensusOptions options;
    options.threads = 2;
    options.visit = [&](const OrbitRecord& o) {
      // An orbit stands for orbitSize k-sets, so sizes, S, g and nonAntichain count sets, while
      // sizeOrbits, setOrbits and generatingOrbits count orbits.
      const auto w = static_cast<Wide>(o.orbitSize);
      sums.sizes[static_cast<std::size_t>(o.size)] += w;
      ++sums.sizeOrbits[static_cast<std::size_t>(o.size)];
      sums.S += w * static_cast<Wide>(o.size);
      ++sums.setOrbits;
      // A span of all N partitions is a generating set; nonAntichain is summed only over those.
      if (o.size == e.N()) {
        sums.g += w;
        ++sums.generatingOrbits;
        if (!o.antichain) sums.nonAntichain += w;
      }
    };
    const CensusFigures f = census(e, k, options);
    EXPECT_EQ(f.failedCheck, "");
    // t is every k-set, C(N, k), whether or not the census visited it.
    EXPECT_EQ(wideText(f.t), wideText(binomial(e.N(), k)));
    EXPECT_EQ(wideText(f.g), wideText(sums.g));
    EXPECT_EQ(wideText(f.S), wideText(sums.S));
    EXPECT_EQ(wideText(f.nonAntichain), wideText(sums.nonAntichain));
    EXPECT_TRUE(f.sizes == sums.sizes);
    EXPECT_EQ(f.sizeOrbits, sums.sizeOrbits);
    EXPECT_EQ(f.setOrbits, sums.setOrbits);
    EXPECT_EQ(f.generatingOrbits, sums.generatingOrbits);
  }
}

TEST(CensusVisitor, SameFiguresAndOrbitsOnOneAndTwoThreads) {
  const Equ e(6);
  CensusOptions one, two;
  two.threads = 2;
  // One run on default options and one on two threads must agree on every figure.
  const CensusFigures a = census(e, 4, one), b = census(e, 4, two);
  EXPECT_EQ(wideText(a.g), "1107900");
  EXPECT_EQ(wideText(a.nonAntichain), "1800");
  EXPECT_TRUE(a.sizes == b.sizes && a.sizeOrbits == b.sizeOrbits && a.strata == b.strata);
  EXPECT_EQ(wideText(a.S), wideText(b.S));
  // In unit order whatever the threads.
  const std::vector<OrbitRecord> x = visitAll(e, 4, 1), y = visitAll(e, 4, 2);
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(membersOf(x[i]), membersOf(y[i])) << i;
  // By extensions the figures are the same, the orbits of k-sets not counted.
  CensusOptions extensions;
  // The extensions method reaches the same sizes but reports no k-set orbits.
  extensions.method = CensusMethod::Extensions;
  const CensusFigures c = census(e, 4, extensions);
  EXPECT_TRUE(c.sizes == a.sizes);
  EXPECT_EQ(c.setOrbits, 0u);
}

// first-of-size: one orbit of each size among those meeting the rest of its
// alternative, the first in unit order.
TEST(CensusVisitor, FilterPassesWhatItsConditionsSay) {
  const Equ e(6);
  const std::vector<OrbitRecord> all = visitAll(e, 4);
  struct Case { std::vector<std::string> where; const char* text; };
  const Case cases[] = {
      {{}, "all"},
      {{"generating", "non-antichain"}, "generating,non-antichain"},
      {{"size>=50", "type=2-3-4-2"}, "size>=50,type=2-2-3-4"},
      {{"first-of-size"}, "first-of-size"},
      {{"non-antichain", "minimal"}, "minimal,non-antichain"},
      {{"generating", "or", "size=5", "first-of-size"}, "generating|size=5,first-of-size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CensusOptions options;
    // Parsing rewrites the conditions into a standard text: conditions of one alternative sorted,
    // type counts sorted, alternatives joined by "|".
    options.filter = OrbitFilter::parse(c.where, 4);
    EXPECT_EQ(options.filter.text(), c.text);
    std::vector<OrbitRecord> passed;
    options.visit = [&](const OrbitRecord& o) { passed.push_back(o); };
    census(e, 4, options);
    // The same choice made here over every orbit in order.
    std::vector<OrbitRecord> expected;
    // Keyed by alternative and size, so each alternative keeps its own first-of-size.
    std::set<std::pair<std::size_t, std::int32_t>> met;
    for (const OrbitRecord& o : all) {
      bool passes = false;
      for (std::size_t a = 0; a < options.filter.alternatives.size(); ++a) {
        const OrbitCondition& cond = options.filter.alternatives[a];
        if (!cond.passesAlone(o, e.N())) continue;
        // The loop does not stop at the first passing alternative, so every alternative that
        // accepts the orbit records its size; in "generating|size=5,first-of-size" a generating
        // size-5 orbit still uses up the second alternative's size 5.
        passes |= !cond.firstOfSize || met.insert({a, o.size}).second;
      }
      if (passes) expected.push_back(o);
    }
    ASSERT_EQ(passed.size(), expected.size());
    // A case that passes nothing would make the comparison empty.
    EXPECT_GT(passed.size(), 0u);
    for (std::size_t i = 0; i < passed.size(); ++i) EXPECT_EQ(membersOf(passed[i]), membersOf(expected[i]));
  }
}

TEST(CensusVisitor, FilterRefusesWithTheProgramsMessages) {
  struct Case { std::vector<std::string> where; const char* message; };
  const Case cases[] = {
      {{"big"}, "--where big: not one of generating, minimal, non-antichain, size=C, size>=C, type=B1-B2-..., first-of-size or or"},
      {{"type=1-2"}, "--where type=1-2: a type lists 4 block counts from 1 to 10, as 2-2-3-7"},
      {{"type=1-2-3-4", "type=1-2-3-5"}, "--where asks for two block types"},
      {{"size=4", "size=5"}, "--where asks for two sizes, 4 and 5"},
      {{"size=-1"}, "--where size=-1: not one of generating, minimal, non-antichain, size=C, size>=C, type=B1-B2-..., first-of-size or or"},
      {{"or", "generating"}, "--where: \"or\" stands between conditions"},
      {{"generating", "or"}, "--where: \"or\" stands between conditions"},
      {{"generating", "or", "or", "generating"}, "--where: \"or\" stands between conditions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      OrbitFilter::parse(c.where, 4);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // 33 alternatives joined by "or" are refused; dropping the last "or" and "generating" leaves 32,
  // which are accepted.
  std::vector<std::string> many;
  for (int a = 0; a < 33; ++a) {
    if (a > 0) many.emplace_back("or");
    many.emplace_back("generating");
  }
  EXPECT_THROW(OrbitFilter::parse(many, 4), InputError);
  many.resize(many.size() - 2);
  EXPECT_EQ(OrbitFilter::parse(many, 4).alternatives.size(), 32u);
}

TEST(CensusCall, RangeIsCheckedOnceForEveryCaller) {
  // Equ(10) is past the census range; for Equ(5), k = 9 and k = 1 are both refused.
  EXPECT_THROW(census(Equ(10), 4), InputError);
  EXPECT_THROW(CensusUnits(Equ(5), 9), InputError);
  EXPECT_THROW(CensusUnits(Equ(5), 1), InputError);
  try {
    // The message names n and the given file text, as the programs report it.
    checkCensusRange(10, 115975, 4, "\"p10.txt\"");
    ADD_FAILURE();
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "the census takes n <= 9; \"p10.txt\" has n=10");
  }
  // More members than partitions: no set, every figure 0.
  const CensusFigures none = census(Equ(3), 6);
  EXPECT_EQ(wideText(none.t), "0");
  EXPECT_EQ(none.setOrbits, 0u);
}

TEST(CensusCall, StopsOnRequestAndPassesCallbackErrorsOn) {
  const Equ e(6);
  for (const std::int32_t threads : {1, 2}) {
    SCOPED_TRACE(threads);
    std::int64_t polls = 0;
    CensusOptions stopping;
    stopping.threads = threads;
    // The third poll asks for the stop; polls staying at 3 shows no thread polls again after the
    // stop is seen.
    stopping.stopRequested = [&] { return ++polls == 3; };
    EXPECT_THROW(census(e, 4, stopping), CensusStopped);
    EXPECT_EQ(polls, 3);

    CensusOptions failing;
    failing.threads = threads;
    std::int64_t visits = 0;
    failing.visit = [&](const OrbitRecord&) {
      // The visitor's own exception leaves census() unchanged, and no visit runs after it.
      if (++visits == 5) throw std::logic_error("from the visitor");
    };
    EXPECT_THROW(census(e, 4, failing), std::logic_error);
    EXPECT_EQ(visits, 5);

    CensusOptions reporting;
    reporting.threads = threads;
    std::int64_t lastDone = -1, units = 0, calls = 0;
    reporting.progress = [&](std::int64_t done, std::int64_t all) {
      lastDone = done;
      units = all;
      ++calls;
    };
    const auto start = std::chrono::steady_clock::now();
    census(e, 4, reporting);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The last progress call reports every unit done, its total equal to the unit count.
    EXPECT_EQ(lastDone, units);
    EXPECT_EQ(lastDone, CensusUnits(e, 4).unitCount());
    // At most about twice a second and once at the end, however long a
    // loaded machine makes the run.
    EXPECT_LE(calls, 3 + static_cast<std::int64_t>(3 * seconds));
  }
  CensusOptions byExtensions;
  byExtensions.method = CensusMethod::Extensions;
  byExtensions.visit = [](const OrbitRecord&) {};
  // A visitor asks for k-set orbits, which the extensions method does not produce.
  EXPECT_THROW(census(e, 4, byExtensions), InputError);
}

// The units of a census, run in any order, add to census()'s figures.
TEST(CensusCall, UnitsAddToTheFigures) {
  const Equ e(5);
  const CensusUnits units(e, 4);
  auto ws = units.makeWorkspace(true);
  CensusCounts total, unit;
  total.clear(e.N());
  std::uint64_t orbits = 0;
  // Runs the units last to first to show that their order does not change the sum.
  for (std::int64_t u = units.unitCount() - 1; u >= 0; --u) {
    units.runUnit(u, unit, *ws);
    total.add(unit);
    // The workspace holds the orbits of the unit just run; summed over all units they equal
    // census()'s setOrbits.
    orbits += CensusUnits::orbits(*ws).size();
  }
  const CensusFigures f = units.figures(total), g = census(e, 4);
  EXPECT_TRUE(f.sizes == g.sizes && f.strata == g.strata);
  EXPECT_EQ(orbits, g.setOrbits);
  // Unit indexes run from 0 to unitCount() - 1; one past the end is refused.
  EXPECT_THROW(units.runUnit(units.unitCount(), unit, *ws), InputError);
}

}  // namespace
}  // namespace equ
