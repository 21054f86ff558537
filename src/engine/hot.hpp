// hot.hpp - inside the engine only: what every closure runs per pair, inline in each file that closes.
// The meet and join by ids, least-element indices or packed words, the set's membership, and the pair step.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "src/engine.hpp"

namespace equ {
namespace engine {

inline constexpr std::int32_t kMaxElements = ClosureEngine::kMaxElements;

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
inline constexpr Completions kCompletions;

inline constexpr std::uint32_t kFactorial[kMaxElements] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};
inline constexpr std::uint16_t kNone = 0xFFFF;
inline constexpr std::size_t kPrefetchAhead = 8;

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

// Ends the run with the fatal report: the table is not all of Part(n).
[[noreturn]] void notPartN();

}  // namespace engine

// ---- Ids from least-element indices ----

inline std::int32_t ClosureEngine::idAt(std::uint32_t at) const {
  if (n_ <= kLeastTableElements) return idOfLeast_[at];
  return lastLevel_[static_cast<std::size_t>(idOfLeast_[at % engine::kFactorial[kLeastTableElements]]) * kMaxElements +
                    at / engine::kFactorial[kLeastTableElements]];
}

// ---- Meet and join ----

// The meet's blocks are the intersections of the two partitions' blocks.
// Above seven elements the first seven elements' part of the index comes
// from the table of their pairs: an element's least block mate is never
// later than the element itself.
__attribute__((always_inline)) inline std::uint32_t ClosureEngine::meetAtPacked(std::uint64_t a, std::uint64_t b,
                                                                                std::uint32_t corePair) const {
  std::uint32_t at = corePair & 0xFFFFU;
  const std::uint64_t both = a & b;
  for (std::int32_t e = kCoreElements; e < n_; ++e)
    at += static_cast<std::uint32_t>(__builtin_ctzll((both >> laterShift(e)) & kLaterMask)) * engine::kFactorial[e];
  return at;
}

__attribute__((always_inline)) inline std::uint32_t ClosureEngine::meetAtByMasks(std::int32_t x,
                                                                                 std::int32_t y) const {
  const std::uint16_t* a = layout_[static_cast<std::size_t>(x)].mask;
  const std::uint16_t* b = layout_[static_cast<std::size_t>(y)].mask;
  std::array<std::uint16_t, kMaxElements> m;
  for (std::int32_t i = 0; i < kMaxElements; ++i) m[static_cast<std::size_t>(i)] = a[i] & b[i];
  return engine::leastIndex(m.data(), n_);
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
      engine::joinOfBlockLists(a.merge, a.mergeCount, b.merge, b.mergeCount, leastOfSingletons_, leastOfBlock_.data()));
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

// ---- Membership of the set being closed ----

inline void ClosureEngine::clearSet(EngineWorkspace& ws) const {
  const bool byLeast = !ws.leastBits.empty();
  const bool byByte = !ws.inSet.empty();
  for (std::int32_t p = 0; p < ws.count; ++p) {
    const std::int32_t z = ws.members[static_cast<std::size_t>(p)];
    ws.bits[static_cast<std::size_t>(z >> 6)] = 0;
    if (byLeast) ws.leastBits[leastOf_[static_cast<std::size_t>(z)] >> 6] = 0;
    if (byByte) ws.inSet[static_cast<std::size_t>(z)] = 0;
  }
  ws.count = 0;
  ws.atoms = 0;
}

inline void ClosureEngine::dropId(EngineWorkspace& ws, std::int32_t z) const {
  ws.bits[static_cast<std::size_t>(z >> 6)] &= ~(std::uint64_t{1} << (z & 63));
  if (!ws.inSet.empty()) ws.inSet[static_cast<std::size_t>(z)] = 0;
  if (!ws.leastBits.empty()) {
    const std::uint32_t at = leastOf_[static_cast<std::size_t>(z)];
    ws.leastBits[at >> 6] &= ~(std::uint64_t{1} << (at & 63));
  }
}

inline void ClosureEngine::takeId(EngineWorkspace& ws, std::int32_t z) const {
  engine::setBit(ws.bits.data(), z);
  if (!ws.inSet.empty()) ws.inSet[static_cast<std::size_t>(z)] = 1;
  if (!ws.leastBits.empty())
    engine::setBit(ws.leastBits.data(), static_cast<std::int32_t>(leastOf_[static_cast<std::size_t>(z)]));
  ws.members[static_cast<std::size_t>(ws.count++)] = z;
  ws.atoms += blocks_[static_cast<std::size_t>(z)] == n_ - 1 ? 1 : 0;
}

inline bool ClosureEngine::addId(EngineWorkspace& ws, std::int32_t z) const {
  if (engine::hasBit(ws.bits.data(), z)) return false;
  takeId(ws, z);
  return true;
}

// ---- The pair step ----

// The innermost loop of every closure: pairs e with others[0..count) and
// adds each meet and join that is new to the set in ws, calling onNew(z)
// after each; a non-zero result of onNew ends the loop and is returned.
template <bool kTables, class OnNew>
inline std::int32_t ClosureEngine::pairWith(EngineWorkspace& ws, std::int32_t e, const std::int32_t* others,
                                            std::size_t count, OnNew&& onNew) const {
  // Taking a new element is rare (a few pairs in a hundred); it is kept
  // out of the loop so that the loop itself holds few values.
  auto take = [&ws, this, &onNew](std::int32_t z) __attribute__((noinline)) -> std::int32_t {
    takeId(ws, z);
    return onNew(z);
  };
  if constexpr (kTables) {
    const std::uint32_t* const row = &pairTable_[static_cast<std::size_t>(e) * static_cast<std::size_t>(N_)];
    const std::uint8_t* const in = ws.inSet.data();
    // The meet and the join of a pair whose results are not both members
    // yet; out of the loop, like take.
    auto takeBoth = [&take, in](std::uint32_t v) __attribute__((noinline)) -> std::int32_t {
      const std::uint32_t meetId = v & 0xFFFFU;
      const std::uint32_t joinId = v >> 16;
      if (in[meetId] == 0) {
        if (const std::int32_t r = take(static_cast<std::int32_t>(meetId))) return r;
      }
      if (in[joinId] == 0) return take(static_cast<std::int32_t>(joinId));
      return 0;
    };
    const std::int32_t* const end = others + count;
#pragma GCC unroll 4
    for (const std::int32_t* o = others; o != end; ++o) {
      const std::uint32_t v = row[*o];
      if ((in[v & 0xFFFFU] & in[v >> 16]) != 0) [[likely]] continue;
      if (const std::int32_t r = takeBoth(v)) return r;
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
      if (!engine::hasBit(least, static_cast<std::int32_t>(meet))) {
        if (const std::int32_t r = take(idAt(meet))) return r;
      }
      const std::uint32_t join = joinOf();
      if (!engine::hasBit(least, static_cast<std::int32_t>(join))) return take(idAt(join));
      return 0;
    };
    if (!packed_.empty()) {
      // One word per member, and e's row of the first seven elements' pairs.
      const std::uint64_t pe = packed_[static_cast<std::size_t>(e)];
      const std::uint32_t* const coreRow = &corePairs_[(pe & kCoreNumberMask) * kCoreCount];
      for (std::size_t q = 0; q < count; ++q) {
        if (q + engine::kPrefetchAhead < count) __builtin_prefetch(&packed_[static_cast<std::size_t>(others[q + engine::kPrefetchAhead])]);
        const std::uint64_t po = packed_[static_cast<std::size_t>(others[q])];
        const std::uint32_t corePair = coreRow[po & kCoreNumberMask];
        if (const std::int32_t r = visit(meetAtPacked(pe, po, corePair), static_cast<std::uint32_t>(po >> kPackedLeastShift),
                                         [&] { return joinAtPacked(pe, po, corePair); }))
          return r;
      }
    } else {
      for (std::size_t q = 0; q < count; ++q) {
        if (q + engine::kPrefetchAhead < count) {
          const auto ahead = static_cast<std::size_t>(others[q + engine::kPrefetchAhead]);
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

}  // namespace equ
