// census.cpp - orbit representatives of sets of partitions by canonical augmentation (canonical
// forms of coloured graphs), and the weighted counts of the k-sets that extend them.
#include "partcore/census.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

#include "partcore/engine.hpp"
#include "partcore/table.hpp"
#include "platform/platform.hpp"

// nauty as built for 64-bit set words and at most 64 vertices (libnautyL1).
#define WORDSIZE 64
#define MAXN WORDSIZE
#include <nauty.h>

namespace equ {

std::string wideText(Wide value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return {digits.rbegin(), digits.rend()};
}

Wide binomial(std::int64_t n, std::int32_t k) {
  if (k < 0 || n < k) return 0;
  Wide r = 1;
  // Each partial product r * (n - i) / (i + 1) is itself a binomial coefficient.
  for (std::int32_t i = 0; i < k; ++i) r = r * static_cast<Wide>(n - i) / static_cast<Wide>(i + 1);
  return r;
}

namespace {
// The sums of a run stay far below 2^128; a sum that wraps is a fault, not data.
Wide addWide(Wide a, Wide b) {
  const Wide s = a + b;
  if (s < a) errorStop("Arithmetic overflow");
  return s;
}
}  // namespace

void CensusCounts::clear(std::int32_t N) {
  sizes.assign(static_cast<std::size_t>(N) + 1, 0);
  nonAntichain = 0;
  sets = 0;
  orbits = 0;
}

void CensusCounts::add(const CensusCounts& other) {
  if (sizes.size() < other.sizes.size()) sizes.resize(other.sizes.size(), 0);
  for (std::size_t c = 0; c < other.sizes.size(); ++c) sizes[c] = addWide(sizes[c], other.sizes[c]);
  nonAntichain = addWide(nonAntichain, other.nonAntichain);
  sets = addWide(sets, other.sets);
  orbits += other.orbits;
}

CensusFigures censusFigures(std::int32_t n, std::int32_t N, std::int32_t k, const CensusCounts& total) {
  CensusFigures f;
  f.n = n;
  f.N = N;
  f.k = k;
  f.t = binomial(N, k);
  f.orbits = total.orbits;
  f.sets = total.sets;
  const Wide kk = static_cast<Wide>(k);
  f.sizes.assign(static_cast<std::size_t>(N) + 1, 0);
  Wide all = 0;
  for (std::size_t c = 0; c < total.sizes.size(); ++c) {
    const Wide v = total.sizes[c];
    if (c > static_cast<std::size_t>(N) && v != 0) f.failedCheck = "a sublattice size above N";
    if (v % kk != 0 && f.failedCheck.empty()) f.failedCheck = "the count of size " + std::to_string(c) + " is not divisible by k";
    if (c <= static_cast<std::size_t>(N)) f.sizes[c] = v / kk;
    all = addWide(all, v / kk);
    f.S = addWide(f.S, v / kk * static_cast<Wide>(c));
  }
  f.g = f.sizes[static_cast<std::size_t>(N)];
  if (total.nonAntichain % kk != 0 && f.failedCheck.empty()) f.failedCheck = "the non-antichain count is not divisible by k";
  f.nonAntichain = total.nonAntichain / kk;
  if (f.failedCheck.empty() && all != f.t) {
    f.failedCheck = "the sizes count " + wideText(all) + " sets, not C(N, k) = " + wideText(f.t);
  }
  if (f.failedCheck.empty() && total.sets != binomial(N, k - 1)) {
    f.failedCheck = "the orbits cover " + wideText(total.sets) + " sets of k - 1, not " + wideText(binomial(N, k - 1));
  }
  return f;
}

// The base set's renamings acting on the table, and the coloured graph of a
// set of partitions: one vertex per element, one per member, and one per
// block of two or more elements, joined to its elements and its member.
// Renamings of the elements that map the set onto itself are exactly the
// automorphisms of that graph (members may be swapped); a member is known by
// its blocks, so no automorphism moves blocks or members alone.
struct Census::Symmetry {
  std::int32_t n = 0;
  std::int32_t N = 0;
  std::vector<std::uint8_t> blockOf;   // [x * n + e]: block number of e in x, numbered by first appearance
  std::vector<std::uint16_t> maskOf;   // [x * n + e]: the elements of e's block in x
  std::vector<std::uint16_t> blocks;   // per x: its blocks of two or more elements, as masks
  std::vector<std::int32_t> firstBlock;  // x -> start in blocks (N + 2 entries)
  std::int64_t completions[11][11] = {};  // [i][m]: ways to finish a block string from position i with m blocks open
  std::vector<std::int32_t> indexOfRank;  // rank of the block string -> table index
  std::uint64_t factorial = 1;

  std::int32_t rankOf(const std::uint8_t* rgs) const {
    std::int64_t rank = 0;
    std::int32_t open = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      rank += rgs[i] * completions[i + 1][open];
      open = std::max<std::int32_t>(open, rgs[i] + 1);
    }
    return static_cast<std::int32_t>(rank);
  }
  // The partition that renaming e -> image[e] makes of x.
  std::int32_t image(const std::uint8_t* perm, std::int32_t x) const {
    std::uint8_t moved[16];
    const std::uint8_t* b = &blockOf[static_cast<std::size_t>(x) * static_cast<std::size_t>(n)];
    for (std::int32_t e = 0; e < n; ++e) moved[perm[e]] = b[e];
    std::uint8_t renumber[16];
    std::fill(renumber, renumber + 16, 0xFF);
    std::uint8_t next = 0;
    for (std::int32_t e = 0; e < n; ++e) {
      std::uint8_t& r = renumber[moved[e]];
      if (r == 0xFF) r = next++;
      moved[e] = r;
    }
    return indexOfRank[static_cast<std::size_t>(rankOf(moved))];
  }
  // x finer than or equal to z.
  bool finer(std::int32_t x, std::int32_t z) const {
    const std::uint16_t* a = &maskOf[static_cast<std::size_t>(x) * static_cast<std::size_t>(n)];
    const std::uint16_t* b = &maskOf[static_cast<std::size_t>(z) * static_cast<std::size_t>(n)];
    for (std::int32_t e = 0; e < n; ++e) {
      if ((a[e] & ~b[e]) != 0) return false;
    }
    return true;
  }
  bool comparable(std::int32_t x, std::int32_t z) const { return finer(x, z) || finer(z, x); }

  struct Canon {
    bool accepted = false;       // the last member is the canonical one to remove
    std::uint64_t stabiliser = 0;  // order of the set stabiliser
  };
  // Canonical augmentation's test for members (the last one just added):
  // the set is kept when its last member lies in the orbit of the member
  // that the canonical labelling puts first, so each orbit of sets is built
  // from exactly one parent and one orbit of additions. With generators,
  // the stabiliser's generators are appended there (n images each).
  Canon canon(const std::vector<std::int32_t>& members, std::vector<std::uint8_t>* generators) const;
};

namespace {
thread_local std::vector<std::uint8_t>* gGeneratorSink = nullptr;
thread_local int gGeneratorElements = 0;

void collectGenerator(int, int* perm, int*, int, int, int) {
  if (gGeneratorSink == nullptr) return;
  for (int e = 0; e < gGeneratorElements; ++e) gGeneratorSink->push_back(static_cast<std::uint8_t>(perm[e]));
}
}  // namespace

Census::Symmetry::Canon Census::Symmetry::canon(const std::vector<std::int32_t>& members,
                                                std::vector<std::uint8_t>* generators) const {
  const int m = static_cast<int>(members.size());
  graph g[MAXN];
  int lab[MAXN], ptn[MAXN], orbits[MAXN];
  graph canong[MAXN];
  int v = n + m;
  EMPTYGRAPH(g, 1, MAXN);
  for (int j = 0; j < m; ++j) {
    const std::int32_t x = members[static_cast<std::size_t>(j)];
    for (std::int32_t b = firstBlock[static_cast<std::size_t>(x)]; b < firstBlock[static_cast<std::size_t>(x) + 1]; ++b) {
      assert(v < MAXN);
      const std::uint16_t mask = blocks[static_cast<std::size_t>(b)];
      for (int e = 0; e < n; ++e) {
        if ((mask >> e & 1u) != 0) ADDONEEDGE(g, v, e, 1);
      }
      ADDONEEDGE(g, v, n + j, 1);
      ++v;
    }
  }
  // Three cells: elements, members, blocks.
  for (int i = 0; i < v; ++i) {
    lab[i] = i;
    ptn[i] = 1;
  }
  ptn[n - 1] = 0;
  ptn[n + m - 1] = 0;
  ptn[v - 1] = 0;
  DEFAULTOPTIONS_GRAPH(options);
  options.getcanon = TRUE;
  options.defaultptn = FALSE;
  options.userautomproc = generators != nullptr ? collectGenerator : nullptr;
  statsblk stats;
  gGeneratorSink = generators;
  gGeneratorElements = n;
  densenauty(g, lab, ptn, orbits, &options, &stats, 1, v, canong);
  gGeneratorSink = nullptr;

  Canon c;
  // The member cell is labelled as a block of consecutive positions: its first is the canonical member.
  const int first = lab[n];
  assert(first >= n && first < n + m);
  c.accepted = orbits[first] == orbits[n + m - 1];
  c.stabiliser = static_cast<std::uint64_t>(std::llround(stats.grpsize1 * std::pow(10.0, stats.grpsize2)));
  return c;
}

Census::Census(const ClosureEngine& engine, std::int32_t k) : engine_(engine), k_(k), sym_(std::make_unique<Symmetry>()) {
  const PartitionTable& tab = table();
  n_ = tab.ne;
  N_ = tab.N;
  Symmetry& s = *sym_;
  s.n = n_;
  s.N = N_;
  const auto n = static_cast<std::size_t>(n_);
  const auto cols = static_cast<std::size_t>(N_) + 1;
  for (std::int32_t i = 2; i <= n_; ++i) s.factorial *= static_cast<std::uint64_t>(i);

  // Block strings ranked in their lexicographic order, which need not be the table's.
  for (std::int32_t m = 0; m <= n_; ++m) s.completions[n_][m] = 1;
  for (std::int32_t i = n_ - 1; i >= 0; --i) {
    for (std::int32_t m = 0; m < n_; ++m) s.completions[i][m] = m * s.completions[i + 1][m] + s.completions[i + 1][m + 1];
  }
  s.blockOf.assign(cols * n, 0);
  s.maskOf.assign(cols * n, 0);
  s.firstBlock.assign(cols + 1, 0);
  s.indexOfRank.assign(cols, 0);
  for (std::int32_t x = 1; x <= N_; ++x) {
    const std::uint8_t* c = tab.code(x);
    std::uint8_t* b = &s.blockOf[static_cast<std::size_t>(x) * n];
    std::uint8_t block = 0;
    std::vector<std::uint16_t> masks;
    std::uint16_t mask = 0;
    for (std::int32_t p = 0; p < tab.L && c[p] != 0; ++p) {
      if (c[p] == 1) {
        masks.push_back(mask);
        mask = 0;
        ++block;
      } else {
        b[c[p] - 2u] = block;
        mask = static_cast<std::uint16_t>(mask | 1u << (c[p] - 2u));
      }
    }
    // Blocks come in order of their least elements, so the numbers are already by first appearance.
    for (std::size_t e = 0; e < n; ++e) s.maskOf[static_cast<std::size_t>(x) * n + e] = masks[b[e]];
    s.firstBlock[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(s.blocks.size());
    for (const std::uint16_t bm : masks) {
      if ((bm & (bm - 1)) != 0) s.blocks.push_back(bm);
    }
    s.indexOfRank[static_cast<std::size_t>(s.rankOf(b))] = x;
  }
  s.firstBlock[cols] = static_cast<std::int32_t>(s.blocks.size());

  // Level 0 is the empty set, fixed by every renaming: a transposition and a cycle generate them.
  std::vector<Rep> level(1);
  if (n_ >= 2) {
    std::vector<std::uint8_t> swap(n), cycle(n);
    std::iota(swap.begin(), swap.end(), std::uint8_t{0});
    std::swap(swap[0], swap[1]);
    for (std::size_t e = 0; e < n; ++e) cycle[e] = static_cast<std::uint8_t>((e + 1) % n);
    level[0].generators = swap;
    level[0].generators.insert(level[0].generators.end(), cycle.begin(), cycle.end());
  }
  for (std::int32_t size = 0; size < k_ - 2; ++size) {
    std::vector<Rep> next;
    for (const Rep& p : level) {
      for (const std::int32_t y : orbitLeaders(p)) {
        Rep r;
        r.members = p.members;
        r.members.push_back(y);
        if (s.canon(r.members, &r.generators).accepted) next.push_back(std::move(r));
      }
    }
    level = std::move(next);
  }
  parents_.reserve(level.size());
  for (Rep& p : level) {
    Parent parent;
    parent.candidates = orbitLeaders(p);
    parent.rep = std::move(p);
    const auto count = static_cast<std::int32_t>(parent.candidates.size());
    for (std::int32_t from = 0; from < count; from += kUnitCandidates) {
      units_.push_back({static_cast<std::int32_t>(parents_.size()), from, std::min(count, from + kUnitCandidates)});
    }
    parents_.push_back(std::move(parent));
  }
}

Census::~Census() = default;

std::vector<std::int32_t> Census::orbitLeaders(const Rep& rep) const {
  std::vector<std::int32_t> leaders;
  orbitsOutside(rep.members, rep.generators, leaders, nullptr);
  return leaders;
}

void Census::orbitsOutside(const std::vector<std::int32_t>& members, const std::vector<std::uint8_t>& generators,
                           std::vector<std::int32_t>& leaders, std::vector<std::int32_t>* sizes) const {
  const Symmetry& s = *sym_;
  std::vector<std::int32_t> root(static_cast<std::size_t>(N_) + 1);
  std::iota(root.begin(), root.end(), 0);
  auto find = [&](std::int32_t x) {
    while (root[static_cast<std::size_t>(x)] != x) {
      root[static_cast<std::size_t>(x)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(x)])];
      x = root[static_cast<std::size_t>(x)];
    }
    return x;
  };
  const auto n = static_cast<std::size_t>(n_);
  for (std::size_t at = 0; at + n <= generators.size(); at += n) {
    const std::uint8_t* perm = &generators[at];
    for (std::int32_t x = 1; x <= N_; ++x) {
      const std::int32_t a = find(x), b = find(s.image(perm, x));
      // The smaller index stays the root, so each root is its orbit's least member.
      if (a < b) root[static_cast<std::size_t>(b)] = a;
      if (b < a) root[static_cast<std::size_t>(a)] = b;
    }
  }
  // The stabiliser maps the set onto itself, so the members' orbits hold members only.
  leaders.clear();
  std::vector<std::int32_t> count;
  if (sizes != nullptr) count.assign(static_cast<std::size_t>(N_) + 1, 0);
  for (std::int32_t x = 1; x <= N_; ++x) {
    const std::int32_t r = find(x);
    if (sizes != nullptr) ++count[static_cast<std::size_t>(r)];
    if (r == x && std::find(members.begin(), members.end(), x) == members.end()) leaders.push_back(x);
  }
  if (sizes != nullptr) {
    sizes->clear();
    for (const std::int32_t x : leaders) sizes->push_back(count[static_cast<std::size_t>(x)]);
  }
}

std::unique_ptr<CensusWorkspace> Census::makeWorkspace() const {
  auto ws = std::make_unique<CensusWorkspace>();
  ws->engine = engine_.makeWorkspace();
  ws->sizes.assign(static_cast<std::size_t>(N_) + 1, 0);
  return ws;
}

std::uint64_t Census::prepare(const Parent& parent, std::int32_t y, CensusWorkspace& ws) const {
  const Symmetry& s = *sym_;
  std::vector<std::int32_t>& set = ws.members;
  set = parent.rep.members;
  set.push_back(y);
  ws.generators.clear();
  const Symmetry::Canon canon = s.canon(set, &ws.generators);
  if (!canon.accepted) return 0;
  // The renamings that fix the set permute the k-sets that extend it and
  // keep their sizes, so one extension per orbit of theirs, counted by
  // the orbit's size, gives the same sums.
  if (canon.stabiliser == 1) {
    ws.ys.clear();
    for (std::int32_t z = 1; z <= N_; ++z) {
      if (std::find(set.begin(), set.end(), z) == set.end()) ws.ys.push_back(z);
    }
    ws.orbitSizes.assign(ws.ys.size(), 1);
  } else {
    orbitsOutside(set, ws.generators, ws.ys, &ws.orbitSizes);
  }
  return canon.stabiliser;
}

Census::UnitShape Census::unitShape(std::int64_t unit, CensusWorkspace& ws) const {
  const Unit& u = units_[static_cast<std::size_t>(unit)];
  const Parent& parent = parents_[static_cast<std::size_t>(u.parent)];
  UnitShape shape;
  for (std::int32_t c = u.from; c < u.to; ++c) {
    if (prepare(parent, parent.candidates[static_cast<std::size_t>(c)], ws) == 0) continue;
    ++shape.orbits;
    shape.extensions += static_cast<std::int64_t>(ws.ys.size());
  }
  return shape;
}

void Census::runUnit(std::int64_t unit, CensusCounts& counts, CensusWorkspace& ws) const {
  const Symmetry& s = *sym_;
  const Unit& u = units_[static_cast<std::size_t>(unit)];
  const Parent& parent = parents_[static_cast<std::size_t>(u.parent)];
  counts.clear(N_);
  const std::vector<std::int32_t>& set = ws.members;
  for (std::int32_t c = u.from; c < u.to; ++c) {
    const std::uint64_t stabiliser = prepare(parent, parent.candidates[static_cast<std::size_t>(c)], ws);
    if (stabiliser == 0) continue;
    // The orbit of the (k-1)-set: n! renamings over those that fix it.
    const auto weight = static_cast<Wide>(s.factorial / stabiliser);
    ++counts.orbits;
    counts.sets += weight;
    bool comparableInside = false;
    for (std::size_t i = 0; i < set.size(); ++i) {
      for (std::size_t j = i + 1; j < set.size(); ++j) comparableInside |= s.comparable(set[i], set[j]);
    }
    const auto m = set.size();
    std::uint16_t* sizes = ws.sizes.data();
    engine_.closeRow(set.data(), static_cast<int>(m), ws.ys.data(), ws.ys.size(), sizes, *ws.engine);
    for (std::size_t i = 0; i < ws.ys.size(); ++i) {
      const std::int32_t z = ws.ys[i];
      const Wide w = weight * static_cast<Wide>(ws.orbitSizes[i]);
      const std::uint16_t size = sizes[z];
      counts.sizes[size] += w;
      if (size == N_) {
        bool comparable = comparableInside;
        for (std::size_t j = 0; j < m && !comparable; ++j) comparable = s.comparable(set[j], z);
        if (comparable) counts.nonAntichain += w;
      }
    }
  }
}

}  // namespace equ
