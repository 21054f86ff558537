// sampling.cpp - random k-sets drawn in order and closed in slices: each slice short
// enough that the caller hears a stop request within about half a second.
#include "equspan/sampling.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "equspan/error.hpp"
#include "equspan/sublattice.hpp"

namespace equ {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// What a slice may take, drawing and closing together: half the polling
// period the header promises, so that a misjudged slice still keeps it.
constexpr double kSliceSeconds = 0.25;
// A slice grows at most this much over the last one, so that a guess from a
// few fast sets cannot commit the caller to a minute of slow ones.
constexpr double kMaxGrowth = 8.0;
// At most this many indices in a slice's buffer (16 MB), whatever k is.
constexpr std::int64_t kMaxSliceIndices = std::int64_t{1} << 22;
// Below this k a repeat is looked for among the indices before it; above
// it, a set of the indices taken is cheaper than k^2 / 2 comparisons.
constexpr std::int32_t kLinearDraw = 32;

// The slice after one of `count` sets that took `seconds`: about
// kSliceSeconds' worth, at least one set per thread.
std::int64_t nextSlice(std::int64_t count, double seconds, std::int64_t least, std::int64_t most) {
  const double perSet = std::max(seconds, 1e-7) / static_cast<double>(count);
  const double wanted = std::min(kSliceSeconds / perSet, static_cast<double>(count) * kMaxGrowth);
  return std::clamp(static_cast<std::int64_t>(wanted), least, most);
}

}  // namespace

void drawDistinct(Random& rng, std::uint32_t N, std::int32_t k, std::int32_t* index) {
  if (k <= kLinearDraw) {
    for (std::int32_t l = 0; l < k; ++l) {
      for (;;) {
        const auto r = static_cast<std::int32_t>(1 + rng.below(N));
        bool repeated = false;
        for (std::int32_t m = 0; m < l; ++m) repeated = repeated || index[m] == r;
        if (!repeated) {
          index[l] = r;
          break;
        }
      }
    }
    return;
  }
  // The same draws as above (a repeat is rejected either way), found in a
  // bit per index.
  std::vector<std::uint64_t> taken(N / 64 + 1, 0);
  for (std::int32_t l = 0; l < k; ++l) {
    for (;;) {
      const std::uint32_t r = 1 + rng.below(N);
      std::uint64_t& word = taken[r / 64];
      const std::uint64_t bit = std::uint64_t{1} << (r % 64);
      if ((word & bit) == 0) {
        word |= bit;
        index[l] = static_cast<std::int32_t>(r);
        break;
      }
    }
  }
}

SampleFigures sample(const Equ& equ, std::int32_t k, std::int64_t m, std::uint64_t seed, const SampleOptions& options) {
  const std::int32_t N = equ.N();
  if (k < 1 || k > N) {
    throw InputError("sets of " + std::to_string(k) + " distinct partitions of Equ(" + std::to_string(equ.n()) +
                     ") need k in 1.." + std::to_string(N));
  }
  if (m < 1) throw InputError("the sample needs at least one set, not " + std::to_string(m));
  if (options.threads < 1) throw InputError("threads must be at least 1, not " + std::to_string(options.threads));
  const int threads = std::min(options.threads, 1024);

  SampleFigures f;
  f.n = equ.n();
  f.N = N;
  f.k = k;
  f.seed = seed;
  f.seeds = {seed};
  f.sizes = SizeHistogram(N);
  Random rng(seed);
  const std::int64_t most = std::max<std::int64_t>(1, kMaxSliceIndices / k);
  std::int64_t slice = std::min<std::int64_t>(threads, most);
  std::vector<std::int32_t> sets;
  auto lastReport = Clock::now();
  std::int64_t reported = 0;
  while (f.t < m) {
    if (options.stopRequested && options.stopRequested()) break;
    const auto start = Clock::now();
    // Drawing alone can take long (k in the thousands), so the clock is
    // read while drawing too: a slice ends early when its time is spent.
    const std::int64_t wanted = std::min(slice, m - f.t);
    const std::int64_t stride = k >= 64 ? 1 : 64;
    sets.resize(static_cast<std::size_t>(wanted * k));
    std::int64_t count = 0;
    while (count < wanted) {
      drawDistinct(rng, static_cast<std::uint32_t>(N), k, &sets[static_cast<std::size_t>(count * k)]);
      ++count;
      if (count % stride == 0 && Seconds(Clock::now() - start).count() >= kSliceSeconds / 2) break;
    }
    sets.resize(static_cast<std::size_t>(count * k));
    for (const std::int32_t c : spanSizes(equ, sets, k, threads)) {
      f.sizes.add(c);
      f.S += c;
      if (c == N) ++f.g;
    }
    f.t += count;
    const auto end = Clock::now();
    slice = nextSlice(count, Seconds(end - start).count(), std::min<std::int64_t>(threads, most), most);
    if (options.progress && (f.t == m || end - lastReport >= std::chrono::milliseconds(500))) {
      lastReport = end;
      reported = f.t;
      options.progress(f.t, m);
    }
  }
  f.complete = f.t == m;
  // A stopped run reports where it stopped.
  if (options.progress && reported != f.t) options.progress(f.t, m);
  f.wilson = wilsonInterval(f.g, f.t);
  return f;
}

namespace {

std::vector<std::uint64_t> seedsOf(const SampleFigures& f) {
  return f.seeds.empty() ? std::vector<std::uint64_t>{f.seed} : f.seeds;
}

// Figures that came from elsewhere (a dict, a file) are checked before they
// are added: their histogram is the one account of t, g and S.
void checkSampleFigures(const SampleFigures& f, const char* which) {
  const std::vector<std::int64_t>& counts = f.sizes.counts();
  bool fits = f.t >= 0 && f.g >= 0 && f.S >= 0 && counts.size() == static_cast<std::size_t>(f.N) + 1;
  if (fits) {
    std::int64_t t = 0, S = 0;
    for (std::size_t c = 0; c < counts.size() && fits; ++c) {
      const std::int64_t count = counts[c];
      // Sizes times counts stay below 2^63 for any sample that fits its own
      // 64-bit t and S; a histogram that would overflow cannot be one.
      fits = count >= 0 && count <= INT64_MAX - t && (c == 0 || count <= (INT64_MAX - S) / static_cast<std::int64_t>(c));
      if (fits) {
        t += count;
        S += static_cast<std::int64_t>(c) * count;
      }
    }
    fits = fits && t == f.t && S == f.S && counts[static_cast<std::size_t>(f.N)] == f.g;
  }
  if (!fits) {
    throw InputError(std::string("the ") + which + " sample's histogram does not add up to its t, g and S");
  }
}

}  // namespace

SampleFigures mergeSamples(const SampleFigures& a, const SampleFigures& b) {
  if (a.n != b.n || a.N != b.N || a.k != b.k) {
    throw InputError("samples of Equ(" + std::to_string(a.n) + ") with k = " + std::to_string(a.k) + " and of Equ(" +
                     std::to_string(b.n) + ") with k = " + std::to_string(b.k) + " do not add up: one table and k only");
  }
  checkSampleFigures(a, "first");
  checkSampleFigures(b, "second");
  SampleFigures f = a;
  f.seeds = seedsOf(a);
  for (const std::uint64_t s : seedsOf(b)) {
    if (std::find(f.seeds.begin(), f.seeds.end(), s) != f.seeds.end()) {
      throw InputError("both samples were drawn from seed " + std::to_string(s) +
                       ", which draws the same sets: take the parts from different seeds");
    }
    f.seeds.push_back(s);
  }
  if (b.t > INT64_MAX - a.t || b.S > INT64_MAX - a.S) throw InputError("the samples together count past 2^63 sets");
  f.t = a.t + b.t;
  f.g = a.g + b.g;
  f.S = a.S + b.S;
  f.sizes += b.sizes;
  f.complete = a.complete && b.complete;
  f.wilson = wilsonInterval(f.g, f.t);
  return f;
}

}  // namespace equ
