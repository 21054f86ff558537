// quadspan-rand-run.cpp - quadspan-rand: random four-sets of partitions, listed
// with the scan's result line so the sieve can read them.
#include "apps/quadspan-rand/quadspan-rand-run.hpp"

#include "partcore/result-line.hpp"

namespace equ {

namespace {

// The whole quadruple is drawn again when any two indices coincide.
void drawQuadruple(Random& rng, std::uint32_t N, std::int32_t, std::int32_t* x) {
  for (;;) {
    for (int l = 0; l < 4; ++l) x[l] = static_cast<std::int32_t>(1 + rng.below(N));
    if (x[0] != x[1] && x[0] != x[2] && x[0] != x[3] && x[1] != x[2] && x[1] != x[3] && x[2] != x[3]) return;
  }
}

std::string quadResultLine(const std::int32_t* index, std::int32_t, std::int32_t n) {
  return fourSetResultLine(index, n);
}

std::string quadSizeLine(const std::int32_t* index, std::int32_t, std::int32_t c) { return fourSetSizeLine(index, c); }

std::vector<std::string> quadReport(std::int32_t, const SampleTotals& totals, std::int32_t n, std::int32_t N) {
  return reportLines("n=" + std::to_string(n) + ". Out of " + std::to_string(totals.t) + " 4-sets, there are " +
                         std::to_string(totals.g) + " generating ones,",
                     4, totals, N);
}

constexpr SamplingRules kQuadspanRandRules{Program::QuadspanRand, false,          ReferenceClosure::FlagScan,
                                           drawQuadruple,         quadResultLine, quadSizeLine,
                                           quadReport,            "."};

}  // namespace

const SamplingRules& quadspanRandRules() { return kQuadspanRandRules; }

int runQuadspanRand(int argc, const char* const* argv) { return runSampler(kQuadspanRandRules, argc, argv); }

}  // namespace equ
