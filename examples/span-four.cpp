// span-four.cpp - four partitions of {1..7} in block notation: do they
// generate Equ(7), and what else is there to know about their sublattice?
//
//   cmake -S examples -B build-example -DCMAKE_PREFIX_PATH=<equspan's prefix>
//   cmake --build build-example && build-example/span-four
#include <cstdio>
#include <vector>

#include <equspan/equspan.hpp>

int main(int argc, char** argv) {
  try {
    const equ::Equ equ7(7);
    std::vector<equ::Partition> set;
    if (argc > 1) {
      for (int i = 1; i < argc; ++i) set.push_back(equ7.parse(argv[i]));
    } else {
      for (const char* text : {"12|34|567", "1357|246", "14|25|36|7", "17|23|45|6"})
        set.push_back(equ::Partition::parse(text, 7));
    }
    const equ::Sublattice s = equ::span(equ7, set);
    for (const std::int32_t i : s.members) std::printf("%4d  %s\n", i, equ7[i].text().c_str());
    std::printf("sublattice of %d elements, %d covering pairs: %s Equ(7)\n", s.size,
                static_cast<int>(s.covers.size()), s.generates ? "all of" : "not all of");
    const equ::Orbit orbit = equ::Renamings(equ7).orbit(s.members);
    std::printf("orbit of %llu sets under the renamings of {1..7}, stabiliser of order %llu\n",
                static_cast<unsigned long long>(orbit.size), static_cast<unsigned long long>(orbit.stabiliser));
    return 0;
  } catch (const equ::Error& e) {
    std::fprintf(stderr, "span-four: %s\n", e.what());
    return 1;
  }
}
