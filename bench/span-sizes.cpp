// span-sizes - the C++ side of bench/python-span: equ::spanSizes over sets
// read from a file of int32 indices, k per set, timed without the reading.
//   span-sizes <n> <k> <threads> <repeats> <file>
// Prints one JSON line: the seconds of every repeat and the sum of the sizes.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "equspan/equspan.hpp"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: span-sizes <n> <k> <threads> <repeats> <file>\n";
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const int k = std::atoi(argv[2]);
  const int threads = std::atoi(argv[3]);
  const int repeats = std::atoi(argv[4]);
  std::ifstream in(argv[5], std::ios::binary);
  std::vector<std::int32_t> sets;
  for (std::int32_t i = 0; in.read(reinterpret_cast<char*>(&i), sizeof i);) sets.push_back(i);
  try {
    const equ::Equ e(n);
    // The engine is built on first use, as in the Python run before its timing.
    const std::vector<std::int32_t> first(sets.begin(), sets.begin() + k);
    equ::spanSizes(e, first, k, threads);
    std::cout << "{\"seconds\": [";
    std::int64_t sum = 0;
    for (int r = 0; r < repeats; ++r) {
      const auto start = std::chrono::steady_clock::now();
      const std::vector<std::int32_t> sizes = equ::spanSizes(e, sets, k, threads);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      sum = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
      std::cout << (r ? ", " : "") << seconds;
    }
    std::cout << "], \"sum\": " << sum << "}" << std::endl;
  } catch (const equ::Error& error) {
    std::cerr << "span-sizes: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
