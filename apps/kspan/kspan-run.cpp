// kspan-run.cpp - kspan: random k-sets of partitions (k from 2 to 8), listed as
// "The a- b- c- d-th partitions ...".
#include "apps/kspan/kspan-run.hpp"

#include "equspan/sampling.hpp"

namespace equ {

namespace {

// Builds the shared prefix of both lines: for k=3 and indices 5, 9, 12 it gives "The 5- 9- 12-",
// each index followed by a dash, so callers append "th partitions ..." directly.
std::string indexList(const std::int32_t* index, std::int32_t k) {
  std::string text = "The";
  for (std::int32_t l = 0; l < k; ++l) {
    text += ' ';
    text += std::to_string(index[l]);
    text += '-';
  }
  return text;
}

// The line for a set whose closure is all of Equ(n); n is the third argument.
std::string kspanResultLine(const std::int32_t* index, std::int32_t k, std::int32_t n) {
  return indexList(index, k) + "th partitions generate Equ(" + std::to_string(n) + ").";
}

std::string kspanSizeLine(const std::int32_t* index, std::int32_t k, std::int32_t c) {
  return indexList(index, k) + "th partitions generate a sublattice of size " + std::to_string(c);
}

// Builds only the opening sentence, with n, k, the sets drawn (t) and the generating ones (g);
// reportLines adds the remaining lines from the totals and N.
std::vector<std::string> kspanReport(std::int32_t k, const SampleTotals& totals, std::int32_t n, std::int32_t N) {
  const std::string ks = std::to_string(k);
  return reportLines("n=" + std::to_string(n) + " g=" + ks + " Out of " + std::to_string(totals.t) + " " + ks +
                         "-sets, there are " + std::to_string(totals.g) + " generating ones,",
                     k, totals, N);
}

// kspan's sampling rules: the draw, the two line builders, the report and its closing text are
// kspan's own, picked up by runSampler.
constexpr SamplingRules kKspanRules{Program::Kspan,     true,          ReferenceClosure::MemberList,
                                    drawDistinct,       kspanResultLine, kspanSizeLine,
                                    kspanReport,        " or a smaller subset size."};

}  // namespace

const SamplingRules& kspanRules() { return kKspanRules; }

int runKspan(int argc, const char* const* argv) { return runSampler(kKspanRules, argc, argv); }

}  // namespace equ
