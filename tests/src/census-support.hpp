// census-support.hpp - for the census's tests: every unit of a census run and
// added up, the straightforward way, and the k-sets in lexicographic order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/census.hpp"
#include "src/parallel.hpp"

namespace equ::test {

// The next k-set after set (ascending members from 1..N) in lexicographic
// order, changing only the members from position keep on; false after the last.
inline bool nextSet(std::vector<std::int32_t>& set, std::int32_t N, std::size_t keep = 0) {
  const auto k = static_cast<std::int32_t>(set.size());
  std::int32_t i = k - 1;
  while (i >= static_cast<std::int32_t>(keep) && set[static_cast<std::size_t>(i)] == N - (k - 1 - i)) --i;
  if (i < static_cast<std::int32_t>(keep)) return false;
  ++set[static_cast<std::size_t>(i)];
  for (std::int32_t j = i + 1; j < k; ++j) set[static_cast<std::size_t>(j)] = set[static_cast<std::size_t>(j) - 1] + 1;
  return true;
}

// Every unit of the census, each on a workspace of its thread, added up.
inline CensusCounts runAllUnits(const Census& census, std::int32_t N, int threads = 1) {
  std::vector<std::unique_ptr<CensusWorkspace>> ws;
  for (int w = 0; w < threads; ++w) ws.push_back(census.makeWorkspace());
  CensusCounts total;
  total.clear(N);
  runOrdered<CensusCounts>(
      threads, census.unitCount(),
      [&](std::int64_t u, CensusCounts& c, int worker) { census.runUnit(u, c, *ws[static_cast<std::size_t>(worker)]); },
      [&](std::int64_t, CensusCounts& c) {
        total.add(c);
        return true;
      });
  return total;
}

}  // namespace equ::test
