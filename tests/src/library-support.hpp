// library-support.hpp - straightforward versions of what the library computes
// fast, for its tests: the closure as a plain fixed point of Partition meets
// and joins, and seeded random sets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "equspan/equspan.hpp"

namespace equ::test {

// The sublattice as a fixed point: every meet and join of every pair until
// nothing new appears. Shares nothing with the engine but Equ's numbering.
inline std::vector<std::int32_t> referenceClosure(const Equ& e, const std::vector<std::int32_t>& members) {
  std::set<std::int32_t> closed(members.begin(), members.end());
  std::vector<std::int32_t> todo(closed.begin(), closed.end());
  std::vector<Partition> done;
  std::vector<std::int32_t> doneIndex;
  while (!todo.empty()) {
    const std::int32_t x = todo.back();
    todo.pop_back();
    const Partition p = e[x];
    for (const Partition& q : done) {
      for (const Partition& r : {p.meet(q), p.join(q)}) {
        const std::int32_t i = e.index(r);
        if (closed.insert(i).second) todo.push_back(i);
      }
    }
    done.push_back(p);
  }
  return {closed.begin(), closed.end()};
}

// Seeded draws of sets of distinct indices.
struct SetDraw {
  std::uint64_t state;
  std::int32_t next(std::int32_t N) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::int32_t>((state >> 33) % static_cast<std::uint64_t>(N)) + 1;
  }
  std::vector<std::int32_t> set(std::int32_t N, int k) {
    std::vector<std::int32_t> s;
    while (static_cast<int>(s.size()) < k) {
      const std::int32_t x = next(N);
      if (std::find(s.begin(), s.end(), x) == s.end()) s.push_back(x);
    }
    return s;
  }
};

}  // namespace equ::test
