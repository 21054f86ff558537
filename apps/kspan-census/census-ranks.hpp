// census-ranks.hpp - kspan-census over the processes of an MPI run: rank 0 hands the units out and
// receives their counts, the other ranks only compute. One process computes without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "distrib/units.hpp"
#include "partcore/census.hpp"

namespace equ {

// Takes one finished unit's counts (and its catalogue lines, none over the
// ranks) on rank 0's calling thread (the journal, the totals, the progress line).
using CensusDeliver = std::function<void(std::int64_t unit, const CensusCounts& counts, std::string_view lines)>;

// Rank 0: runs the units in todo over every rank of the process group on
// `threads` threads each, largest unit first, and passes each unit's counts
// to deliver. Returns how the run ended; after anything but Complete, units
// may still be computing: report and end with leaveProcess.
UnitsOutcome runCensusOverRanks(const Census& census, const std::vector<std::int64_t>& todo, int threads,
                                const std::atomic<bool>& stop, const CensusDeliver& deliver);

// Every other rank: computes the units rank 0 hands it until none is left.
// Returns the exit status after a complete run; ends the process after a stop.
int runCensusWorker(const Census& census, int threads, const std::atomic<bool>& stop);

}  // namespace equ
