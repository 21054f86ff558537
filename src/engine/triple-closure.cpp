// triple-closure.cpp - the closures of {i1, i2, i3, y} (or of any small set plus y) for every y, closed on from
// the closure of the set,
// and the records a scan of one (i1, i2) pair keeps between triples to cut them short.
#include "src/engine/hot.hpp"

#include <cassert>
#include <vector>

namespace equ {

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
  if (ws.scan.completing[static_cast<std::size_t>(x)] != 0 &&
      engine::intersects(&ws.scan.completes[static_cast<std::size_t>(x) * words], ws.bits.data(), words_))
    return N_;
  addId(ws, x);
  if (generatesAll(ws)) return N_;
  std::size_t p = static_cast<std::size_t>(c3Size);
  std::int32_t best = -1;
  std::int32_t bestSize = 0;
  // What a new element z tells: 0 when nothing, else the size of D(x).
  auto onNew = [&](std::int32_t z) -> std::int32_t {
    if (generatesAll(ws)) return N_;
    const auto zi = static_cast<std::size_t>(z);
    if (ws.scan.recordStamp[zi] == ws.scan.row) {
      const std::int32_t r = ws.scan.recordSize[zi];
      if (r == N_) return N_;
      const std::uint64_t* rb = &ws.scan.recordBits[zi * words];
      if (engine::hasBit(rb, x)) {
        sameAs = rb;
        return r;
      }
      if (r > bestSize) {
        best = z;
        bestSize = r;
      }
    }
    if (ws.scan.completing[zi] != 0 && engine::intersects(&ws.scan.completes[zi * words], ws.bits.data(), words_))
      return N_;
    return 0;
  };
  while (p < static_cast<std::size_t>(ws.count)) {
    if (const std::int32_t r = pairWith<kTables>(ws, ws.members[p], ws.members.data(), p, onNew)) return r;
    ++p;
    if (best >= 0 && static_cast<std::size_t>(bestSize) > p) {
      // Restart from the recorded closed set: it replaces the processed
      // prefix, and every member outside it is queued behind it.
      const std::uint64_t* rb = &ws.scan.recordBits[static_cast<std::size_t>(best) * words];
      ws.scan.spare.clear();
      for (std::int32_t i = 0; i < ws.count; ++i) {
        const std::int32_t z = ws.members[static_cast<std::size_t>(i)];
        if (!engine::hasBit(rb, z)) ws.scan.spare.push_back(z);
      }
      clearSet(ws);
      for (std::size_t w = 0; w < words; ++w)
        for (std::uint64_t b = rb[w]; b != 0; b &= b - 1)
          addId(ws, static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(b))));
      p = static_cast<std::size_t>(ws.count);
      for (const std::int32_t z : ws.scan.spare) addId(ws, z);
      if (generatesAll(ws)) return N_;
      best = -1;
      bestSize = 0;
    }
  }
  return ws.count;
}

// Readies the workspace for closures that hold the key's members: the
// records, and the pairs known to complete the key to a generating set,
// which stay valid while the key does.
void ClosureEngine::beginPair(const std::int32_t* key, int count, EngineWorkspace& ws) const {
  const auto words = static_cast<std::size_t>(words_);
  if (N_ <= kRecordLimit && ws.scan.recordStamp.empty()) {
    const auto n = static_cast<std::size_t>(N_);
    ws.scan.recordStamp.assign(n, 0);
    ws.scan.recordSize.assign(n, 0);
    ws.scan.recordBits.assign(n * words, 0);
    ws.scan.completes.assign(n * words, 0);
    ws.scan.completing.assign(n, 0);
    ws.scan.base.reserve(n);
    ws.scan.spare.reserve(n);
  }
  assert(count >= 0 && count <= ScanRecords::kMostKey);
  if (ws.scan.keyCount == count && std::equal(key, key + count, ws.scan.key)) return;
  for (const std::int32_t u : ws.scan.completesTouched) {
    std::fill_n(&ws.scan.completes[static_cast<std::size_t>(u) * words], words, 0);
    ws.scan.completing[static_cast<std::size_t>(u)] = 0;
  }
  ws.scan.completesTouched.clear();
  ws.scan.keyCount = count;
  std::copy(key, key + count, ws.scan.key);
}

// The sizes of the closures of B + {y}, B the m distinct ids base[0..m), for
// the table indices y = yAt(0) .. yAt(count - 1), handed to emit in that
// order; beginPair came first, with the key base[0 .. m - 1). A closure of
// all of Part(n) notes its pair {base[m - 1], y}: with the key it is the
// whole set, so any later closure of the key that holds both is all too.
template <bool kTables, class YAt, class Emit>
void ClosureEngine::closeRowWith(const std::int32_t* base, int m, YAt&& yAt, std::size_t count, EngineWorkspace& ws,
                                 Emit&& emit) const {
  const auto words = static_cast<std::size_t>(words_);
  const bool records = N_ <= kRecordLimit;
  auto noteCompletes = [&](std::int32_t u, std::int32_t v) {
    std::uint64_t* row = &ws.scan.completes[static_cast<std::size_t>(u) * words];
    if (ws.scan.completing[static_cast<std::size_t>(u)] == 0) {
      ws.scan.completing[static_cast<std::size_t>(u)] = 1;
      ws.scan.completesTouched.push_back(u);
    }
    engine::setBit(row, v);
  };
  clearSet(ws);
  for (int j = 0; j < m; ++j) addId(ws, base[j]);
  const std::int32_t c3 = closeOnto<kTables>(ws, 0);
  if (c3 == N_) {
    for (std::size_t k = 0; k < count; ++k) emit(N_);
    return;
  }
  ws.scan.base.assign(ws.members.begin(), ws.members.begin() + ws.count);
  const std::int32_t c3Atoms = ws.atoms;
  if (records && ++ws.scan.row == 0) {
    std::fill(ws.scan.recordStamp.begin(), ws.scan.recordStamp.end(), 0);
    ws.scan.row = 1;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t x = idOfIndex_[static_cast<std::size_t>(yAt(k))];
    std::int32_t c;
    if (engine::hasBit(ws.bits.data(), x)) {
      c = c3;
    } else if (!records) {
      addId(ws, x);
      c = closeOnto<kTables>(ws, static_cast<std::size_t>(c3));
    } else {
      const std::uint64_t* sameAs = nullptr;
      c = closeWithRecords<kTables>(ws, x, c3, sameAs);
      const auto xi = static_cast<std::size_t>(x);
      ws.scan.recordStamp[xi] = ws.scan.row;
      ws.scan.recordSize[xi] = c;
      if (c < N_) {
        std::copy_n(sameAs != nullptr ? sameAs : ws.bits.data(), words, &ws.scan.recordBits[xi * words]);
      } else {
        noteCompletes(base[m - 1], x);
        noteCompletes(x, base[m - 1]);
      }
    }
    emit(c);
    // Back to C3: drop what this closure added, or rebuild C3 when the
    // closure restarted from another set.
    const bool prefixKept = ws.count >= c3 && std::equal(ws.scan.base.begin(), ws.scan.base.end(), ws.members.begin());
    if (prefixKept) {
      for (std::int32_t p = c3; p < ws.count; ++p) dropId(ws, ws.members[static_cast<std::size_t>(p)]);
      ws.count = c3;
      ws.atoms = c3Atoms;
    } else {
      clearSet(ws);
      for (const std::int32_t z : ws.scan.base) addId(ws, z);
    }
  }
}

template <bool kTables>
void ClosureEngine::scanPairImpl(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes,
                                 EngineWorkspace& ws) const {
  const std::int32_t a1 = idOfIndex_[static_cast<std::size_t>(i1)];
  const std::int32_t a2 = idOfIndex_[static_cast<std::size_t>(i2)];
  const std::int32_t key[2] = {a1, a2};
  beginPair(key, 2, ws);
  for (std::int32_t i3 = i2 + 1; i3 <= N_; ++i3) {
    const std::int32_t base[3] = {a1, a2, idOfIndex_[static_cast<std::size_t>(i3)]};
    closeRowWith<kTables>(
        base, 3, [i3](std::size_t k) { return i3 + 1 + static_cast<std::int32_t>(k); },
        static_cast<std::size_t>(N_ - i3), ws, [&sizes](std::int32_t c) { sizes.push_back(c); });
  }
}

void ClosureEngine::closeTriple(std::int32_t i1, std::int32_t i2, std::int32_t i3, std::uint16_t* sizes,
                                EngineWorkspace& ws) const {
  assert(i1 != i2 && i1 != i3 && i2 != i3);
  const std::int32_t base[3] = {idOfIndex_[static_cast<std::size_t>(i1)], idOfIndex_[static_cast<std::size_t>(i2)],
                                idOfIndex_[static_cast<std::size_t>(i3)]};
  beginPair(base, 2, ws);
  std::uint16_t* out = sizes + 1;
  auto emit = [&out](std::int32_t c) { *out++ = static_cast<std::uint16_t>(c); };
  auto yAt = [](std::size_t k) { return static_cast<std::int32_t>(k) + 1; };
  if (usesTables())
    closeRowWith<true>(base, 3, yAt, static_cast<std::size_t>(N_), ws, emit);
  else
    closeRowWith<false>(base, 3, yAt, static_cast<std::size_t>(N_), ws, emit);
}

void ClosureEngine::closeTriple(std::int32_t i1, std::int32_t i2, std::int32_t i3, const std::int32_t* ys,
                                std::size_t count, std::uint16_t* sizes, EngineWorkspace& ws) const {
  assert(i1 != i2 && i1 != i3 && i2 != i3);
  const std::int32_t set[3] = {i1, i2, i3};
  closeRow(set, 3, ys, count, sizes, ws);
}

void ClosureEngine::closeRow(const std::int32_t* indices, int m, const std::int32_t* ys, std::size_t count,
                             std::uint16_t* sizes, EngineWorkspace& ws) const {
  assert(m >= 1 && m < kMaxMembers);
  std::int32_t base[kMaxMembers];
  for (int j = 0; j < m; ++j) base[j] = idOfIndex_[static_cast<std::size_t>(indices[j])];
  beginPair(base, m - 1, ws);
  std::size_t at = 0;
  auto emit = [&](std::int32_t c) { sizes[static_cast<std::size_t>(ys[at++])] = static_cast<std::uint16_t>(c); };
  auto yAt = [ys](std::size_t k) {
    assert(ys[k] >= 1);
    return ys[k];
  };
  if (usesTables())
    closeRowWith<true>(base, m, yAt, count, ws, emit);
  else
    closeRowWith<false>(base, m, yAt, count, ws, emit);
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
