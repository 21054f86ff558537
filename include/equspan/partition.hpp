// partition.hpp - a partition of {1..n}, 1 <= n <= 10, as a value.
//
// A Partition knows its base set size n and the block of every element; two
// partitions are equal when they have the same n and the same blocks. It is
// written and read in block notation: blocks separated by '|', the elements
// of a block written one digit each ("12|34|567") or, necessary for n = 10,
// separated by commas ("1,2|3,4,5|6,7,8,9,10"). Blocks and elements may come
// in any order; when n is given, elements left out are singletons. The
// canonical text lists the blocks by their least elements, each block
// ascending, singletons included, commas only when n = 10.
//
//   equ::Partition p = equ::Partition::parse("12|34|567");
//   equ::Partition q = equ::Partition::parse("17|23|45", 7);  // 6 is a singleton
//   p.meet(q).text();  // "1|2|3|4|5|6|7"
//   p <= p.join(q);    // true: p refines its join with q
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace equ {

/// A partition of {1..n}, 1 <= n <= 10, as a small value (12 bytes): its
/// base set size and the block of each element. Copy it freely; it holds no
/// reference to an Equ.
class Partition {
 public:
  /// The largest base set the library takes.
  static constexpr int kMaxElements = 10;

  /// The finest partition of {1..n} (every element alone); n in 1..10,
  /// InputError otherwise.
  explicit Partition(int n);

  /// Parses block notation. With n = 0 the base set is {1..m}, m the largest
  /// element written, and every element must be written; with n given,
  /// elements left out are singletons. Throws InputError quoting the text.
  static Partition parse(std::string_view text, int n = 0);
  /// From blocks of elements 1..n, in any order; the same rules for n.
  static Partition fromBlocks(const std::vector<std::vector<int>>& blocks, int n = 0);
  /// From a restricted growth string: element i + 1 lies in block rgs[i],
  /// rgs[0] = 0 and every value at most one more than all before it.
  static Partition fromGrowthString(const std::vector<int>& rgs);
  /// The finest partition of {1..n}, every element alone (the same as Partition(n)).
  static Partition bottom(int n) { return Partition(n); }
  /// The coarsest partition of {1..n}, one block.
  static Partition top(int n);

  /// The base set size.
  int n() const { return n_; }
  /// The number of blocks, n for the finest partition and 1 for the coarsest.
  int blockCount() const { return blocks_; }
  /// Block number (0-based, in order of least elements) of element e in 1..n.
  int blockOf(int e) const { return block_[static_cast<std::size_t>(e - 1)]; }
  /// The blocks in canonical order, elements 1..n ascending.
  std::vector<std::vector<int>> blocks() const;
  /// The restricted growth string (block numbers by first appearance).
  std::vector<int> growthString() const;
  /// Canonical block notation ("12|34|567"; with commas for n = 10).
  std::string text() const;

  /// Refinement: every block of *this lies in a block of other (*this <= other
  /// in Equ(n)). The base sets must agree (InputError otherwise), as for
  /// meet and join.
  bool refines(const Partition& other) const;
  /// this->refines(other): the lattice order, a partial order only.
  bool operator<=(const Partition& other) const { return refines(other); }
  /// other.refines(*this).
  bool operator>=(const Partition& other) const { return other.refines(*this); }
  /// The meet: the nonempty intersections of a block of each.
  Partition meet(const Partition& other) const;
  /// The join: the finest partition both refine (overlapping blocks merged).
  Partition join(const Partition& other) const;

  /// The same base set and the same blocks.
  bool operator==(const Partition& other) const = default;
  /// A hash of the base set and the blocks, for unordered containers.
  std::size_t hash() const;

 private:
  Partition() = default;
  void normalise();  // renumbers blocks by first appearance, counts them
  void requireSameBase(const Partition& other, const char* operation) const;

  std::uint8_t n_ = 0;
  std::uint8_t blocks_ = 0;
  std::array<std::uint8_t, kMaxElements> block_{};
};

}  // namespace equ

/// Partitions as keys of std::unordered_set and std::unordered_map.
template <>
struct std::hash<equ::Partition> {
  /// p.hash().
  std::size_t operator()(const equ::Partition& p) const noexcept { return p.hash(); }
};
