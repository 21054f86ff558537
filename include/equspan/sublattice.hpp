// sublattice.hpp - the sublattice of Equ(n) that a set of partitions generates.
//
// span() closes the members under meet and join and describes the result:
// its size, whether it is all of Equ(n), its elements, its Hasse diagram and
// the comparable pairs among the members. spanSize() answers the size alone,
// as fast as the engine closes a set (it stops once the closure holds every
// atom, as the atoms generate Equ(n)); spanSizes() does so for many sets on
// several threads, with results that do not depend on the thread count.
//
//   equ::Equ e(7);
//   std::vector<equ::Partition> set;
//   for (auto t : {"12|34|567", "1357|246", "14|25|36|7", "17|23|45|6"})
//     set.push_back(equ::Partition::parse(t));
//   equ::Sublattice s = equ::span(e, set);
//   s.size;       // 877
//   s.generates;  // true
//
// Every index is a list index of the Equ (1..N). Repeated members count once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "equspan/equ.hpp"
#include "equspan/partition.hpp"

namespace equ {

/// Two list indices: a covering pair (lower, upper) or a comparable pair
/// (smaller, larger).
using IndexPair = std::pair<std::int32_t, std::int32_t>;

/// The sublattice a set of members generates, as span() describes it; what
/// is filled depends on the SpanDetail asked for.
struct Sublattice {
  /// The members, distinct, ascending.
  std::vector<std::int32_t> members;
  /// Its number of elements; 0 for no members.
  std::int32_t size = 0;
  /// Whether it is all of Equ(n) (size == N): the members generate Equ(n).
  bool generates = false;
  /// With SpanDetail::Elements or more: every element, ascending.
  std::vector<std::int32_t> elements;
  /// With SpanDetail::Hasse: the covering pairs (lower, upper), ascending.
  std::vector<IndexPair> covers;
  /// With SpanDetail::Hasse: the sublattice's own atoms (the elements
  /// covering its least element), ascending.
  std::vector<std::int32_t> atoms;
  /// With SpanDetail::Hasse: the sublattice's own coatoms (the elements its
  /// greatest covers), ascending.
  std::vector<std::int32_t> coatoms;
  /// Pairs of members (smaller, larger) with smaller < larger in Equ(n), ascending.
  std::vector<IndexPair> comparablePairs;
};

/// How much span() describes: each step costs more than the one before.
enum class SpanDetail {
  Size,      ///< members, size, generates and the comparable pairs
  Elements,  ///< and every element
  Hasse,     ///< and the covering pairs, atoms and coatoms
};

/// The sublattice of equ the members (list indices) generate: closes them
/// under meet and join. Repeated members count once; InputError for an
/// index outside 1..N.
Sublattice span(const Equ& equ, std::span<const std::int32_t> members, SpanDetail detail = SpanDetail::Hasse);
/// The same for members given as partitions, which must be partitions of
/// {1..n} (InputError otherwise).
Sublattice span(const Equ& equ, std::span<const Partition> members, SpanDetail detail = SpanDetail::Hasse);

/// The size of the sublattice the members generate (N when they generate
/// Equ(n)), 0 for none. InputError for an index outside 1..N.
std::int32_t spanSize(const Equ& equ, std::span<const std::int32_t> members);

/// The sizes for m sets of k members each, sets[i * k + j] the j-th member of
/// set i, on up to `threads` threads. Every index is checked before any set
/// is closed.
std::vector<std::int32_t> spanSizes(const Equ& equ, std::span<const std::int32_t> sets, int k, int threads = 1);

/// Whether x refines y (each block of x lies in a block of y; x <= y in
/// Equ(n)). InputError for an index outside 1..N.
bool refines(const Equ& equ, std::int32_t x, std::int32_t y);
/// Whether x refines y or y refines x. InputError for an index outside 1..N.
bool comparable(const Equ& equ, std::int32_t x, std::int32_t y);

/// What hasseDot() writes in a node.
enum class HasseLabels {
  Partitions,  ///< block notation
  Indices,     ///< list indices
  Both,        ///< block notation above the index, a line break between
};
/// How hasseDot() draws the nodes.
enum class HasseLook {
  /// Rounded boxes named p<index>, the members filled, a comment naming
  /// them, and from 200 elements on layout settings that keep dot fast
  /// (equspan span --hasse).
  FilledMembers,
  /// Bare labels named by index, the members in bold boxes.
  BoldMembers,
};
/// The labels and the look of hasseDot()'s drawing.
struct HasseDotOptions {
  /// What each node shows.
  HasseLabels labels = HasseLabels::Partitions;
  /// How the nodes and the members look.
  HasseLook look = HasseLook::FilledMembers;
};
/// The Hasse diagram as Graphviz DOT text: one node per element, an edge for
/// each covering pair, the least element at the bottom. Needs the elements
/// and covers (span with SpanDetail::Hasse).
std::string hasseDot(const Equ& equ, const Sublattice& lattice, const HasseDotOptions& options = {});

/// The comparable pairs (smaller, larger) among distinct members, ascending.
std::vector<IndexPair> comparablePairs(const Equ& equ, std::span<const std::int32_t> members);

/// Whether a set generates Equ(n) with nothing to spare. A generating set is
/// minimal when none of its members can be left out: no set of one member
/// fewer generates (and then no smaller subset does either, since a subset
/// of a generating set's subset generates no more than the subset).
struct Minimality {
  std::vector<std::int32_t> members;    ///< distinct, ascending
  bool generates = false;               ///< the members generate Equ(n)
  bool minimal = false;                 ///< generates, and removable is empty
  /// The members whose removal leaves a generating set, ascending (empty
  /// when the set does not generate).
  std::vector<std::int32_t> removable;
};

/// The minimality of a set of list indices (repeated members count once);
/// InputError for an index outside 1..N. Closes the set and, when it
/// generates, each set of one member fewer.
Minimality minimality(const Equ& equ, std::span<const std::int32_t> members);

}  // namespace equ
