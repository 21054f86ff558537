// census-ranks.cpp - a unit's counts reach the delivering thread as they are within a process; from
// another rank they travel as the unit's journal record (with its checksum), so what rank 0 receives
// is checked before it is journalled and added, exactly as a record read back on --resume; a
// catalogue's candidates follow the record.
#include "apps/kspan-census/census-ranks.hpp"

#include <any>
#include <memory>
#include <stdexcept>
#include <string>

#include "partcore/census-journal.hpp"
#include "platform/exit-status.hpp"

namespace equ {

namespace {

// What a unit's run hands to its delivery.
struct UnitCounts {
  CensusCounts counts;
  std::vector<CatalogueCandidate> candidates;
};

UnitRun unitRun(const CensusUnits& census, int threads, const CatalogueFilter* catalogue) {
  // Shared with the threads: after a stop they may still be inside a unit.
  auto ws = std::make_shared<std::vector<std::unique_ptr<CensusUnits::Workspace>>>();
  for (int w = 0; w < threads; ++w) ws->push_back(census.makeWorkspace(catalogue != nullptr));
  return [&census, ws, catalogue](std::int64_t unit, int worker) {
    if (unit < 0 || unit >= census.unitCount()) throw std::out_of_range("no such unit");
    UnitResult result = std::make_any<UnitCounts>();
    UnitCounts& out = std::any_cast<UnitCounts&>(result);
    CensusUnits::Workspace& w = *(*ws)[static_cast<std::size_t>(worker)];
    census.runUnit(unit, out.counts, w);
    if (catalogue != nullptr) {
      out.candidates = catalogueCandidates(census.equ(), census.k(), *catalogue, CensusUnits::orbits(w));
    }
    return result;
  };
}

UnitsOptions unitsOptions(int threads, const std::atomic<bool>& stop) {
  UnitsOptions options;
  options.threads = threads;
  options.stop = &stop;
  return options;
}

}  // namespace

UnitCodec censusCodec(std::int32_t N, bool catalogued) {
  UnitCodec codec;
  codec.encode = [](std::int64_t unit, const UnitResult& result) {
    const UnitCounts& r = std::any_cast<const UnitCounts&>(result);
    return journalRecord(unit, r.counts) + candidateBytes(r.candidates);
  };
  codec.decode = [N, catalogued](std::int64_t id, std::string_view bytes) {
    UnitResult result = std::make_any<UnitCounts>();
    UnitCounts& r = std::any_cast<UnitCounts&>(result);
    std::int64_t unit = -1;
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos || !parseJournalRecord(bytes.substr(0, end), N, unit, r.counts) || unit != id ||
        !readCandidateBytes(bytes.substr(end + 1), r.candidates) || (!catalogued && !r.candidates.empty())) {
      throw std::runtime_error("the counts of unit " + std::to_string(id) + " arrived damaged");
    }
    return result;
  };
  return codec;
}

UnitsOutcome runCensusUnits(const CensusUnits& census, const std::vector<std::int64_t>& todo, int threads,
                            const std::atomic<bool>& stop, const CatalogueFilter* catalogue,
                            const CensusDeliver& deliver) {
  std::vector<WorkUnit> units;
  units.reserve(todo.size());
  // A unit's time grows with the candidates it tries; the units of one
  // representative go out one after another (largest representatives
  // first, or in unit order, where they stand together too), so that a
  // thread keeps what it learnt about the representative's pair from one
  // unit to the next; handed out singly, largest first, its units would
  // scatter over the threads and each thread would learn the same pair again.
  for (const std::int64_t u : todo) units.push_back({u, static_cast<double>(census.parentCandidates(u))});
  const UnitDone done = [&](std::int64_t id, UnitResult&& result) {
    const UnitCounts& r = std::any_cast<const UnitCounts&>(result);
    deliver(id, r.counts, r.candidates);
  };
  UnitsOptions options = unitsOptions(threads, stop);
  // In order where the catalogue needs it, and on one process, where it
  // costs nothing measurable and keeps the journal in unit order; over ranks
  // (many threads) largest first keeps a long unit from running alone at the end.
  if (catalogue != nullptr || processGroup().size == 1) options.handOut = HandOut::InOrder;
  return runUnits(units, unitRun(census, threads, catalogue), done, censusCodec(census.equ().N(), catalogue != nullptr), options);
}

int runCensusWorker(const CensusUnits& census, int threads, const std::atomic<bool>& stop) {
  const UnitsOutcome outcome =
      runUnits({}, unitRun(census, threads, nullptr), {}, censusCodec(census.equ().N(), false), unitsOptions(threads, stop));
  if (outcome.end == UnitsEnd::Complete) return kExitOk;
  leaveProcess(outcome.end == UnitsEnd::Stopped ? kExitInterrupted : kExitFatal);
}

}  // namespace equ
