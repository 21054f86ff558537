// kspan-census-run.hpp - the run of kspan-census: exact statistics over all k-sets of a partition
// table, computed in journalled units; the report on standard output, progress on standard error.
#pragma once

namespace equ {

// Runs the whole program; returns its exit status.
int runKspanCensus(int argc, const char* const* argv);

}  // namespace equ
