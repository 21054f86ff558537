// orbit-scan.cpp - closure sizes of a scan's four-sets, closed once per orbit
// of canonical triples under the renamings of the base set.
#include "src/orbit-scan.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>

#include "src/engine.hpp"

namespace equ {

namespace {

// A row that finds sizes of its canonical triple unknown finds all unknown
// ones at once when they are at most this many times its own: a range that
// starts late then finds no more sizes than it would one row at a time, and
// a larger bound has it find sizes its rows never ask for. A whole scan
// fills every triple at its first row instead (wholeTriples_): filled in
// pieces, an extension among few others makes less use of the closures
// found before it.
constexpr std::int64_t kFillAll = 4;

}  // namespace

OrbitScanner::OrbitScanner(const ClosureEngine& engine, std::int32_t first)
    : engine_(engine), wholeTriples_(first == 1), action_(engine.equ().data()) {
  const Equ& equ = engine.equ();
  n_ = equ.n();
  N_ = equ.N();
  const auto cols = static_cast<std::size_t>(N_) + 1;

  std::vector<std::uint16_t> all(static_cast<std::size_t>(action_.count()));
  std::iota(all.begin(), all.end(), std::uint16_t{0});
  const Orbits top = orbitsUnder(all);
  toLeast_ = top.renaming;
  least_ = top.least;
  level1_.resize(cols);
  for (std::int32_t x = 1; x <= N_; ++x) {
    if (top.least[static_cast<std::size_t>(x)] != x) continue;
    std::vector<std::uint16_t> group;
    for (std::uint16_t q = 0; q < action_.count(); ++q) {
      if (act(q, x) == x) group.push_back(q);
    }
    auto level = std::make_unique<FirstLevel>();
    level->orbits = orbitsUnder(group);
    level->pairs = std::make_unique<std::atomic<PairLevel*>[]>(cols);
    for (std::size_t y = 0; y < cols; ++y) level->pairs[y].store(nullptr, std::memory_order_relaxed);
    level1_[static_cast<std::size_t>(x)] = std::move(level);
  }

  // Room, at two thirds full, for every orbit of four-sets (about
  // C(N, 4) / n! of them, a few more for the sets a renaming fixes), or for
  // every set of the range when those are fewer: a table far larger than a
  // range needs made a range from 800 of Part(7) wait on memory.
  if (N_ >= 4) {
    auto fourSets = [](double m) { return m * (m - 1) * (m - 2) * (m - 3) / 24.0; };
    const double m = first > 1 ? N_ - first + 1 : N_;
    const double orbits = std::min(fourSets(N_) / static_cast<double>(action_.count()) + 4096.0, fourSets(m) + 64.0);
    std::size_t slots = 64;
    while (static_cast<double>(slots) < 1.5 * orbits) slots *= 2;
    orbitSizes_ = std::make_unique<OrbitSizes>(slots);
  }
}

OrbitScanner::~OrbitScanner() = default;

// On huge pages where the system has them, as keys land anywhere in the
// table and nearly every look-up would need a small page of its own.
OrbitScanner::OrbitSizes::OrbitSizes(std::size_t slots)
    : table_(allocateLargeTable(2 * slots)),
      words_(reinterpret_cast<std::uint64_t*>(table_.get())),
      mask_(slots - 1),
      shift_(64 - std::countr_zero(slots)),
      limit_(slots / 4 * 3) {
  std::memset(words_, 0, slots * sizeof(std::uint64_t));
}

std::uint16_t OrbitScanner::OrbitSizes::find(std::uint64_t key) const {
  for (std::size_t i = slot(key);; i = (i + 1) & mask_) {
    const std::uint64_t w = std::atomic_ref<std::uint64_t>(words_[i]).load(std::memory_order_acquire);
    if (w == 0) return 0;
    if ((w >> 16) == key) return static_cast<std::uint16_t>(w & 0xFFFF);
  }
}

void OrbitScanner::OrbitSizes::insert(std::uint64_t key, std::uint16_t size) {
  if (used_.load(std::memory_order_relaxed) >= limit_) return;
  const std::uint64_t word = key << 16 | size;
  for (std::size_t i = slot(key);; i = (i + 1) & mask_) {
    std::uint64_t w = 0;
    if (std::atomic_ref<std::uint64_t>(words_[i]).compare_exchange_strong(w, word, std::memory_order_release,
                                                                         std::memory_order_relaxed)) {
      used_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    if ((w >> 16) == key) return;  // another thread closed the same orbit
  }
}

OrbitScanner::Orbits OrbitScanner::orbitsUnder(const std::vector<std::uint16_t>& group) const {
  Orbits o;
  const auto cols = static_cast<std::size_t>(N_) + 1;
  o.least.assign(cols, 0xFFFF);
  o.renaming.assign(cols, 0);
  o.group = group;
  for (const std::uint16_t q : group) {
    for (std::int32_t y = 1; y <= N_; ++y) {
      const auto image = static_cast<std::uint16_t>(act(q, y));
      if (image < o.least[static_cast<std::size_t>(y)]) {
        o.least[static_cast<std::size_t>(y)] = image;
        o.renaming[static_cast<std::size_t>(y)] = q;
      }
    }
  }
  return o;
}

const OrbitScanner::PairLevel& OrbitScanner::pairLevel(std::int32_t r1, std::int32_t r2) const {
  const FirstLevel& first = *level1_[static_cast<std::size_t>(r1)];
  std::atomic<PairLevel*>& slot = first.pairs[static_cast<std::size_t>(r2)];
  if (const PairLevel* known = slot.load(std::memory_order_acquire)) return *known;
  std::vector<std::uint16_t> group;
  for (const std::uint16_t q : first.orbits.group) {
    if (act(q, r2) == r2) group.push_back(q);
  }
  const auto cols = static_cast<std::size_t>(N_) + 1;
  auto level = std::make_unique<PairLevel>();
  level->orbits = orbitsUnder(group);
  level->triples = std::make_unique<std::atomic<TripleSizes*>[]>(cols);
  for (std::size_t y = 0; y < cols; ++y) level->triples[y].store(nullptr, std::memory_order_relaxed);
  if (group.size() > 1) {
    level->fixers = std::make_unique<std::atomic<const std::vector<std::uint16_t>*>[]>(cols);
    for (std::size_t y = 0; y < cols; ++y) level->fixers[y].store(nullptr, std::memory_order_relaxed);
  }
  PairLevel* expected = nullptr;
  if (!slot.compare_exchange_strong(expected, level.get(), std::memory_order_acq_rel)) return *expected;
  const PairLevel& mine = *level;
  std::lock_guard<std::mutex> lock(storeMutex_);
  pairStore_.push_back(std::move(level));
  return mine;
}

const std::vector<std::uint16_t>& OrbitScanner::tripleFixers(const PairLevel& level, std::int32_t r3) const {
  if (!level.fixers) return identityOnly_;
  std::atomic<const std::vector<std::uint16_t>*>& slot = level.fixers[static_cast<std::size_t>(r3)];
  if (const std::vector<std::uint16_t>* known = slot.load(std::memory_order_acquire)) return *known;
  auto fixers = std::make_unique<std::vector<std::uint16_t>>();
  for (const std::uint16_t q : level.orbits.group) {
    if (act(q, r3) == r3) fixers->push_back(q);
  }
  // Most triples are fixed by the identity alone: they share one list,
  // which stays in the caches, instead of each reading its own.
  const std::vector<std::uint16_t>* expected = nullptr;
  if (fixers->size() == 1) {
    slot.compare_exchange_strong(expected, &identityOnly_, std::memory_order_acq_rel);
    return identityOnly_;
  }
  if (!slot.compare_exchange_strong(expected, fixers.get(), std::memory_order_acq_rel)) return *expected;
  const std::vector<std::uint16_t>& mine = *fixers;
  std::lock_guard<std::mutex> lock(storeMutex_);
  fixerStore_.push_back(std::move(fixers));
  return mine;
}

std::uint64_t OrbitScanner::orbitKey(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) const {
  // The least image is found member by member: its first index r1 is the
  // least orbit leader of the members; every member x whose leader it is
  // starts a path with a renaming that takes x to r1, and all renamings
  // that do are that one followed by one that fixes r1. So the second
  // index is the least, over the paths and their members left, of the
  // leader under the renamings fixing r1; and so on, keeping the paths
  // that reach it (at most 4 x 3 x 2 of them, mostly one).
  const std::int32_t set[4] = {a, b, c, d};
  struct Path {
    std::uint16_t renamings[3];  // applied in order
    std::uint8_t left;           // members not placed yet, one bit each
  };
  Path paths[24], next[24];
  int count = 0;
  std::int32_t r1 = 0xFFFF;
  for (const std::int32_t x : set) r1 = std::min<std::int32_t>(r1, least_[static_cast<std::size_t>(x)]);
  for (int i = 0; i < 4; ++i) {
    if (least_[static_cast<std::size_t>(set[i])] == r1)
      paths[count++] = {{toLeast_[static_cast<std::size_t>(set[i])], 0, 0}, static_cast<std::uint8_t>(0xF & ~(1 << i))};
  }
  auto image = [&](const Path& p, int depth, std::int32_t x) {
    for (int r = 0; r < depth; ++r) x = act(p.renamings[r], x);
    return x;
  };
  // One step: the least leader under `orbits` of the images of the members
  // left, and the paths that reach it.
  auto step = [&](const Orbits& orbits, int depth) {
    std::int32_t best = 0xFFFF;
    int kept = 0;
    for (int k = 0; k < count; ++k) {
      for (int i = 0; i < 4; ++i) {
        if ((paths[k].left >> i & 1) == 0) continue;
        const std::int32_t y = image(paths[k], depth, set[i]);
        const std::int32_t leader = orbits.least[static_cast<std::size_t>(y)];
        if (leader > best) continue;
        if (leader < best) {
          best = leader;
          kept = 0;
        }
        next[kept] = paths[k];
        next[kept].renamings[depth] = orbits.renaming[static_cast<std::size_t>(y)];
        next[kept].left = static_cast<std::uint8_t>(paths[k].left & ~(1 << i));
        ++kept;
      }
    }
    std::copy(next, next + kept, paths);
    count = kept;
    return best;
  };
  const std::int32_t r2 = step(level1_[static_cast<std::size_t>(r1)]->orbits, 1);
  const PairLevel& pair = pairLevel(r1, r2);
  const std::int32_t r3 = step(pair.orbits, 2);
  const std::vector<std::uint16_t>& fixers = tripleFixers(pair, r3);
  std::int32_t r4 = 0xFFFF;
  for (int k = 0; k < count; ++k) {
    const int i = std::countr_zero(static_cast<unsigned>(paths[k].left));
    const std::int32_t y = image(paths[k], 3, set[i]);
    if (&fixers == &identityOnly_) {
      r4 = std::min(r4, y);
    } else {
      for (const std::uint16_t q : fixers) r4 = std::min<std::int32_t>(r4, act(q, y));
    }
  }
  return static_cast<std::uint64_t>(r1) << 30 | static_cast<std::uint64_t>(r2) << 20 |
         static_cast<std::uint64_t>(r3) << 10 | static_cast<std::uint64_t>(r4);
}

OrbitScanner::TripleSizes* OrbitScanner::tripleAt(const PairLevel& level, std::int32_t r3) const {
  std::atomic<TripleSizes*>& slot = level.triples[static_cast<std::size_t>(r3)];
  if (TripleSizes* known = slot.load(std::memory_order_acquire)) return known;
  auto fresh = std::make_unique<TripleSizes[]>(static_cast<std::size_t>(N_) + 1);
  fresh[0].store(static_cast<std::uint16_t>(N_), std::memory_order_relaxed);
  for (std::int32_t y = 1; y <= N_; ++y) fresh[static_cast<std::size_t>(y)].store(0, std::memory_order_relaxed);
  TripleSizes* expected = nullptr;
  if (!slot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) return expected;
  TripleSizes* mine = fresh.get();
  {
    std::lock_guard<std::mutex> lock(storeMutex_);
    store_.push_back(std::move(fresh));
  }
  triplesMet_.fetch_add(1, std::memory_order_relaxed);
  return mine;
}

bool OrbitScanner::fillRow(TripleSizes* triple, std::int32_t r1, std::int32_t r2, std::int32_t r3, std::int32_t i3,
                           std::uint16_t p3, std::int32_t* out, FillScratch& scratch, EngineWorkspace& ws,
                           bool wait) const {
  // image[i4 - 1] is the y of i4 for this row.
  const std::uint16_t* image = action_.row(p3);
  const std::int32_t count = N_ - i3;
  auto copyRow = [&] {
    bool complete = true;
    for (std::int32_t k = 0; k < count; ++k) {
      const std::uint16_t c = triple[image[i3 + k]].load(std::memory_order_relaxed);
      out[k] = c;
      complete = complete && c != 0;
    }
    return complete;
  };
  // Most rows of a long scan find every size known, and read them without
  // taking the triple.
  if ((triple[0].load(std::memory_order_acquire) & kComplete) != 0) {
    for (std::int32_t k = 0; k < count; ++k) out[k] = triple[image[i3 + k]].load(std::memory_order_relaxed);
    return true;
  }
  if (copyRow()) return true;
  while ((triple[0].fetch_or(kFilling, std::memory_order_acquire) & kFilling) != 0) {
    if (!wait) return false;
    while ((triple[0].load(std::memory_order_relaxed) & kFilling) != 0) std::this_thread::yield();
  }
  std::int32_t unknown = triple[0].load(std::memory_order_relaxed) & kUnknownMask;
  std::vector<std::int32_t>& ys = scratch.ys;
  ys.clear();
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t y = image[i3 + k];
    if (triple[static_cast<std::size_t>(y)].load(std::memory_order_relaxed) == 0) ys.push_back(y);
  }
  if (!ys.empty()) {
    // Every closure of the triple costs about one extension more: once the
    // unknown sizes are few beside the row's own, all of them are found at
    // once, so that a triple met by many rows is closed a few times, not
    // once per row, and a row never pays more than kFillAll times its share.
    if (wholeTriples_ || static_cast<std::int64_t>(unknown) <= kFillAll * static_cast<std::int64_t>(ys.size())) {
      ys.clear();
      for (std::int32_t y = 1; y <= N_; ++y)
        if (triple[static_cast<std::size_t>(y)].load(std::memory_order_relaxed) == 0) ys.push_back(y);
    }
    unknown -= static_cast<std::int32_t>(ys.size());
    fills_.fetch_add(1, std::memory_order_relaxed);
    if (orbitSizes_) {
      // Sizes whose four-set's orbit another triple closed are read; the
      // rest are closed and kept for the triples after. The table is far
      // larger than the caches: all keys are found and their words fetched
      // ahead before the first is read.
      const std::size_t asked = ys.size();
      std::vector<std::uint64_t>& keys = scratch.keys;
      keys.clear();
      for (const std::int32_t y : ys) {
        keys.push_back(orbitKey(r1, r2, r3, y));
        orbitSizes_->prefetch(keys.back());
      }
      std::size_t kept = 0;
      for (std::size_t k = 0; k < ys.size(); ++k) {
        if (const std::uint16_t known = orbitSizes_->find(keys[k])) {
          triple[static_cast<std::size_t>(ys[k])].store(known, std::memory_order_relaxed);
        } else {
          keys[kept] = keys[k];
          ys[kept++] = ys[k];
        }
      }
      keys.resize(kept);
      sizesShared_.fetch_add(static_cast<std::int64_t>(asked - kept), std::memory_order_relaxed);
      // Extensions that the triple's own renamings map onto each other
      // share a key: one of each key is closed.
      std::vector<std::pair<std::uint64_t, std::int32_t>>& pending = scratch.pending;
      pending.clear();
      for (std::size_t k = 0; k < kept; ++k) pending.emplace_back(keys[k], ys[k]);
      std::sort(pending.begin(), pending.end());
      ys.clear();
      keys.clear();
      for (const auto& [key, y] : pending) {
        if (keys.empty() || keys.back() != key) {
          keys.push_back(key);
          ys.push_back(y);
        }
      }
    }
    if (!ys.empty()) {
      scratch.found.resize(static_cast<std::size_t>(N_) + 1);
      engine_.closeTriple(r1, r2, r3, ys.data(), ys.size(), scratch.found.data(), ws);
      for (std::size_t k = 0; k < ys.size(); ++k) {
        const std::uint16_t size = scratch.found[static_cast<std::size_t>(ys[k])];
        triple[static_cast<std::size_t>(ys[k])].store(size, std::memory_order_relaxed);
        if (orbitSizes_) orbitSizes_->insert(scratch.keys[k], size);
      }
      if (orbitSizes_) {
        // The rest of each key's extensions take its size.
        std::size_t k = 0;
        for (const auto& [key, y] : scratch.pending) {
          while (scratch.keys[k] != key) ++k;
          triple[static_cast<std::size_t>(y)].store(scratch.found[static_cast<std::size_t>(ys[k])],
                                                   std::memory_order_relaxed);
        }
        sizesShared_.fetch_add(static_cast<std::int64_t>(scratch.pending.size() - ys.size()),
                               std::memory_order_relaxed);
      }
      closures_.fetch_add(1, std::memory_order_relaxed);
      sizesFound_.fetch_add(static_cast<std::int64_t>(ys.size()), std::memory_order_relaxed);
    }
  }
  // The state without kFilling: the sizes stored above are released with it.
  triple[0].store(static_cast<std::uint16_t>(unknown | (unknown == 0 ? kComplete : 0)), std::memory_order_release);
  const bool complete = copyRow();
  assert(complete);
  (void)complete;
  return true;
}

void OrbitScanner::scanPair(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes,
                            EngineWorkspace& ws) const {
  const std::uint16_t s1 = toLeast_[static_cast<std::size_t>(i1)];
  const std::int32_t r1 = act(s1, i1);
  const Orbits& o1 = level1_[static_cast<std::size_t>(r1)]->orbits;
  const std::int32_t y2 = act(s1, i2);
  const std::int32_t r2 = o1.least[static_cast<std::size_t>(y2)];
  const std::uint16_t p2 = action_.compose(o1.renaming[static_cast<std::size_t>(y2)], s1);
  const PairLevel& level = pairLevel(r1, r2);
  // Rows whose triple another thread is filling are left for the end
  // instead of waited for: the threads scan neighbouring rows and meet the
  // same triples at the same time, and waiting left a core idle.
  struct Deferred {
    TripleSizes* triple;
    std::int32_t i3;
    std::int32_t r3;
    std::uint16_t p3;
    std::size_t at;
  };
  std::vector<Deferred> deferred;
  FillScratch scratch;
  const auto rest = static_cast<std::size_t>(N_ - i2);
  std::size_t at = sizes.size();
  sizes.resize(at + rest * (rest - (rest > 0 ? 1 : 0)) / 2);
  for (std::int32_t i3 = i2 + 1; i3 <= N_; ++i3) {
    const std::int32_t y3 = act(p2, i3);
    const std::int32_t r3 = level.orbits.least[static_cast<std::size_t>(y3)];
    const std::uint16_t p3 = action_.compose(level.orbits.renaming[static_cast<std::size_t>(y3)], p2);
    TripleSizes* triple = tripleAt(level, r3);
    if (!fillRow(triple, r1, r2, r3, i3, p3, sizes.data() + at, scratch, ws, false))
      deferred.push_back({triple, i3, r3, p3, at});
    at += static_cast<std::size_t>(N_ - i3);
  }
  for (const Deferred& d : deferred) fillRow(d.triple, r1, r2, d.r3, d.i3, d.p3, sizes.data() + d.at, scratch, ws, true);
}

}  // namespace equ
