// quadspan-rand-run.hpp - the run of quadspan-rand from start to end, and its sampling rules.
#pragma once

#include "apps/sampling/sampling.hpp"

namespace equ {

// quadspan-rand's draw (a quadruple with a repeat is drawn again whole), its
// lines in the scan's set notation, and its report.
const SamplingRules& quadspanRandRules();

// Runs the whole program; returns its exit status.
int runQuadspanRand(int argc, const char* const* argv);

}  // namespace equ
