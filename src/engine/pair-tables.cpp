// pair-tables.cpp - the meet and join of every pair of ids in one 32-bit entry, built on several threads
// up to kTableLimit partitions, and the meet and join of two table indices for checks.
#include "src/engine/hot.hpp"
#include "src/parallel.hpp"

#include <thread>
#include <vector>

namespace equ {

void ClosureEngine::buildPairTable(std::int32_t threads) {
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
  runShares(static_cast<std::size_t>(helpers) + 1, [&](std::size_t share, std::size_t shares) {
    fillTiles(static_cast<std::int32_t>(share), static_cast<std::int32_t>(shares));
  });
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

}  // namespace equ
