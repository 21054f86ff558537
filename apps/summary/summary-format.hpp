// summary-format.hpp - the one JSON form of --summary=FILE that every program
// writes: the keys every summary shares (the run, its totals, its histogram of
// sublattice sizes), built here, and each program's own keys added beside
// them. docs/summary.schema.json describes the whole form.
//
// Counts of sets or orbits and sums of sizes are decimal strings, in every
// program and whatever their size: some outgrow 64 bits, and many JSON
// readers keep only 53 bits of a number. Sizes, n, N, k, indices, units,
// threads and processes are JSON integers; shares and means are numbers.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "src/census.hpp"

namespace equ {

using SummaryJson = nlohmann::ordered_json;

// Raised whenever the shared keys change in a way an old reader would misread.
inline constexpr int kSummaryFormat = 2;

// What every summary says of its run.
struct SummaryRun {
  std::string program;  // the program's name
  std::string input;    // the list file, as given
  std::int32_t n = 0, N = 0, k = 0;
  bool finished = true;  // false for a run stopped before its end
  double elapsedSeconds = 0.0;
  int threads = 1, processes = 1;
};

// The totals of a run that counts or draws sets.
struct SummaryTotals {
  // True when t is every set of the run's range (a census, a scan), false
  // when the sets were drawn at random: the share's interval is then the 95 %
  // Wilson interval and the mean has a standard error.
  bool exact = false;
  Wide t = 0, g = 0, S = 0;
  std::vector<Wide> sizes;  // [c]: the sets whose sublattice has c partitions
};

// An exact count as a summary writes it.
std::string countText(Wide count);

// The shared keys, in their order: summary_format, program, version, input,
// n, N, k, finished, then (with totals) exact, t, g, share, S, mean and
// histogram, then elapsed_seconds, threads and processes. A program adds its
// own keys after these; the histogram is a list of {"size", "sets"} in
// ascending size, to whose entries a program may add keys of its own.
SummaryJson summaryOf(const SummaryRun& run, const SummaryTotals* totals);

}  // namespace equ
