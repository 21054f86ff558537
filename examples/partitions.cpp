// partitions.cpp - partitions of {1..7} as values, and Part(7), the list that numbers them: block
// notation, meet and join, refinement, and the indices the programs print.
//
//   cmake -S examples -B build-example -DCMAKE_PREFIX_PATH=<equspan's prefix>
//   cmake --build build-example && build-example/partitions
#include <cstdio>

#include <equspan/equspan.hpp>

int main() {
  try {
    // A partition is a value: its base set and the block of each element.
    const equ::Partition p = equ::Partition::parse("12|34|567");
    const equ::Partition q = equ::Partition::parse("17|23|45", 7);  // 6 left out: a singleton
    std::printf("p = %s, q = %s\n", p.text().c_str(), q.text().c_str());
    std::printf("meet %s, join %s\n", p.meet(q).text().c_str(), p.join(q).text().c_str());
    std::printf("p refines its join with q: %s; p and q comparable: %s\n", p <= p.join(q) ? "yes" : "no",
                p <= q || q <= p ? "yes" : "no");

    // Equ(7) numbers the 877 partitions of {1..7} as the list files do.
    const equ::Equ equ7(7);
    std::printf("Part(7) holds %d partitions; p has index %d\n", equ7.N(), equ7.index(p));
    std::printf("index 843 is %s, with %d blocks\n", equ7[843].text().c_str(), equ7.blockCount(843));
    std::printf("atoms: %zu, partitions of 2 blocks: %zu\n", equ7.atoms().size(), equ7.partitions(2).size());

    // Text from a user is an index or block notation; a mistake is an InputError.
    std::printf("\"222\" is index %d, \" 12|34|567 \" index %d\n", equ7.parseIndex("222"),
                equ7.parseIndex(" 12|34|567 "));
    try {
      equ7.parse("12|38");
    } catch (const equ::InputError& e) {
      std::printf("refused: %s\n", e.what());
    }
    return 0;
  } catch (const equ::Error& e) {
    std::fprintf(stderr, "partitions: %s\n", e.what());
    return 1;
  }
}
