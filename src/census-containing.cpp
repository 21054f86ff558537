// census-containing.cpp - the k-sets containing given partitions, by double counting over the orbits
// of k-sets, and their orbits under the partitions' stabiliser.
#include "src/census-containing.hpp"

#include <algorithm>
#include <numeric>

#include "equspan/error.hpp"

namespace equ {

namespace {

// Lexicographic order on j entries; sortTuples sorts by it and findTuple searches by it, so the
// two must agree.
bool tupleLess(const std::int32_t* a, const std::int32_t* b, std::size_t j) {
  return std::lexicographical_compare(a, a + j, b, b + j);
}

// The position of tuple t in a flat, ascending list of tuples of j, or -1.
std::int64_t findTuple(const std::vector<std::int32_t>& flat, std::size_t j, const std::int32_t* t) {
  // Lower-bound binary search over the flat.size() / j tuples. For flat {1,2, 1,3, 2,3}, j = 2, t
  // = {1,3}: mid 1 is not less, so hi = 1; mid 0 is less, so lo = 1; that tuple equals t, so 1 is
  // returned.
  std::size_t lo = 0, hi = flat.size() / j;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (tupleLess(flat.data() + mid * j, t, j)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < flat.size() / j && std::equal(t, t + j, flat.data() + lo * j)) return static_cast<std::int64_t>(lo);
  return -1;
}

// Sorts the tuples of a flat list and drops repeats.
void sortTuples(std::vector<std::int32_t>& flat, std::size_t j) {
  // The tuples are j entries of one flat vector, which std::sort cannot move as units, so their
  // indices are sorted and the tuples copied out in that order.
  const std::size_t count = flat.size() / j;
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return tupleLess(flat.data() + a * j, flat.data() + b * j, j); });
  std::vector<std::int32_t> sorted;
  sorted.reserve(flat.size());
  for (const std::size_t i : order) {
    const std::int32_t* t = flat.data() + i * j;
    // Equal tuples end up adjacent, so comparing with the last one copied drops every repeat.
    if (!sorted.empty() && std::equal(t, t + j, sorted.end() - static_cast<std::ptrdiff_t>(j))) continue;
    sorted.insert(sorted.end(), t, t + j);
  }
  flat = std::move(sorted);
}

}  // namespace

ContainingCounter::ContainingCounter(const Equ& equ, std::vector<std::int32_t> containing)
    : equ_(equ), renamings_(equ), q_(std::move(containing)) {
  const std::size_t j = q_.size();
  const auto n = static_cast<std::size_t>(equ.n());
  touched_.assign(static_cast<std::size_t>(equ.N()) + 1, 0);
  std::vector<std::uint8_t> perm(n);
  // next_permutation from the ascending start visits all n! orderings, and each is used as a
  // renaming.
  std::iota(perm.begin(), perm.end(), std::uint8_t{0});
  std::vector<std::int32_t> image(j);
  do {
    for (std::size_t i = 0; i < j; ++i) image[i] = renamings_.imageOf(q_[i], perm.data());
    // Sorting gives one tuple per set, whatever renaming produced it, so after sortTuples each
    // image of Q appears once.
    std::sort(image.begin(), image.end());
    orbit_.insert(orbit_.end(), image.begin(), image.end());
  } while (std::next_permutation(perm.begin(), perm.end()));
  sortTuples(orbit_, j);
  // A partition outside every image of Q lies in no matching j-subset; apply prunes each orbit's
  // members by these marks.
  for (const std::int32_t x : orbit_) touched_[static_cast<std::size_t>(x)] = 1;
}

bool ContainingCounter::inOrbit(const std::int32_t* sorted) const { return findTuple(orbit_, q_.size(), sorted) >= 0; }

void ContainingCounter::apply(const std::vector<OrbitRecord>& orbits, CensusCounts& counts) const {
  const std::int32_t N = equ_.N();
  const std::size_t j = q_.size();
  const std::uint64_t images = orbitSize();
  // What tells the units' coverage stays; every count of k-sets is redone.
  const Wide sets = counts.sets;
  const std::uint64_t closed = counts.orbits;
  counts.clear(N);
  counts.sets = sets;
  counts.orbits = closed;
  std::vector<std::int32_t> candidates, matches, tuple(j), choice(j), root;
  std::vector<std::uint8_t> generators;
  for (const OrbitRecord& o : orbits) {
    candidates.clear();
    for (std::int32_t i = 0; i < o.k; ++i) {
      if (touched_[static_cast<std::size_t>(o.members[i])] != 0) candidates.push_back(o.members[i]);
    }
    if (candidates.size() < j) continue;
    // Every j-subset of the candidates, as ascending positions.
    matches.clear();
    // choice walks the j-subsets of positions in lexicographic order: the rightmost position below
    // its top c - j + i is raised and the later ones follow it. For c = 4, j = 2: {0,1}, {0,2},
    // {0,3}, {1,2}, {1,3}, {2,3}, then i reaches -1.
    std::iota(choice.begin(), choice.end(), 0);
    const auto c = static_cast<std::int32_t>(candidates.size());
    for (;;) {
      for (std::size_t i = 0; i < j; ++i) tuple[i] = candidates[static_cast<std::size_t>(choice[i])];
      std::sort(tuple.begin(), tuple.end());
      if (inOrbit(tuple.data())) matches.insert(matches.end(), tuple.begin(), tuple.end());
      auto i = static_cast<std::int32_t>(j) - 1;
      while (i >= 0 && choice[static_cast<std::size_t>(i)] == c - static_cast<std::int32_t>(j) + i) --i;
      if (i < 0) break;
      ++choice[static_cast<std::size_t>(i)];
      for (auto l = static_cast<std::size_t>(i) + 1; l < j; ++l) choice[l] = choice[l - 1] + 1;
    }
    const std::size_t a = matches.size() / j;
    if (a == 0) continue;
    // Take an orbit of 6 k-sets whose representative holds a = 2 images of Q, out of 4 images in
    // all. That gives 12 pairs, so 12 / 4 = 3 of the orbit's sets contain Q.
    const Wide pairs = static_cast<Wide>(o.orbitSize) * a;
    if (pairs % images != 0) throw Error("the sets containing the partitions do not come out whole");
    const Wide w = pairs / images;
    // Each merge below lowers this by one; with one subset or a trivial stabiliser, each subset is
    // its own class.
    std::uint64_t classes = a;
    if (a > 1 && o.stabiliser > 1) {
      // The stabiliser's generators join the subsets they map onto each other.
      sortTuples(matches, j);
      generators.clear();
      renamings_.canonicalLabel(std::span<const std::int32_t>(o.members, static_cast<std::size_t>(o.k)), &generators);
      root.resize(a);
      std::iota(root.begin(), root.end(), 0);
      auto find = [&](std::int32_t x) {
        while (root[static_cast<std::size_t>(x)] != x) x = root[static_cast<std::size_t>(x)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(x)])];
        return x;
      };
      const auto n = static_cast<std::size_t>(equ_.n());
      // generators holds permutations of n entries back to back. Joining each matching subset with
      // its image under every generator leaves one class per orbit of the group they generate.
      for (std::size_t at = 0; at + n <= generators.size(); at += n) {
        for (std::size_t t = 0; t < a; ++t) {
          for (std::size_t i = 0; i < j; ++i) tuple[i] = renamings_.imageOf(matches[t * j + i], &generators[at]);
          std::sort(tuple.begin(), tuple.end());
          const std::int64_t to = findTuple(matches, j, tuple.data());
          if (to < 0) throw Error("a renaming that fixes a set moves one of its subsets out of it");
          const std::int32_t x = find(static_cast<std::int32_t>(t)), y = find(static_cast<std::int32_t>(to));
          if (x != y) {
            root[static_cast<std::size_t>(std::max(x, y))] = std::min(x, y);
            --classes;
          }
        }
      }
    }
    // These are the same sums as in Census::runUnit, with w for the orbit's weight and classes for
    // its single orbit.
    const auto size = static_cast<std::size_t>(o.size);
    counts.sizes[size] += w;
    counts.sizeOrbits[size] += classes;
    Stratum& stratum = counts.strata[o.type];
    stratum.t += w;
    stratum.S += w * static_cast<Wide>(o.size);
    stratum.orbits += classes;
    if (o.size == N) {
      stratum.g += w;
      stratum.generatingOrbits += classes;
      if (!o.antichain) {
        counts.nonAntichain += w;
        stratum.nonAntichain += w;
      }
    }
    if (o.minimal) {
      counts.minimal += w;
      counts.minimalOrbits += classes;
    }
  }
}

}  // namespace equ
