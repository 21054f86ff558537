// engine.cpp - the fast closure engine: ids by rank, meet and join by table or on block masks,
// closures that stop at the atoms, and the scan of one (i1, i2) pair with shared partial results.
#include "partcore/engine.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "partcore/fatal.hpp"
#include "partcore/parallel.hpp"
#include "partcore/table.hpp"

#include <sys/mman.h>

namespace equ {

namespace {

constexpr std::int32_t kMaxElements = ClosureEngine::kMaxElements;

// completions[r][m]: how many restricted growth strings continue a prefix
// whose largest block number is m by r more elements.
struct Completions {
  std::int64_t v[kMaxElements + 1][kMaxElements + 2] = {};
  constexpr Completions() {
    for (int m = 0; m <= kMaxElements + 1; ++m) v[0][m] = 1;
    for (int r = 1; r <= kMaxElements; ++r)
      for (int m = 0; m <= kMaxElements; ++m) v[r][m] = (m + 1) * v[r - 1][m] + v[r - 1][m + 1];
  }
};
constexpr Completions kCompletions;

constexpr std::uint32_t kFactorial[kMaxElements] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};
constexpr std::uint16_t kNone = 0xFFFF;
constexpr std::size_t kPrefetchAhead = 8;

// The least element of each element's block, read as a number in base i!
// (element 0's block always starts at 0): a name below n! for the partition.
inline std::uint32_t leastIndex(const std::uint16_t* m, std::int32_t n) {
  std::uint32_t at = 0;
  for (std::int32_t i = 1; i < n; ++i) at += static_cast<std::uint32_t>(__builtin_ctz(m[i])) * kFactorial[i];
  return at;
}

inline bool hasBit(const std::uint64_t* bits, std::int32_t z) {
  return (bits[z >> 6] >> (z & 63)) & 1U;
}
inline void setBit(std::uint64_t* bits, std::int32_t z) {
  bits[z >> 6] |= std::uint64_t{1} << (z & 63);
}
inline bool intersects(const std::uint64_t* a, const std::uint64_t* b, std::int32_t words) {
  for (std::int32_t w = 0; w < words; ++w)
    if ((a[w] & b[w]) != 0) return true;
  return false;
}

// The join keeps the blocks of two or more elements as a list: a block of
// b merges with itself every block of the list it meets (the list's blocks
// are disjoint, so none is met twice); singletons of a that b's block holds
// are inside it already. What is left as singletons needs no list. Gives
// the least-element index of the join, from the one of all singletons.
inline std::int32_t joinOfBlockLists(const std::uint16_t* aMerge, std::int32_t aCount, const std::uint16_t* bMerge,
                                     std::int32_t bCount, std::int32_t leastOfSingletons,
                                     const std::int32_t* leastOfBlock) {
  if (aCount < bCount) {
    std::swap(aMerge, bMerge);
    std::swap(aCount, bCount);
  }
  // At most n/2 blocks of two or more elements at any time; one spare slot
  // for the append.
  std::uint16_t list[kMaxElements / 2 + 1];
  std::memcpy(list, aMerge, sizeof(std::uint16_t) * static_cast<std::size_t>(aCount));
  std::int32_t count = aCount;
  for (std::int32_t j = 0; j < bCount; ++j) {
    const std::uint16_t block = bMerge[j];
    std::uint16_t joined = block;
    std::int32_t kept = 0;
    for (std::int32_t t = 0; t < count; ++t) {
      const std::uint16_t other = list[t];
      const bool meets = (other & block) != 0;
      joined = static_cast<std::uint16_t>(joined | (meets ? other : 0));
      list[kept] = other;
      kept += meets ? 0 : 1;
    }
    list[kept] = joined;
    count = kept + 1;
  }
  std::int32_t at = leastOfSingletons;
  for (std::int32_t t = 0; t < count; ++t) at += leastOfBlock[list[t]];
  return at;
}

[[noreturn]] void notPartN() { fatalError("(Code-zNtQwPlc) internal error"); }

}  // namespace

void LargeTableFree::operator()(std::uint32_t* p) const { std::free(p); }

LargeTable allocateLargeTable(std::size_t entries) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t bytes = std::max<std::size_t>(entries, 1) * sizeof(std::uint32_t);
  void* p = nullptr;
  if (bytes >= kHugePage) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    p = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    // Only advice: where the system has no huge pages the table still works.
    if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
  } else {
    p = std::malloc(bytes);
  }
  if (p == nullptr) throw std::bad_alloc();
  return LargeTable(static_cast<std::uint32_t*>(p));
}

ClosureEngine::ClosureEngine(bool buildTables, std::int32_t threads) {
  const PartitionTable& t = table();
  n_ = t.ne;
  N_ = t.N;
  if (n_ < 1 || n_ > kMaxElements || N_ != kCompletions.v[n_ - 1][0]) notPartN();
  nAtoms_ = n_ * (n_ - 1) / 2;
  words_ = (N_ + 63) / 64;
  for (int i = 1; i < n_; ++i)
    for (int c = 1; c <= i; ++c)
      rankStep_[i][c] = static_cast<std::int32_t>(kCompletions.v[n_ - 1 - i][c - 1]);

  layout_.assign(static_cast<std::size_t>(N_), Layout{});
  blocks_.assign(static_cast<std::size_t>(N_), 0);
  idOfIndex_.assign(static_cast<std::size_t>(N_) + 1, 0);
  indexOfId_.assign(static_cast<std::size_t>(N_), 0);
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(N_), 0);
  const std::int32_t width = t.W();
  for (std::int32_t index = 1; index <= N_; ++index) {
    // Decode the code into the block mask of every element. The table was
    // checked before, but a code that is not a partition of the base set
    // must not reach the closures, so this walk trusts nothing.
    const std::uint8_t* c = t.code(index);
    std::array<std::uint16_t, kMaxElements> m{};
    std::uint16_t block = 0;
    std::uint16_t placed = 0;
    std::int32_t blockCount = 0;
    std::int32_t p = 0;
    for (; p < width && c[p] != 0; ++p) {
      if (c[p] == 1) {
        if (block == 0) notPartN();
        for (std::uint16_t rest = block; rest != 0; rest &= static_cast<std::uint16_t>(rest - 1))
          m[static_cast<std::size_t>(__builtin_ctz(rest))] = block;
        block = 0;
        ++blockCount;
        continue;
      }
      const std::int32_t e = c[p] - 2;
      if (e < 0 || e >= n_ || ((placed >> e) & 1U) != 0) notPartN();
      placed = static_cast<std::uint16_t>(placed | (1U << e));
      block = static_cast<std::uint16_t>(block | (1U << e));
    }
    if (block != 0 || placed != (1U << n_) - 1U) notPartN();
    const std::int32_t id = rankOfMasks(m.data());
    if (seen[static_cast<std::size_t>(id)] != 0) notPartN();
    seen[static_cast<std::size_t>(id)] = 1;
    idOfIndex_[static_cast<std::size_t>(index)] = id;
    indexOfId_[static_cast<std::size_t>(id)] = index;
    Layout& l = layout_[static_cast<std::size_t>(id)];
    std::copy(m.begin(), m.begin() + n_, l.mask);
    for (std::int32_t i = 0; i < n_; ++i)
      if (__builtin_ctz(m[static_cast<std::size_t>(i)]) == i && m[static_cast<std::size_t>(i)] != (1U << i))
        l.merge[l.mergeCount++] = m[static_cast<std::size_t>(i)];
    blocks_[static_cast<std::size_t>(id)] = static_cast<std::uint8_t>(blockCount);
  }

  // Each element's block is named by its least element, a number below the
  // element's own: read in base i!, these name every partition by an index
  // below n!. Up to 9 elements one table maps that index to the id (709 KB
  // for Part(9)); for 10, a first table names the partition of the first 9
  // elements and a second one adds where the tenth goes (1.6 MB in all).
  const std::int32_t restricted = std::min(n_, kLeastTableElements);
  idOfLeast_.assign(kFactorial[restricted - 1] * static_cast<std::uint32_t>(restricted), kNone);
  std::int32_t restrictions = 0;
  if (n_ > kLeastTableElements) {
    const auto bell9 = static_cast<std::size_t>(kCompletions.v[kLeastTableElements - 1][0]);
    lastLevel_.assign(bell9 * kMaxElements, 0);
  }
  leastOf_.resize(static_cast<std::size_t>(N_));
  for (std::int32_t id = 0; id < N_; ++id) {
    const std::uint32_t at = leastIndex(layout_[static_cast<std::size_t>(id)].mask, n_);
    leastOf_[static_cast<std::size_t>(id)] = at;
    if (n_ <= kLeastTableElements) {
      idOfLeast_[at] = static_cast<std::uint16_t>(id);
      continue;
    }
    const std::uint32_t low = at % kFactorial[kLeastTableElements];
    if (idOfLeast_[low] == kNone) idOfLeast_[low] = static_cast<std::uint16_t>(restrictions++);
    lastLevel_[static_cast<std::size_t>(idOfLeast_[low]) * kMaxElements + at / kFactorial[kLeastTableElements]] = id;
  }
  // The same index from the blocks of two or more elements: all singletons
  // (element i adds i * i!) plus, for each block B, what naming its
  // elements by B's least element instead of by themselves adds.
  leastOfSingletons_ = static_cast<std::int32_t>(kFactorial[n_ - 1] * static_cast<std::uint32_t>(n_)) - 1;
  leastOfBlock_.assign(std::size_t{1} << n_, 0);
  for (std::uint32_t block = 1; block < (1U << n_); ++block) {
    const auto least = static_cast<std::int32_t>(__builtin_ctz(block));
    std::int32_t change = 0;
    for (std::int32_t i = 0; i < n_; ++i)
      if ((block >> i) & 1U) change += (least - i) * static_cast<std::int32_t>(kFactorial[i]);
    leastOfBlock_[block] = change;
  }

  // Without tables the closures join through the first seven elements;
  // with them, the tables are built by the plain list join.
  const bool tables = buildTables && N_ <= kTableLimit;
  if (n_ > kCoreElements && !tables) buildCoreTables();

  if (tables) {
    // One 32-bit entry per ordered pair holds both results, so a pair
    // costs a single load in the closures.
    const auto n = static_cast<std::size_t>(N_);
    // Not cleared first: every entry is written below, and a big block's
    // pages are then first touched by the threads that fill them.
    pairTable_ = allocateLargeTable(n * n);
    // Square tiles on and above the diagonal, interleaved over the threads;
    // a tile's entries and their mirror images lie on a few cache lines of
    // a few rows, where whole rows and columns would touch a line per entry.
    constexpr std::int32_t kTile = 64;
    const std::int32_t tiles = (N_ + kTile - 1) / kTile;
    auto fillTiles = [this, n, tiles](std::int32_t first, std::int32_t step) {
      std::int32_t at = 0;
      for (std::int32_t tx = 0; tx < tiles; ++tx)
        for (std::int32_t ty = tx; ty < tiles; ++ty, ++at) {
          if (at % step != first) continue;
          const std::int32_t xEnd = std::min(N_, (tx + 1) * kTile);
          const std::int32_t yEnd = std::min(N_, (ty + 1) * kTile);
          for (std::int32_t x = tx * kTile; x < xEnd; ++x)
            for (std::int32_t y = std::max(x, ty * kTile); y < yEnd; ++y) {
              // The list join, not joinIds: the tables and the closures
              // without them then come from two ways of joining, which the
              // tests hold against each other.
              const std::uint32_t v = static_cast<std::uint32_t>(meetIds(x, y)) |
                                      (static_cast<std::uint32_t>(joinByLists(x, y)) << 16);
              pairTable_[static_cast<std::size_t>(x) * n + static_cast<std::size_t>(y)] = v;
              pairTable_[static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)] = v;
            }
        }
    };
    const std::int32_t helpers = N_ >= 1000 ? std::max(threads, 1) - 1 : 0;
    std::vector<std::thread> pool;
    // The share of a thread that cannot start is filled here instead.
    std::vector<std::int32_t> ownShares = {0};
    for (std::int32_t w = 1; w <= helpers; ++w) {
      if (!tryStartThread(pool, fillTiles, w, helpers + 1)) ownShares.push_back(w);
    }
    for (const std::int32_t share : ownShares) fillTiles(share, helpers + 1);
    for (auto& thread : pool) thread.join();
  }
}

// The partitions of the first seven elements, numbered as first met among
// the restrictions of the table's partitions, with their blocks of two or
// more elements and the meet and join of every pair of them; and each id's
// packed word.
void ClosureEngine::buildCoreTables() {
  constexpr std::int32_t kCoreSingletons = static_cast<std::int32_t>(kFactorial[kCoreElements - 1]) * kCoreElements - 1;
  std::vector<std::uint16_t> coreOfLeast(static_cast<std::size_t>(kCoreSingletons) + 1, kNone);
  coreBlocks_.assign(kCoreCount, CoreBlocks{});
  std::vector<std::int32_t> coreMergeCount(kCoreCount, 0);
  std::vector<std::array<std::uint16_t, kCoreElements>> coreMasks(kCoreCount);
  packed_.assign(static_cast<std::size_t>(N_), 0);
  std::int32_t cores = 0;
  for (std::int32_t id = 0; id < N_; ++id) {
    // An element below seven has its block's least element below seven too.
    const std::uint16_t* m = layout_[static_cast<std::size_t>(id)].mask;
    const std::uint32_t at = leastIndex(m, kCoreElements);
    if (coreOfLeast[at] == kNone) {
      if (cores == kCoreCount) notPartN();
      CoreBlocks& core = coreBlocks_[static_cast<std::size_t>(cores)];
      std::int32_t& count = coreMergeCount[static_cast<std::size_t>(cores)];
      for (std::int32_t i = 0; i < kCoreElements; ++i) {
        const auto restricted = static_cast<std::uint16_t>(m[i] & ((1U << kCoreElements) - 1U));
        coreMasks[static_cast<std::size_t>(cores)][static_cast<std::size_t>(i)] = restricted;
        if (__builtin_ctz(restricted) != i || restricted == (1U << i)) continue;
        core.merge[count] = restricted;
        core.least[count] = static_cast<std::int16_t>(leastOfBlock_[restricted]);
        core.leastSum += leastOfBlock_[restricted];
        ++count;
      }
      coreOfLeast[at] = static_cast<std::uint16_t>(cores++);
    }
    std::uint64_t word = coreOfLeast[at];
    for (std::int32_t e = kCoreElements; e < n_; ++e)
      word |= static_cast<std::uint64_t>(m[e]) << laterShift(e);
    packed_[static_cast<std::size_t>(id)] = word | static_cast<std::uint64_t>(leastOf_[static_cast<std::size_t>(id)])
                                                       << kPackedLeastShift;
  }
  if (cores != kCoreCount) notPartN();
  corePairs_ = allocateLargeTable(static_cast<std::size_t>(kCoreCount) * kCoreCount);
  for (std::int32_t c1 = 0; c1 < kCoreCount; ++c1)
    for (std::int32_t c2 = c1; c2 < kCoreCount; ++c2) {
      const CoreBlocks& a = coreBlocks_[static_cast<std::size_t>(c1)];
      const CoreBlocks& b = coreBlocks_[static_cast<std::size_t>(c2)];
      const std::int32_t at =
          joinOfBlockLists(a.merge, coreMergeCount[static_cast<std::size_t>(c1)], b.merge,
                           coreMergeCount[static_cast<std::size_t>(c2)], kCoreSingletons, leastOfBlock_.data());
      std::array<std::uint16_t, kCoreElements> meet;
      for (std::size_t i = 0; i < meet.size(); ++i)
        meet[i] = coreMasks[static_cast<std::size_t>(c1)][i] & coreMasks[static_cast<std::size_t>(c2)][i];
      const std::uint32_t both = leastIndex(meet.data(), kCoreElements) |
                                 static_cast<std::uint32_t>(coreOfLeast[static_cast<std::size_t>(at)]) << 16;
      corePairs_[static_cast<std::size_t>(c1) * kCoreCount + static_cast<std::size_t>(c2)] = both;
      corePairs_[static_cast<std::size_t>(c2) * kCoreCount + static_cast<std::size_t>(c1)] = both;
    }
}

std::unique_ptr<EngineWorkspace> ClosureEngine::makeWorkspace() const {
  auto ws = std::make_unique<EngineWorkspace>();
  ws->bits.assign(static_cast<std::size_t>(words_), 0);
  if (!usesTables()) ws->leastBits.assign((kFactorial[n_ - 1] * static_cast<std::size_t>(n_) + 63) / 64, 0);
  ws->members.assign(static_cast<std::size_t>(N_), 0);
  ws->processed.reserve(static_cast<std::size_t>(N_));
  ws->buckets.resize(static_cast<std::size_t>(n_) + 1);
  return ws;
}

// The rank of the restricted growth string of the partition whose element i
// lies in block m[i]: block numbers are given by first appearance, and the
// rank counts the strings that precede it in lexicographic order. It
// defines the ids; the closures find ids by idAt.
std::int32_t ClosureEngine::rankOfMasks(const std::uint16_t* m) const {
  std::array<std::int32_t, kMaxElements> label{};
  std::int32_t blocksBefore = 0;
  std::int32_t rank = 0;
  for (std::int32_t i = 0; i < n_; ++i) {
    const std::int32_t rep = __builtin_ctz(m[i]);
    std::int32_t lab;
    if (rep == i) {
      lab = blocksBefore;
      label[static_cast<std::size_t>(i)] = lab;
    } else {
      lab = label[static_cast<std::size_t>(rep)];
    }
    rank += lab * rankStep_[i][blocksBefore];
    blocksBefore += rep == i ? 1 : 0;
  }
  return rank;
}

inline std::int32_t ClosureEngine::idAt(std::uint32_t at) const {
  if (n_ <= kLeastTableElements) return idOfLeast_[at];
  return lastLevel_[static_cast<std::size_t>(idOfLeast_[at % kFactorial[kLeastTableElements]]) * kMaxElements +
                    at / kFactorial[kLeastTableElements]];
}

// The meet's blocks are the intersections of the two partitions' blocks.
// Above seven elements the first seven elements' part of the index comes
// from the table of their pairs: an element's least block mate is never
// later than the element itself.
__attribute__((always_inline)) inline std::uint32_t ClosureEngine::meetAtPacked(std::uint64_t a, std::uint64_t b,
                                                                                std::uint32_t corePair) const {
  std::uint32_t at = corePair & 0xFFFFU;
  const std::uint64_t both = a & b;
  for (std::int32_t e = kCoreElements; e < n_; ++e)
    at += static_cast<std::uint32_t>(__builtin_ctzll((both >> laterShift(e)) & kLaterMask)) * kFactorial[e];
  return at;
}

__attribute__((always_inline)) inline std::uint32_t ClosureEngine::meetAtByMasks(std::int32_t x,
                                                                                 std::int32_t y) const {
  const std::uint16_t* a = layout_[static_cast<std::size_t>(x)].mask;
  const std::uint16_t* b = layout_[static_cast<std::size_t>(y)].mask;
  std::array<std::uint16_t, kMaxElements> m;
  for (std::int32_t i = 0; i < kMaxElements; ++i) m[static_cast<std::size_t>(i)] = a[i] & b[i];
  return leastIndex(m.data(), n_);
}

__attribute__((always_inline)) inline std::uint32_t ClosureEngine::meetAt(std::int32_t x, std::int32_t y) const {
  if (packed_.empty()) return meetAtByMasks(x, y);
  const std::uint64_t a = packedOf(x);
  const std::uint64_t b = packedOf(y);
  return meetAtPacked(a, b, corePairOf(a, b));
}

__attribute__((always_inline)) inline std::int32_t ClosureEngine::meetIds(std::int32_t x, std::int32_t y) const {
  return idAt(meetAt(x, y));
}

__attribute__((always_inline)) inline std::uint32_t ClosureEngine::joinAtByLists(std::int32_t x,
                                                                                 std::int32_t y) const {
  const Layout& a = layout_[static_cast<std::size_t>(x)];
  const Layout& b = layout_[static_cast<std::size_t>(y)];
  return static_cast<std::uint32_t>(
      joinOfBlockLists(a.merge, a.mergeCount, b.merge, b.mergeCount, leastOfSingletons_, leastOfBlock_.data()));
}

__attribute__((always_inline)) inline std::int32_t ClosureEngine::joinByLists(std::int32_t x, std::int32_t y) const {
  return idAt(joinAtByLists(x, y));
}

// Above seven elements the join starts from the join of the two partitions'
// restrictions to the first seven elements, read from the table of all pairs
// of those. Each later element e brings in the union of its blocks
// in a and in b; that union lies in one block of the join together with
// every block of the restricted join it meets and every such union of
// another later element it meets. Only the blocks that change change the
// least-element index.
__attribute__((always_inline)) inline std::uint32_t ClosureEngine::joinAtPacked(std::uint64_t a, std::uint64_t b,
                                                                                std::uint32_t corePair) const {
  const CoreBlocks& core = coreBlocks_[corePair >> 16];
  std::uint32_t laterBlocks[kMaxElements - kCoreElements];
  const std::uint64_t either = a | b;
  for (std::int32_t e = kCoreElements; e < n_; ++e)
    laterBlocks[e - kCoreElements] = static_cast<std::uint32_t>((either >> laterShift(e)) & kLaterMask);
  std::int32_t at = leastOfSingletons_ + core.leastSum;
  std::uint32_t done = 0;
  for (std::int32_t e = kCoreElements; e < n_; ++e) {
    if ((done >> e) & 1U) continue;
    std::uint32_t block = laterBlocks[e - kCoreElements];
    std::uint32_t taken = 1U << e;
    std::int32_t absorbed;
    for (;;) {
      // The restricted join's blocks are disjoint: one pass takes every one
      // the block meets.
      absorbed = 0;
      for (std::int32_t t = 0; t < kCoreMerge; ++t) {
        const std::uint32_t other = core.merge[t];
        const bool meets = (other & block) != 0;
        block |= meets ? other : 0U;
        absorbed += meets ? core.least[t] : 0;
      }
      bool grown = false;
      for (std::int32_t f = e + 1; f < n_; ++f) {
        const std::uint32_t other = laterBlocks[f - kCoreElements];
        if (((taken >> f) & 1U) != 0 || (other & block) == 0) continue;
        block |= other;
        taken |= 1U << f;
        grown = true;
      }
      if (!grown) break;
    }
    at += leastOfBlock_[block] - absorbed;
    done |= block;
  }
  return static_cast<std::uint32_t>(at);
}

__attribute__((always_inline)) inline std::uint32_t ClosureEngine::joinAt(std::int32_t x, std::int32_t y) const {
  if (packed_.empty()) return joinAtByLists(x, y);
  const std::uint64_t a = packedOf(x);
  const std::uint64_t b = packedOf(y);
  return joinAtPacked(a, b, corePairOf(a, b));
}

__attribute__((always_inline)) inline std::int32_t ClosureEngine::joinIds(std::int32_t x, std::int32_t y) const {
  return idAt(joinAt(x, y));
}

// From the tables when there are some, so that checks see their entries.
std::int32_t ClosureEngine::meetIndex(std::int32_t i, std::int32_t j) const {
  const std::int32_t x = idOfIndex_[static_cast<std::size_t>(i)];
  const std::int32_t y = idOfIndex_[static_cast<std::size_t>(j)];
  const std::int32_t z = usesTables() ? static_cast<std::int32_t>(pairAt(x, y) & 0xFFFFU) : meetIds(x, y);
  return indexOfId_[static_cast<std::size_t>(z)];
}

std::int32_t ClosureEngine::joinIndex(std::int32_t i, std::int32_t j) const {
  const std::int32_t x = idOfIndex_[static_cast<std::size_t>(i)];
  const std::int32_t y = idOfIndex_[static_cast<std::size_t>(j)];
  const std::int32_t z = usesTables() ? static_cast<std::int32_t>(pairAt(x, y) >> 16) : joinIds(x, y);
  return indexOfId_[static_cast<std::size_t>(z)];
}

void ClosureEngine::clearSet(EngineWorkspace& ws) const {
  const bool byLeast = !ws.leastBits.empty();
  for (std::int32_t p = 0; p < ws.count; ++p) {
    const std::int32_t z = ws.members[static_cast<std::size_t>(p)];
    ws.bits[static_cast<std::size_t>(z >> 6)] = 0;
    if (byLeast) ws.leastBits[leastOf_[static_cast<std::size_t>(z)] >> 6] = 0;
  }
  ws.count = 0;
  ws.atoms = 0;
}

void ClosureEngine::dropId(EngineWorkspace& ws, std::int32_t z) const {
  ws.bits[static_cast<std::size_t>(z >> 6)] &= ~(std::uint64_t{1} << (z & 63));
  if (!ws.leastBits.empty()) {
    const std::uint32_t at = leastOf_[static_cast<std::size_t>(z)];
    ws.leastBits[at >> 6] &= ~(std::uint64_t{1} << (at & 63));
  }
}

void ClosureEngine::takeId(EngineWorkspace& ws, std::int32_t z) const {
  setBit(ws.bits.data(), z);
  if (!ws.leastBits.empty())
    setBit(ws.leastBits.data(), static_cast<std::int32_t>(leastOf_[static_cast<std::size_t>(z)]));
  ws.members[static_cast<std::size_t>(ws.count++)] = z;
  ws.atoms += blocks_[static_cast<std::size_t>(z)] == n_ - 1 ? 1 : 0;
}

bool ClosureEngine::addId(EngineWorkspace& ws, std::int32_t z) const {
  if (hasBit(ws.bits.data(), z)) return false;
  takeId(ws, z);
  return true;
}

// The innermost loop of every closure: pairs e with others[0..count) and
// adds each meet and join that is new to the set in ws, calling onNew(z)
// after each; a non-zero result of onNew ends the loop and is returned.
template <bool kTables, class OnNew>
inline std::int32_t ClosureEngine::pairWith(EngineWorkspace& ws, std::int32_t e, const std::int32_t* others,
                                            std::size_t count, OnNew&& onNew) const {
  std::uint64_t* const bits = ws.bits.data();
  // Taking a new element is rare (a few pairs in a hundred); it is kept
  // out of the loop so that the loop itself holds few values.
  auto take = [&ws, this, &onNew](std::int32_t z) __attribute__((noinline)) -> std::int32_t {
    takeId(ws, z);
    return onNew(z);
  };
  if constexpr (kTables) {
    const std::uint32_t* const row = &pairTable_[static_cast<std::size_t>(e) * static_cast<std::size_t>(N_)];
    for (std::size_t q = 0; q < count; ++q) {
      const std::uint32_t v = row[others[q]];
      const std::uint32_t meetId = v & 0xFFFFU;
      const std::uint32_t joinId = v >> 16;
      const std::uint64_t both = (bits[meetId >> 6] >> (meetId & 63)) & (bits[joinId >> 6] >> (joinId & 63));
      if ((both & 1U) != 0) [[likely]] continue;
      if (!hasBit(bits, static_cast<std::int32_t>(meetId))) {
        if (const std::int32_t r = take(static_cast<std::int32_t>(meetId))) return r;
      }
      if (!hasBit(bits, static_cast<std::int32_t>(joinId))) {
        if (const std::int32_t r = take(static_cast<std::int32_t>(joinId))) return r;
      }
    }
  } else {
    // Comparability and membership are tested on least-element indices: the
    // lookup of an id is only needed for the few results that are new. A
    // pair takes long enough that the processor does not run ahead to the
    // next members' data itself; above Part(8) it is mostly not in the
    // nearer caches, so it is fetched a few pairs ahead.
    const std::uint64_t* const least = ws.leastBits.data();
    const std::uint32_t eAt = leastOf_[static_cast<std::size_t>(e)];
    auto visit = [&](std::uint32_t meet, std::uint32_t otherAt, auto&& joinOf) -> std::int32_t {
      // Comparable members meet in the lower and join in the upper one,
      // both members already: the costlier join is left out.
      if (meet == eAt || meet == otherAt) return 0;
      if (!hasBit(least, static_cast<std::int32_t>(meet))) {
        if (const std::int32_t r = take(idAt(meet))) return r;
      }
      const std::uint32_t join = joinOf();
      if (!hasBit(least, static_cast<std::int32_t>(join))) return take(idAt(join));
      return 0;
    };
    if (!packed_.empty()) {
      // One word per member, and e's row of the first seven elements' pairs.
      const std::uint64_t pe = packed_[static_cast<std::size_t>(e)];
      const std::uint32_t* const coreRow = &corePairs_[(pe & kCoreNumberMask) * kCoreCount];
      for (std::size_t q = 0; q < count; ++q) {
        if (q + kPrefetchAhead < count) __builtin_prefetch(&packed_[static_cast<std::size_t>(others[q + kPrefetchAhead])]);
        const std::uint64_t po = packed_[static_cast<std::size_t>(others[q])];
        const std::uint32_t corePair = coreRow[po & kCoreNumberMask];
        if (const std::int32_t r = visit(meetAtPacked(pe, po, corePair), static_cast<std::uint32_t>(po >> kPackedLeastShift),
                                         [&] { return joinAtPacked(pe, po, corePair); }))
          return r;
      }
    } else {
      for (std::size_t q = 0; q < count; ++q) {
        if (q + kPrefetchAhead < count) {
          const auto ahead = static_cast<std::size_t>(others[q + kPrefetchAhead]);
          __builtin_prefetch(&layout_[ahead]);
          __builtin_prefetch(&leastOf_[ahead]);
        }
        const std::int32_t other = others[q];
        if (const std::int32_t r = visit(meetAtByMasks(e, other), leastOf_[static_cast<std::size_t>(other)],
                                         [&] { return joinAtByLists(e, other); }))
          return r;
      }
    }
  }
  return 0;
}

// Closes the set in ws, taking the unprocessed element with the most blocks
// first. Every element is paired once with each element processed before
// it, so each unordered pair is examined once. Producing low elements early
// makes a generating set show all its atoms soon, and the atoms alone
// generate Equ(n) (with n >= 3 two distinct atoms also meet in the bottom),
// so the closure stops there with N.
template <bool kTables>
std::int32_t ClosureEngine::closeLowestFirst(EngineWorkspace& ws) const {
  if (generatesAll(ws)) return N_;
  std::array<std::size_t, kMaxElements + 1> head{};
  for (auto& b : ws.buckets) b.clear();
  ws.processed.clear();
  for (std::int32_t p = 0; p < ws.count; ++p) {
    const std::int32_t z = ws.members[static_cast<std::size_t>(p)];
    ws.buckets[blocks_[static_cast<std::size_t>(z)]].push_back(z);
  }
  auto onNew = [&](std::int32_t z) -> std::int32_t {
    if (generatesAll(ws)) return N_;
    ws.buckets[blocks_[static_cast<std::size_t>(z)]].push_back(z);
    return 0;
  };
  for (;;) {
    std::size_t level = static_cast<std::size_t>(n_);
    while (level > 0 && head[level] == ws.buckets[level].size()) --level;
    if (level == 0) break;
    const std::int32_t x = ws.buckets[level][head[level]++];
    if (const std::int32_t r = pairWith<kTables>(ws, x, ws.processed.data(), ws.processed.size(), onNew)) return r;
    ws.processed.push_back(x);
  }
  return ws.count;
}

// Closes the set in ws in order of addition, given that members[0..from)
// are already closed among themselves.
template <bool kTables>
std::int32_t ClosureEngine::closeOnto(EngineWorkspace& ws, std::size_t from) const {
  if (generatesAll(ws)) return N_;
  auto onNew = [&](std::int32_t) -> std::int32_t { return generatesAll(ws) ? N_ : 0; };
  for (std::size_t p = from; p < static_cast<std::size_t>(ws.count); ++p) {
    if (const std::int32_t r = pairWith<kTables>(ws, ws.members[p], ws.members.data(), p, onNew)) return r;
  }
  return ws.count;
}

std::int32_t ClosureEngine::closeSet(const std::int32_t* indices, int k, EngineWorkspace& ws) const {
  clearSet(ws);
  for (int i = 0; i < k; ++i) {
    assert(indices[i] >= 1 && indices[i] <= N_);
    addId(ws, idOfIndex_[static_cast<std::size_t>(indices[i])]);
  }
  return usesTables() ? closeLowestFirst<true>(ws) : closeLowestFirst<false>(ws);
}

// In scanPair every closure D(x) of {i1, i2, i3, x} contains C3, the closure
// of {i1, i2, i3}, and is closed from it. Two facts cut the work short:
//   - for u, v in D(x), the closure of {i1, i2, u, v} lies inside D(x); so
//     when it is known to be all of Part(n), so is D(x);
//   - for z in D(x), D(z) lies inside D(x); when also x is in D(z), the two
//     are equal. A known, larger D(z) also serves as a closed starting point.
// Returns the size of D(x); sameAs is set when D(x) equals a recorded set.
template <bool kTables>
std::int32_t ClosureEngine::closeWithRecords(EngineWorkspace& ws, std::int32_t x, std::int32_t c3Size,
                                             const std::uint64_t*& sameAs) const {
  const auto words = static_cast<std::size_t>(words_);
  if (intersects(&ws.completes[static_cast<std::size_t>(x) * words], ws.bits.data(), words_)) return N_;
  addId(ws, x);
  if (generatesAll(ws)) return N_;
  std::size_t p = static_cast<std::size_t>(c3Size);
  std::int32_t best = -1;
  std::int32_t bestSize = 0;
  // What a new element z tells: 0 when nothing, else the size of D(x).
  auto onNew = [&](std::int32_t z) -> std::int32_t {
    if (generatesAll(ws)) return N_;
    const auto zi = static_cast<std::size_t>(z);
    if (ws.recordStamp[zi] == ws.row) {
      const std::int32_t r = ws.recordSize[zi];
      if (r == N_) return N_;
      const std::uint64_t* rb = &ws.recordBits[zi * words];
      if (hasBit(rb, x)) {
        sameAs = rb;
        return r;
      }
      if (r > bestSize) {
        best = z;
        bestSize = r;
      }
    }
    if (intersects(&ws.completes[zi * words], ws.bits.data(), words_)) return N_;
    return 0;
  };
  while (p < static_cast<std::size_t>(ws.count)) {
    if (const std::int32_t r = pairWith<kTables>(ws, ws.members[p], ws.members.data(), p, onNew)) return r;
    ++p;
    if (best >= 0 && static_cast<std::size_t>(bestSize) > p) {
      // Restart from the recorded closed set: it replaces the processed
      // prefix, and every member outside it is queued behind it.
      const std::uint64_t* rb = &ws.recordBits[static_cast<std::size_t>(best) * words];
      ws.spare.clear();
      for (std::int32_t i = 0; i < ws.count; ++i) {
        const std::int32_t z = ws.members[static_cast<std::size_t>(i)];
        if (!hasBit(rb, z)) ws.spare.push_back(z);
      }
      clearSet(ws);
      for (std::size_t w = 0; w < words; ++w)
        for (std::uint64_t b = rb[w]; b != 0; b &= b - 1)
          addId(ws, static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(b))));
      p = static_cast<std::size_t>(ws.count);
      for (const std::int32_t z : ws.spare) addId(ws, z);
      if (generatesAll(ws)) return N_;
      best = -1;
      bestSize = 0;
    }
  }
  return ws.count;
}

// Readies the workspace for closures that hold {i1, i2}: the records, and
// the pairs known to complete {i1, i2}, which stay valid while the pair does.
void ClosureEngine::beginPair(std::int32_t a1, std::int32_t a2, EngineWorkspace& ws) const {
  const auto words = static_cast<std::size_t>(words_);
  if (N_ <= kTableLimit && ws.recordStamp.empty()) {
    const auto n = static_cast<std::size_t>(N_);
    ws.recordStamp.assign(n, 0);
    ws.recordSize.assign(n, 0);
    ws.recordBits.assign(n * words, 0);
    ws.completes.assign(n * words, 0);
    ws.base.reserve(n);
    ws.spare.reserve(n);
  }
  if (ws.pairFirst == a1 && ws.pairSecond == a2) return;
  for (const std::int32_t u : ws.completesTouched)
    std::fill_n(&ws.completes[static_cast<std::size_t>(u) * words], words, 0);
  ws.completesTouched.clear();
  ws.pairFirst = a1;
  ws.pairSecond = a2;
}

// The sizes of the closures of {i1, i2, i3, y} for the table indices y from
// firstY to lastY, handed to emit in that order; beginPair came first.
template <bool kTables, class Emit>
void ClosureEngine::closeTripleWith(std::int32_t a1, std::int32_t a2, std::int32_t a3, std::int32_t firstY,
                                    std::int32_t lastY, EngineWorkspace& ws, Emit&& emit) const {
  const auto words = static_cast<std::size_t>(words_);
  const bool records = N_ <= kTableLimit;
  auto noteCompletes = [&](std::int32_t u, std::int32_t v) {
    std::uint64_t* row = &ws.completes[static_cast<std::size_t>(u) * words];
    bool fresh = true;
    for (std::size_t w = 0; w < words && fresh; ++w) fresh = row[w] == 0;
    if (fresh) ws.completesTouched.push_back(u);
    setBit(row, v);
  };
  clearSet(ws);
  addId(ws, a1);
  addId(ws, a2);
  addId(ws, a3);
  const std::int32_t c3 = closeOnto<kTables>(ws, 0);
  if (c3 == N_) {
    for (std::int32_t y = firstY; y <= lastY; ++y) emit(N_);
    return;
  }
  ws.base.assign(ws.members.begin(), ws.members.begin() + ws.count);
  const std::int32_t c3Atoms = ws.atoms;
  if (records && ++ws.row == 0) {
    std::fill(ws.recordStamp.begin(), ws.recordStamp.end(), 0);
    ws.row = 1;
  }
  for (std::int32_t y = firstY; y <= lastY; ++y) {
    const std::int32_t x = idOfIndex_[static_cast<std::size_t>(y)];
    std::int32_t c;
    if (hasBit(ws.bits.data(), x)) {
      c = c3;
    } else if (!records) {
      addId(ws, x);
      c = closeOnto<kTables>(ws, static_cast<std::size_t>(c3));
    } else {
      const std::uint64_t* sameAs = nullptr;
      c = closeWithRecords<kTables>(ws, x, c3, sameAs);
      const auto xi = static_cast<std::size_t>(x);
      ws.recordStamp[xi] = ws.row;
      ws.recordSize[xi] = c;
      if (c < N_) {
        std::copy_n(sameAs != nullptr ? sameAs : ws.bits.data(), words, &ws.recordBits[xi * words]);
      } else {
        noteCompletes(a3, x);
        noteCompletes(x, a3);
      }
    }
    emit(c);
    // Back to C3: drop what this closure added, or rebuild C3 when the
    // closure restarted from another set.
    const bool prefixKept = ws.count >= c3 && std::equal(ws.base.begin(), ws.base.end(), ws.members.begin());
    if (prefixKept) {
      for (std::int32_t p = c3; p < ws.count; ++p) dropId(ws, ws.members[static_cast<std::size_t>(p)]);
      ws.count = c3;
      ws.atoms = c3Atoms;
    } else {
      clearSet(ws);
      for (const std::int32_t z : ws.base) addId(ws, z);
    }
  }
}

template <bool kTables>
void ClosureEngine::scanPairImpl(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes,
                                 EngineWorkspace& ws) const {
  const std::int32_t a1 = idOfIndex_[static_cast<std::size_t>(i1)];
  const std::int32_t a2 = idOfIndex_[static_cast<std::size_t>(i2)];
  beginPair(a1, a2, ws);
  for (std::int32_t i3 = i2 + 1; i3 <= N_; ++i3) {
    closeTripleWith<kTables>(a1, a2, idOfIndex_[static_cast<std::size_t>(i3)], i3 + 1, N_, ws,
                             [&sizes](std::int32_t c) { sizes.push_back(c); });
  }
}

void ClosureEngine::closeTriple(std::int32_t i1, std::int32_t i2, std::int32_t i3, std::uint16_t* sizes,
                                EngineWorkspace& ws) const {
  assert(i1 != i2 && i1 != i3 && i2 != i3);
  const std::int32_t a1 = idOfIndex_[static_cast<std::size_t>(i1)];
  const std::int32_t a2 = idOfIndex_[static_cast<std::size_t>(i2)];
  const std::int32_t a3 = idOfIndex_[static_cast<std::size_t>(i3)];
  beginPair(a1, a2, ws);
  std::uint16_t* out = sizes + 1;
  auto emit = [&out](std::int32_t c) { *out++ = static_cast<std::uint16_t>(c); };
  if (usesTables())
    closeTripleWith<true>(a1, a2, a3, 1, N_, ws, emit);
  else
    closeTripleWith<false>(a1, a2, a3, 1, N_, ws, emit);
}

void ClosureEngine::scanPair(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes,
                             EngineWorkspace& ws) const {
  assert(1 <= i1 && i1 < i2 && i2 <= N_);
  const auto rest = static_cast<std::size_t>(N_ - i2);
  sizes.reserve(sizes.size() + rest * (rest - (rest > 0 ? 1 : 0)) / 2);
  if (usesTables())
    scanPairImpl<true>(i1, i2, sizes, ws);
  else
    scanPairImpl<false>(i1, i2, sizes, ws);
}

}  // namespace equ
