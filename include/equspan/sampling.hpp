// sampling.hpp - random k-sets of distinct partitions of Equ(n), seeded, closed in bulk, with the
// figures of a sample: the share that generates with its Wilson interval, and the sizes' mean.
//
// A seed gives the same sets on every machine and with every thread count,
// and the same sets kspan draws for that seed (drawDistinct is its draw), so
// a sample taken here and one taken by the program can be compared key by key.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "equspan/equ.hpp"
#include "equspan/random.hpp"
#include "equspan/stats.hpp"

namespace equ {

/// Fills index[0..k) with k distinct indices of 1..N drawn uniformly from
/// rng, in the order drawn (a repeat is drawn again; the indices before it
/// stay). 1 <= k <= N.
void drawDistinct(Random& rng, std::uint32_t N, std::int32_t k, std::int32_t* index);

/// How sample() runs and what it reports on the way.
struct SampleOptions {
  /// Threads that close the sets (at least 1; capped at 1024).
  std::int32_t threads = 1;
  /// Called on the calling thread between slices of sets with the sets done
  /// and all sets (at most about twice a second, and once at the end).
  std::function<void(std::int64_t done, std::int64_t sets)> progress;
  /// Polled on the calling thread at least every half second or so; true
  /// stops the sample, and sample() returns the figures of the sets closed
  /// so far (SampleFigures::complete false).
  std::function<bool()> stopRequested;
};

/// The figures of a sample of t random k-sets.
struct SampleFigures {
  ///@{
  /// The base set size n, N = Bell(n) and the set size k.
  std::int32_t n = 0, N = 0, k = 0;
  ///@}
  /// The seed the sets were drawn from (of a merged sample, its first part's).
  std::uint64_t seed = 0;
  /// Every seed the sets were drawn from, in the order the parts were merged:
  /// {seed} for one sample (empty in figures made by hand, which stands for {seed}).
  std::vector<std::uint64_t> seeds;
  /// The sets closed.
  std::int64_t t = 0;
  /// The sets, of the t, that generate Equ(n).
  std::int64_t g = 0;
  /// The sum of their sublattices' sizes.
  std::int64_t S = 0;
  /// The sets by sublattice size, 0..N.
  SizeHistogram sizes;
  /// The 95 % Wilson interval of g / t.
  ShareInterval wilson;
  /// False when stopped before m sets.
  bool complete = true;
};

/// m random k-sets of equ drawn from Random(seed) by drawDistinct, closed
/// under meet and join. Throws InputError unless 1 <= k <= N and m >= 1.
SampleFigures sample(const Equ& equ, std::int32_t k, std::int64_t m, std::uint64_t seed,
                     const SampleOptions& options = {});

/// One sample from two of the same table and k, taken apart (in pieces, on
/// other machines): t, g, S and the histogram added, the Wilson interval
/// and the moments those of the sum, seeds listed in order, complete when
/// both are. The draws of one seed are a single stream, so two parts that
/// share a seed share their first sets: counting them twice would narrow the
/// interval without adding information. Throws InputError when n, N or k
/// differ, when a seed is in both, or when a part's histogram does not add
/// up to its t, g and S.
SampleFigures mergeSamples(const SampleFigures& a, const SampleFigures& b);

}  // namespace equ
