// iso-types-test.cpp - the census of isomorphism types against a pass over
// every k-set.
#include "equspan/iso-types.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "equspan/equspan.hpp"

namespace equ {
namespace {

// Every k-set of Part(n) closed and labelled: per type the k-sets and the
// orbits (distinct least images).
struct Brute {
  // The sets field counts the k-sets of a type. The orbits field collects their distinct orbit
  // representatives, so its size is the orbit count.
  Wide sets = 0;
  std::set<std::vector<std::int32_t>> orbits;
};

std::map<LatticeType, Brute> bruteForce(const Equ& e, int k) {
  const Renamings r(e);
  std::map<LatticeType, Brute> out;
  std::vector<std::int32_t> set(static_cast<std::size_t>(k));
  // The recursive lambda fills place `at` with members rising from `from`. Each k-set is therefore
  // visited once, in increasing order, and the shared set buffer is overwritten in place.
  auto visit = [&](auto&& self, int at, std::int32_t from) -> void {
    if (at == k) {
      // Indexing the map with operator[] creates a type's entry on its first set.
      Brute& b = out[latticeType(span(e, set))];
      ++b.sets;
      b.orbits.insert(r.orbit(set).representative);
      return;
    }
    for (std::int32_t x = from; x <= e.N(); ++x) {
      set[static_cast<std::size_t>(at)] = x;
      self(self, at + 1, x + 1);
    }
  };
  visit(visit, 0, 1);
  return out;
}

TEST(IsoTypesTest, EveryTypeCountedAsAPassOverAllKSetsCountsIt) {
  for (const auto& [n, k] : {std::pair{4, 2}, std::pair{4, 3}, std::pair{4, 4}, std::pair{5, 3}}) {
    const Equ e(n);
    const auto brute = bruteForce(e, k);
    CensusOptions options;
    options.threads = 2;
    const IsoTypeCensus c = isoTypeCensus(e, k, options);
    // Every type the census reports must occur in the brute pass with the same set and orbit
    // counts. Equal map sizes then rule out extra types on either side.
    ASSERT_EQ(c.types.size(), brute.size()) << n << " " << k;
    for (const IsoTypeEntry& t : c.types) {
      const auto found = brute.find(t.type);
      ASSERT_NE(found, brute.end()) << t.type.key();
      EXPECT_EQ(t.sets, found->second.sets) << t.type.key();
      EXPECT_EQ(t.orbits, found->second.orbits.size()) << t.type.key();
      // The representative is a k-set generating the type.
      EXPECT_EQ(t.representative.size(), static_cast<std::size_t>(k));
      EXPECT_EQ(latticeType(span(e, t.representative)), t.type);
    }
    // The types come ordered by lattice size, never decreasing.
    for (std::size_t i = 1; i < c.types.size(); ++i) EXPECT_LE(c.types[i - 1].type.size, c.types[i].type.size);
  }
}

TEST(IsoTypesTest, UnitsInAnyOrderAndThreadCountsGiveTheSameTypes) {
  const Equ e(5);
  CensusOptions one;
  const IsoTypeCensus a = isoTypeCensus(e, 4, one);
  CensusOptions three;
  three.threads = 3;
  const IsoTypeCensus b = isoTypeCensus(e, 4, three);
  ASSERT_EQ(a.types.size(), b.types.size());
  for (std::size_t i = 0; i < a.types.size(); ++i) {
    EXPECT_EQ(a.types[i].type, b.types[i].type);
    EXPECT_EQ(a.types[i].sets, b.types[i].sets);
    // Representatives must match too, so the one chosen does not depend on the thread count.
    EXPECT_EQ(a.types[i].representative, b.types[i].representative);
  }
  // The units backwards, summed by hand.
  const CensusUnits units(e, 4);
  const LatticeType whole = wholeLatticeType(e);
  auto ws = units.makeWorkspace(true);
  CensusCounts counts, total;
  // The counts from each unit are added into total, which is cleared for N partitions first. The
  // type counts of each unit go into types.
  total.clear(e.N());
  IsoTypeCounts types;
  for (std::int64_t u = units.unitCount() - 1; u >= 0; --u) {
    IsoTypeCounts unitTypes;
    runIsoTypesUnit(units, u, *ws, whole, counts, unitTypes);
    total.add(counts);
    types.add(unitTypes);
  }
  // Summing the units in reverse order must give the same entries, orbits and representatives as
  // the census.
  const auto entries = isoTypeEntries(units.figures(total), types);
  ASSERT_EQ(entries.size(), a.types.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].type, a.types[i].type);
    EXPECT_EQ(entries[i].orbits, a.types[i].orbits);
    EXPECT_EQ(entries[i].representative, a.types[i].representative);
  }
  // Equ(5) is one type among them, with the census's generating sets.
  const auto generating = std::find_if(a.types.begin(), a.types.end(), [&](const IsoTypeEntry& t) { return t.type == whole; });
  ASSERT_NE(generating, a.types.end());
  EXPECT_EQ(generating->sets, a.figures.g);
  EXPECT_EQ(generating->orbits, a.figures.generatingOrbits);
}

TEST(IsoTypesTest, ACountThatDoesNotAddUpIsReported) {
  const Equ e(4);
  const IsoTypeCensus c = isoTypeCensus(e, 3);
  IsoTypeCounts broken;
  for (const IsoTypeEntry& t : c.types) broken.types[t.type] = {t.sets, t.orbits, t.representative};
  // Adding one set to the first type makes the types' sum disagree with the figures, so
  // isoTypeEntries is expected to throw.
  broken.types.begin()->second.sets += 1;
  EXPECT_THROW(isoTypeEntries(c.figures, broken), Error);
}

// The census's own loop: a stop request ends the run with CensusStopped
// naming it, and the progress reaches every unit.
TEST(IsoTypesTest, StopsOnRequestAndReportsProgress) {
  const Equ e(5);
  CensusOptions options;
  options.threads = 2;
  std::int64_t polls = 0;
  // The stop request answers true on its third poll, so the message is expected to report 3 units
  // done.
  options.stopRequested = [&] { return ++polls == 3; };
  try {
    isoTypeCensus(e, 4, options);
    ADD_FAILURE() << "not stopped";
  } catch (const CensusStopped& stop) {
    EXPECT_EQ(std::string(stop.what()).rfind("the census of isomorphism types stopped on request after 3 of ", 0), 0u)
        << stop.what();
  }
  options.stopRequested = nullptr;
  std::int64_t lastDone = -1, units = 0;
  // The progress callback keeps its last arguments. The final call must report every unit done,
  // matching the census's unit count.
  options.progress = [&](std::int64_t done, std::int64_t all) {
    lastDone = done;
    units = all;
  };
  EXPECT_EQ(isoTypeCensus(e, 4, options).units, units);
  EXPECT_EQ(lastDone, units);
}

}  // namespace
}  // namespace equ
