// iso-types-units.cpp - the cost of kspan-census --iso-types from a random
// sample of units: each unit run twice on one thread, as the census alone and
// with every orbit's sublattice labelled, timed on the thread's processor
// clock; prints the time per orbit of both, their ratio, and the whole run's
// estimate (the sample's mean time per unit times the units).
//   iso-types-units <n> [k=4] [--sample=M] [--seed=S]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "equspan/equspan.hpp"

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: iso-types-units <n> [k=4] [--sample=M] [--seed=S]\n");
    return 1;
  }
  const int n = std::atoi(argv[1]);
  int k = 4;
  std::int64_t sample = 200;
  unsigned seed = 1;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--sample=", 0) == 0) {
      sample = std::atoll(a.c_str() + 9);
    } else if (a.rfind("--seed=", 0) == 0) {
      seed = static_cast<unsigned>(std::atoi(a.c_str() + 7));
    } else {
      k = std::atoi(a.c_str());
    }
  }
  const equ::Equ equ(n);
  const equ::CensusUnits units(equ, k);
  const equ::LatticeType whole = equ::wholeLatticeType(equ);
  auto ws = units.makeWorkspace(true);
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::int64_t> pick(0, units.unitCount() - 1);
  sample = std::min(sample, units.unitCount());
  equ::CensusCounts counts;
  double plain = 0, typed = 0;
  std::uint64_t orbits = 0, labelled = 0;
  for (std::int64_t s = 0; s < sample; ++s) {
    const std::int64_t u = sample == units.unitCount() ? s : pick(rng);
    double t0 = threadSeconds();
    units.runUnit(u, counts, *ws);
    plain += threadSeconds() - t0;
    equ::IsoTypeCounts types;
    t0 = threadSeconds();
    equ::runIsoTypesUnit(units, u, *ws, whole, counts, types);
    typed += threadSeconds() - t0;
    for (const equ::OrbitRecord& o : equ::CensusUnits::orbits(*ws)) {
      ++orbits;
      if (o.size != equ.N()) ++labelled;
    }
  }
  const double scale = static_cast<double>(units.unitCount()) / static_cast<double>(sample);
  std::printf("Part(%d), k=%d: %lld of %lld units sampled, %llu orbits (%llu labelled)\n", n, k,
              static_cast<long long>(sample), static_cast<long long>(units.unitCount()),
              static_cast<unsigned long long>(orbits), static_cast<unsigned long long>(labelled));
  std::printf("per orbit: census %.1f us, with types %.1f us (ratio %.2f)\n", plain / static_cast<double>(orbits) * 1e6,
              typed / static_cast<double>(orbits) * 1e6, typed / plain);
  std::printf("estimated whole run on one core: census %.0f s, with types %.0f s (%.2f h on 2 cores)\n", plain * scale,
              typed * scale, typed * scale / 2 / 3600);
  return 0;
}
