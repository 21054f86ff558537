// iso-types.cpp - the census of isomorphism types over the census's units.
#include "equspan/iso-types.hpp"

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "equspan/sublattice.hpp"
#include "src/census-loop.hpp"

namespace equ {

// Merging is order-free: a type new here is copied whole, while for a type already present the set
// and orbit counts are summed and the lexicographically smaller representative is kept.
void IsoTypeCounts::add(const IsoTypeCounts& other) {
  for (const auto& [type, tally] : other.types) {
    auto [at, fresh] = types.try_emplace(type, tally);
    if (fresh) continue;
    IsoTypeTally& mine = at->second;
    mine.sets += tally.sets;
    mine.orbits += tally.orbits;
    if (tally.representative < mine.representative) mine.representative = tally.representative;
  }
}

// Spans the partitions with n - 1 blocks once, so that every orbit covering all of Equ(n) can
// reuse this type instead of labelling N elements again.
LatticeType wholeLatticeType(const Equ& equ) {
  // The atoms generate Equ(n); its covers are computed without closing.
  std::vector<std::int32_t> atoms;
  for (std::int32_t x = 1; x <= equ.N(); ++x)
    if (equ[x].blockCount() == equ.n() - 1) atoms.push_back(x);
  if (atoms.empty()) atoms.push_back(1);  // Equ(1): the one partition
  return latticeType(span(equ, atoms, SpanDetail::Hasse));
}

void runIsoTypesUnit(const CensusUnits& units, std::int64_t unit, CensusUnits::Workspace& ws, const LatticeType& whole,
                     CensusCounts& counts, IsoTypeCounts& types) {
  // Only the orbit method records orbits in the workspace, which the loop below reads after
  // runUnit.
  if (units.method() != CensusMethod::Orbits)
    throw InputError("the census of isomorphism types meets every orbit once only by orbits");
  units.runUnit(unit, counts, ws);
  const Equ& equ = units.equ();
  for (const OrbitRecord& o : CensusUnits::orbits(ws)) {
    // Sorted members make the representative a set, so comparing two representatives compares sets
    // and not the order the orbit listed them in.
    std::vector<std::int32_t> members(o.members, o.members + o.k);
    std::sort(members.begin(), members.end());
    // An orbit whose span has all N partitions is the whole lattice, whose type is passed in.
    LatticeType type = o.size == equ.N() ? whole : latticeType(span(equ, members, SpanDetail::Hasse));
    IsoTypeTally& tally = types.types[std::move(type)];
    // One orbit stands for orbitSize k-sets, so sets grows by that and orbits by one.
    tally.sets += o.orbitSize;
    ++tally.orbits;
    // An empty representative marks a tally just created by the map lookup above.
    if (tally.representative.empty() || members < tally.representative) tally.representative = std::move(members);
  }
}

// Sums the tallies by lattice size and checks the total, each size's k-sets and, where figures has
// them, each size's orbits against the census figures; any mismatch throws.
std::vector<IsoTypeEntry> isoTypeEntries(const CensusFigures& figures, const IsoTypeCounts& total) {
  std::vector<Wide> sets(figures.sizes.size(), 0);
  std::vector<std::uint64_t> orbits(figures.sizes.size(), 0);
  std::vector<IsoTypeEntry> entries;
  Wide all = 0;
  for (const auto& [type, tally] : total.types) {
    const auto size = static_cast<std::size_t>(type.size);
    // Sizes index the figures' vectors, so a size at or past their length has no slot.
    if (size >= sets.size()) throw Error("the census of isomorphism types met a lattice larger than Equ(n)");
    sets[size] += tally.sets;
    orbits[size] += tally.orbits;
    all += tally.sets;
    entries.push_back({type, tally.sets, tally.orbits, tally.representative});
  }
  auto fail = [](const std::string& what) { throw Error("the census of isomorphism types failed its check: " + what); };
  if (all != figures.t) fail("its k-sets sum to " + wideText(all) + ", not t = " + wideText(figures.t));
  for (std::size_t c = 0; c < sets.size(); ++c) {
    if (sets[c] != figures.sizes[c])
      fail("its k-sets of size " + std::to_string(c) + " sum to " + wideText(sets[c]) + ", not " +
           wideText(figures.sizes[c]));
    if (c < figures.sizeOrbits.size() && orbits[c] != figures.sizeOrbits[c])
      fail("its orbits of size " + std::to_string(c) + " sum to " + std::to_string(orbits[c]) + ", not " +
           std::to_string(figures.sizeOrbits[c]));
  }
  // By size, then by key: the order of the printed tables.
  std::vector<std::pair<std::string, std::size_t>> order;
  for (std::size_t i = 0; i < entries.size(); ++i) order.emplace_back(entries[i].type.key(), i);
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    const std::int32_t sa = entries[a.second].type.size, sb = entries[b.second].type.size;
    // Keys are hashes and two types could share one, so the full type comparison breaks such ties
    // and keeps the order deterministic.
    return sa != sb ? sa < sb : a.first != b.first ? a.first < b.first : entries[a.second].type < entries[b.second].type;
  });
  std::vector<IsoTypeEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& [key, i] : order) sorted.push_back(std::move(entries[i]));
  return sorted;
}

namespace {

struct UnitTypes {
  CensusCounts counts;
  IsoTypeCounts types;
};

constexpr std::int32_t kMostThreads = 1024;

}  // namespace

IsoTypeCensus isoTypeCensus(const Equ& equ, std::int32_t k, const CensusOptions& options) {
  // For example, 0 requested threads become 1 and 5000 become 1024.
  const std::int32_t threads = std::clamp(options.threads, 1, kMostThreads);
  const CensusUnits units(equ, k, CensusMethod::Orbits, threads);
  const LatticeType whole = wholeLatticeType(equ);
  const std::int64_t count = units.unitCount();
  std::vector<std::unique_ptr<CensusUnits::Workspace>> ws;
  // One workspace per worker, picked by worker number, so that no two workers write to the same
  // one.
  for (std::int32_t w = 0; w < threads; ++w) ws.push_back(units.makeWorkspace(true));
  CensusCounts total;
  total.clear(equ.N());
  IsoTypeCounts types;
  runCensusLoop<UnitTypes>(
      options, threads, count, "the census of isomorphism types",
      [&](std::int64_t unit, UnitTypes& r, int worker) {
        // Clearing first means that what the merge step receives for this unit holds only this
        // unit's orbits.
        r.types.types.clear();
        runIsoTypesUnit(units, unit, *ws[static_cast<std::size_t>(worker)], whole, r.counts, r.types);
      },
      [&](std::int64_t, UnitTypes& r) {
        total.add(r.counts);
        types.add(r.types);
      });
  IsoTypeCensus result;
  result.figures = units.figures(total);
  // The figures must pass their own check before the types are checked against them.
  if (!result.figures.failedCheck.empty()) throw Error("the census's self-check failed: " + result.figures.failedCheck);
  result.types = isoTypeEntries(result.figures, types);
  result.units = count;
  return result;
}

}  // namespace equ
