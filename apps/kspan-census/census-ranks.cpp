// census-ranks.cpp - a unit's counts travel as its journal record (with its checksum), so what rank 0
// receives is checked before it is journalled and added, exactly as a record read back on --resume.
#include "apps/kspan-census/census-ranks.hpp"

#include <memory>
#include <stdexcept>
#include <string>

#include "partcore/census-journal.hpp"
#include "partcore/table.hpp"
#include "platform/exit-status.hpp"

namespace equ {

namespace {

UnitRun unitRun(const Census& census, int threads) {
  // Shared with the threads: after a stop they may still be inside a unit.
  auto ws = std::make_shared<std::vector<std::unique_ptr<CensusWorkspace>>>();
  for (int w = 0; w < threads; ++w) ws->push_back(census.makeWorkspace());
  return [&census, ws](std::int64_t unit, int worker) {
    if (unit < 0 || unit >= census.unitCount()) throw std::out_of_range("no such unit");
    CensusCounts counts;
    census.runUnit(unit, counts, *(*ws)[static_cast<std::size_t>(worker)]);
    return journalRecord(unit, counts);
  };
}

UnitsOptions unitsOptions(int threads, const std::atomic<bool>& stop) {
  UnitsOptions options;
  options.threads = threads;
  options.stop = &stop;
  return options;
}

}  // namespace

UnitsOutcome runCensusOverRanks(const Census& census, const std::vector<std::int64_t>& todo, int threads,
                                const std::atomic<bool>& stop, const CensusDeliver& deliver) {
  std::vector<WorkUnit> units;
  units.reserve(todo.size());
  // A unit's time grows with the candidates it tries; the units of one
  // representative go out one after another (largest representatives
  // first), so that a rank's thread keeps what it learnt about the
  // representative's pair from one unit to the next, as in a one-process
  // run; handed out singly, largest first, its units would scatter over the
  // threads and each thread would learn the same pair again.
  for (const std::int64_t u : todo) units.push_back({u, static_cast<double>(census.parentCandidates(u))});
  const std::int32_t N = table().N;
  const UnitDone done = [&](std::int64_t id, std::string_view bytes) {
    CensusCounts counts;
    std::int64_t unit = -1;
    if (bytes.empty() || bytes.back() != '\n' || !parseJournalRecord(bytes.substr(0, bytes.size() - 1), N, unit, counts) ||
        unit != id) {
      throw std::runtime_error("the counts of unit " + std::to_string(id) + " arrived damaged");
    }
    deliver(unit, counts, {});
  };
  return runUnits(units, unitRun(census, threads), done, unitsOptions(threads, stop));
}

int runCensusWorker(const Census& census, int threads, const std::atomic<bool>& stop) {
  const UnitsOutcome outcome = runUnits({}, unitRun(census, threads), {}, unitsOptions(threads, stop));
  if (outcome.end == UnitsEnd::Complete) return kExitOk;
  leaveProcess(outcome.end == UnitsEnd::Stopped ? kExitInterrupted : kExitFatal);
}

}  // namespace equ
