// summary.hpp - the JSON summary of a run (--summary=FILE): what the text
// report says, the parameters that repeat the run, and the figures a script
// wants (an interval for a sampled share, the histogram of sublattice sizes).
// The text files and the console are the same with or without it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "frontend/program.hpp"
#include "partcore/size-stats.hpp"

namespace equ {

using SummaryJson = nlohmann::ordered_json;

// True when the run was given --summary=FILE.
bool summaryWanted();
// Before the banner: a summary file that exists already is refused (status 1),
// so a long run never ends unable to write it.
void checkSummaryName();

// program, version, list file, n and N.
SummaryJson summaryHead(Program program);
// t, g and S; the share (with its 95 % Wilson interval when sampled), the
// mean size with its standard error, and the size histogram (size -> count).
void addTotals(SummaryJson& summary, std::int64_t t, std::int64_t g, std::int64_t S, const SizeHistogram& sizes,
               bool sampled);
// Creates the summary file exclusively and writes the object to it.
void writeSummary(const SummaryJson& summary);

}  // namespace equ
