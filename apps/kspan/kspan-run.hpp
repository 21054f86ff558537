// kspan-run.hpp - the run of kspan from start to end, and its sampling rules.
#pragma once

#include "apps/sampling/sampling.hpp"

namespace equ {

// kspan's draw (a repeated index is drawn again), lines and report.
const SamplingRules& kspanRules();

// Runs the whole program; returns its exit status.
int runKspan(int argc, const char* const* argv);

}  // namespace equ
