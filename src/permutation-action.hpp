// permutation-action.hpp - the renamings of {1..n} acting on the partitions of Equ(n) by table index:
// the image of an index, the least image of a set, and the tables the census and the scanner read.
// A renaming is given 0-based, perm[e] = the image of element e; indices are valid (1..N), unchecked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "src/equ-data.hpp"

namespace equ {

// The image of index x: element e goes to perm[e], and the renamed blocks
// are numbered again by first appearance to give a growth string.
inline std::int32_t renamedIndex(const EquData& d, std::int32_t x, const std::uint8_t* perm) {
  std::uint8_t moved[Equ::kMaxElements];
  const std::uint8_t* b = d.growth(x);
  for (int e = 0; e < d.n; ++e) moved[perm[e]] = b[e];
  std::uint8_t renumber[Equ::kMaxElements];
  std::fill(renumber, renumber + Equ::kMaxElements, std::uint8_t{0xFF});
  std::uint8_t next = 0;
  for (int e = 0; e < d.n; ++e) {
    std::uint8_t& r = renumber[moved[e]];
    if (r == 0xFF) r = next++;
    moved[e] = r;
  }
  return d.indexOf(moved);
}

// Of all the images of the set (ascending indices), the least in
// lexicographic order, found by trying every renaming: n! of them.
std::vector<std::int32_t> leastImage(const EquData& d, std::vector<std::int32_t> set);

// The image of every index under each transposition of two elements. A
// renaming is a product of at most n - 1 transpositions, so its image of an
// index is as many lookups, far cheaper than renumbering the blocks.
class SwapTables {
 public:
  explicit SwapTables(const EquData& d);

  // Row of the transposition of a and b (a != b): row[x] is the image of x.
  const std::int32_t* row(std::int32_t a, std::int32_t b) const {
    return &images_[offset(a, b)];
  }
  // The rows of the transpositions whose product is perm, in the order they
  // apply: the image of x is x under the first, then the second, and so on.
  // Returns how many (at most n - 1).
  std::int32_t asSwaps(const std::uint8_t* perm, const std::int32_t** rows) const;
  static std::int32_t image(std::int32_t x, const std::int32_t* const* rows, std::int32_t count) {
    for (std::int32_t t = 0; t < count; ++t) x = rows[t][x];
    return x;
  }

 private:
  std::size_t offset(std::int32_t a, std::int32_t b) const {
    const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
    return static_cast<std::size_t>(hi * (hi - 1) / 2 + lo) * static_cast<std::size_t>(columns_);
  }

  std::int32_t n_ = 0;
  std::int32_t columns_ = 0;  // N + 1
  std::vector<std::int32_t> images_;
};

// Every renaming of n <= 7 elements by id, its rank in lexicographic order
// (id 0 is the identity), with the image of every index under each: n! x N
// entries of 16 bits, 8.8 MB for Part(7).
class RenamingTables {
 public:
  static constexpr int kMaxElements = 7;
  explicit RenamingTables(const EquData& d);

  std::int32_t count() const { return count_; }  // n!
  const std::uint8_t* perm(std::uint16_t id) const {
    return &perms_[static_cast<std::size_t>(id) * static_cast<std::size_t>(n_)];
  }
  // The images under renaming id: row[x - 1] is the image of index x.
  const std::uint16_t* row(std::uint16_t id) const {
    return act_.data() + static_cast<std::size_t>(id) * static_cast<std::size_t>(N_);
  }
  std::int32_t act(std::uint16_t id, std::int32_t x) const {
    return act_[static_cast<std::size_t>(id) * static_cast<std::size_t>(N_) + static_cast<std::size_t>(x - 1)];
  }
  // The id of `after` applied after `first`.
  std::uint16_t compose(std::uint16_t after, std::uint16_t first) const;

 private:
  std::int32_t n_ = 0;
  std::int32_t N_ = 0;
  std::int32_t count_ = 0;
  std::vector<std::uint8_t> perms_;  // id -> images of the n elements
  std::vector<std::uint16_t> act_;   // [id][x - 1] -> image of x
};

}  // namespace equ
