// orbits.cpp - renamings of {1..7} acting on partitions and on sets of them: an image, the orbit
// of a set with its least image, and how the orbit tells two sets apart up to renaming.
//
//   cmake -S examples -B build-example -DCMAKE_PREFIX_PATH=<equspan's prefix>
//   cmake --build build-example && build-example/orbits
#include <cstdio>
#include <vector>

#include <equspan/equspan.hpp>

namespace {

void show(const char* what, const std::vector<std::int32_t>& set) {
  std::printf("%s:", what);
  for (const std::int32_t x : set) std::printf(" %d", x);
  std::printf("\n");
}

}  // namespace

int main() {
  try {
    const equ::Equ equ7(7);
    const equ::Renamings renamings(equ7);  // the 7! = 5040 renamings, as tables: build it once
    // A renaming is given by its images: 1 -> 2 -> 3 -> ... -> 7 -> 1.
    const std::vector<int> shift{2, 3, 4, 5, 6, 7, 1};
    std::printf("12|34|567 renamed: %s\n", renamings.image(equ7.parse("12|34|567"), shift).text().c_str());

    const std::vector<std::int32_t> set{222, 521, 590, 843};
    const std::vector<std::int32_t> renamed = renamings.image(set, shift);
    show("the set", set);
    show("renamed", renamed);

    // Renaming preserves meet and join: every set of an orbit generates a
    // sublattice of the same size, so one set per orbit is enough to close.
    const equ::Orbit orbit = renamings.orbit(set);
    show("least image", orbit.representative);
    std::printf("orbit of %llu sets, stabiliser of order %llu (%llu * %llu = 7!)\n",
                static_cast<unsigned long long>(orbit.size), static_cast<unsigned long long>(orbit.stabiliser),
                static_cast<unsigned long long>(orbit.size), static_cast<unsigned long long>(orbit.stabiliser));
    std::printf("same orbit as the renamed set: %s; sizes %d and %d\n",
                renamings.orbit(renamed).representative == orbit.representative ? "yes" : "no",
                equ::spanSize(equ7, set), equ::spanSize(equ7, renamed));
    return 0;
  } catch (const equ::Error& e) {
    std::fprintf(stderr, "orbits: %s\n", e.what());
    return 1;
  }
}
