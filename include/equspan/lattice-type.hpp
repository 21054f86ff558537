// lattice-type.hpp - the isomorphism type of a finite lattice: a canonical
// form of its order, compared exactly, and a short printed key.
//
// Two finite lattices are isomorphic exactly when their ordered sets are, and
// an order is determined by its covering relation; so the type of a lattice
// is the canonical form of its directed covering graph (nauty's canonical
// labelling, the vertices split by height and cover degrees so that the
// search starts from the order's own levels). The certificate is the list of covering pairs under
// the canonical labelling: equal certificates mean isomorphic lattices, and
// only then. The key ("L104-3f2a5c0e9b7d1a46": the size and 16 hex digits of
// a 64-bit hash of the certificate) is for printing and for files; types
// compare by certificate, never by key alone.
//
//   equ::Sublattice s = equ::span(equ6, members);           // with the Hasse diagram
//   equ::LatticeType t = equ::latticeType(s);
//   t.key();                                                 // "L104-..."
//   t == equ::latticeType(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});  // a lattice of one's own
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "equspan/sublattice.hpp"

namespace equ {

/// The isomorphism type of a finite lattice: its size and its covering pairs
/// under a canonical labelling of its elements (0 .. size - 1, the heights
/// ascending: the least element is 0, the greatest size - 1).
struct LatticeType {
  /// The number of elements.
  std::int32_t size = 0;
  /// The canonical covering pairs, each (lower << 32 | upper), ascending.
  std::vector<std::uint64_t> certificate;

  /// A 64-bit hash of the size and the certificate (the same on every
  /// machine and in every version that keeps this canonical form).
  std::uint64_t hash() const;
  /// The printed key: 'L', the size, '-', the hash as 16 lower-case hex digits.
  std::string key() const;
  /// The canonical covering pairs as (lower, upper) element numbers.
  std::vector<IndexPair> covers() const;

  /// Isomorphic lattices have equal types: the certificates are compared.
  bool operator==(const LatticeType&) const = default;
  /// An order on types (by size, then certificate) for sorted containers.
  bool operator<(const LatticeType& other) const;
};

/// The largest lattice whose type is computed. The search's cost grows
/// quickly with size and symmetry: Equ(7) (877 elements) takes 0.1 s, Equ(8)
/// (4140) about 5 s; Equ(9) (21147) would take minutes and is refused.
inline constexpr std::int32_t kMaxLatticeTypeElements = 8192;

/// The type of the lattice whose elements are 0 .. size - 1 and whose
/// covering relation is covers (pairs (lower, upper), in any order).
/// Throws InputError unless the pairs are the covering relation of a
/// lattice: elements in range, no pair twice, no cycle, no pair implied by
/// others, and a least element, a greatest, and a join for every two
/// elements. InputError above kMaxLatticeTypeElements elements.
LatticeType latticeType(std::int32_t size, std::span<const IndexPair> covers);

/// The type of a sublattice as span returns it with SpanDetail::Hasse (its
/// elements and covers); Error when it holds no covers for two or more
/// elements (span with less detail), InputError above
/// kMaxLatticeTypeElements elements. The empty sublattice (no members) has
/// the type of size 0.
LatticeType latticeType(const Sublattice& lattice);

/// Whether two sublattices are isomorphic as lattices (their types are equal).
bool isomorphic(const Sublattice& a, const Sublattice& b);

}  // namespace equ
