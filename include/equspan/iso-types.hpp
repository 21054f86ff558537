// iso-types.hpp - which lattices, up to isomorphism, the k-sets of Part(n)
// generate: the census of isomorphism types.
//
// The census meets every orbit of k-sets once (by orbits); each orbit's
// representative is closed with its Hasse diagram and labelled canonically
// (lattice-type.hpp), and its orbit's k-sets are counted under that type. A
// generating orbit's lattice is Equ(n) itself, labelled once. The types come
// with the number of k-sets and of orbits generating them and one
// representative k-set each (the least in index order among the orbit
// representatives, so the same whatever the units' order or thread count).
//
//   equ::IsoTypeCensus c = equ::isoTypeCensus(equ::Equ(5), 4);
//   for (const equ::IsoTypeEntry& e : c.types) e.type.key(), e.sets, e.orbits;
//
// The same work cut into units: runIsoTypesUnit on CensusUnits, whose
// IsoTypeCounts add in any order.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "equspan/census.hpp"
#include "equspan/lattice-type.hpp"
#include "equspan/wide.hpp"

namespace equ {

/// What is known of one type so far: the k-sets and orbits generating it and
/// the least orbit representative among them (members ascending).
struct IsoTypeTally {
  /// The k-sets generating the type.
  Wide sets = 0;
  /// The orbits of k-sets generating it.
  std::uint64_t orbits = 0;
  /// The least orbit representative met, members ascending.
  std::vector<std::int32_t> representative;
  /// Every field equal.
  bool operator==(const IsoTypeTally&) const = default;
};

/// The types met by one unit, or by any sum of units.
struct IsoTypeCounts {
  /// Every type met, by its canonical form.
  std::map<LatticeType, IsoTypeTally> types;
  /// Adds other's types (sums the counts, keeps the lesser representative).
  void add(const IsoTypeCounts& other);
  /// The same types with the same tallies.
  bool operator==(const IsoTypeCounts&) const = default;
};

/// One type of a whole census.
struct IsoTypeEntry {
  /// The lattice's type (its key() is what the programs print).
  LatticeType type;
  /// The k-sets generating it.
  Wide sets = 0;
  /// The orbits of k-sets generating it.
  std::uint64_t orbits = 0;
  /// One k-set generating it, members ascending.
  std::vector<std::int32_t> representative;
};

/// The census of isomorphism types, with the census's own figures that check it.
struct IsoTypeCensus {
  /// The census's figures (the histogram and orbit counts by size).
  CensusFigures figures;
  /// Every type, by size ascending, then by key.
  std::vector<IsoTypeEntry> types;
  /// The census's units the run went through.
  std::int64_t units = 0;
};

/// Runs one unit (units by orbits, ws made with listOrbits) and adds its
/// orbits' types to types; counts receives the unit's census counts. whole
/// is Equ(n)'s own type, given to every generating orbit.
void runIsoTypesUnit(const CensusUnits& units, std::int64_t unit, CensusUnits::Workspace& ws, const LatticeType& whole,
                     CensusCounts& counts, IsoTypeCounts& types);

/// The type of Equ(n) itself, as runIsoTypesUnit expects it.
LatticeType wholeLatticeType(const Equ& equ);

/// The entries of a whole run, checked against its figures: the k-sets of
/// all types sum to t, and those of each size to the histogram; the orbits of
/// each size to the census's orbits of that size. Throws Error when a check
/// fails (a fault of the library).
std::vector<IsoTypeEntry> isoTypeEntries(const CensusFigures& figures, const IsoTypeCounts& total);

/// The whole census of isomorphism types on options.threads threads, with
/// options.progress and options.stopRequested as for census() (a visitor
/// and a filter are ignored; the method is always by orbits).
IsoTypeCensus isoTypeCensus(const Equ& equ, std::int32_t k, const CensusOptions& options = {});

}  // namespace equ
