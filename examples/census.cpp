// census.cpp - every 4-set of partitions of {1..6}, by orbits under the renamings of {1..6}: how
// many generate Equ(6), and, through an orbit visitor, how many of the generating orbits hold two
// comparable partitions.
//
//   cmake -S examples -B build-example -DCMAKE_PREFIX_PATH=<equspan's prefix>
//   cmake --build build-example && build-example/census
#include <cstdio>
#include <string>

#include <equspan/equspan.hpp>

int main() {
  try {
    const equ::Equ equ6(6);
    std::uint64_t nonAntichainOrbits = 0;
    equ::CensusOptions options;
    options.threads = 2;
    // Only the generating orbits reach the visitor; the filter runs inside the census.
    options.filter = equ::OrbitFilter::parse({"generating"}, 4);
    options.visit = [&](const equ::OrbitRecord& orbit) {
      if (!orbit.antichain) ++nonAntichainOrbits;
    };
    const equ::CensusFigures f = equ::census(equ6, 4, options);
    std::printf("g = %s of the %s 4-sets generate Equ(6)\n", equ::wideText(f.g).c_str(), equ::wideText(f.t).c_str());
    std::printf("orbits of 4-sets: %llu, of generating ones: %llu, of generating non-antichains: %llu\n",
                static_cast<unsigned long long>(f.setOrbits), static_cast<unsigned long long>(f.generatingOrbits),
                static_cast<unsigned long long>(nonAntichainOrbits));
    return 0;
  } catch (const equ::Error& e) {
    std::fprintf(stderr, "census: %s\n", e.what());
    return 1;
  }
}
