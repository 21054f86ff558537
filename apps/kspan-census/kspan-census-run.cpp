// kspan-census-run.cpp - options, the list file, the journal, the catalogue and the unit loop of
// kspan-census. Journal and catalogue are written here only, on the delivering thread; with a
// catalogue, in unit order.
#include "apps/kspan-census/kspan-census-run.hpp"

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <chrono>
#include <limits>
#include <numeric>
#include <optional>

#include "apps/kspan-census/census-catalogue.hpp"
#include "apps/kspan-census/census-ranks.hpp"
#include "apps/summary/summary-format.hpp"
#include "distrib/units.hpp"
#include "partcore/table-equ.hpp"
#include "partcore/census-journal.hpp"
#include "src/engine.hpp"
#include "partcore/fatal.hpp"
#include "src/parallel.hpp"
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
  std::int64_t check = 0;
  std::uint64_t seed = 1;
  std::string method = "orbits";
  bool methodGiven = false;
  std::string catalogue;
  std::vector<std::string> where;
  bool json = false;
};

CensusMethod methodOf(const std::string& name) {
  return name == "extensions" ? CensusMethod::Extensions : CensusMethod::Orbits;
}
std::string methodText(CensusMethod method) { return method == CensusMethod::Orbits ? "orbits" : "extensions"; }

// Reads the options; returns an exit status when the run ends here (help,
// version, a refused option), -1 to go on.
int parseOptions(int argc, const char* const* argv, Options& o) {
  CLI::App app{"Exact statistics over all k-element sets of partitions of a list file: how many generate "
               "Equ(n), the sizes of the sublattices they generate, how many generating ones are not "
               "antichains, and how the sets fall into orbits under the renamings of the base set and into "
               "strata by their members' block counts.",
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
  app.add_option("--seed", o.seed, "the random seed of --check")->capture_default_str();
  app.add_option("--method", o.method,
                 "orbits: close each orbit of k-sets once (default); extensions: close each orbit of (k-1)-sets' "
                 "extensions, about k times the work, for checking")
      ->check(CLI::IsMember({"orbits", "extensions"}));
  app.add_option("--catalogue", o.catalogue,
                 "write one line per orbit of k-sets that passes --where to FILE (created, never overwritten; "
                 "continued by --resume)");
  app.add_option("--where", o.where,
                 "a condition of the catalogue: generating, non-antichain, size=C, size>=C, type=B1-B2-... or "
                 "first-of-size (the first orbit of each sublattice size that meets the others); several must all "
                 "hold, and \"or\" between them lists the orbits that meet either side")
      ->take_all();
  app.add_flag("--json", o.json, "the catalogue as JSON lines instead of TSV with a header line");
  app.set_version_flag("--version", std::string(kProgram) + " " + EQUSPAN_VERSION);
  app.footer(
      "The journal (FILE.journal next to the summary, else <list>_k<k>.journal) records every finished unit; "
      "--resume continues a stopped run (and its catalogue); --check (with --seed=S) recomputes finished units. "
      "Exit status: 0 done (or every checked unit agrees), 1 bad data or use (or a checked unit differs), 130 "
      "interrupted, 217 platform error.");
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
  o.methodGiven = app.count("--method") > 0;
  if (o.threads == 0) o.threads = usableCpuCount();
  return -1;
}

// Recomputes a random sample of the journal's finished units and compares
// each with its record: a journal moved between machines, or one that many
// runs and builds have added to, can be checked without a whole run.
// Records are compared without their catalogue marks, which no unit recomputes.
int runCheck(const Census& census, const Options& o, const std::string& journalName, const std::string& bytes,
             const JournalHeader& header) {
  const JournalContents j = readJournal(bytes, header, {}, std::numeric_limits<std::int64_t>::max());
  if (!j.error.empty()) reportFatal("cannot check " + shownName(journalName) + ": " + j.error);
  // The records as the journal writes them, by unit; readJournal has
  // vouched for every line but a damaged last one, which parses as nothing.
  std::vector<std::string> records(static_cast<std::size_t>(census.unitCount()));
  std::vector<std::int64_t> finished;
  std::istringstream lines(bytes.substr(0, j.keptBytes));
  std::string line;
  std::getline(lines, line);
  CatalogueMark mark;
  CatalogueMark* marks = header.catalogue.empty() ? nullptr : &mark;
  while (std::getline(lines, line)) {
    std::int64_t unit = 0;
    CensusCounts counts;
    if (!parseJournalRecord(line, header.N, unit, counts, header.format, marks)) continue;
    records[static_cast<std::size_t>(unit)] = journalRecord(unit, counts, header.format);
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
        const std::string now = journalRecord(unit, counts, header.format);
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
           << (header.format == kJournalFormatExtensions ? " (first format, by extensions)" : "") << " (seed "
           << o.seed << "): "
           << (differing == 0 ? std::string("all agree with their records")
                              : std::to_string(differing) + " differ from their records")
           << "\n";
  if (differing > 0) return kExitFatal;
  return compared < static_cast<std::int64_t>(take) ? kExitInterrupted : kExitOk;
}

SummaryJson summaryJson(const CensusFigures& f, const Options& o, double seconds, std::int64_t resumedUnits,
                        std::int64_t units) {
  const bool byOrbits = f.method == CensusMethod::Orbits;
  const SummaryRun run{kProgram, o.list, f.n, f.N, f.k, true, seconds, o.threads, processGroup().size};
  const SummaryTotals totals{true, f.t, f.g, f.S, f.sizes};
  SummaryJson j = summaryOf(run, &totals);
  if (byOrbits) {
    // Each histogram entry also says how many orbits of k-sets it holds.
    std::size_t entry = 0;
    for (std::size_t c = 0; c < f.sizes.size(); ++c) {
      if (f.sizes[c] != 0) j["histogram"][entry++]["orbits"] = countText(f.sizeOrbits[c]);
    }
  }
  j["method"] = methodText(f.method);
  j["non_antichain_generating"] = countText(f.nonAntichain);
  j["orbits_closed"] = countText(f.orbits);
  if (byOrbits) {
    j["set_orbits"] = countText(f.setOrbits);
    j["generating_orbits"] = countText(f.generatingOrbits);
  }
  // A journal of the first format has no strata: the key is then left out.
  if (!f.strata.empty()) {
    SummaryJson strata = SummaryJson::array();
    for (const auto& [type, m] : f.strata) {
      SummaryJson s = {{"type", blockTypeText(type, f.k)}, {"t", countText(m.t)},
                       {"g", countText(m.g)},               {"S", countText(m.S)},
                       {"non_antichain", countText(m.nonAntichain)}};
      if (byOrbits) {
        s["orbits"] = countText(m.orbits);
        s["generating_orbits"] = countText(m.generatingOrbits);
      }
      strata.push_back(s);
    }
    j["strata"] = strata;
  }
  if (!o.catalogue.empty()) j["catalogue"] = {{"file", o.catalogue}, {"where", o.where}, {"json", o.json}};
  j["units"] = units;
  j["units_from_journal"] = resumedUnits;
  return j;
}

// The table of the strata: one line per block type, the columns aligned.
std::vector<std::string> strataTable(const CensusFigures& f) {
  const bool byOrbits = f.method == CensusMethod::Orbits;
  std::vector<std::vector<std::string>> rows = {{"type", "t", "g", "S", "non-antichain"}};
  if (byOrbits) {
    rows[0].emplace_back("orbits");
    rows[0].emplace_back("generating");
  }
  for (const auto& [type, m] : f.strata) {
    rows.push_back({blockTypeText(type, f.k), wideText(m.t), wideText(m.g), wideText(m.S), wideText(m.nonAntichain)});
    if (byOrbits) {
      rows.back().push_back(std::to_string(m.orbits));
      rows.back().push_back(std::to_string(m.generatingOrbits));
    }
  }
  std::vector<std::size_t> width(rows[0].size(), 0);
  for (const auto& r : rows) {
    for (std::size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], r[c].size());
  }
  std::vector<std::string> lines;
  for (const auto& r : rows) {
    std::string line;
    for (std::size_t c = 0; c < r.size(); ++c) {
      // The type left-aligned, the numbers right-aligned.
      const std::string pad(width[c] - r[c].size(), ' ');
      line += c == 0 ? r[c] + pad : "  " + pad + r[c];
    }
    lines.push_back(line);
  }
  return lines;
}

// Reads and checks the list file into the table.
void loadList(const Options& o) {
  if (!canOpenForReading(o.list)) reportFatal("cannot read the list file " + shownName(o.list));
  initTable(kLargeLimits);
  {
    TextReader input;
    if (!input.open(o.list)) reportFatal("cannot read the list file " + shownName(o.list));
    readTable(input, ReaderOptions{});
  }
  checkTable();
  if (table().ne > kMaxCensusElements) {
    reportFatal("the census takes n <= " + std::to_string(kMaxCensusElements) + "; " + shownName(o.list) + " has n=" +
                std::to_string(table().ne));
  }
}

// Before anything is computed: the files a run writes have a place to go and
// overwrite nothing, and a journal to go on from is taken. It is taken at
// once and held to the end: a second run on the same journal (a --resume
// beside a live run, one process beside an mpirun) would tear its lines. A
// --check only reads and takes no lock.
void claimFiles(const Options& o, const std::string& journalName, JournalFile& journal) {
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
    return;
  }
  checkCreatable(journalName, "the journal");
  if (!o.catalogue.empty()) {
    if (fileExists(o.catalogue)) reportFatal("the catalogue " + shownName(o.catalogue) + " exists; it is never overwritten");
    checkCreatable(o.catalogue, "the catalogue");
  }
}

// How the run meets its journal: its format and method, read from the
// journal's first line when the run goes on from one (every rank reads it,
// so that all build the same units).
struct JournalPlan {
  std::string name;
  bool exists = false;
  std::string bytes;  // the whole journal, for --resume and --check (rank 0)
  int format = kJournalFormat;
  CensusMethod method = CensusMethod::Orbits;
};

JournalPlan planJournal(const Options& o, const std::string& name, bool readAll) {
  JournalPlan p;
  p.name = name;
  p.method = methodOf(o.method);
  p.exists = fileExists(name);
  if (!p.exists || (!o.resume && o.check == 0)) return p;
  const std::string bytes = readWhole(name, "the journal");
  if (!journalFormatOf(bytes, p.format, p.method)) {
    reportFatal("cannot " + std::string(o.check > 0 ? "check " : "resume from ") + shownName(name) +
                ": the journal's first line is not a census journal header");
  }
  if (p.method != methodOf(o.method) && o.methodGiven) {
    reportFatal("the journal " + shownName(name) + " was made by " + methodText(p.method) + ", not by " + o.method +
                ": leave out --method to go on with it, or move it away for a new run");
  }
  if (readAll) p.bytes = bytes;
  return p;
}

// The figures after the last unit: the report, and the summary when asked for.
int finishRun(const CensusFigures& f, const Options& o, std::int64_t start, std::int64_t resumed, std::int64_t units) {
  if (!f.failedCheck.empty()) reportFatal("self-check failed: " + f.failedCheck);
  const double seconds = static_cast<double>(monotonicMillis() - start) / 1000.0;
  const ProcessGroup& group = processGroup();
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

// The run proper: the journal (and catalogue) created or continued, the
// units not yet done computed and delivered in unit order.
int runCensus(const Census& census, const Options& o, const CatalogueFilter* filter, JournalFile& journal,
              const JournalPlan& plan, const JournalHeader& header, std::int64_t start) {
  const std::int64_t units = census.unitCount();
  const std::int32_t N = header.N;
  CensusCounts total;
  total.clear(N);
  std::vector<bool> done(static_cast<std::size_t>(units), false);
  std::int64_t resumed = 0;
  OutputFile catalogue;
  std::optional<CatalogueSelection> selection;
  if (filter != nullptr) selection.emplace(*filter, N, census.k());
  const std::string catalogueHead = filter != nullptr ? catalogueHeader(*filter) : std::string();
  const CatalogueMark catalogueStart{static_cast<std::int64_t>(catalogueHead.size()),
                                     OutputFile::hashBytes(catalogueHead)};
  if (plan.exists) {
    if (header.format == kJournalFormatExtensions) {
      std::cerr << kProgram << ": the journal " << shownName(plan.name)
                << " is of the first format (by extensions, without orbit counts or strata): it goes on by "
                   "extensions in that format, and the report has neither; a new journal has both"
                << std::endl;
    }
    const std::int64_t catalogueSize = filter != nullptr ? regularFileSize(o.catalogue) : -1;
    if (filter != nullptr && catalogueSize < 0) {
      reportFatal("cannot resume from " + shownName(plan.name) + ": its catalogue " + shownName(o.catalogue) +
                  " is missing");
    }
    const JournalContents j = readJournal(plan.bytes, header, catalogueStart, catalogueSize);
    if (!j.error.empty()) reportFatal("cannot resume from " + shownName(plan.name) + ": " + j.error);
    if (j.droppedLast) {
      std::cerr << kProgram << ": the last record of " << shownName(plan.name) << " was damaged and is dropped" << std::endl;
    }
    if (j.beyondCatalogue > 0) {
      std::cerr << kProgram << ": " << j.beyondCatalogue << " records of " << shownName(plan.name)
                << " name catalogue lines that never reached the disk; their units are done again" << std::endl;
    }
    if (filter != nullptr) {
      // What is kept of the catalogue must be what the census wrote: lines
      // deleted or added by hand would be continued with orbits missing or twice.
      std::uint64_t now = 0;
      if (!hashFilePrefix(o.catalogue, j.catalogue.length, now) || now != j.catalogue.hash) {
        reportFatal("cannot resume from " + shownName(plan.name) + ": the catalogue " + shownName(o.catalogue) +
                    " is not what the census wrote (edited since?); move both away for a new run");
      }
      const FileRefusal refusal = catalogue.continueExisting(o.catalogue, j.catalogue.length, j.catalogue.hash);
      if (refusal != FileRefusal::None) {
        reportFatal("cannot continue the catalogue " + shownName(o.catalogue) + ": it " +
                    std::string(refusalText(refusal)));
      }
      catalogue.commit();
      if (!selection->replay(std::string_view(readWhole(o.catalogue, "the catalogue"))
                                 .substr(0, static_cast<std::size_t>(j.catalogue.length)))) {
        reportFatal("cannot resume from " + shownName(plan.name) + ": a line of the catalogue " +
                    shownName(o.catalogue) + " cannot be read");
      }
    }
    journal.keepOnly(j.keptBytes);
    total = j.total;
    done = j.done;
    resumed = j.doneCount;
    std::cerr << kProgram << ": resuming, " << resumed << " of " << units << " units done" << std::endl;
  } else {
    if (filter != nullptr) {
      if (!catalogue.createExclusive(o.catalogue)) {
        reportFatal("the catalogue " + shownName(o.catalogue) + " exists; it is never overwritten");
      }
      catalogue.commit();
      catalogue.write(catalogueHead);
      catalogue.sync();
    }
    if (!journal.create(plan.name, header)) {
      reportFatal("the journal " + shownName(plan.name) + " exists: --resume continues it");
    }
  }

  std::vector<std::int64_t> todo;
  for (std::int64_t u = 0; u < units; ++u) {
    if (!done[static_cast<std::size_t>(u)]) todo.push_back(u);
  }
  const std::int64_t loopStart = monotonicMillis();
  std::int64_t lastReport = loopStart;
  std::int64_t finished = 0;
  const bool firstFormat = header.format == kJournalFormatExtensions;
  const CensusDeliver deliver = [&](std::int64_t unit, const CensusCounts& counts,
                                    const std::vector<CatalogueCandidate>& candidates) {
    if (filter != nullptr) {
      // Units come in unit order here, so first-of-size is decided alike
      // for every thread count. The lines reach the system before the
      // record that vouches for them, and the disk no later.
      catalogue.write(selection->take(candidates));
      const CatalogueMark mark{catalogue.length(), catalogue.contentHash()};
      catalogue.checkpoint();
      journal.append(journalRecord(unit, counts, header.format, &mark), catalogue);
    } else {
      journal.append(journalRecord(unit, counts, header.format));
    }
    if (firstFormat) {
      // Its earlier records have no strata, so none are added up.
      CensusCounts plain = counts;
      plain.strata.clear();
      total.add(plain);
    } else {
      total.add(counts);
    }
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
  const UnitsOutcome spread = runCensusUnits(census, todo, o.threads, gInterrupted, filter, deliver);
  // The catalogue reaches the disk before the journal's last records do.
  if (catalogue.isOpen()) catalogue.sync();
  catalogue.close();
  journal.close();
  if (spread.end != UnitsEnd::Complete) std::cerr << kProgram << ": " << describeOutcome(spread) << std::endl;
  if (resumed + finished < units) {
    std::cerr << kProgram << ": interrupted after " << (resumed + finished) << " of " << units
              << " units; the journal " << shownName(plan.name) << " keeps them, --resume continues" << std::endl;
    // Units may still be computing on this process's threads.
    // A unit out of memory is the platform's failure, as everywhere else.
    leaveProcess(spread.end != UnitsEnd::Failed ? kExitInterrupted
                 : spread.outOfMemory          ? kExitPlatformError
                                               : kExitFatal);
  }
  return finishRun(censusFigures(header.n, N, o.k, total, header.method), o, start, resumed, units);
}

}  // namespace

std::vector<std::string> censusReport(const CensusFigures& f, const std::string& listName) {
  const std::string k = std::to_string(f.k);
  const bool byOrbits = f.method == CensusMethod::Orbits;
  std::vector<std::string> lines = {
      "kspan-census of " + listName + ": n=" + std::to_string(f.n) + ", N=|Part(" + std::to_string(f.n) +
          ")|=" + std::to_string(f.N) + ", k=" + k,
      "t = C(N, k) = " + wideText(f.t) + " " + k + "-element subsets",
      "g = " + wideText(f.g) + " generate Equ(" + std::to_string(f.n) + "), " + percent(f.g, f.t, 6) + "% of t",
      "S = " + wideText(f.S) + " summed sublattice sizes, mean " + ratio(f.S, f.t, 6) + " (" +
          percent(f.S, f.t * static_cast<Wide>(std::max(f.N, 1)), 6) + "% of N)",
      "generating " + k + "-sets holding two comparable partitions: " + wideText(f.nonAntichain),
      "orbits of " + std::to_string(f.k - 1) + "-element subsets closed: " + std::to_string(f.orbits),
  };
  if (byOrbits) {
    lines.push_back("orbits of " + k + "-element subsets: " + std::to_string(f.setOrbits) + ", of generating ones: " +
                    std::to_string(f.generatingOrbits));
  }
  lines.push_back("sublattice size: number of " + k + "-sets" + (byOrbits ? " (orbits)" : ""));
  for (std::size_t c = 0; c < f.sizes.size(); ++c) {
    if (f.sizes[c] == 0) continue;
    lines.push_back(std::to_string(c) + ": " + wideText(f.sizes[c]) +
                    (byOrbits ? " (" + std::to_string(f.sizeOrbits[c]) + ")" : ""));
  }
  if (!f.strata.empty()) {
    lines.push_back("by block type (the members' block counts):");
    for (const std::string& line : strataTable(f)) lines.push_back(line);
  }
  return lines;
}

int runKspanCensus(int argc, const char* const* argv) {
  Options o;
  if (const int status = parseOptions(argc, argv, o); status >= 0) return status;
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

  loadList(o);
  const PartitionTable& tab = table();
  CatalogueFilter filter;
  filter.json = o.json;
  const bool catalogued = !o.catalogue.empty();
  if (!catalogued && (!o.where.empty() || o.json)) reportFatal("--where and --json belong to --catalogue=FILE");
  if (catalogued) {
    const std::string why = parseCatalogueFilter(o.where, o.k, filter);
    if (!why.empty()) reportFatal(why);
    if (group.size > 1) reportFatal("a catalogue is written by one process: run without mpirun");
  }
  const bool running = o.check == 0;
  const std::string journalName = journalNameFor(o.list, o.summary, o.k);
  JournalFile journal;
  if (running && group.rank == 0) claimFiles(o, journalName, journal);
  if (o.check > 0 && group.rank == 0 && !fileExists(journalName)) {
    reportFatal("there is no journal " + shownName(journalName) + " to check");
  }
  // A run that goes on from a journal goes on by its method and format.
  const JournalPlan plan = planJournal(o, journalName, group.rank == 0);
  if (running && catalogued && plan.method != CensusMethod::Orbits) {
    reportFatal(plan.exists ? "the journal " + shownName(journalName) +
                                  " was made by extensions, which meet no orbit of k-sets once: a catalogue needs a "
                                  "new run (move the journal away)"
                            : std::string("a catalogue needs --method=orbits"));
  }

  const std::int64_t start = monotonicMillis();
  const ClosureEngine engine(tableEqu(), ClosureEngine::tablesPay(tab.N, std::numeric_limits<std::int64_t>::max()), o.threads);
  const Census census(engine, o.k, plan.method);
  const std::int64_t units = census.unitCount();
  if (group.rank != 0) return !running ? kExitOk : runCensusWorker(census, o.threads, gInterrupted);
  std::cerr << kProgram << ": n=" << tab.ne << ", N=" << tab.N << ", k=" << o.k << ", by " << methodText(plan.method)
            << ": " << units << " units over " << census.parentCount() << " orbits of " << (o.k - 2) << "-sets, "
            << o.threads << " threads"
            << (group.size > 1 ? " on each of " + std::to_string(group.size) + " processes" : "") << " ("
            << static_cast<double>(monotonicMillis() - start) / 1000.0 << " s to set up)" << std::endl;

  JournalHeader header;
  header.listName = o.list;
  header.listHash = fnv64(readWhole(o.list, "the list file"));
  header.n = tab.ne;
  header.N = tab.N;
  header.k = o.k;
  header.units = units;
  header.format = plan.format;
  header.method = plan.method;
  if (catalogued) header.catalogue = filter.text();
  if (o.check > 0) {
    // The check compares counts only, whatever catalogue the run wrote.
    int format = 0;
    CensusMethod method{};
    journalFormatOf(plan.bytes, format, method, &header.catalogue);
    return runCheck(census, o, journalName, plan.bytes, header);
  }
  return runCensus(census, o, catalogued ? &filter : nullptr, journal, plan, header, start);
}

}  // namespace equ
