// sublattice.cpp - span, spanSize and spanSizes over the closure engine, and
// the Hasse diagram of a sublattice.
#include "equspan/sublattice.hpp"

#include <algorithm>
#include <thread>

#include "equspan/error.hpp"
#include "src/engine.hpp"
#include "src/equ-data.hpp"
#include "src/parallel.hpp"

namespace equ {

namespace {

// Throws InputError at the first index outside 1..N and names Part(n) in the message; an empty
// span passes, so each caller decides what an empty set means.
void checkIndices(const Equ& equ, std::span<const std::int32_t> members) {
  for (const std::int32_t i : members) {
    if (i < 1 || i > equ.N())
      throw InputError("index " + std::to_string(i) + " is outside 1.." + std::to_string(equ.N()) +
                       ", the partitions of Part(" + std::to_string(equ.n()) + ")");
  }
}

// Covering pairs of all of Equ(n): y covers x exactly when y merges two blocks of x.
std::vector<IndexPair> coversOfAll(const EquData& d) {
  std::vector<IndexPair> covers;
  std::array<std::uint8_t, Equ::kMaxElements> merged{};
  for (std::int32_t x = 1; x <= d.N; ++x) {
    const std::uint8_t* g = d.growth(x);
    const int blocks = d.blockCounts[static_cast<std::size_t>(x)];
    for (int a = 0; a < blocks; ++a) {
      for (int b = a + 1; b < blocks; ++b) {
        // Block b joins a; the blocks after b move down by one.
        for (int e = 0; e < d.n; ++e) {
          // Worked example: growth 0,1,0,2 with a = 0 and b = 1 becomes 0,0,0,1. Block a comes
          // before b, so every block keeps its place in first-appearance order.
          const int v = g[e];
          merged[static_cast<std::size_t>(e)] = static_cast<std::uint8_t>(v == b ? a : v > b ? v - 1 : v);
        }
        covers.emplace_back(x, d.indexOf(merged.data()));
      }
    }
  }
  // For one x the uppers arrive in block-pair order, not index order; the sort puts all pairs in
  // one order, as coversOf returns them.
  std::sort(covers.begin(), covers.end());
  return covers;
}

// Covering pairs of a sublattice given by its elements: for each x, the
// minimal elements above it, found lowest first (more blocks is lower).
std::vector<IndexPair> coversOf(const EquData& d, const std::vector<std::int32_t>& elements) {
  struct Item {
    std::int32_t index;
    int blocks;
    std::uint64_t pairs;
  };
  std::vector<Item> items;
  items.reserve(elements.size());
  for (const std::int32_t x : elements)
    items.push_back({x, d.blockCounts[static_cast<std::size_t>(x)], d.pairs[static_cast<std::size_t>(x)]});
  // Stable sort puts more blocks first, so every element strictly above x comes after it. Items
  // with the same block count keep the order of elements.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.blocks > b.blocks; });
  std::vector<IndexPair> covers;
  std::vector<const Item*> minimal;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& x = items[i];
    minimal.clear();
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      const Item& y = items[j];
      // y can lie strictly above x only with fewer blocks, and only if every pair that x joins is
      // also joined by y.
      if (y.blocks >= x.blocks || (x.pairs & ~y.pairs) != 0) continue;
      bool above = false;
      // Candidates are visited in order of falling block count, so any z strictly between x and y
      // was seen before y. Either z is in minimal, or it was rejected because some c in minimal
      // lies below it. So testing y against minimal alone finds every element in between.
      for (const Item* c : minimal) {
        if ((c->pairs & ~y.pairs) == 0) {
          above = true;
          break;
        }
      }
      if (!above) minimal.push_back(&y);
    }
    for (const Item* c : minimal) covers.emplace_back(x.index, c->index);
  }
  std::sort(covers.begin(), covers.end());
  return covers;
}

}  // namespace

bool refines(const Equ& equ, std::int32_t x, std::int32_t y) {
  // Both indices are checked as one two-element span, so either one outside 1..N throws InputError
  // before EquData is asked.
  const std::int32_t both[] = {x, y};
  checkIndices(equ, both);
  return equ.data().refines(x, y);
}

bool comparable(const Equ& equ, std::int32_t x, std::int32_t y) {
  const std::int32_t both[] = {x, y};
  checkIndices(equ, both);
  return equ.data().comparable(x, y);
}

std::vector<IndexPair> comparablePairs(const Equ& equ, std::span<const std::int32_t> members) {
  checkIndices(equ, members);
  // Duplicates are removed first, so no pair is listed twice and a == b only ever means the same
  // partition, which the loop skips.
  std::vector<std::int32_t> m(members.begin(), members.end());
  std::sort(m.begin(), m.end());
  m.erase(std::unique(m.begin(), m.end()), m.end());
  const EquData& d = equ.data();
  std::vector<IndexPair> pairs;
  for (std::size_t a = 0; a < m.size(); ++a) {
    for (std::size_t b = 0; b < m.size(); ++b) {
      // Both orders (a, b) and (b, a) are tried, so each comparable pair appears once, lower index
      // first in the pair, where that one refines the other.
      if (a != b && d.refines(m[a], m[b])) pairs.emplace_back(m[a], m[b]);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

Sublattice span(const Equ& equ, std::span<const std::int32_t> members, SpanDetail detail) {
  checkIndices(equ, members);
  Sublattice s;
  s.members.assign(members.begin(), members.end());
  std::sort(s.members.begin(), s.members.end());
  s.members.erase(std::unique(s.members.begin(), s.members.end()), s.members.end());
  s.comparablePairs = comparablePairs(equ, s.members);
  // The empty set returns before a workspace is borrowed; size, elements and covers keep their
  // defaults.
  if (s.members.empty()) return s;
  const BorrowedWorkspace ws(equ);
  const ClosureEngine& engine = ws.engine();
  const int k = static_cast<int>(s.members.size());
  // Size only counts the closure; the other details also fill s.elements, which coversOf and the
  // least/greatest search below read.
  if (detail == SpanDetail::Size) {
    s.size = engine.closeSet(s.members.data(), k, *ws);
  } else {
    s.size = engine.closeSetElements(s.members.data(), k, *ws, s.elements);
  }
  s.generates = s.size == equ.N();
  if (detail != SpanDetail::Hasse) return s;
  const EquData& d = equ.data();
  // When the closure is all of Equ(n), the covers come straight from block merges, without the
  // pairwise comparison over every element that coversOf does.
  s.covers = s.generates ? coversOfAll(d) : coversOf(d, s.elements);
  // The least element is the one below all others, the meet of the members:
  // it has the most blocks; the greatest has the fewest.
  std::int32_t least = s.elements.front(), greatest = s.elements.front();
  for (const std::int32_t x : s.elements) {
    if (d.blockCounts[static_cast<std::size_t>(x)] > d.blockCounts[static_cast<std::size_t>(least)]) least = x;
    if (d.blockCounts[static_cast<std::size_t>(x)] < d.blockCounts[static_cast<std::size_t>(greatest)]) greatest = x;
  }
  // Atoms are the elements covering the least element, and coatoms are those covered by the
  // greatest. Both are sorted, because covers are ordered by their lower index first.
  for (const auto& [lower, upper] : s.covers) {
    if (lower == least) s.atoms.push_back(upper);
    if (upper == greatest) s.coatoms.push_back(lower);
  }
  std::sort(s.atoms.begin(), s.atoms.end());
  std::sort(s.coatoms.begin(), s.coatoms.end());
  return s;
}

Sublattice span(const Equ& equ, std::span<const Partition> members, SpanDetail detail) {
  std::vector<std::int32_t> indices;
  indices.reserve(members.size());
  // Each partition becomes its index, and the index overload then checks, sorts and removes
  // duplicates.
  for (const Partition& p : members) indices.push_back(equ.index(p));
  return span(equ, indices, detail);
}

std::int32_t spanSize(const Equ& equ, std::span<const std::int32_t> members) {
  checkIndices(equ, members);
  if (members.empty()) return 0;
  const BorrowedWorkspace ws(equ);
  // Unlike span, members go to closeSet as given, unsorted and possibly repeated.
  return ws.engine().closeSet(members.data(), static_cast<int>(members.size()), *ws);
}

std::vector<std::int32_t> spanSizes(const Equ& equ, std::span<const std::int32_t> sets, int k, int threads) {
  if (k < 1) throw InputError("sets of " + std::to_string(k) + " members: k must be at least 1");
  if (sets.size() % static_cast<std::size_t>(k) != 0)
    throw InputError(std::to_string(sets.size()) + " indices are not a whole number of sets of " + std::to_string(k));
  checkIndices(equ, sets);
  const std::size_t m = sets.size() / static_cast<std::size_t>(k);
  std::vector<std::int32_t> sizes(m, 0);
  if (m == 0) return sizes;
  const ClosureEngine& engine = equ.engine(m >= 1500);
  // Each thread closes every threads-th block of sets: each result depends
  // on its set alone, so the sizes are the same for any thread count.
  constexpr std::size_t kBlock = 256;
  // Rounds up: 600 sets make 3 blocks of at most 256.
  const std::size_t blocks = (m + kBlock - 1) / kBlock;
  // A worker starts at block first and takes every step-th block after it, with its own workspace.
  // Each writes only its own sizes[i], so workers never share a slot.
  const auto work = [&](std::size_t first, std::size_t step) {
    const auto ws = engine.makeWorkspace();
    for (std::size_t b = first; b < blocks; b += step) {
      const std::size_t end = std::min(m, (b + 1) * kBlock);
      for (std::size_t i = b * kBlock; i < end; ++i)
        sizes[i] = engine.closeSet(sets.data() + i * static_cast<std::size_t>(k), k, *ws);
    }
  };
  const std::size_t wanted = static_cast<std::size_t>(std::clamp(threads, 1, 1024));
  // Clamped to 1..1024 and to the number of blocks: 600 sets with 8 threads use 3 workers.
  const std::size_t count = std::min(wanted, blocks);
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < count; ++t) {
    // The first refused thread ends the starting; the threads already started keep their strides.
    if (!tryStartThread(pool, work, t, count)) break;
  }
  // When fewer threads started, the caller takes the blocks of the missing ones too.
  const std::size_t started = pool.size() + 1;
  work(0, count);
  // Example: with count 4 and only one extra thread started, started is 2, so the caller runs
  // strides 0, 2 and 3.
  for (std::size_t t = started; t < count; ++t) work(t, count);
  // Every thread is joined before sizes is returned, so no worker still writes into it.
  for (auto& th : pool) th.join();
  return sizes;
}

}  // namespace equ
