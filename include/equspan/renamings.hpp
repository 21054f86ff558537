// renamings.hpp - the renamings (permutations) of {1..n} acting on Equ(n).
//
// A renaming r maps element e to r(e); it maps a partition to the partition
// whose blocks are the images of its blocks, and a set of partitions to the
// set of images. Renaming preserves meets and joins, so all sets of one orbit
// generate sublattices of one size: the census and the scans close one set
// per orbit. Written once here for all of them.
//
// A renaming is given as its images: r[e - 1] = r(e), a permutation of 1..n.
//
//   equ::Renamings r(equ::Equ(7));
//   equ::Orbit o = r.orbit(std::vector<std::int32_t>{222, 521, 590, 843});
//   o.representative;  // the least image of the set, ascending indices
//   o.size * o.stabiliser;  // 7! = 5040
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "equspan/equ.hpp"
#include "equspan/partition.hpp"

namespace equ {

/// The orbit of a set of partitions under the renamings of {1..n}.
struct Orbit {
  /// The least image of the set: of all the sets it is renamed to, the one
  /// whose ascending indices come first in lexicographic order. Two sets lie
  /// in one orbit exactly when their representatives are equal.
  std::vector<std::int32_t> representative;
  /// The number of sets in the orbit.
  std::uint64_t size = 0;
  /// The order of the stabiliser: the renamings that map the set onto itself
  /// (size * stabiliser = n!).
  std::uint64_t stabiliser = 0;
};

/// The outcome of a canonical labelling of a set of members (canonicalLabel).
struct Canon {
  /// Whether the last member lies in the orbit, under the set's stabiliser,
  /// of the member that the canonical labelling puts first: canonical
  /// augmentation keeps a set built by adding its last member only then.
  bool lastIsFirst = false;
  /// The order of the set's stabiliser.
  std::uint64_t stabiliser = 0;
};

/// The n! renamings of {1..n} acting on the partitions of one Equ and on
/// sets of them: images, orbits with their least images, stabilisers, and
/// the canonical labelling the census builds on.
class Renamings {
 public:
  /// The renamings of {1..equ.n()}; equ is copied (a cheap handle).
  explicit Renamings(const Equ& equ);
  ~Renamings();
  /// Moves the tables; the moved-from object is only to be destroyed or assigned to.
  Renamings(Renamings&&) noexcept;
  /// Moves the tables; the moved-from object is only to be destroyed or assigned to.
  Renamings& operator=(Renamings&&) noexcept;

  /// The lattice the renamings act on.
  const Equ& equ() const;
  /// The base set size.
  int n() const;
  /// The number of renamings, n!.
  std::uint64_t count() const;

  /// The image of p: InputError when the renaming is not a permutation of 1..n.
  Partition image(const Partition& p, std::span<const int> renaming) const;
  /// The index of the image of the partition with this index; InputError
  /// when the renaming is not a permutation of 1..n or the index not in 1..N.
  std::int32_t image(std::int32_t index, std::span<const int> renaming) const;
  /// The images of the members, ascending.
  std::vector<std::int32_t> image(std::span<const std::int32_t> members, std::span<const int> renaming) const;

  /// The orbit of the set of members (repeats count once): its least image,
  /// its size and the order of its stabiliser (size * stabiliser = n!).
  Orbit orbit(std::span<const std::int32_t> members) const;
  /// The stabiliser's order alone, from a canonical labelling.
  std::uint64_t stabiliserOrder(std::span<const std::int32_t> members) const;

  /// Canonical labelling of the members (in order: the last is the one just
  /// added), for canonical augmentation. With generators, the stabiliser's
  /// generators are appended there, n images (0-based) each. With eligible
  /// (a flag per member), the member compared with the last is the
  /// canonically first of the eligible ones, not of all.
  Canon canonicalLabel(std::span<const std::int32_t> members, std::vector<std::uint8_t>* generators = nullptr,
                       const std::vector<char>* eligible = nullptr) const;

  /// Element e (0-based) of partition index x: its block number by first
  /// appearance. Unchecked, for the scanners' inner loops.
  std::uint8_t blockOf(std::int32_t x, int e) const;
  /// Element e (0-based) of partition index x: the mask of its block (bit e'
  /// set for every element e' in it). Unchecked, for the scanners' inner loops.
  std::uint16_t maskOf(std::int32_t x, int e) const;
  /// The image of index x under a renaming given 0-based (perm[e] = image of
  /// e). Unchecked, for the scanners' inner loops.
  std::int32_t imageOf(std::int32_t x, const std::uint8_t* perm) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace equ
