// census-ranks.hpp - the units of kspan-census over the processes of the run (one without mpirun):
// rank 0 hands the units out and receives their counts, every rank computes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "apps/kspan-census/census-catalogue.hpp"
#include "distrib/units.hpp"
#include "equspan/census.hpp"

namespace equ {

// Takes one finished unit's counts (and, with a catalogue, its orbits that
// may be listed) on rank 0's calling thread (the journal, the catalogue, the
// totals, the progress line).
using CensusDeliver = std::function<void(std::int64_t unit, const CensusCounts& counts,
                                         const std::vector<CatalogueCandidate>& candidates)>;

// Rank 0: runs the units in todo over every rank of the process group on
// `threads` threads each and passes each unit's counts to deliver. With a
// catalogue (a filter), and on one process, they go out and reach deliver in
// the order of todo (the catalogue's first-of-size and its journal marks
// depend on it); otherwise the largest go out first and reach deliver as
// they finish.
// Returns how the run ended; after anything but Complete, units may still be
// computing: report and end with leaveProcess.
UnitsOutcome runCensusUnits(const CensusUnits& census, const std::vector<std::int64_t>& todo, int threads,
                            const std::atomic<bool>& stop, const CatalogueFilter* catalogue,
                            const CensusDeliver& deliver);

// A unit's counts (and candidates) as bytes between ranks: its journal record,
// whose checksum decode checks, then the candidates' lines. N: the table's
// size; catalogued: whether rank 0 takes candidates (bytes with candidates
// are damaged otherwise).
UnitCodec censusCodec(std::int32_t N, bool catalogued);

// Every other rank: computes the units rank 0 hands it until none is left.
// Returns the exit status after a complete run; ends the process after a stop.
int runCensusWorker(const CensusUnits& census, int threads, const std::atomic<bool>& stop);

}  // namespace equ
