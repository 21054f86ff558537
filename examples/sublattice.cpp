// sublattice.cpp - what two partitions of {1..6} generate when they do not generate Equ(6): the
// elements, the Hasse diagram (as Graphviz DOT text); then the sizes of many small sets at once.
//
//   cmake -S examples -B build-example -DCMAKE_PREFIX_PATH=<equspan's prefix>
//   cmake --build build-example && build-example/sublattice
#include <cstdio>
#include <map>
#include <vector>

#include <equspan/equspan.hpp>

int main() {
  try {
    const equ::Equ equ6(6);
    const std::vector<std::int32_t> members{equ6.parseIndex("12|34|56"), equ6.parseIndex("123|456")};
    // SpanDetail::Hasse (the default) fills everything; Size and Elements cost less.
    const equ::Sublattice s = equ::span(equ6, members);
    std::printf("size %d of %d, generates Equ(6): %s\n", s.size, equ6.N(), s.generates ? "yes" : "no");
    for (const std::int32_t x : s.elements) std::printf("  %3d  %s\n", x, equ6[x].text().c_str());
    std::printf("covering pairs: %zu, atoms: %zu, coatoms: %zu, comparable members: %zu\n", s.covers.size(),
                s.atoms.size(), s.coatoms.size(), s.comparablePairs.size());
    equ::HasseDotOptions look;
    look.labels = equ::HasseLabels::Indices;
    look.look = equ::HasseLook::BoldMembers;
    std::printf("%s", equ::hasseDot(equ6, s, look).c_str());

    // Many sets at once, k members each, one after another in one vector:
    // every 3-set of 2-block partitions of {1..5}, closed on two threads (the
    // sizes do not depend on the thread count).
    const equ::Equ equ5(5);
    const std::vector<std::int32_t> halves = equ5.partitions(2);
    const std::size_t h = halves.size();
    std::vector<std::int32_t> sets;
    for (std::size_t a = 0; a < h; ++a)
      for (std::size_t b = a + 1; b < h; ++b)
        for (std::size_t c = b + 1; c < h; ++c) sets.insert(sets.end(), {halves[a], halves[b], halves[c]});
    std::map<std::int32_t, int> bySize;
    for (const std::int32_t size : equ::spanSizes(equ5, sets, 3, /*threads=*/2)) ++bySize[size];
    std::printf("3-sets of the %zu two-block partitions of {1..5}: %zu\n", h, sets.size() / 3);
    for (const auto& [size, count] : bySize) std::printf("  %3d generate %2d elements\n", count, size);
    return 0;
  } catch (const equ::Error& e) {
    std::fprintf(stderr, "sublattice: %s\n", e.what());
    return 1;
  }
}
