// closure.cpp - the closure of one set: per-thread workspaces, and closeSet, which closes lowest first
// and stops at N once the set holds every atom.
#include "src/engine/hot.hpp"

#include <algorithm>
#include <cassert>

namespace equ {

std::unique_ptr<EngineWorkspace> ClosureEngine::makeWorkspace() const {
  auto ws = std::make_unique<EngineWorkspace>();
  ws->bits.assign(static_cast<std::size_t>(words_), 0);
  if (usesTables()) ws->inSet.assign(static_cast<std::size_t>(N_), 0);
  if (!usesTables()) ws->leastBits.assign((engine::kFactorial[n_ - 1] * static_cast<std::size_t>(n_) + 63) / 64, 0);
  ws->members.assign(static_cast<std::size_t>(N_), 0);
  ws->processed.reserve(static_cast<std::size_t>(N_));
  ws->buckets.resize(static_cast<std::size_t>(n_) + 1);
  return ws;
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

std::int32_t ClosureEngine::closeSet(const std::int32_t* indices, int k, EngineWorkspace& ws) const {
  clearSet(ws);
  for (int i = 0; i < k; ++i) {
    assert(indices[i] >= 1 && indices[i] <= N_);
    addId(ws, idOfIndex_[static_cast<std::size_t>(indices[i])]);
  }
  return usesTables() ? closeLowestFirst<true>(ws) : closeLowestFirst<false>(ws);
}

std::int32_t ClosureEngine::closeSetElements(const std::int32_t* indices, int k, EngineWorkspace& ws,
                                            std::vector<std::int32_t>& elements) const {
  const std::int32_t size = closeSet(indices, k, ws);
  elements.clear();
  if (size == N_) {
    // The closure may have stopped at the atoms: it is everything.
    elements.resize(static_cast<std::size_t>(N_));
    for (std::int32_t i = 0; i < N_; ++i) elements[static_cast<std::size_t>(i)] = i + 1;
    return size;
  }
  elements.reserve(static_cast<std::size_t>(ws.count));
  for (std::int32_t p = 0; p < ws.count; ++p)
    elements.push_back(indexOfId_[static_cast<std::size_t>(ws.members[static_cast<std::size_t>(p)])]);
  std::sort(elements.begin(), elements.end());
  return size;
}

}  // namespace equ
