// engine-bench.cpp - reference and fast closures on the same work, side by side. Without a command
// it runs the Google Benchmark cases; `scan`, `slice`, `range` and `rangeref` measure whole scans, i1 slices and
// ranges from a start index for bench/compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "partcore/table-equ.hpp"
#include "src/engine.hpp"
#include "src/orbit-scan.hpp"
#include "src/parallel.hpp"
#include "partcore/subset.hpp"
#include "partcore/table.hpp"
#include "tools/partgen/partgen.hpp"

namespace {

using equ::ClosureEngine;
using equ::EngineWorkspace;

// Part(n) in the table (capacity of the small programs up to 7 elements),
// and the engine built from it; both kept while n stays the same.
const ClosureEngine& usePart(int n) {
  static int loaded = 0;
  static std::unique_ptr<ClosureEngine> engine;
  if (loaded != n) {
    const equ::CoreLimits limits = n <= 7 ? equ::kSmallLimits : equ::kLargeLimits;
    equ::initTable(limits);
    const std::vector<std::uint8_t> codes = equ::partitionCodes(n, limits.width);
    std::copy(codes.begin(), codes.end(), equ::table().A0.begin());
    equ::table().N = static_cast<std::int32_t>(codes.size() / static_cast<std::size_t>(limits.width));
    equ::setElementCount(n);
    engine.reset();
    engine = std::make_unique<ClosureEngine>(equ::tableEqu());
    loaded = n;
  }
  return *engine;
}

std::vector<std::array<std::int32_t, 8>> randomSets(std::int32_t N, int k, int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::array<std::int32_t, 8>> sets(static_cast<std::size_t>(count));
  for (auto& s : sets) {
    for (int i = 0; i < k; ++i) {
      for (;;) {
        s[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(rng() % static_cast<std::uint64_t>(N)) + 1;
        if (std::find(s.begin(), s.begin() + i, s[static_cast<std::size_t>(i)]) == s.begin() + i) break;
      }
    }
  }
  return sets;
}

std::int32_t referenceClose(const std::int32_t* set, int k, bool memberList) {
  static equ::PartitionSubset subsets[2];
  static bool ready[2] = {false, false};
  static std::int32_t readyFor[2] = {0, 0};
  equ::PartitionSubset& s = subsets[memberList ? 1 : 0];
  if (!ready[memberList ? 1 : 0] || readyFor[memberList ? 1 : 0] != equ::table().N) {
    equ::initSubset(s, memberList);
    ready[memberList ? 1 : 0] = true;
    readyFor[memberList ? 1 : 0] = equ::table().N;
  }
  return equ::closeIndices(s, set, k, memberList ? equ::ReferenceClosure::MemberList : equ::ReferenceClosure::FlagScan);
}

// Closure of a fixed batch of seeded random k-sets of Part(n), the same
// sets for every path, one batch per iteration. path: 0 fast, 1 flag scan,
// 2 member list, 3 fast without the meet and join tables.
void closeRandomSets(benchmark::State& state, int n, int k, int path, int batch) {
  const ClosureEngine& withTables = usePart(n);
  static std::unique_ptr<ClosureEngine> withoutTables;
  if (path == 3 && (!withoutTables || withoutTables->elementCount() != n))
    withoutTables = std::make_unique<ClosureEngine>(equ::tableEqu(), false);
  const ClosureEngine& engine = path == 3 ? *withoutTables : withTables;
  const bool fast = path == 0 || path == 3;
  const auto sets = randomSets(equ::table().N, k, batch, 12345);
  auto ws = engine.makeWorkspace();
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (const auto& s : sets)
      sum += fast ? engine.closeSet(s.data(), k, *ws) : referenceClose(s.data(), k, path == 2);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * batch);
}

// All sets {i1, i2, i3, i4} of one (i1, i2) pair: scanPair, or the flag scan per set.
void scanOnePair(benchmark::State& state, int n, std::int32_t i1, std::int32_t i2, bool reference) {
  const ClosureEngine& engine = usePart(n);
  const std::int32_t N = equ::table().N;
  auto ws = engine.makeWorkspace();
  std::vector<std::int32_t> sizes;
  std::int64_t sets = 0;
  for (auto _ : state) {
    sizes.clear();
    if (reference) {
      for (std::int32_t i3 = i2 + 1; i3 <= N; ++i3)
        for (std::int32_t i4 = i3 + 1; i4 <= N; ++i4) {
          const std::int32_t set[] = {i1, i2, i3, i4};
          sizes.push_back(referenceClose(set, 4, false));
        }
    } else {
      engine.scanPair(i1, i2, sizes, *ws);
    }
    sets += static_cast<std::int64_t>(sizes.size());
  }
  state.SetItemsProcessed(sets);
}

void registerCases() {
  for (const int n : {6, 7}) {
    for (const int path : {1, 2, 0}) {
      const char* name = path == 0 ? "fast" : path == 1 ? "reference-flagscan" : "reference-memberlist";
      benchmark::RegisterBenchmark(("close4/part" + std::to_string(n) + "/" + name).c_str(), closeRandomSets, n, 4, path,
                                   256)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // One (i1, i2) row each: Part(6) from the start, Part(7) late enough that
  // the reference finishes in seconds.
  for (const auto& row : std::vector<std::array<int, 3>>{{6, 1, 2}, {6, 3, 50}, {7, 5, 700}}) {
    for (const int reference : {1, 0}) {
      benchmark::RegisterBenchmark(("scanpair/part" + std::to_string(row[0]) + "/i1=" + std::to_string(row[1]) +
                                    ",i2=" + std::to_string(row[2]) + "/" + (reference ? "reference" : "fast"))
                                       .c_str(),
                                   scanOnePair, row[0], row[1], row[2], reference != 0)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // kspan-like: 32 random 4-sets per iteration (a few seconds for the reference).
  benchmark::RegisterBenchmark("kspan4/part8/reference-memberlist", closeRandomSets, 8, 4, 2, 32)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("kspan4/part8/fast-without-tables", closeRandomSets, 8, 4, 3, 32)
      ->Unit(benchmark::kMillisecond);
  // The tables' price: building the engine with them and without.
  benchmark::RegisterBenchmark("engine/part8/build-with-tables", [](benchmark::State& state) {
    usePart(8);
    for (auto _ : state) benchmark::DoNotOptimize(std::make_unique<ClosureEngine>(equ::tableEqu(), true));
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine/part8/build-without-tables", [](benchmark::State& state) {
    usePart(8);
    for (auto _ : state) benchmark::DoNotOptimize(std::make_unique<ClosureEngine>(equ::tableEqu(), false));
  })->Unit(benchmark::kMillisecond);
  for (const int n : {8, 9, 10}) {
    benchmark::RegisterBenchmark(("kspan4/part" + std::to_string(n) + "/fast").c_str(), closeRandomSets, n, 4, 0, 32)
        ->Unit(benchmark::kMillisecond);
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// scan n threads [i1 ...]: the fast scan of the given i1 values (all when
// none), split by i2 as quadspan-scan splits it. Prints one line of figures.
int scanCommand(int argc, char** argv) {
  const int n = std::atoi(argv[2]);
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  const ClosureEngine& engine = usePart(n);
  const std::int32_t N = equ::table().N;
  std::vector<std::int32_t> firsts;
  for (int a = 4; a < argc; ++a) firsts.push_back(std::atoi(argv[a]));
  if (firsts.empty())
    for (std::int32_t i1 = 1; i1 <= N; ++i1) firsts.push_back(i1);
  std::vector<std::unique_ptr<EngineWorkspace>> spaces;
  for (int t = 0; t < std::max(threads, 1); ++t) spaces.push_back(engine.makeWorkspace());
  struct Row {
    std::vector<std::int32_t> sizes;
  };
  std::int64_t sets = 0, generating = 0, sum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const std::int32_t i1 : firsts) {
    equ::runOrdered<Row>(
        threads, N - i1,
        [&](std::int64_t j, Row& row, int worker) {
          row.sizes.clear();
          engine.scanPair(i1, i1 + 1 + static_cast<std::int32_t>(j), row.sizes, *spaces[static_cast<std::size_t>(worker)]);
        },
        [&](std::int64_t, Row& row) {
          for (const std::int32_t c : row.sizes) {
            sum += c;
            generating += c == N ? 1 : 0;
          }
          sets += static_cast<std::int64_t>(row.sizes.size());
          return true;
        });
  }
  const double seconds = secondsSince(start);
  std::printf("{\"n\": %d, \"threads\": %d, \"sets\": %lld, \"generating\": %lld, \"sum\": %lld, \"seconds\": %.3f}\n", n,
              threads, static_cast<long long>(sets), static_cast<long long>(generating), static_cast<long long>(sum),
              seconds);
  return 0;
}

// slice n i1 sample: the reference flag-scan closure on `sample` sets of the
// i1 slice spread evenly over it (every m-th set in scan order), as an
// estimate of the whole slice. Prints one line of figures.
int sliceCommand(int argc, char** argv) {
  const int n = std::atoi(argv[2]);
  const auto i1 = static_cast<std::int32_t>(std::atoi(argv[3]));
  const std::int64_t sample = argc > 4 ? std::atoll(argv[4]) : 20000;
  usePart(n);
  const std::int64_t N = equ::table().N;
  const std::int64_t rest = N - i1;
  const std::int64_t total = rest * (rest - 1) * (rest - 2) / 6;
  const std::int64_t step = std::max<std::int64_t>(1, total / std::max<std::int64_t>(sample, 1));
  std::int64_t at = 0, measured = 0, sum = 0, generating = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t i2 = i1 + 1; i2 <= N; ++i2)
    for (std::int32_t i3 = i2 + 1; i3 <= N; ++i3)
      for (std::int32_t i4 = i3 + 1; i4 <= N; ++i4, ++at) {
        if (at % step != 0) continue;
        const std::int32_t set[] = {i1, i2, i3, i4};
        const std::int32_t c = referenceClose(set, 4, false);
        sum += c;
        generating += c == N ? 1 : 0;
        ++measured;
      }
  const double seconds = secondsSince(start);
  std::printf("{\"n\": %d, \"i1\": %d, \"sets\": %lld, \"measured\": %lld, \"generating\": %lld, \"sum\": %lld, "
              "\"seconds\": %.3f, \"estimate\": %.3f}\n",
              n, i1, static_cast<long long>(total), static_cast<long long>(measured), static_cast<long long>(generating),
              static_cast<long long>(sum), seconds, seconds * static_cast<double>(total) / static_cast<double>(measured));
  return 0;
}

// row n count [seed]: the rows of `count` random triples, each closed once and
// extended by every partition (closeRow, as kspan-census does for k = 4),
// one thread. Prints one line per row and one of totals.
int rowCommand(int argc, char** argv) {
  const int n = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  const auto seed = static_cast<std::uint64_t>(argc > 4 ? std::atoll(argv[4]) : 1);
  const ClosureEngine& engine = usePart(n);
  const std::int32_t N = equ::table().N;
  auto ws = engine.makeWorkspace();
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::int32_t> pick(1, N);
  std::vector<std::int32_t> ys(static_cast<std::size_t>(N));
  std::iota(ys.begin(), ys.end(), 1);
  std::vector<std::uint16_t> sizes(static_cast<std::size_t>(N) + 1);
  double total = 0;
  for (int r = 0; r < count; ++r) {
    std::int32_t set[3];
    do {
      for (std::int32_t& x : set) x = pick(random);
    } while (set[0] == set[1] || set[0] == set[2] || set[1] == set[2]);
    const auto start = std::chrono::steady_clock::now();
    engine.closeRow(set, 3, ys.data(), ys.size(), sizes.data(), *ws);
    const double seconds = secondsSince(start);
    total += seconds;
    std::int64_t sum = 0, generating = 0;
    for (std::int32_t y = 1; y <= N; ++y) {
      sum += sizes[static_cast<std::size_t>(y)];
      generating += sizes[static_cast<std::size_t>(y)] == N ? 1 : 0;
    }
    std::printf("{\"row\": [%d, %d, %d], \"seconds\": %.3f, \"mean size\": %.1f, \"generating\": %lld}\n", set[0],
                set[1], set[2], seconds, static_cast<double>(sum) / N, static_cast<long long>(generating));
    std::fflush(stdout);
  }
  std::printf("{\"n\": %d, \"rows\": %d, \"seconds per row\": %.3f, \"microseconds per extension\": %.2f}\n", n,
              count, total / count, 1e6 * total / count / N);
  return 0;
}

// range n s threads [direct]: every set with i1 >= s, through the orbit
// scanner as quadspan-scan closes them (a fresh scanner, so nothing of an
// earlier range is known), or with `direct` through the engine's scanPair,
// the closure of each {i1, i2, i3} extended by every i4 > i3. Prints one line
// of figures; the orbit scanner's counts say how many closures of a
// canonical triple and extensions the range cost.
int rangeCommand(int argc, char** argv) {
  const int n = std::atoi(argv[2]);
  const auto s = static_cast<std::int32_t>(std::atoi(argv[3]));
  const int threads = std::max(argc > 4 ? std::atoi(argv[4]) : 1, 1);
  const bool direct = argc > 5 && std::strcmp(argv[5], "direct") == 0;
  const ClosureEngine& engine = usePart(n);
  const std::int32_t N = equ::table().N;
  const auto start = std::chrono::steady_clock::now();
  equ::OrbitScanner orbits(engine, std::max<std::int32_t>(s, 1));  // as quadspan-scan does
  std::vector<std::unique_ptr<EngineWorkspace>> spaces;
  for (int t = 0; t < threads; ++t) spaces.push_back(engine.makeWorkspace());
  std::int64_t sets = 0, generating = 0, sum = 0;
  for (std::int32_t i1 = std::max(s, 1); i1 <= N; ++i1) {
    equ::runOrdered<std::vector<std::int32_t>>(
        threads, N - i1,
        [&](std::int64_t j, std::vector<std::int32_t>& sizes, int worker) {
          sizes.clear();
          const std::int32_t i2 = i1 + 1 + static_cast<std::int32_t>(j);
          EngineWorkspace& ws = *spaces[static_cast<std::size_t>(worker)];
          if (direct)
            engine.scanPair(i1, i2, sizes, ws);
          else
            orbits.scanPair(i1, i2, sizes, ws);
        },
        [&](std::int64_t, std::vector<std::int32_t>& sizes) {
          for (const std::int32_t c : sizes) {
            sum += c;
            generating += c == N ? 1 : 0;
          }
          sets += static_cast<std::int64_t>(sizes.size());
          return true;
        },
        equ::kOrderedWindowPerThread, true);
  }
  const double seconds = secondsSince(start);
  const equ::OrbitScanner::Counts counts = orbits.counts();
  std::printf("{\"n\": %d, \"s\": %d, \"threads\": %d, \"path\": \"%s\", \"sets\": %lld, \"generating\": %lld, "
              "\"sum\": %lld, \"seconds\": %.3f, \"triples\": %lld, \"closures\": %lld, \"extensions\": %lld, "
              "\"shared\": %lld}\n",
              n, s, threads, direct ? "direct" : "orbits", static_cast<long long>(sets),
              static_cast<long long>(generating), static_cast<long long>(sum), seconds,
              static_cast<long long>(counts.triples), static_cast<long long>(counts.closures),
              static_cast<long long>(counts.sizes), static_cast<long long>(counts.shared));
  return 0;
}

// rangeref n s sample: the reference flag-scan closure on `sample` seeded
// random sets of the range i1 >= s (the range is every four-set of the
// indices s..N, so uniform draws of four of them sample it evenly), as an
// estimate of the reference on the whole range. Prints one line of figures.
int rangeReferenceCommand(int argc, char** argv) {
  const int n = std::atoi(argv[2]);
  const auto s = static_cast<std::int32_t>(std::atoi(argv[3]));
  const std::int64_t sample = std::max<std::int64_t>(argc > 4 ? std::atoll(argv[4]) : 1000, 1);
  usePart(n);
  const std::int64_t N = equ::table().N;
  const std::int64_t m = N - s + 1;
  const std::int64_t total = m < 4 ? 0 : m * (m - 1) * (m - 2) * (m - 3) / 24;
  std::mt19937_64 rng(static_cast<std::uint64_t>(s) * 7919U + 13U);
  std::int64_t sum = 0, generating = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t k = 0; k < sample && total > 0; ++k) {
    std::int32_t set[4];
    for (int i = 0; i < 4; ++i) {
      for (;;) {
        set[i] = s + static_cast<std::int32_t>(rng() % static_cast<std::uint64_t>(m));
        if (std::find(set, set + i, set[i]) == set + i) break;
      }
    }
    const std::int32_t c = referenceClose(set, 4, false);
    sum += c;
    generating += c == N ? 1 : 0;
  }
  const double seconds = secondsSince(start);
  std::printf("{\"n\": %d, \"s\": %d, \"sets\": %lld, \"measured\": %lld, \"generating\": %lld, \"sum\": %lld, "
              "\"seconds\": %.3f, \"estimate\": %.3f}\n",
              n, s, static_cast<long long>(total), static_cast<long long>(sample), static_cast<long long>(generating),
              static_cast<long long>(sum), seconds,
              seconds * static_cast<double>(total) / static_cast<double>(sample));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "scan") == 0) return scanCommand(argc, argv);
  if (argc >= 4 && std::strcmp(argv[1], "slice") == 0) return sliceCommand(argc, argv);
  if (argc >= 4 && std::strcmp(argv[1], "range") == 0) return rangeCommand(argc, argv);
  if (argc >= 4 && std::strcmp(argv[1], "row") == 0) return rowCommand(argc, argv);
  if (argc >= 4 && std::strcmp(argv[1], "rangeref") == 0) return rangeReferenceCommand(argc, argv);
  registerCases();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
