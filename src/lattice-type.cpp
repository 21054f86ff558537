// lattice-type.cpp - the canonical form of a finite lattice's covering graph.
#include "equspan/lattice-type.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "equspan/error.hpp"
#include "src/nauty-workspace.hpp"

// The covering graphs of sublattices run to thousands of vertices: this file
// uses nauty's dynamically sized build (the renamings' graphs fit one set
// word and keep their fixed arrays).
#define WORDSIZE 64
#define MAXN 0
#include <nauty.h>

// The vertex invariant nauty recommends for digraphs, from its nautinv
// module (whose header is not installed).
extern "C" void adjacencies(graph*, int*, int*, int, int, int, int*, int, boolean, int, int);

namespace equ {

namespace {

std::string count(std::int32_t v) { return std::to_string(v); }

// Heights (the longest chain from a minimal element) by Kahn's order; false
// when the pairs hold a cycle.
bool heights(std::int32_t size, const std::vector<std::vector<std::int32_t>>& up, std::vector<std::int32_t>& height) {
  std::vector<std::int32_t> indegree(static_cast<std::size_t>(size), 0);
  for (const auto& ups : up)
    for (const std::int32_t y : ups) ++indegree[static_cast<std::size_t>(y)];
  std::vector<std::int32_t> ready;
  for (std::int32_t x = 0; x < size; ++x)
    if (indegree[static_cast<std::size_t>(x)] == 0) ready.push_back(x);
  height.assign(static_cast<std::size_t>(size), 0);
  std::int32_t done = 0;
  while (!ready.empty()) {
    const std::int32_t x = ready.back();
    ready.pop_back();
    ++done;
    for (const std::int32_t y : up[static_cast<std::size_t>(x)]) {
      auto& h = height[static_cast<std::size_t>(y)];
      h = std::max(h, height[static_cast<std::size_t>(x)] + 1);
      if (--indegree[static_cast<std::size_t>(y)] == 0) ready.push_back(y);
    }
  }
  return done == size;
}

// The canonical form of a covering graph known to be acyclic, with its
// heights. The vertices start in cells by height, lowest first, and cover
// degrees (below).
LatticeType canonicalType(std::int32_t size, const std::vector<std::vector<std::int32_t>>& up,
                          const std::vector<std::int32_t>& height) {
  LatticeType t;
  t.size = size;
  if (size == 0) return t;
  const int n = size;
  const int m = SETWORDSNEEDED(n);
  const std::size_t words = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  std::vector<graph> g(words, 0), canon(words, 0);
  auto row = [m](std::vector<graph>& graph, std::int32_t x) {
    return graph.data() + static_cast<std::size_t>(m) * static_cast<std::size_t>(x);
  };
  for (std::int32_t x = 0; x < size; ++x)
    for (const std::int32_t y : up[static_cast<std::size_t>(x)]) ADDELEMENT(row(g, x), y);
  std::vector<int> lab(static_cast<std::size_t>(n)), ptn(static_cast<std::size_t>(n)), orbits(static_cast<std::size_t>(n));
  // The cells: height, then the numbers of lower and upper covers, all kept
  // by every isomorphism, so a finer start costs nothing in correctness.
  std::vector<std::int32_t> lower(static_cast<std::size_t>(n), 0);
  for (const auto& ups : up)
    for (const std::int32_t y : ups) ++lower[static_cast<std::size_t>(y)];
  auto colour = [&](int v) {
    const auto x = static_cast<std::size_t>(v);
    return std::tuple(height[x], lower[x], up[x].size());
  };
  for (std::size_t i = 0; i < lab.size(); ++i) lab[i] = static_cast<int>(i);
  std::stable_sort(lab.begin(), lab.end(), [&](int a, int b) { return colour(a) < colour(b); });
  for (std::size_t i = 0; i < lab.size(); ++i)
    ptn[i] = i + 1 == lab.size() || colour(lab[i]) != colour(lab[i + 1]) ? 0 : 1;
  DEFAULTOPTIONS_DIGRAPH(options);
  options.getcanon = TRUE;
  options.defaultptn = FALSE;
  statsblk stats;
  releaseNautyWorkspaceAtThreadExit();
  densenauty(g.data(), lab.data(), ptn.data(), orbits.data(), &options, &stats, m, n, canon.data());
  if (stats.errstatus != 0) throw Error("nauty could not label a lattice of " + count(size) + " elements");
  for (int i = 0; i < n; ++i) {
    for (int j = -1; (j = nextelement(row(canon, i), m, j)) >= 0;)
      t.certificate.push_back(static_cast<std::uint64_t>(i) << 32 | static_cast<std::uint64_t>(j));
  }
  std::sort(t.certificate.begin(), t.certificate.end());
  return t;
}

std::vector<std::vector<std::int32_t>> upLists(std::int32_t size, std::span<const IndexPair> covers) {
  std::vector<std::vector<std::int32_t>> up(static_cast<std::size_t>(size));
  for (const auto& [lower, upper] : covers) up[static_cast<std::size_t>(lower)].push_back(upper);
  return up;
}

// Checks that up (each x's upper covers) is the covering relation of a
// lattice whose heights are given; throws InputError naming what fails.
void checkLattice(std::int32_t size, const std::vector<std::vector<std::int32_t>>& up,
                  const std::vector<std::int32_t>& height) {
  const std::size_t words = (static_cast<std::size_t>(size) + 63) / 64;
  // above[x]: every element >= x, as a bit set.
  std::vector<std::uint64_t> above(words * static_cast<std::size_t>(size), 0);
  auto row = [&](std::int32_t x) { return above.data() + words * static_cast<std::size_t>(x); };
  auto has = [&](std::int32_t x, std::int32_t y) { return (row(x)[y / 64] >> (y % 64) & 1u) != 0; };
  std::vector<std::int32_t> order(static_cast<std::size_t>(size));
  for (std::int32_t x = 0; x < size; ++x) order[static_cast<std::size_t>(x)] = x;
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return height[static_cast<std::size_t>(a)] > height[static_cast<std::size_t>(b)];
  });
  for (const std::int32_t x : order) {
    row(x)[x / 64] |= std::uint64_t{1} << (x % 64);
    for (const std::int32_t y : up[static_cast<std::size_t>(x)])
      for (std::size_t w = 0; w < words; ++w) row(x)[w] |= row(y)[w];
  }
  std::int32_t least = -1, greatest = -1;
  for (std::int32_t x = 0; x < size; ++x) {
    const auto& ups = up[static_cast<std::size_t>(x)];
    for (const std::int32_t y : ups) {
      for (const std::int32_t c : ups) {
        if (c != y && has(c, y))
          throw InputError("the pair (" + count(x) + ", " + count(y) + ") is no covering pair: " + count(x) + " < " +
                           count(c) + " < " + count(y));
      }
    }
    if (height[static_cast<std::size_t>(x)] == 0) {
      if (least >= 0) throw InputError("elements " + count(least) + " and " + count(x) + " are both minimal: no least element");
      least = x;
    }
    if (ups.empty()) {
      if (greatest >= 0)
        throw InputError("elements " + count(greatest) + " and " + count(x) + " are both maximal: no greatest element");
      greatest = x;
    }
  }
  // Every two elements have a join: among their common upper bounds, one of
  // least height lies below all of them.
  std::vector<std::uint64_t> common(words);
  for (std::int32_t a = 0; a < size; ++a) {
    for (std::int32_t b = a + 1; b < size; ++b) {
      std::int32_t lowest = -1;
      for (std::size_t w = 0; w < words; ++w) {
        common[w] = row(a)[w] & row(b)[w];
        for (std::uint64_t bits = common[w]; bits != 0; bits &= bits - 1) {
          const auto z = static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
          if (lowest < 0 || height[static_cast<std::size_t>(z)] < height[static_cast<std::size_t>(lowest)]) lowest = z;
        }
      }
      if (!std::equal(common.begin(), common.end(), row(lowest)))
        throw InputError("elements " + count(a) + " and " + count(b) + " have no join: not a lattice");
    }
  }
}

}  // namespace

std::uint64_t LatticeType::hash() const {
  // FNV-1a over the size and the pairs, each word finished by a 64-bit mix
  // so that neighbouring certificates spread over all digits.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    h = (h ^ v) * 0x100000001b3ull;
  };
  mix(static_cast<std::uint64_t>(size));
  for (const std::uint64_t pair : certificate) mix(pair);
  h ^= h >> 29;
  return h;
}

std::string LatticeType::key() const {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash()));
  return "L" + std::to_string(size) + "-" + hex;
}

std::vector<IndexPair> LatticeType::covers() const {
  std::vector<IndexPair> out;
  out.reserve(certificate.size());
  for (const std::uint64_t pair : certificate)
    out.emplace_back(static_cast<std::int32_t>(pair >> 32), static_cast<std::int32_t>(pair & 0xffffffffu));
  return out;
}

bool LatticeType::operator<(const LatticeType& other) const {
  if (size != other.size) return size < other.size;
  return certificate < other.certificate;
}

LatticeType latticeType(std::int32_t size, std::span<const IndexPair> covers) {
  if (size < 0) throw InputError("a lattice of " + count(size) + " elements");
  if (size > kMaxLatticeTypeElements)
    throw InputError("a lattice of " + count(size) + " elements is too large to label (at most " +
                     count(kMaxLatticeTypeElements) + ")");
  if (size == 0) {
    if (!covers.empty()) throw InputError("covering pairs given for a lattice of no elements");
    return LatticeType{};
  }
  std::vector<IndexPair> pairs(covers.begin(), covers.end());
  for (const auto& [lower, upper] : pairs) {
    if (lower < 0 || lower >= size || upper < 0 || upper >= size)
      throw InputError("the pair (" + count(lower) + ", " + count(upper) + ") names an element outside 0.." +
                       count(size - 1));
    if (lower == upper) throw InputError("the pair (" + count(lower) + ", " + count(upper) + ") relates an element to itself");
  }
  std::sort(pairs.begin(), pairs.end());
  const auto twice = std::adjacent_find(pairs.begin(), pairs.end());
  if (twice != pairs.end())
    throw InputError("the pair (" + count(twice->first) + ", " + count(twice->second) + ") is given twice");
  const auto up = upLists(size, pairs);
  std::vector<std::int32_t> height;
  if (!heights(size, up, height)) throw InputError("the covering pairs hold a cycle: not an order");
  checkLattice(size, up, height);
  return canonicalType(size, up, height);
}

LatticeType latticeType(const Sublattice& lattice) {
  const auto size = static_cast<std::int32_t>(lattice.elements.size());
  if (size != lattice.size || (size >= 2 && lattice.covers.empty()))
    throw Error("the type of a sublattice needs its elements and covers (span with SpanDetail::Hasse)");
  if (size > kMaxLatticeTypeElements)
    throw InputError("a lattice of " + count(size) + " elements is too large to label (at most " +
                     count(kMaxLatticeTypeElements) + ")");
  // The elements are ascending: an index's element number is its rank.
  auto number = [&](std::int32_t index) {
    return static_cast<std::int32_t>(std::lower_bound(lattice.elements.begin(), lattice.elements.end(), index) -
                                     lattice.elements.begin());
  };
  std::vector<IndexPair> pairs;
  pairs.reserve(lattice.covers.size());
  for (const auto& [lower, upper] : lattice.covers) pairs.emplace_back(number(lower), number(upper));
  const auto up = upLists(size, pairs);
  std::vector<std::int32_t> height;
  heights(size, up, height);
  return canonicalType(size, up, height);
}

bool isomorphic(const Sublattice& a, const Sublattice& b) {
  if (a.size != b.size) return false;
  return latticeType(a) == latticeType(b);
}

}  // namespace equ
