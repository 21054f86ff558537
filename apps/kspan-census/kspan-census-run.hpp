// kspan-census-run.hpp - the run of kspan-census: exact statistics over all k-sets of a partition
// table, computed in journalled units; the report on standard output, progress on standard error.
#pragma once

#include <string>
#include <vector>

#include "src/census.hpp"

namespace equ {

// The report lines of a finished census.
std::vector<std::string> censusReport(const CensusFigures& f, const std::string& listName);

// Runs the whole program; returns its exit status.
int runKspanCensus(int argc, const char* const* argv);

}  // namespace equ
