// library-bench.cpp - the library's calls against the engine they stand on,
// on the same sets in one run: spanSize of random Part(7) four-sets against
// the engine's own closeSet (the ratio should be 1), and whole spans with
// elements and covering pairs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "equspan/equspan.hpp"
#include "src/engine.hpp"

namespace {

std::vector<std::int32_t> randomSets(std::int32_t N, int k, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::int32_t> sets;
  for (int i = 0; i < count; ++i) {
    std::vector<std::int32_t> s;
    while (static_cast<int>(s.size()) < k) {
      const auto x = static_cast<std::int32_t>(random() % static_cast<unsigned>(N)) + 1;
      if (std::find(s.begin(), s.end(), x) == s.end()) s.push_back(x);
    }
    sets.insert(sets.end(), s.begin(), s.end());
  }
  return sets;
}

constexpr int kSets = 4096;

void EngineCloseSet(benchmark::State& state) {
  const equ::Equ e(static_cast<int>(state.range(0)));
  const equ::ClosureEngine& engine = e.engine();
  const auto ws = engine.makeWorkspace();
  const auto sets = randomSets(e.N(), 4, kSets, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.closeSet(&sets[i * 4], 4, *ws));
    i = (i + 1) % kSets;
  }
}

void LibrarySpanSize(benchmark::State& state) {
  const equ::Equ e(static_cast<int>(state.range(0)));
  const auto sets = randomSets(e.N(), 4, kSets, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(equ::spanSize(e, std::span(sets).subspan(i * 4, 4)));
    i = (i + 1) % kSets;
  }
}

// The four partitions that generate Equ(7): 877 elements, 4802 covering pairs.
void LibrarySpanHasseGenerating(benchmark::State& state) {
  const equ::Equ e(7);
  const std::vector<std::int32_t> set{222, 521, 590, 843};
  for (auto _ : state) benchmark::DoNotOptimize(equ::span(e, set).covers.size());
}

// Random four-sets, most of them not generating, with their Hasse diagrams.
void LibrarySpanHasseRandom(benchmark::State& state) {
  const equ::Equ e(static_cast<int>(state.range(0)));
  const auto sets = randomSets(e.N(), 4, kSets, 2);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(equ::span(e, std::span(sets).subspan(i * 4, 4)).covers.size());
    i = (i + 1) % kSets;
  }
}

}  // namespace

BENCHMARK(EngineCloseSet)->Arg(6)->Arg(7)->Arg(8);
BENCHMARK(LibrarySpanSize)->Arg(6)->Arg(7)->Arg(8);
BENCHMARK(LibrarySpanHasseGenerating)->Unit(benchmark::kMillisecond);
BENCHMARK(LibrarySpanHasseRandom)->Arg(6)->Arg(7)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
