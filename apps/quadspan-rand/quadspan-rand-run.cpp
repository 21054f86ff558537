// quadspan-rand-run.cpp - quadspan-rand: random four-sets of partitions.
#include "apps/quadspan-rand/quadspan-rand-run.hpp"

#include "apps/sampling/sampling.hpp"

namespace equ {

int runQuadspanRand(int argc, const char* const* argv) { return runSampler(Program::QuadspanRand, argc, argv); }

}  // namespace equ
