// census.hpp - exact counts over all k-sets of the table, one closure per orbit of (k-1)-sets under
// the renamings of the base set, in independent units: a unit is a pure function of its id, and counts add.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/engine.hpp"
#include "equspan/census.hpp"
#include "equspan/wide.hpp"

namespace equ {

class ClosureEngine;

// Per-thread scratch of the units.
struct CensusWorkspace {
  // Set by the caller: runUnit lists every orbit of k-sets it closes in
  // `closed`, in the order it meets them (by orbits only; it costs a little
  // time, so it is off unless a catalogue wants it).
  bool listOrbits = false;
  std::vector<OrbitRecord> closed;
  std::unique_ptr<EngineWorkspace> engine;
  std::vector<std::uint16_t> sizes;
  std::vector<std::int32_t> members;
  std::vector<std::uint8_t> generators;    // of the current set's stabiliser
  std::vector<std::int32_t> ys;            // the extensions to close: one per orbit of the stabiliser
  std::vector<std::int32_t> orbitSizes;    // and the sizes of those orbits
  std::vector<std::int32_t> kept;          // by orbits: the extensions canonical augmentation keeps
  std::vector<std::uint64_t> keptStabiliser;  // and the orders of their stabilisers
  std::vector<std::int32_t> extended;      // the set with one extension, for its canonical labelling
  std::vector<std::uint64_t> invariants;   // of its members
  std::vector<char> eligible;              // its members of the greatest invariant
  // Minimal generating sets: per extension closed, whether the set with it
  // is one; the extensions still in question, and the set without one member.
  std::vector<char> minimal;
  std::vector<std::int32_t> open, openYs, without;
  std::vector<std::uint16_t> subSizes;
  // Its own engine scratch, so that the closures of the subsets do not
  // disturb what the main one shares between consecutive rows.
  std::unique_ptr<EngineWorkspace> subEngine;
};

// Built from the loaded, checked table and an engine of it. The units are
// the same, in the same order, for the same table and k: each holds one
// orbit representative P of (k-2)-sets and a slice of the least members y
// of the orbits of P's stabiliser on the partitions outside P; the sets
// P + y that canonical augmentation accepts are the orbit representatives
// of (k-1)-sets, each met exactly once over all units. Thread-safe after
// construction (runUnit only reads it).
class Census {
 public:
  Census(const ClosureEngine& engine, std::int32_t k, CensusMethod method = CensusMethod::Extensions);
  ~Census();
  Census(const Census&) = delete;
  Census& operator=(const Census&) = delete;

  std::int32_t k() const { return k_; }
  const ClosureEngine& engine() const { return engine_; }
  CensusMethod method() const { return method_; }
  std::int64_t unitCount() const { return static_cast<std::int64_t>(units_.size()); }
  std::unique_ptr<CensusWorkspace> makeWorkspace() const;
  // Overwrites counts with the unit's counts (and ws.closed, when
  // ws.listOrbits, with its orbits). unit in 0 .. unitCount() - 1.
  void runUnit(std::int64_t unit, CensusCounts& counts, CensusWorkspace& ws) const;

  // What a unit will close, found without closing anything: the (k-1)-sets
  // it keeps and the extensions of theirs it closes. Costs one canonical
  // form per candidate, a small share of the unit's time; the extensions
  // predict the time far better than the candidates do.
  struct UnitShape {
    std::int64_t orbits = 0;
    std::int64_t extensions = 0;
  };
  UnitShape unitShape(std::int64_t unit, CensusWorkspace& ws) const;

  // Candidates a unit tries, the measure of its cost for handing units out
  // largest first.
  std::int32_t unitCandidates(std::int64_t unit) const {
    const Unit& u = units_[static_cast<std::size_t>(unit)];
    return u.to - u.from;
  }

  // Candidates of all the units that share this unit's representative of
  // (k-2)-sets. Units of one representative run faster one after another on
  // a thread, which keeps what it learnt about the representative's pair.
  std::int32_t parentCandidates(std::int64_t unit) const {
    const Unit& u = units_[static_cast<std::size_t>(unit)];
    return static_cast<std::int32_t>(parents_[static_cast<std::size_t>(u.parent)].candidates.size());
  }

  // Orbit representatives of (k-2)-sets (the units' first members).
  std::int64_t parentCount() const { return static_cast<std::int64_t>(parents_.size()); }

  // Largest number of candidate members y in one unit.
  static constexpr std::int32_t kUnitCandidates = 256;

 private:
  struct Rep {
    std::vector<std::int32_t> members;     // table indices, in order of addition
    std::vector<std::uint8_t> generators;  // the set stabiliser's generators, n images each
  };
  struct Parent {
    Rep rep;
    std::vector<std::int32_t> candidates;  // least index of each orbit outside the set, ascending
  };
  struct Unit {
    std::int32_t parent;
    std::int32_t from, to;  // candidate slice
  };
  struct Symmetry;

  std::vector<std::int32_t> orbitLeaders(const Rep& rep) const;
  // Puts P + y in ws.members and, when canonical augmentation keeps it, its
  // extensions, one per orbit of its stabiliser, in ws.ys and ws.orbitSizes;
  // returns the stabiliser's order, 0 when the set is not kept.
  std::uint64_t prepare(const Parent& parent, std::int32_t y, CensusWorkspace& ws) const;
  // By orbits: of ws.ys, the extensions of ws.members that canonical
  // augmentation keeps, into ws.kept with their stabilisers' orders
  // (stabiliser: the order of ws.members' stabiliser).
  void keepCanonical(CensusWorkspace& ws, std::uint64_t stabiliser) const;
  // Of the extensions ys of ws.members with sizes[y] their sets' sizes,
  // which make a minimal generating set: ws.minimal[i] for ys[i].
  void findMinimal(const std::vector<std::int32_t>& ys, const std::uint16_t* sizes, CensusWorkspace& ws) const;
  // An invariant of member x of a set under the renamings: its block count
  // and block sizes, and the block counts of its meets and joins with the
  // other members. The member canonical augmentation removes is one of
  // those with the greatest invariant.
  std::uint64_t memberInvariant(std::int32_t x, const std::vector<std::int32_t>& set) const;
  // The figures of the pair {x, z} memberInvariant mixes: the block counts
  // of its meet and its join.
  std::uint32_t pairCode(std::int32_t x, std::int32_t z) const;
  // The least index of every orbit, under the group the generators span,
  // of the partitions outside members, ascending; with sizes, the orbits' sizes too.
  void orbitsOutside(const std::vector<std::int32_t>& members, const std::vector<std::uint8_t>& generators,
                     std::vector<std::int32_t>& leaders, std::vector<std::int32_t>* sizes) const;

  const ClosureEngine& engine_;
  std::int32_t k_ = 0;
  CensusMethod method_ = CensusMethod::Extensions;
  std::int32_t n_ = 0;
  std::int32_t N_ = 0;
  std::unique_ptr<Symmetry> sym_;
  std::vector<Parent> parents_;
  std::vector<Unit> units_;
  std::vector<std::uint64_t> baseInvariant_;  // by index: block count and block sizes
};

}  // namespace equ
