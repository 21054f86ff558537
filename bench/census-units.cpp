// census-units.cpp - how long kspan-census's units take: a random sample of units timed on the
// processor clock of their thread (steady on a busy machine), their distribution, and the run's
// time on C cores when the units are handed out largest first, as under mpirun. With --shapes it
// also counts, without closing anything, the extensions every unit closes, and estimates the
// whole from the sample's time per extension (a ratio estimate, far tighter where unit times
// spread over orders of magnitude; --shapes=N counts N random units only and
// estimates the rest). --times=FILE adds units timed before (lines "unit U ...: T s",
// as this program prints them) to the sample without running them again.
// --method=extensions times the census's older method (the times in a --times file must be of
// the same method).
//   census-units <list file> [k=4] [--sample=M] [--seed=S] [--threads=T] [--cores=2,1000]
//                [--shapes[=N]] [--times=FILE] [--method=orbits|extensions]
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <numeric>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "equspan/census.hpp"
#include "partcore/fatal.hpp"
#include "partcore/reader.hpp"
#include "partcore/table-check.hpp"
#include "partcore/table-equ.hpp"
#include "partcore/table.hpp"
#include "platform/platform.hpp"
#include "src/census-driver.hpp"
#include "src/parallel.hpp"

namespace {

using namespace equ;

class SilentConsole final : public Console {
 public:
  void write(std::string_view) override {}
  bool readLine(std::string&) override { return false; }
  Key pollKey() override { return Key::None; }
};

void stop(std::string_view message) {
  std::cerr << "census-units: " << message << std::endl;
  std::exit(1);
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string option(int argc, char** argv, const std::string& name, const std::string& otherwise) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
  }
  return otherwise;
}

struct Args {
  std::string list;
  int k = 4;
  long long sample = 100;
  unsigned long long seed = 1;
  int threads = 1;
  std::string timesFile;
  std::string methodName = "orbits";
  CensusMethod method = CensusMethod::Orbits;
  // --shapes counts the extensions of every unit; --shapes=N of N random
  // units besides the timed ones (Part(9)'s 87,565 units take hours to count).
  bool shapes = false;
  long long shapeSample = 0;
  std::vector<int> cores;
};

Args readArgs(int argc, char** argv) {
  if (argc < 2) {
    stop("usage: census-units <list file> [k=4] [--sample=M] [--seed=S] [--threads=T] [--cores=2,1000] "
         "[--shapes[=N]] [--times=FILE] [--method=orbits|extensions]");
  }
  Args a;
  a.list = argv[1];
  a.k = argc > 2 && argv[2][0] != '-' ? std::atoi(argv[2]) : 4;
  a.sample = std::stoll(option(argc, argv, "--sample", "100"));
  a.seed = std::stoull(option(argc, argv, "--seed", "1"));
  a.threads = std::stoi(option(argc, argv, "--threads", "1"));
  a.timesFile = option(argc, argv, "--times", "");
  a.methodName = option(argc, argv, "--method", "orbits");
  if (a.methodName != "orbits" && a.methodName != "extensions") stop("--method is orbits or extensions");
  a.method = a.methodName == "orbits" ? CensusMethod::Orbits : CensusMethod::Extensions;
  if (a.sample < 0) stop("--sample is a count of units, 0 or more");
  if (a.sample == 0 && a.timesFile.empty()) stop("nothing to time: --sample=0 needs unit times from --times=FILE");
  for (int i = 1; i < argc; ++i) a.shapes |= std::string(argv[i]) == "--shapes";
  a.shapeSample = std::stoll(option(argc, argv, "--shapes", "0"));
  a.shapes |= a.shapeSample > 0;
  std::stringstream in(option(argc, argv, "--cores", "2,1000"));
  for (std::string c; std::getline(in, c, ',');) a.cores.push_back(std::stoi(c));
  return a;
}

void loadList(const std::string& list) {
  initTable(kLargeLimits);
  TextReader input;
  if (!input.open(list)) stop("cannot read \"" + list + "\"");
  readTable(input, ReaderOptions{});
  checkTable();
}

// Units timed before, from a --times file: moved to the front of ids, their times returned.
std::vector<double> timesBefore(const std::string& timesFile, std::int64_t units, std::vector<std::int64_t>& ids) {
  std::vector<double> seconds;
  std::ifstream in(timesFile);
  if (!in) stop("cannot read \"" + timesFile + "\"");
  std::vector<bool> known(static_cast<std::size_t>(units), false);
  for (std::string line; std::getline(in, line);) {
    long long unit = -1;
    double t = 0;
    const auto close = line.find("): ");
    if (std::sscanf(line.c_str(), "unit %lld (", &unit) != 1 || close == std::string::npos ||
        std::sscanf(line.c_str() + close + 3, "%lf s", &t) != 1) {
      continue;
    }
    if (unit < 0 || unit >= units) stop("\"" + timesFile + "\" has unit " + std::to_string(unit) + " of " + std::to_string(units));
    if (known[static_cast<std::size_t>(unit)]) continue;
    known[static_cast<std::size_t>(unit)] = true;
    std::swap(ids[seconds.size()], ids[static_cast<std::size_t>(std::find(ids.begin(), ids.end(), unit) - ids.begin())]);
    seconds.push_back(t);
  }
  std::cout << seconds.size() << " units timed before, from \"" << timesFile << "\"\n";
  return seconds;
}

// Times ids[from .. seconds.size()) on the threads, on the processor clock of the thread that runs each.
void timeUnits(const CensusUnits& units, const std::vector<std::int64_t>& ids, std::size_t from,
               const std::vector<std::int32_t>& candidates, int threads, std::vector<double>& seconds) {
  const std::size_t m = seconds.size();
  std::atomic<std::size_t> next{from};
  std::mutex printing;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      auto ws = units.makeWorkspace();
      CensusCounts counts;
      for (std::size_t i; (i = next++) < m;) {
        const double t0 = threadSeconds();
        units.runUnit(ids[i], counts, *ws);
        seconds[i] = threadSeconds() - t0;
        // Each unit as it ends, so that a long sample stopped early still tells something.
        const std::lock_guard<std::mutex> lock(printing);
        std::fprintf(stderr, "unit %lld (%d candidates): %.3f s\n", static_cast<long long>(ids[i]), candidates[i],
                     seconds[i]);
      }
    });
  }
  for (std::thread& t : pool) t.join();
}

double makespan(const std::vector<double>& times, int cores) {
  std::priority_queue<double, std::vector<double>, std::greater<>> free;
  for (int c = 0; c < cores; ++c) free.push(0);
  double end = 0;
  for (const double t : times) {
    const double start = free.top();
    free.pop();
    free.push(start + t);
    end = std::max(end, start + t);
  }
  return end;
}


// A random sample of distinct units: those of the --times file first, then
// fresh draws among the others. ids holds the sample in its first m places.
std::vector<double> sampleUnits(const Args& args, std::int64_t units, std::vector<std::int64_t>& ids,
                                std::mt19937_64& random, std::size_t& timedBefore) {
  ids.resize(static_cast<std::size_t>(units));
  std::iota(ids.begin(), ids.end(), std::int64_t{0});
  std::vector<double> seconds;
  if (!args.timesFile.empty()) seconds = timesBefore(args.timesFile, units, ids);
  timedBefore = seconds.size();
  const auto m =
      static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(timedBefore) + args.sample, units));
  for (std::size_t i = timedBefore; i < m; ++i) {
    std::swap(ids[i], ids[i + static_cast<std::size_t>(random() % (ids.size() - i))]);
  }
  seconds.resize(m);
  return seconds;
}

// The sample's unit times: mean and quantiles, their distribution in powers
// of two with each class's share of the time, how well the candidates
// predict them, and the whole census's time. Returns the mean.
double reportTimes(const std::vector<double>& seconds, const std::vector<std::int32_t>& candidates, std::int64_t units,
                   std::uint64_t seed) {
  const std::size_t m = seconds.size();
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  const double sum = std::accumulate(sorted.begin(), sorted.end(), 0.0);
  const double mean = sum / static_cast<double>(m);
  double var = 0;
  for (const double s : sorted) var += (s - mean) * (s - mean);
  var /= std::max<double>(static_cast<double>(m) - 1, 1);
  auto quantile = [&](double q) { return sorted[std::min(m - 1, static_cast<std::size_t>(q * static_cast<double>(m)))]; };
  std::printf("sample of %zu units (seed %llu), processor seconds per unit:\n", m, static_cast<unsigned long long>(seed));
  std::printf("  mean %.4f, min %.4f, 10%% %.4f, median %.4f, 90%% %.4f, 99%% %.4f, max %.4f\n", mean, sorted.front(),
              quantile(0.1), quantile(0.5), quantile(0.9), quantile(0.99), sorted.back());
  std::puts("  unit time          units   share of the time");
  for (double low = std::pow(2.0, std::floor(std::log2(std::max(sorted.front(), 1e-6)))); low <= sorted.back(); low *= 2) {
    std::size_t count = 0;
    double time = 0;
    for (const double s : sorted) {
      if (s >= low && s < 2 * low) {
        ++count;
        time += s;
      }
    }
    if (count > 0) std::printf("  %8.4f s ..%8.4f s %7zu   %5.1f %%\n", low, 2 * low, count, 100 * time / sum);
  }
  double mc = 0;
  for (const std::int32_t c : candidates) mc += c;
  mc /= static_cast<double>(m);
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < m; ++i) {
    sxy += (candidates[i] - mc) * (seconds[i] - mean);
    sxx += (candidates[i] - mc) * (candidates[i] - mc);
    syy += (seconds[i] - mean) * (seconds[i] - mean);
  }
  std::printf("  correlation of unit time with the unit's candidates: %.2f\n", sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0);
  const double total = mean * static_cast<double>(units);
  const double error = std::sqrt(var / static_cast<double>(m)) * static_cast<double>(units);
  std::printf("whole census: %s of processor time (+- %s, one standard error)\n", durationText(total).c_str(), durationText(error).c_str());
  return mean;
}

// The extensions of the units counted without closing anything: all of
// them, or the sampled ones and a random sample of shapeSample more (drawn).
// Indexed by unit, -1 where not counted.
std::vector<double> countExtensions(const CensusUnits& census, const std::vector<std::int64_t>& sampled,
                                    std::int64_t shapeSample, std::uint64_t seed, int threads,
                                    std::vector<std::int64_t>& drawn) {
  const std::int64_t units = census.unitCount();
  std::vector<double> extensions(static_cast<std::size_t>(units), -1);
  std::vector<std::int64_t> toCount;
  if (shapeSample == 0) {
    toCount.resize(static_cast<std::size_t>(units));
    std::iota(toCount.begin(), toCount.end(), std::int64_t{0});
  } else {
    toCount = sampled;
    std::vector<std::int64_t> everyUnit(static_cast<std::size_t>(units));
    std::iota(everyUnit.begin(), everyUnit.end(), std::int64_t{0});
    std::mt19937_64 shapeRandom(seed + 1);
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(shapeSample, units));
    for (std::size_t i = 0; i < n; ++i) {
      std::swap(everyUnit[i], everyUnit[i + static_cast<std::size_t>(shapeRandom() % (everyUnit.size() - i))]);
      drawn.push_back(everyUnit[i]);
    }
    toCount.insert(toCount.end(), drawn.begin(), drawn.end());
  }
  // Counting extensions without closing anything is the unit machinery's own.
  const Census& machinery = CensusUnitsAccess::census(census);
  std::mutex printing;
  std::atomic<std::size_t> nextShape{0};
  std::atomic<std::size_t> counted{0};
  runShares(static_cast<std::size_t>(std::max(threads, 1)), [&](std::size_t, std::size_t) {
    auto ws = machinery.makeWorkspace();
    for (std::size_t i; (i = nextShape++) < toCount.size();) {
      const std::int64_t u = toCount[i];
      extensions[static_cast<std::size_t>(u)] = static_cast<double>(machinery.unitShape(u, *ws).extensions);
      const std::size_t done = ++counted;
      if (done % std::max<std::size_t>(toCount.size() / 20, 1) == 0) {
        const std::lock_guard<std::mutex> lock(printing);
        std::fprintf(stderr, "shapes: %zu of %zu units counted\n", done, toCount.size());
      }
    }
  });
  return extensions;
}

// The whole census's time estimated by extensions: the sample's processor
// time per extension, times the extensions of all units (their sum, or the
// drawn sample's mean times the units).
void reportShapes(const CensusUnits& census, const std::vector<std::int64_t>& ids, const std::vector<double>& seconds,
                  double mean, std::int64_t shapeSample, std::uint64_t seed, int threads) {
  const std::int64_t units = census.unitCount();
  const std::size_t m = seconds.size();
  const auto shapeStart = static_cast<double>(monotonicMillis());
  std::vector<std::int64_t> drawn;
  const std::vector<std::int64_t> sampled(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(m));
  const std::vector<double> extensions = countExtensions(census, sampled, shapeSample, seed, threads, drawn);
  double allExtensions = 0, allError = 0;
  if (shapeSample == 0) {
    allExtensions = std::accumulate(extensions.begin(), extensions.end(), 0.0);
  } else {
    double sumX = 0, sumXX = 0;
    for (const std::int64_t u : drawn) {
      sumX += extensions[static_cast<std::size_t>(u)];
      sumXX += extensions[static_cast<std::size_t>(u)] * extensions[static_cast<std::size_t>(u)];
    }
    const auto nd = static_cast<double>(drawn.size());
    const double meanX = sumX / nd;
    const double varX = nd > 1 ? (sumXX - nd * meanX * meanX) / (nd - 1) : 0;
    allExtensions = meanX * static_cast<double>(units);
    allError = std::sqrt(varX / nd) * static_cast<double>(units);
  }
  double sampleTime = 0, sampleExtensions = 0;
  for (std::size_t i = 0; i < m; ++i) {
    sampleTime += seconds[i];
    sampleExtensions += extensions[static_cast<std::size_t>(ids[i])];
  }
  const double perExtension = sampleExtensions > 0 ? sampleTime / sampleExtensions : 0;
  double residual = 0, ex = 0, exx = 0, ext = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const double x = extensions[static_cast<std::size_t>(ids[i])];
    residual += (seconds[i] - perExtension * x) * (seconds[i] - perExtension * x);
    ex += x;
    exx += x * x;
    ext += x * seconds[i];
  }
  residual /= std::max<double>(static_cast<double>(m) - 1, 1);
  const double md = static_cast<double>(m);
  const double cov = ext / md - (ex / md) * mean, vx = exx / md - (ex / md) * (ex / md);
  double vt = 0;
  for (const double t : seconds) vt += (t - mean) * (t - mean);
  vt /= md;
  const double ratioTotal = perExtension * allExtensions;
  // The error of the time per extension and, with a sample of shapes, that
  // of the extensions in all, added as independent.
  const double ratioError = std::hypot(std::sqrt(residual / md) * static_cast<double>(units), perExtension * allError);
  if (shapeSample == 0) {
    std::printf("extensions: %.0f in all units", allExtensions);
  } else {
    std::printf("extensions: about %.0f in all units (+- %.0f, from %zu random units)", allExtensions, allError,
                drawn.size());
  }
  std::printf(" (counted in %s on %d threads); the sample's %.0f took %.3g us each\n",
              durationText((static_cast<double>(monotonicMillis()) - shapeStart) / 1000).c_str(), threads,
              sampleExtensions, 1e6 * perExtension);
  std::printf("  correlation of unit time with the unit's extensions: %.2f\n",
              vx > 0 && vt > 0 ? cov / std::sqrt(vx * vt) : 0.0);
  std::printf("whole census by extensions: %s of processor time (+- %s, one standard error)\n",
              durationText(ratioTotal).c_str(), durationText(ratioError).c_str());
}

// All units' times drawn from the sample (a bootstrap), run largest first
// and in a random order, on each number of cores.
void reportMakespans(const std::vector<double>& seconds, std::int64_t units, const std::vector<int>& cores,
                     std::mt19937_64& random) {
  const std::size_t m = seconds.size();
  std::vector<double> all(static_cast<std::size_t>(units));
  for (double& t : all) t = seconds[static_cast<std::size_t>(random() % m)];
  std::vector<double> largestFirst = all;
  std::sort(largestFirst.begin(), largestFirst.end(), std::greater<>());
  const double longest = *std::max_element(seconds.begin(), seconds.end());
  for (const int c : cores) {
    const double ideal = std::accumulate(all.begin(), all.end(), 0.0) / c;
    const double lpt = makespan(largestFirst, c);
    const double shuffled = makespan(all, c);
    std::printf("%5d cores: %s largest first (%.1f %% busy), %s in a random order; the largest sampled unit %s\n", c,
                durationText(lpt).c_str(), 100 * ideal / lpt, durationText(shuffled).c_str(), durationText(longest).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Args args = readArgs(argc, argv);
  SilentConsole silent;
  setConsole(&silent);
  setFatalHandler(stop);
  setErrorStopHandler(stop);
  loadList(args.list);
  const double setupStart = static_cast<double>(monotonicMillis());
  const Equ equ = tableEqu();
  const CensusUnits census(equ, args.k, args.method, args.threads);
  const std::int64_t units = census.unitCount();
  std::cout << args.list << ", k = " << args.k << ", by " << args.methodName << ": " << units << " units; set-up "
            << (static_cast<double>(monotonicMillis()) - setupStart) / 1000 << " s\n";

  // Each unit timed on the processor clock of the thread that runs it.
  std::mt19937_64 random(args.seed);
  std::vector<std::int64_t> ids;
  std::size_t timedBefore = 0;
  std::vector<double> seconds = sampleUnits(args, units, ids, random, timedBefore);
  const std::size_t m = seconds.size();
  std::vector<std::int32_t> candidates(m);
  for (std::size_t i = 0; i < m; ++i) candidates[i] = census.unitCandidates(ids[i]);
  timeUnits(census, ids, timedBefore, candidates, args.threads, seconds);
  // A --times file without a line of this method, and no sample of its own.
  if (m == 0) stop("no unit was timed: give --sample=M or a --times file of the same method");

  const double mean = reportTimes(seconds, candidates, units, args.seed);
  if (args.shapes) reportShapes(census, ids, seconds, mean, args.shapeSample, args.seed, args.threads);
  reportMakespans(seconds, units, args.cores, random);
  return 0;
}
