// census.cpp - orbit representatives of sets of partitions by canonical augmentation (canonical
// forms of coloured graphs), and the weighted counts of the k-sets that extend them.
#include "src/census.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

#include "equspan/renamings.hpp"
#include "src/engine.hpp"
#include "src/equ-data.hpp"
#include "src/permutation-action.hpp"
#include "equspan/error.hpp"

namespace equ {

namespace {
// The sums of a run stay far below 2^128; a sum that wraps is a fault, not data.
Wide addWide(Wide a, Wide b) {
  const Wide s = a + b;
  if (s < a) throw Error("Arithmetic overflow");
  return s;
}
}  // namespace

void CensusCounts::clear(std::int32_t N) {
  sizes.assign(static_cast<std::size_t>(N) + 1, 0);
  sizeOrbits.assign(static_cast<std::size_t>(N) + 1, 0);
  strata.clear();
  nonAntichain = 0;
  sets = 0;
  orbits = 0;
  minimal = 0;
  minimalOrbits = 0;
  minimalKnown = true;
}

void CensusCounts::add(const CensusCounts& other) {
  if (sizes.size() < other.sizes.size()) sizes.resize(other.sizes.size(), 0);
  for (std::size_t c = 0; c < other.sizes.size(); ++c) sizes[c] = addWide(sizes[c], other.sizes[c]);
  if (sizeOrbits.size() < other.sizeOrbits.size()) sizeOrbits.resize(other.sizeOrbits.size(), 0);
  for (std::size_t c = 0; c < other.sizeOrbits.size(); ++c) sizeOrbits[c] += other.sizeOrbits[c];
  for (const auto& [type, o] : other.strata) {
    Stratum& m = strata[type];
    m.t = addWide(m.t, o.t);
    m.g = addWide(m.g, o.g);
    m.S = addWide(m.S, o.S);
    m.nonAntichain = addWide(m.nonAntichain, o.nonAntichain);
    m.orbits += o.orbits;
    m.generatingOrbits += o.generatingOrbits;
  }
  nonAntichain = addWide(nonAntichain, other.nonAntichain);
  sets = addWide(sets, other.sets);
  orbits += other.orbits;
  minimal = addWide(minimal, other.minimal);
  minimalOrbits += other.minimalOrbits;
  minimalKnown = minimalKnown && other.minimalKnown;
}

std::string blockTypeText(std::uint32_t type, std::int32_t k) {
  std::string text;
  for (std::int32_t i = k - 1; i >= 0; --i) {
    if (!text.empty()) text += '-';
    text += std::to_string(type >> (4 * i) & 0xFu);
  }
  return text;
}

std::uint32_t blockTypeOf(std::string_view text, std::int32_t k) {
  std::vector<std::uint32_t> counts;
  std::uint32_t value = 0;
  bool digits = false;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
      digits = true;
      if (value > 10) return 0;
    } else if (i == text.size() || text[i] == '-') {
      if (!digits || value == 0) return 0;
      counts.push_back(value);
      value = 0;
      digits = false;
    } else {
      return 0;
    }
  }
  if (static_cast<std::int32_t>(counts.size()) != k) return 0;
  std::sort(counts.begin(), counts.end());
  std::uint32_t type = 0;
  for (const std::uint32_t c : counts) type = type << 4 | c;
  return type;
}

CensusFigures censusFigures(std::int32_t n, std::int32_t N, std::int32_t k, const CensusCounts& total,
                            CensusMethod method, const std::vector<std::int32_t>& containing) {
  CensusFigures f;
  f.n = n;
  f.N = N;
  f.k = k;
  f.method = method;
  f.containing = containing;
  const auto j = static_cast<std::int32_t>(containing.size());
  f.t = j > k ? 0 : binomial(N - j, k - j);
  f.orbits = total.orbits;
  f.sets = total.sets;
  // Each k-set is counted k times by extensions, once by orbits.
  const Wide kk = static_cast<Wide>(method == CensusMethod::Orbits ? 1 : k);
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
  f.minimalKnown = total.minimalKnown;
  if (f.minimalKnown) {
    if (total.minimal % kk != 0 && f.failedCheck.empty()) f.failedCheck = "the minimal count is not divisible by k";
    f.minimal = total.minimal / kk;
    if (method == CensusMethod::Orbits) f.minimalOrbits = total.minimalOrbits;
    if (f.minimal > f.g && f.failedCheck.empty()) f.failedCheck = "more minimal generating sets than generating ones";
  }
  if (method == CensusMethod::Orbits) {
    f.sizeOrbits.assign(static_cast<std::size_t>(N) + 1, 0);
    for (std::size_t c = 0; c < total.sizeOrbits.size() && c <= static_cast<std::size_t>(N); ++c) {
      f.sizeOrbits[c] = total.sizeOrbits[c];
      f.setOrbits += total.sizeOrbits[c];
    }
    f.generatingOrbits = f.sizeOrbits[static_cast<std::size_t>(N)];
  }
  Wide strataSets = 0;
  for (const auto& [type, m] : total.strata) {
    if ((m.t % kk != 0 || m.g % kk != 0 || m.S % kk != 0 || m.nonAntichain % kk != 0) && f.failedCheck.empty())
      f.failedCheck = "a count of block type " + blockTypeText(type, k) + " is not divisible by k";
    Stratum& d = f.strata[type];
    d = m;
    d.t = m.t / kk;
    d.g = m.g / kk;
    d.S = m.S / kk;
    d.nonAntichain = m.nonAntichain / kk;
    strataSets = addWide(strataSets, d.t);
  }
  if (f.failedCheck.empty() && !total.strata.empty() && strataSets != f.t)
    f.failedCheck = "the block types count " + wideText(strataSets) + " sets, not C(N, k) = " + wideText(f.t);
  if (f.failedCheck.empty() && all != f.t) {
    f.failedCheck = "the sizes count " + wideText(all) + " sets, not C(N, k) = " + wideText(f.t);
  }
  if (f.failedCheck.empty() && total.sets != binomial(N, k - 1)) {
    f.failedCheck = "the orbits cover " + wideText(total.sets) + " sets of k - 1, not " + wideText(binomial(N, k - 1));
  }
  return f;
}

// The renamings.
struct Census::Symmetry {
  explicit Symmetry(const Equ& equ) : renamings(equ), swaps(equ.data()) {}
  Renamings renamings;
  std::uint64_t factorial = 1;

  // The image of a partition under a renaming is a few lookups in these.
  SwapTables swaps;
};

Census::Census(const ClosureEngine& engine, std::int32_t k, CensusMethod method)
    : engine_(engine), k_(k), method_(method), sym_(std::make_unique<Symmetry>(engine.equ())) {
  n_ = engine.equ().n();
  N_ = engine.equ().N();
  const auto n = static_cast<std::size_t>(n_);
  sym_->factorial = sym_->renamings.count();
  Symmetry& s = *sym_;
  const EquData& d = engine.equ().data();
  baseInvariant_.assign(static_cast<std::size_t>(N_) + 1, 0);
  for (std::int32_t x = 1; x <= N_; ++x) {
    std::uint8_t sizes[16] = {};
    const std::uint8_t* g = d.growth(x);
    for (std::size_t e = 0; e < n; ++e) ++sizes[g[e]];
    const int blocks = d.blockCounts[static_cast<std::size_t>(x)];
    std::sort(sizes, sizes + blocks);
    std::uint64_t v = static_cast<std::uint64_t>(blocks);
    for (int b = 0; b < blocks; ++b) v = v << 4 | sizes[b];
    baseInvariant_[static_cast<std::size_t>(x)] = v;
  }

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
        if (s.renamings.canonicalLabel(r.members, &r.generators).lastIsFirst) next.push_back(std::move(r));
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
    const std::int32_t* swaps[Equ::kMaxElements];
    const std::int32_t count = s.swaps.asSwaps(&generators[at], swaps);
    for (std::int32_t x = 1; x <= N_; ++x) {
      const std::int32_t image = SwapTables::image(x, swaps, count);
      const std::int32_t a = find(x), b = find(image);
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
  const Canon canon = s.renamings.canonicalLabel(set, &ws.generators);
  if (!canon.lastIsFirst) return 0;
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

std::uint32_t Census::pairCode(std::int32_t x, std::int32_t z) const {
  const EquData& d = engine_.equ().data();
  return static_cast<std::uint32_t>(d.blockCounts[static_cast<std::size_t>(engine_.meetIndex(x, z))]) << 4 |
         d.blockCounts[static_cast<std::size_t>(engine_.joinIndex(x, z))];
}

namespace {
// The invariant of a member from the codes of its pairs with the others
// (sorted here). Any function of invariant figures is invariant: mixing
// only makes ties rarer.
std::uint64_t invariantOfCodes(std::uint32_t* codes, std::size_t count) {
  std::sort(codes, codes + count);
  std::uint64_t h = 14695981039346656037ULL;
  for (std::size_t i = 0; i < count; ++i) h = (h ^ codes[i]) * 0x100000001B3ULL;
  return h;
}
}  // namespace

std::uint64_t Census::memberInvariant(std::int32_t x, const std::vector<std::int32_t>& set) const {
  std::uint32_t codes[16];
  std::size_t count = 0;
  for (const std::int32_t z : set) {
    if (z != x) codes[count++] = pairCode(x, z);
  }
  return invariantOfCodes(codes, count);
}

// The member to remove is, of those with the greatest block type (block
// count, then block sizes), the one with the greatest invariant of its meets
// and joins with the others, and of those the canonically first. Most
// extensions are decided by the block types alone. The codes of the pairs
// within the set are found once for all its extensions; an extension adds
// one pair to each member's codes, and those are all of its own.
void Census::keepCanonical(CensusWorkspace& ws, std::uint64_t stabiliser) const {
  const Symmetry& s = *sym_;
  ws.kept.clear();
  ws.keptStabiliser.clear();
  ws.extended = ws.members;
  ws.extended.push_back(0);
  const std::size_t m = ws.extended.size();
  const std::size_t rest = m - 1;
  ws.invariants.resize(m);
  ws.eligible.resize(m);
  std::uint64_t restType = 0;
  for (std::size_t j = 0; j < rest; ++j) restType = std::max(restType, baseInvariant_[static_cast<std::size_t>(ws.extended[j])]);
  // inner[j][0 .. rest - 1): member j's codes with the other members of the set.
  constexpr std::size_t kMost = 16;
  assert(m <= kMost);
  std::uint32_t inner[kMost][kMost];
  bool innerKnown = false;
  for (std::size_t i = 0; i < ws.ys.size(); ++i) {
    const std::int32_t y = ws.ys[i];
    const std::uint64_t type = baseInvariant_[static_cast<std::size_t>(y)];
    if (type < restType) continue;
    std::size_t ties = 1;
    if (type == restType) {
      if (!innerKnown) {
        std::size_t filled[kMost] = {};
        for (std::size_t j = 0; j < rest; ++j) {
          for (std::size_t l = j + 1; l < rest; ++l) {
            const std::uint32_t c = pairCode(ws.extended[j], ws.extended[l]);
            inner[j][filled[j]++] = c;
            inner[l][filled[l]++] = c;
          }
        }
        innerKnown = true;
      }
      ws.extended.back() = y;
      std::uint32_t withY[kMost];
      for (std::size_t j = 0; j < rest; ++j) withY[j] = pairCode(ws.extended[j], y);
      std::uint64_t greatest = 0;
      for (std::size_t j = 0; j < rest; ++j) {
        const bool tied = baseInvariant_[static_cast<std::size_t>(ws.extended[j])] == type;
        std::uint64_t v = 0;
        if (tied) {
          std::uint32_t codes[kMost];
          std::copy(inner[j], inner[j] + rest - 1, codes);
          codes[rest - 1] = withY[j];
          v = invariantOfCodes(codes, rest);
          greatest = std::max(greatest, v);
        }
        ws.invariants[j] = v;
        ws.eligible[j] = tied ? 1 : 0;
      }
      ws.invariants[rest] = invariantOfCodes(withY, rest);
      ws.eligible[rest] = 1;
      greatest = std::max(greatest, ws.invariants[rest]);
      assert(ws.invariants[rest] == memberInvariant(y, ws.extended));
      if (ws.invariants.back() != greatest) continue;
      ties = 0;
      for (std::size_t j = 0; j < m; ++j) {
        ws.eligible[j] = ws.eligible[j] != 0 && ws.invariants[j] == greatest ? 1 : 0;
        ties += ws.eligible[j] != 0 ? 1u : 0u;
      }
    }
    if (ties == 1) {
      // y alone is greatest, so it is the member to remove, and every
      // renaming that fixes the set fixes y: the set's stabiliser is y's
      // within the stabiliser of the rest.
      ws.kept.push_back(y);
      ws.keptStabiliser.push_back(stabiliser / static_cast<std::uint64_t>(ws.orbitSizes[i]));
      continue;
    }
    const Canon canon = s.renamings.canonicalLabel(ws.extended, nullptr, &ws.eligible);
    if (!canon.lastIsFirst) continue;
    ws.kept.push_back(y);
    ws.keptStabiliser.push_back(canon.stabiliser);
  }
}

void Census::findMinimal(const std::vector<std::int32_t>& ys, const std::uint16_t* sizes, CensusWorkspace& ws) const {
  const std::vector<std::int32_t>& set = ws.members;
  ws.minimal.assign(ys.size(), 0);
  ws.open.clear();
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (sizes[ys[i]] == N_) ws.open.push_back(static_cast<std::int32_t>(i));
  }
  if (ws.open.empty()) return;
  // No three partitions generate Equ(n) for n >= 4, so there every
  // generating set of at most four is minimal, without a closure.
  if (n_ >= 4 && k_ <= 4) {
    for (const std::int32_t i : ws.open) ws.minimal[static_cast<std::size_t>(i)] = 1;
    return;
  }
  if (!ws.subEngine) ws.subEngine = engine_.makeWorkspace();
  if (ws.subSizes.size() != static_cast<std::size_t>(N_) + 1) ws.subSizes.assign(static_cast<std::size_t>(N_) + 1, 0);
  const int m = static_cast<int>(set.size());
  // When the set generates alone, every extension has a member to spare.
  if (engine_.closeSet(set.data(), m, *ws.subEngine) == N_) return;
  // The extension y is in every other subset of k - 1: leave out each member
  // of the set in turn, closing only the extensions still in question.
  for (int leave = 0; leave < m && !ws.open.empty(); ++leave) {
    ws.without.clear();
    for (int j = 0; j < m; ++j) {
      if (j != leave) ws.without.push_back(set[static_cast<std::size_t>(j)]);
    }
    if (ws.without.empty()) {
      // k = 2: the other subset is {y} alone, which generates only Equ(1).
      if (N_ == 1) ws.open.clear();
      continue;
    }
    ws.openYs.clear();
    for (const std::int32_t i : ws.open) ws.openYs.push_back(ys[static_cast<std::size_t>(i)]);
    engine_.closeRow(ws.without.data(), m - 1, ws.openYs.data(), ws.openYs.size(), ws.subSizes.data(), *ws.subEngine);
    std::size_t kept = 0;
    for (const std::int32_t i : ws.open) {
      if (ws.subSizes[static_cast<std::size_t>(ys[static_cast<std::size_t>(i)])] != N_) ws.open[kept++] = i;
    }
    ws.open.resize(kept);
  }
  for (const std::int32_t i : ws.open) ws.minimal[static_cast<std::size_t>(i)] = 1;
}

Census::UnitShape Census::unitShape(std::int64_t unit, CensusWorkspace& ws) const {
  const Unit& u = units_[static_cast<std::size_t>(unit)];
  const Parent& parent = parents_[static_cast<std::size_t>(u.parent)];
  UnitShape shape;
  for (std::int32_t c = u.from; c < u.to; ++c) {
    const std::uint64_t stabiliser = prepare(parent, parent.candidates[static_cast<std::size_t>(c)], ws);
    if (stabiliser == 0) continue;
    ++shape.orbits;
    if (method_ == CensusMethod::Orbits) keepCanonical(ws, stabiliser);
    shape.extensions += static_cast<std::int64_t>(method_ == CensusMethod::Orbits ? ws.kept.size() : ws.ys.size());
  }
  return shape;
}

void Census::runUnit(std::int64_t unit, CensusCounts& counts, CensusWorkspace& ws) const {
  const Symmetry& s = *sym_;
  const Unit& u = units_[static_cast<std::size_t>(unit)];
  const Parent& parent = parents_[static_cast<std::size_t>(u.parent)];
  const EquData& d = engine_.equ().data();
  counts.clear(N_);
  ws.closed.clear();
  const std::vector<std::int32_t>& set = ws.members;
  const bool byOrbits = method_ == CensusMethod::Orbits;
  const bool listing = byOrbits && ws.listOrbits;
  for (std::int32_t c = u.from; c < u.to; ++c) {
    const std::uint64_t stabiliser = prepare(parent, parent.candidates[static_cast<std::size_t>(c)], ws);
    if (stabiliser == 0) continue;
    // The orbit of the (k-1)-set: n! renamings over those that fix it.
    const auto weight = static_cast<Wide>(s.factorial / stabiliser);
    ++counts.orbits;
    counts.sets += weight;
    bool comparableInside = false;
    for (std::size_t i = 0; i < set.size(); ++i) {
      for (std::size_t j = i + 1; j < set.size(); ++j) comparableInside |= d.comparable(set[i], set[j]);
    }
    // The block type of the set without its last member, as a sorted list.
    std::uint32_t counts4[16];
    const auto m = set.size();
    for (std::size_t j = 0; j < m; ++j) counts4[j] = d.blockCounts[static_cast<std::size_t>(set[j])];
    std::sort(counts4, counts4 + m);
    auto typeWith = [&](std::int32_t z) {
      const std::uint32_t b = d.blockCounts[static_cast<std::size_t>(z)];
      std::uint32_t type = 0;
      bool placed = false;
      for (std::size_t j = 0; j < m; ++j) {
        if (!placed && b <= counts4[j]) {
          type = type << 4 | b;
          placed = true;
        }
        type = type << 4 | counts4[j];
      }
      if (!placed) type = type << 4 | b;
      return type;
    };
    if (byOrbits) keepCanonical(ws, stabiliser);
    const std::vector<std::int32_t>& ys = byOrbits ? ws.kept : ws.ys;
    std::uint16_t* sizes = ws.sizes.data();
    engine_.closeRow(set.data(), static_cast<int>(m), ys.data(), ys.size(), sizes, *ws.engine);
    findMinimal(ys, sizes, ws);
    for (std::size_t i = 0; i < ys.size(); ++i) {
      const std::int32_t z = ys[i];
      // By orbits the k-set's own orbit; by extensions the (k-1)-set's orbit
      // times the orbit of z under its stabiliser.
      const Wide w = byOrbits ? static_cast<Wide>(s.factorial / ws.keptStabiliser[i])
                              : weight * static_cast<Wide>(ws.orbitSizes[i]);
      const std::uint16_t size = sizes[z];
      counts.sizes[size] += w;
      Stratum& stratum = counts.strata[typeWith(z)];
      stratum.t += w;
      stratum.S += w * size;
      if (byOrbits) {
        ++counts.sizeOrbits[size];
        ++stratum.orbits;
      }
      if (listing) {
        OrbitRecord& o = ws.closed.emplace_back();
        std::copy(set.begin(), set.end(), o.members);
        o.members[m] = z;
        o.k = k_;
        o.size = size;
        o.stabiliser = ws.keptStabiliser[i];
        o.orbitSize = s.factorial / o.stabiliser;
        o.type = typeWith(z);
        bool comparable = comparableInside;
        for (std::size_t j = 0; j < m && !comparable; ++j) comparable = d.comparable(set[j], z);
        o.antichain = !comparable;
        o.minimal = ws.minimal[i] != 0;
      }
      if (ws.minimal[i] != 0) {
        counts.minimal += w;
        if (byOrbits) ++counts.minimalOrbits;
      }
      if (size == N_) {
        stratum.g += w;
        if (byOrbits) ++stratum.generatingOrbits;
        bool comparable = comparableInside;
        for (std::size_t j = 0; j < m && !comparable; ++j) comparable = d.comparable(set[j], z);
        if (comparable) {
          counts.nonAntichain += w;
          stratum.nonAntichain += w;
        }
      }
    }
  }
}

}  // namespace equ
