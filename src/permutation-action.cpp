// permutation-action.cpp - the renamings of {1..n} acting on table indices, and the tables
// of that action by transposition and by renaming id.
#include "src/permutation-action.hpp"

#include <array>
#include <cassert>
#include <numeric>

namespace equ {

// Sorts the set, then applies each of the n! renamings in next_permutation order, starting from
// the identity. It sorts every image and keeps the lexicographically least. best starts as the set
// itself, its image under the identity.
std::vector<std::int32_t> leastImage(const EquData& d, std::vector<std::int32_t> set) {
  std::sort(set.begin(), set.end());
  std::array<std::uint8_t, Equ::kMaxElements> perm{};
  std::iota(perm.begin(), perm.begin() + d.n, std::uint8_t{0});
  std::vector<std::int32_t> best(set), image(set.size());
  do {
    for (std::size_t i = 0; i < set.size(); ++i) image[i] = renamedIndex(d, set[i], perm.data());
    std::sort(image.begin(), image.end());
    if (image < best) best = image;
  } while (std::next_permutation(perm.begin(), perm.begin() + d.n));
  return best;
}

// One row per pair a < b, n(n - 1) / 2 rows in the order offset computes. Rows are N + 1 wide, so
// row[x] takes the 1-based index directly and column 0 stays 0. Example: n = 4 gives 6 rows, the
// pair (0, 3) being row 3.
SwapTables::SwapTables(const EquData& d) : n_(d.n), columns_(d.N + 1) {
  const auto slots = static_cast<std::size_t>(n_ * (n_ - 1) / 2);
  images_.assign(slots * static_cast<std::size_t>(columns_), 0);
  std::uint8_t perm[Equ::kMaxElements];
  for (std::int32_t b = 1; b < n_; ++b) {
    for (std::int32_t a = 0; a < b; ++a) {
      std::iota(perm, perm + n_, std::uint8_t{0});
      std::swap(perm[a], perm[b]);
      std::int32_t* images = &images_[offset(a, b)];
      for (std::int32_t x = 1; x <= d.N; ++x) images[x] = renamedIndex(d, x, perm);
    }
  }
}

// Each step fixes e for good: with f = rest[e], the swap (e f) is taken and the values e and f are
// exchanged across rest. This makes rest[e] = e and moves no fixed point, so each e needs at most
// one swap and the last element none. Example: perm {1, 2, 0} takes (0 1), then (1 2), and the
// rows come out as (1 2) then (0 1).
std::int32_t SwapTables::asSwaps(const std::uint8_t* perm, const std::int32_t** rows) const {
  std::uint8_t rest[Equ::kMaxElements];
  std::copy(perm, perm + n_, rest);
  // rest = t o rest' with t = (e rest[e]) and rest' = t o rest, which fixes
  // e and every point rest fixed; the ones taken first apply last.
  const std::int32_t* taken[Equ::kMaxElements];
  std::int32_t count = 0;
  for (std::int32_t e = 0; e < n_; ++e) {
    while (rest[e] != e) {
      const std::uint8_t f = rest[e];
      taken[count++] = row(e, f);
      for (std::int32_t g = 0; g < n_; ++g) {
        if (rest[g] == e) {
          rest[g] = f;
        } else if (rest[g] == f) {
          rest[g] = static_cast<std::uint8_t>(e);
        }
      }
    }
  }
  for (std::int32_t i = 0; i < count; ++i) rows[i] = taken[count - 1 - i];
  return count;
}

// perms_ lists all n! renamings in the order next_permutation yields them from the identity, so
// each id is its lexicographic rank, the same rank compose computes. The max with 1 keeps the
// division defined when n is 0.
RenamingTables::RenamingTables(const EquData& d) : n_(d.n), N_(d.N) {
  assert(n_ <= kMaxElements);
  const auto n = static_cast<std::size_t>(n_);
  std::vector<std::uint8_t> perm(n);
  std::iota(perm.begin(), perm.end(), std::uint8_t{0});
  do {
    perms_.insert(perms_.end(), perm.begin(), perm.end());
  } while (std::next_permutation(perm.begin(), perm.end()));
  count_ = static_cast<std::int32_t>(perms_.size() / std::max<std::size_t>(n, 1));
  act_.assign(static_cast<std::size_t>(count_) * static_cast<std::size_t>(N_), 0);
  for (std::int32_t q = 0; q < count_; ++q) {
    const std::uint8_t* pq = &perms_[static_cast<std::size_t>(q) * n];
    std::uint16_t* images = &act_[static_cast<std::size_t>(q) * static_cast<std::size_t>(N_)];
    for (std::int32_t x = 1; x <= N_; ++x) images[x - 1] = static_cast<std::uint16_t>(renamedIndex(d, x, pq));
  }
}

// c[e] = after(first(e)). Its rank counts, for each position, the later values smaller than it, in
// mixed radix. Example: c = {1, 2, 0} counts 1, 1, 0, so rank = (1 * 2 + 1) * 1 + 0 = 3, since 120
// comes after 012, 021 and 102.
std::uint16_t RenamingTables::compose(std::uint16_t after, std::uint16_t first) const {
  const auto n = static_cast<std::size_t>(n_);
  const std::uint8_t* a = perm(after);
  const std::uint8_t* f = perm(first);
  std::uint8_t c[kMaxElements];
  for (std::size_t e = 0; e < n; ++e) c[e] = a[f[e]];
  // Lexicographic rank (Lehmer code), the id of the composed renaming.
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t smaller = 0;
    for (std::size_t j = i + 1; j < n; ++j) smaller += c[j] < c[i] ? 1u : 0u;
    rank = rank * static_cast<std::uint32_t>(n - i) + smaller;
  }
  return static_cast<std::uint16_t>(rank);
}

}  // namespace equ
