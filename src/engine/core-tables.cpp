// core-tables.cpp - above seven elements without pair tables: the meet and join of every pair of the first
// seven elements' partitions, and each id's packed word, so that a pair reads 8 bytes of each member.
#include "src/engine/hot.hpp"

#include <vector>

namespace equ {

// The partitions of the first seven elements, numbered as first met among
// the restrictions of the table's partitions, with their blocks of two or
// more elements and the meet and join of every pair of them; and each id's
// packed word.
void ClosureEngine::buildCoreTables() {
  constexpr std::int32_t kCoreSingletons = static_cast<std::int32_t>(engine::kFactorial[kCoreElements - 1]) * kCoreElements - 1;
  std::vector<std::uint16_t> coreOfLeast(static_cast<std::size_t>(kCoreSingletons) + 1, engine::kNone);
  coreBlocks_.assign(kCoreCount, CoreBlocks{});
  std::vector<std::int32_t> coreMergeCount(kCoreCount, 0);
  std::vector<std::array<std::uint16_t, kCoreElements>> coreMasks(kCoreCount);
  packed_.assign(static_cast<std::size_t>(N_), 0);
  std::int32_t cores = 0;
  for (std::int32_t id = 0; id < N_; ++id) {
    // An element below seven has its block's least element below seven too.
    const std::uint16_t* m = layout_[static_cast<std::size_t>(id)].mask;
    const std::uint32_t at = engine::leastIndex(m, kCoreElements);
    if (coreOfLeast[at] == engine::kNone) {
      if (cores == kCoreCount) engine::notPartN();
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
  if (cores != kCoreCount) engine::notPartN();
  corePairs_ = allocateLargeTable(static_cast<std::size_t>(kCoreCount) * kCoreCount);
  for (std::int32_t c1 = 0; c1 < kCoreCount; ++c1)
    for (std::int32_t c2 = c1; c2 < kCoreCount; ++c2) {
      const CoreBlocks& a = coreBlocks_[static_cast<std::size_t>(c1)];
      const CoreBlocks& b = coreBlocks_[static_cast<std::size_t>(c2)];
      const std::int32_t at =
          engine::joinOfBlockLists(a.merge, coreMergeCount[static_cast<std::size_t>(c1)], b.merge,
                           coreMergeCount[static_cast<std::size_t>(c2)], kCoreSingletons, leastOfBlock_.data());
      std::array<std::uint16_t, kCoreElements> meet;
      for (std::size_t i = 0; i < meet.size(); ++i)
        meet[i] = coreMasks[static_cast<std::size_t>(c1)][i] & coreMasks[static_cast<std::size_t>(c2)][i];
      const std::uint32_t both = engine::leastIndex(meet.data(), kCoreElements) |
                                 static_cast<std::uint32_t>(coreOfLeast[static_cast<std::size_t>(at)]) << 16;
      corePairs_[static_cast<std::size_t>(c1) * kCoreCount + static_cast<std::size_t>(c2)] = both;
      corePairs_[static_cast<std::size_t>(c2) * kCoreCount + static_cast<std::size_t>(c1)] = both;
    }
}

}  // namespace equ
