// kspan-census-run.cpp - options, the list file, the journal and the unit loop of kspan-census.
// The journal is written here only, on the delivering thread, in unit order of completion.
#include "apps/kspan-census/kspan-census-run.hpp"

#include <sched.h>
#include <time.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>

#include "apps/kspan-census/census-ranks.hpp"
#include "distrib/units.hpp"
#include "partcore/census-journal.hpp"
#include "partcore/engine.hpp"
#include "partcore/fatal.hpp"
#include "partcore/parallel.hpp"
#include "partcore/reader.hpp"
#include "partcore/table-check.hpp"
#include "partcore/table.hpp"
#include "platform/exit-status.hpp"
#include "platform/platform.hpp"

#ifndef EQUSPAN_VERSION
#define EQUSPAN_VERSION "0"
#endif

namespace equ {

namespace {

constexpr const char* kProgram = "kspan-census";
constexpr std::int32_t kMaxCensusElements = 9;

// The list reader reports through the console and the fatal report; a batch
// program has no dialogue, so the console takes nothing and the reports
// become one line on standard error and the documented exit status.
class SilentConsole final : public Console {
 public:
  void write(std::string_view) override {}
  bool readLine(std::string&) override { return false; }
  Key pollKey() override { return Key::None; }
};

// Messages name files and values the user gave: shown printable, so that
// no name can drive the terminal.
void reportFatal(std::string_view message) {
  std::cerr << kProgram << ": error: " << printable(message) << std::endl;
  std::exit(kExitFatal);
}
void reportPlatformError(std::string_view message) {
  std::cerr << kProgram << ": platform error: " << printable(message) << std::endl;
  std::exit(kExitPlatformError);
}

std::string shownName(const std::string& name) { return "\"" + printable(name) + "\""; }

// The report goes out through checked writes: a full disk or a closed pipe
// on standard output is the error stop (217), not a report silently lost.
class Report {
 public:
  template <class T>
  Report& operator<<(const T& value) {
    text_ << value;
    return *this;
  }
  void send() {
    writeStandardOutput(text_.str());
    text_.str({});
  }
  ~Report() { send(); }

 private:
  std::ostringstream text_;
};

std::atomic<bool> gInterrupted{false};
extern "C" void onInterrupt(int) { gInterrupted.store(true); }

// A journal or list file, read through the one opening function: a FIFO, a
// device or a folder in its place is refused at once, never waited on.
std::string readWhole(const std::string& name, const std::string& what) {
  std::string bytes;
  const FileRefusal refusal = readWholeFile(name, std::numeric_limits<std::size_t>::max(), bytes);
  if (refusal != FileRefusal::None) reportFatal(what + " " + shownName(name) + " " + std::string(refusalText(refusal)));
  return bytes;
}

// A file this run will create must have a place to go before anything is computed.
void checkCreatable(const std::string& name, const std::string& what) {
  const FileRefusal refusal = creatableFile(name);
  if (refusal == FileRefusal::None) return;
  const std::string why = refusal == FileRefusal::Missing  ? "its folder does not exist"
                          : refusal == FileRefusal::Denied ? "its folder may not be written"
                                                           : std::string(refusalText(refusal));
  reportFatal(what + " " + shownName(name) + " cannot be created: " + why);
}

bool fileExists(const std::string& name) { return nameExists(name); }

std::string journalNameFor(const std::string& listName, const std::string& summary, std::int32_t k) {
  if (!summary.empty()) return summary + ".journal";
  std::string base = listName;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0) base.resize(base.size() - 4);
  return base + "_k" + std::to_string(k) + ".journal";
}

std::string percent(Wide part, Wide whole, int decimals) {
  if (whole == 0) return "0";
  const long double v = static_cast<long double>(part) * 100.0L / static_cast<long double>(whole);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lf", decimals, v);
  return text;
}

std::string ratio(Wide num, Wide den, int decimals) {
  if (den == 0) return "0";
  const long double v = static_cast<long double>(num) / static_cast<long double>(den);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lf", decimals, v);
  return text;
}

struct Options {
  std::string list;
  std::int32_t k = 4;
  int threads = 0;
  std::string summary;
  bool resume = false;
  std::int64_t sample = 0;
  std::int64_t check = 0;
  std::uint64_t seed = 1;
};

// Processor time of the calling thread: on a shared machine the wall time
// of a unit says more about the other jobs than about the unit.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The time of the whole census estimated from a random sample of its units:
// their mean processor time, times the units, over the threads.
int runSample(const Census& census, const Options& o) {
  const std::int64_t units = census.unitCount();
  std::vector<std::int64_t> all(static_cast<std::size_t>(units));
  std::iota(all.begin(), all.end(), std::int64_t{0});
  std::mt19937_64 random(o.seed);
  const auto take = static_cast<std::size_t>(std::min(o.sample, units));
  for (std::size_t i = 0; i < take; ++i) {
    const std::size_t j = i + static_cast<std::size_t>(random() % (all.size() - i));
    std::swap(all[i], all[j]);
  }
  std::vector<std::unique_ptr<CensusWorkspace>> ws;
  for (int w = 0; w < o.threads; ++w) ws.push_back(census.makeWorkspace());
  struct Timed {
    CensusCounts counts;
    double seconds = 0;
  };
  double sum = 0, sumSquares = 0;
  std::uint64_t orbits = 0;
  const std::int64_t start = monotonicMillis();
  runOrdered<Timed>(
      o.threads, static_cast<std::int64_t>(take),
      [&](std::int64_t j, Timed& r, int worker) {
        const double t0 = threadSeconds();
        census.runUnit(all[static_cast<std::size_t>(j)], r.counts, *ws[static_cast<std::size_t>(worker)]);
        r.seconds = threadSeconds() - t0;
      },
      [&](std::int64_t, Timed& r) {
        sum += r.seconds;
        sumSquares += r.seconds * r.seconds;
        orbits += r.counts.orbits;
        return !gInterrupted.load();
      },
      4);
  const double wall = static_cast<double>(monotonicMillis() - start) / 1000.0;
  const double m = static_cast<double>(take);
  const double mean = take > 0 ? sum / m : 0;
  const double var = take > 1 ? (sumSquares - sum * sum / m) / (m - 1) : 0;
  const double total = mean * static_cast<double>(units);
  const double error = std::sqrt(std::max(var, 0.0) / std::max(m, 1.0)) * static_cast<double>(units);
  Report() << "sample: " << take << " of " << units << " units (seed " << o.seed << "), " << orbits
            << " orbits closed in " << wall << " s on " << o.threads << " threads\n"
            << "mean processor time of a unit " << mean << " s; the whole census: about " << durationText(total)
            << " of one thread (+- " << durationText(error) << "), " << durationText(total / o.threads) << " on "
            << o.threads << " threads\n";
  return kExitOk;
}

// Recomputes a random sample of the journal's finished units and compares
// each with its record: a journal moved between machines, or one that many
// sessions and binaries have added to, can be checked without a whole run.
int runCheck(const Census& census, const Options& o, const std::string& journalName, const JournalHeader& header) {
  if (!fileExists(journalName)) reportFatal("there is no journal " + shownName(journalName) + " to check");
  // Read without the lock: a check beside the run that writes the journal is
  // allowed, and sees the records that run had written by then.
  const std::string bytes = readWhole(journalName, "the journal");
  const JournalContents j = readJournal(bytes, header);
  if (!j.error.empty()) reportFatal("cannot check " + shownName(journalName) + ": " + j.error);
  // The records as the journal writes them, by unit; readJournal has
  // vouched for every line but a damaged last one, which parses as nothing.
  std::vector<std::string> records(static_cast<std::size_t>(census.unitCount()));
  std::vector<std::int64_t> finished;
  std::istringstream lines(bytes.substr(0, j.keptBytes));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::int64_t unit = 0;
    CensusCounts counts;
    if (!parseJournalRecord(line, header.N, unit, counts)) continue;
    records[static_cast<std::size_t>(unit)] = journalRecord(unit, counts);
    finished.push_back(unit);
  }
  std::mt19937_64 random(o.seed);
  const auto take = static_cast<std::size_t>(std::min<std::int64_t>(o.check, static_cast<std::int64_t>(finished.size())));
  for (std::size_t i = 0; i < take; ++i) {
    std::swap(finished[i], finished[i + static_cast<std::size_t>(random() % (finished.size() - i))]);
  }
  std::vector<std::unique_ptr<CensusWorkspace>> ws;
  for (int w = 0; w < o.threads; ++w) ws.push_back(census.makeWorkspace());
  std::int64_t compared = 0, differing = 0;
  runOrdered<CensusCounts>(
      o.threads, static_cast<std::int64_t>(take),
      [&](std::int64_t i, CensusCounts& counts, int worker) {
        census.runUnit(finished[static_cast<std::size_t>(i)], counts, *ws[static_cast<std::size_t>(worker)]);
      },
      [&](std::int64_t i, CensusCounts& counts) {
        const std::int64_t unit = finished[static_cast<std::size_t>(i)];
        const std::string now = journalRecord(unit, counts);
        ++compared;
        if (now != records[static_cast<std::size_t>(unit)]) {
          ++differing;
          Report() << "unit " << unit << " differs from its record\n  journal:    "
                   << records[static_cast<std::size_t>(unit)] << "  recomputed: " << now;
        }
        return !gInterrupted.load();
      },
      kOrderedWindowPerThread);
  Report() << "checked " << compared << " of " << finished.size() << " finished units of " << shownName(journalName)
           << " (seed " << o.seed << "): "
           << (differing == 0 ? std::string("all agree with their records")
                              : std::to_string(differing) + " differ from their records")
           << "\n";
  if (differing > 0) return kExitFatal;
  return compared < static_cast<std::int64_t>(take) ? kExitInterrupted : kExitOk;
}

nlohmann::json summaryJson(const CensusFigures& f, const Options& o, double seconds, std::int64_t resumedUnits,
                           std::int64_t units) {
  nlohmann::json j;
  j["program"] = kProgram;
  j["version"] = EQUSPAN_VERSION;
  j["list_file"] = o.list;
  j["n"] = f.n;
  j["N"] = f.N;
  j["k"] = f.k;
  // Exact counts as decimal strings: some outgrow 64 bits, and readers of
  // JSON numbers often keep only 53.
  j["t"] = wideText(f.t);
  j["g"] = wideText(f.g);
  j["share_percent"] = std::stod(percent(f.g, f.t, 10));
  j["S"] = wideText(f.S);
  j["mean_size"] = std::stod(ratio(f.S, f.t, 10));
  j["non_antichain_generating"] = wideText(f.nonAntichain);
  j["orbits_closed"] = f.orbits;
  nlohmann::json h = nlohmann::json::array();
  for (std::size_t c = 0; c < f.sizes.size(); ++c) {
    if (f.sizes[c] != 0) h.push_back({{"size", c}, {"sets", wideText(f.sizes[c])}});
  }
  j["histogram"] = h;
  j["units"] = units;
  j["units_from_journal"] = resumedUnits;
  j["elapsed_seconds"] = seconds;
  j["threads"] = o.threads;
  j["processes"] = processGroup().size;
  return j;
}

}  // namespace

std::vector<std::string> censusReport(const CensusFigures& f, const std::string& listName) {
  const std::string k = std::to_string(f.k);
  std::vector<std::string> lines = {
      "kspan-census of " + listName + ": n=" + std::to_string(f.n) + ", N=|Part(" + std::to_string(f.n) +
          ")|=" + std::to_string(f.N) + ", k=" + k,
      "t = C(N, k) = " + wideText(f.t) + " " + k + "-element subsets",
      "g = " + wideText(f.g) + " generate Equ(" + std::to_string(f.n) + "), " + percent(f.g, f.t, 6) + "% of t",
      "S = " + wideText(f.S) + " summed sublattice sizes, mean " + ratio(f.S, f.t, 6) + " (" +
          percent(f.S, f.t * static_cast<Wide>(std::max(f.N, 1)), 6) + "% of N)",
      "generating " + k + "-sets holding two comparable partitions: " + wideText(f.nonAntichain),
      "orbits of " + std::to_string(f.k - 1) + "-element subsets closed: " + std::to_string(f.orbits),
      "sublattice size: number of " + k + "-sets",
  };
  for (std::size_t c = 0; c < f.sizes.size(); ++c) {
    if (f.sizes[c] != 0) lines.push_back(std::to_string(c) + ": " + wideText(f.sizes[c]));
  }
  return lines;
}

int runKspanCensus(int argc, const char* const* argv) {
  Options o;
  CLI::App app{"Exact statistics over all k-element sets of partitions of a list file: how many generate "
               "Equ(n), the sizes of the sublattices they generate, and how many generating ones are not "
               "antichains. One closure per orbit under the renamings of the base set.",
               kProgram};
  app.add_option("list", o.list, "the partition list file Part(n), n <= 9 (partgen writes it)")->required();
  app.add_option("k", o.k, "the size of the sets")->check(CLI::Range(2, 8))->capture_default_str();
  app.add_option("--threads", o.threads, "threads (default: the CPUs this process may use)")
      ->check(CLI::Range(1, 1024));
  app.add_option("--summary", o.summary, "also write the figures as JSON to FILE (created, never overwritten)");
  app.add_flag("--resume", o.resume, "continue from the journal, skipping its finished units");
  app.add_option("--check", o.check,
                 "recompute M random finished units of the journal and compare them with their records")
      ->check(CLI::PositiveNumber);
  app.add_option("--sample", o.sample, "")->group("")->check(CLI::PositiveNumber);
  app.add_option("--seed", o.seed, "the random seed of --check")->capture_default_str();
  app.set_version_flag("--version", std::string(kProgram) + " " + EQUSPAN_VERSION);
  app.footer(
      "The journal (FILE.journal next to the summary, else <list>_k<k>.journal) records every finished unit; "
      "--resume continues a stopped run; --check (with --seed=S) recomputes finished units. Exit status: 0 done "
      "(or every checked unit agrees), 1 bad data or use (or a checked unit differs), 130 interrupted, 217 "
      "platform error.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The parser's message quotes the value it refused: shown printable.
    std::cerr << printable(e.what()) << "\nRun with --help for more information." << std::endl;
    return kExitFatal;
  }
  if (o.threads == 0) o.threads = usableCpuCount();
  // Under mpirun every rank loads the table and builds the same units; rank 0
  // alone reads and writes the journal, the report and the summary.
  const ProcessGroup& group = startProcessGroup();

  SilentConsole silent;
  setConsole(&silent);
  setFatalHandler(reportFatal);
  setErrorStopHandler(reportPlatformError);
  if (!group.problem.empty()) reportFatal(group.problem);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  if (!canOpenForReading(o.list)) reportFatal("cannot read the list file " + shownName(o.list));
  initTable(kLargeLimits);
  {
    TextReader input;
    if (!input.open(o.list)) reportFatal("cannot read the list file " + shownName(o.list));
    readTable(input, ReaderOptions{});
  }
  checkTable();
  const PartitionTable& tab = table();
  if (tab.ne > kMaxCensusElements) {
    reportFatal("the census takes n <= " + std::to_string(kMaxCensusElements) + "; " + shownName(o.list) + " has n=" +
                std::to_string(tab.ne));
  }
  const std::string journalName = journalNameFor(o.list, o.summary, o.k);
  // Taken at once and held to the end: a second run on the same journal (a
  // --resume beside a live run, one process beside an mpirun) would tear its
  // lines. A --check only reads and takes no lock.
  JournalFile journal;
  bool journalOpen = false;
  if (o.sample == 0 && o.check == 0 && group.rank == 0) {
    if (!o.summary.empty()) {
      if (fileExists(o.summary)) reportFatal("the summary file " + shownName(o.summary) + " exists; it is never overwritten");
      checkCreatable(o.summary, "the summary file");
    }
    if (fileExists(journalName) && !o.resume) {
      reportFatal("the journal " + shownName(journalName) + " exists: --resume continues it");
    }
    if (o.resume && fileExists(journalName)) {
      const FileRefusal refusal = journal.openExisting(journalName);
      if (refusal != FileRefusal::None) {
        reportFatal("cannot resume from " + shownName(journalName) + ": it " + std::string(refusalText(refusal)));
      }
      journalOpen = true;
    } else {
      checkCreatable(journalName, "the journal");
    }
  }

  const std::int64_t start = monotonicMillis();
  const ClosureEngine engine(ClosureEngine::tablesPay(tab.N, std::numeric_limits<std::int64_t>::max()), o.threads);
  const Census census(engine, o.k);
  const std::int64_t units = census.unitCount();
  if (group.rank != 0) return o.sample > 0 || o.check > 0 ? kExitOk : runCensusWorker(census, o.threads, gInterrupted);
  std::cerr << kProgram << ": n=" << tab.ne << ", N=" << tab.N << ", k=" << o.k << ": " << units << " units over "
            << census.parentCount() << " orbits of " << (o.k - 2) << "-sets, " << o.threads << " threads"
            << (group.size > 1 ? " on each of " + std::to_string(group.size) + " processes" : "") << " ("
            << static_cast<double>(monotonicMillis() - start) / 1000.0 << " s to set up)" << std::endl;
  if (o.sample > 0) return runSample(census, o);

  JournalHeader header;
  header.listName = o.list;
  header.listHash = fnv64(readWhole(o.list, "the list file"));
  header.n = tab.ne;
  header.N = tab.N;
  header.k = o.k;
  header.units = units;
  if (o.check > 0) return runCheck(census, o, journalName, header);

  CensusCounts total;
  total.clear(tab.N);
  std::vector<bool> done(static_cast<std::size_t>(units), false);
  std::int64_t resumed = 0;
  if (journalOpen) {
    const JournalContents j = readJournal(readWhole(journalName, "the journal"), header);
    if (!j.error.empty()) reportFatal("cannot resume from " + shownName(journalName) + ": " + j.error);
    if (j.droppedLast) {
      std::cerr << kProgram << ": the last record of " << shownName(journalName) << " was damaged and is dropped" << std::endl;
    }
    journal.keepOnly(j.keptBytes);
    total = j.total;
    done = j.done;
    resumed = j.doneCount;
    std::cerr << kProgram << ": resuming, " << resumed << " of " << units << " units done" << std::endl;
  } else if (!journal.create(journalName, header)) {
    reportFatal("the journal " + shownName(journalName) + " exists: --resume continues it");
  }

  std::vector<std::int64_t> todo;
  for (std::int64_t u = 0; u < units; ++u) {
    if (!done[static_cast<std::size_t>(u)]) todo.push_back(u);
  }
  std::vector<std::unique_ptr<CensusWorkspace>> ws;
  for (int w = 0; w < o.threads; ++w) ws.push_back(census.makeWorkspace());
  const std::int64_t loopStart = monotonicMillis();
  std::int64_t lastReport = loopStart;
  std::int64_t finished = 0;
  const CensusDeliver deliver = [&](std::int64_t unit, const CensusCounts& counts) {
    journal.append(journalRecord(unit, counts));
    total.add(counts);
    ++finished;
    const std::int64_t now = monotonicMillis();
    if (now - lastReport >= 10000 || finished == static_cast<std::int64_t>(todo.size())) {
      lastReport = now;
      const double seconds = static_cast<double>(now - loopStart) / 1000.0;
      const double rate = static_cast<double>(finished) / std::max(seconds, 1e-3);
      const auto left = static_cast<double>(static_cast<std::int64_t>(todo.size()) - finished);
      std::cerr << kProgram << ": " << (resumed + finished) << "/" << units << " units, " << rate
                << " units/s, about " << durationText(left / std::max(rate, 1e-9)) << " left" << std::endl;
    }
  };
  UnitsOutcome spread;
  if (group.size > 1) {
    spread = runCensusOverRanks(census, todo, o.threads, gInterrupted, deliver);
  } else {
    runOrdered<CensusCounts>(
        o.threads, static_cast<std::int64_t>(todo.size()),
        [&](std::int64_t j, CensusCounts& counts, int worker) {
          census.runUnit(todo[static_cast<std::size_t>(j)], counts, *ws[static_cast<std::size_t>(worker)]);
        },
        [&](std::int64_t j, CensusCounts& counts) {
          deliver(todo[static_cast<std::size_t>(j)], counts);
          return !gInterrupted.load();
        },
        kOrderedWindowPerThread, false);
  }
  journal.close();
  if (spread.end != UnitsEnd::Complete) std::cerr << kProgram << ": " << describeOutcome(spread) << std::endl;
  if (resumed + finished < units) {
    std::cerr << kProgram << ": interrupted after " << (resumed + finished) << " of " << units
              << " units; the journal " << shownName(journalName) << " keeps them, --resume continues" << std::endl;
    // Units may still be computing on this rank's threads.
    if (group.size > 1) leaveProcess(spread.end == UnitsEnd::Failed ? kExitFatal : kExitInterrupted);
    return kExitInterrupted;
  }

  // The journal's records do not hold the block-type strata, so units read
  // back from it have none: the report leaves them out rather than show a part.
  total.strata.clear();
  const CensusFigures f = censusFigures(tab.ne, tab.N, o.k, total);
  if (!f.failedCheck.empty()) reportFatal("self-check failed: " + f.failedCheck);
  const double seconds = static_cast<double>(monotonicMillis() - start) / 1000.0;
  Report report;
  for (const std::string& line : censusReport(f, printable(o.list))) report << line << '\n';
  report << "elapsed " << seconds << " s on " << o.threads << " threads"
            << (group.size > 1 ? " on each of " + std::to_string(group.size) + " processes" : "")
            << (resumed > 0 ? " (this run; " + std::to_string(resumed) + " units came from the journal)" : "") << "\n";
  report.send();
  if (!o.summary.empty()) {
    OutputFile out;
    if (!out.createExclusive(o.summary)) {
      reportFatal("the summary file " + shownName(o.summary) + " exists; it is never overwritten");
    }
    out.write(summaryJson(f, o, seconds, resumed, units).dump(2) + "\n");
    out.close();
  }
  return kExitOk;
}

}  // namespace equ
