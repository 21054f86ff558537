// census-report.hpp - what kspan-census tells of a finished census: the report lines on standard
// output and the summary's JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/kspan-census/census-options.hpp"
#include "apps/summary/summary-format.hpp"
#include "equspan/census.hpp"

namespace equ {

// The report lines of a finished census. containing: the block notation of
// f.containing, in its order.
std::vector<std::string> censusReport(const CensusFigures& f, const std::string& listName,
                                      const std::vector<std::string>& containing = {});

// The summary file's figures; resumedUnits came from the journal, of units in all.
SummaryJson summaryJson(const CensusFigures& f, const Options& o, double seconds, std::int64_t resumedUnits,
                        std::int64_t units, const std::vector<std::string>& containing = {});

}  // namespace equ
