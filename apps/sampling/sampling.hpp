// sampling.hpp - the sampling run shared by kspan and quadspan-rand: random sets of
// distinct partitions, closed under meet and join, counted, listed and reported by the program's rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/program.hpp"
#include "equspan/random.hpp"
#include "partcore/subset.hpp"

namespace equ {

// Run totals: tests made, generating tests, sum of the closure sizes.
struct SampleTotals {
  std::int64_t t = 0;
  std::int64_t g = 0;
  std::int64_t S = 0;
};

// What a sampling program supplies to the shared loop.
struct SamplingRules {
  Program program;
  bool readsSubsetSize;          // k from the parameters; otherwise 4
  ReferenceClosure reference;    // the straightforward closure of --closure=reference
  // Fills index[0..k) with k distinct table indices from 1..N.
  void (*draw)(Random& rng, std::uint32_t N, std::int32_t k, std::int32_t* index);
  // The output line of a generating set, and of a set's sublattice size.
  std::string (*resultLine)(const std::int32_t* index, std::int32_t k, std::int32_t n);
  std::string (*sizeLine)(const std::int32_t* index, std::int32_t k, std::int32_t c);
  // The four report lines for these totals, n and N.
  std::vector<std::string> (*report)(std::int32_t k, const SampleTotals& totals, std::int32_t n, std::int32_t N);
  // How the "too few partitions" message ends: what the user can change.
  std::string_view tooFewHint;
};

// The four report lines: the program's first line, then the share, the
// average size of a k-set's sublattice and that average as a share of N.
std::vector<std::string> reportLines(std::string firstLine, std::int32_t k, const SampleTotals& totals,
                                     std::int32_t N);

// The whole run of a sampling program; returns the exit status.
int runSampler(const SamplingRules& rules, int argc, const char* const* argv);

}  // namespace equ
