// census-containing.hpp - the census of the k-sets that contain given partitions, counted from the
// orbits of all k-sets that the units list.
#pragma once

#include <cstdint>
#include <vector>

#include "equspan/census.hpp"
#include "equspan/renamings.hpp"

namespace equ {

// For a fixed set Q of j partitions, the k-sets S with Q inside S. An orbit
// O of k-sets (representative S) holds |O| * a / |orbit of Q| of them, where
// a counts the j-subsets of S in Q's orbit: both sides count the pairs
// (S', Q') with S' in O, Q' in Q's orbit and Q' inside S'. The orbits of Q's
// stabiliser on those sets match the orbits of S's stabiliser on the a
// subsets, so they are counted there, with S's stabiliser found by a
// canonical labelling only when it is not trivial and a > 1.
class ContainingCounter {
 public:
  // containing: distinct indices of equ, ascending, at least one.
  ContainingCounter(const Equ& equ, std::vector<std::int32_t> containing);

  // Replaces every count of k-sets in counts (all but the (k-1)-sets and
  // their orbits, which tell the units' coverage) by the counts of the sets
  // of the listed orbits that contain the partitions. Throws Error when a
  // count does not come out whole, which would be a fault.
  void apply(const std::vector<OrbitRecord>& orbits, CensusCounts& counts) const;

  // The orbit of Q under the renamings: its sets' sorted indices.
  std::uint64_t orbitSize() const { return static_cast<std::uint64_t>(orbit_.size() / q_.size()); }

 private:
  bool inOrbit(const std::int32_t* sorted) const;

  const Equ& equ_;
  Renamings renamings_;
  std::vector<std::int32_t> q_;
  std::vector<std::int32_t> orbit_;  // the images of Q, each sorted, one after another, in ascending order
  std::vector<char> touched_;        // by index: in some image of Q
};

}  // namespace equ
