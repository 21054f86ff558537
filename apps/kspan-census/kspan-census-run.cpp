// kspan-census-run.cpp - the run of kspan-census: the list loaded, the units computed over the
// process group and delivered in unit order, the journal and catalogue written here only, on the
// delivering thread, then the report and the summary.
#include "apps/kspan-census/kspan-census-run.hpp"

#include <algorithm>
#include <iostream>
#include <optional>

#include "apps/kspan-census/census-catalogue.hpp"
#include "apps/kspan-census/census-iso-types.hpp"
#include "apps/kspan-census/census-check.hpp"
#include "apps/kspan-census/census-files.hpp"
#include "apps/kspan-census/census-io.hpp"
#include "apps/kspan-census/census-options.hpp"
#include "apps/kspan-census/census-ranks.hpp"
#include "apps/kspan-census/census-report.hpp"
#include "distrib/units.hpp"
#include "equspan/iso-types.hpp"
#include "equspan/lattice-type.hpp"
#include "partcore/census-journal.hpp"
#include "partcore/fatal.hpp"
#include "partcore/reader.hpp"
#include "partcore/summary-file.hpp"
#include "partcore/table-check.hpp"
#include "partcore/table-equ.hpp"
#include "partcore/table.hpp"
#include "platform/exit-status.hpp"
#include "platform/platform.hpp"

namespace equ {

namespace {


// The list reader reports through the console and the fatal report; a batch
// program has no dialogue, so the console takes nothing and the reports
// become one line on standard error and the documented exit status.
class SilentConsole final : public Console {
 public:
  void write(std::string_view) override {}
  bool readLine(std::string&) override { return false; }
  Key pollKey() override { return Key::None; }
};

// Reads and checks the list file into the table, and checks that the census takes it.
void loadList(const Options& o) {
  if (!canOpenForReading(o.list)) reportFatal("cannot read the list file " + shownName(o.list));
  initTable(kLargeLimits);
  {
    TextReader input;
    if (!input.open(o.list)) reportFatal("cannot read the list file " + shownName(o.list));
    readTable(input, ReaderOptions{});
  }
  checkTable();
  try {
    checkCensusRange(table().ne, table().N, o.k, shownName(o.list));
  } catch (const InputError& e) {
    reportFatal(e.what());
  }
}

// The partitions of --containing as list indices, each read as equspan reads
// a partition; one the list does not hold ends the run as bad use.
std::vector<std::int32_t> containingIndices(const Equ& equ, const std::vector<std::string>& given) {
  std::vector<std::int32_t> indices;
  for (const std::string& text : given) {
    try {
      indices.push_back(equ.parseIndex(text));
    } catch (const InputError& e) {
      reportFatal("--containing=" + printable(text) + ": " + printable(e.what()));
    }
  }
  return indices;
}

// The figures after the last unit: the report, and the summary when asked for.
// rerun: the figures of a finished journal given again, whose summary, if the
// first run wrote it, is left as it is.
int finishRun(const CensusFigures& f, const Equ& equ, const Options& o, std::int64_t start, std::int64_t resumed,
              std::int64_t units, bool rerun) {
  if (!f.failedCheck.empty()) reportFatal("self-check failed: " + f.failedCheck);
  std::vector<std::string> containing;
  for (const std::int32_t x : f.containing) containing.push_back(equ[x].text());
  const double seconds = static_cast<double>(monotonicMillis() - start) / 1000.0;
  const ProcessGroup& group = processGroup();
  Report report;
  for (const std::string& line : censusReport(f, printable(o.list), containing)) report << line << '\n';
  report << "elapsed " << seconds << " s on " << o.threads << " threads"
         << (group.size > 1 ? " on each of " + std::to_string(group.size) + " processes" : "")
         << (resumed > 0 ? " (this run; " + std::to_string(resumed) + " units came from the journal)" : "") << "\n";
  report.send();
  if (rerun && !o.summary.empty() && fileExists(o.summary)) {
    std::cerr << kProgram << ": the summary file " << shownName(o.summary) << " exists; it is left as it is" << std::endl;
  } else if (!o.summary.empty()) {
    const SummaryWrite written = writeSummaryFile(o.summary, summaryJson(f, o, seconds, resumed, units, containing));
    if (written.outcome == SummaryWritten::Exists) {
      reportFatal("the summary file " + shownName(o.summary) + " exists; it is never overwritten");
    }
    if (written.outcome == SummaryWritten::Failed) {
      reportPlatformError(written.error + ": the summary file " + shownName(o.summary) + " was not written");
    }
  }
  return kExitOk;
}

// The run proper: the journal (and catalogue) created or continued, the
// units not yet done computed and delivered in unit order.
int runCensus(const CensusUnits& census, const Options& o, const CatalogueFilter* filter, JournalFile& journal,
              const JournalPlan& plan, const JournalHeader& header, std::int64_t start) {
  const std::int64_t units = census.unitCount();
  std::optional<CatalogueSelection> selection;
  if (filter != nullptr) selection.emplace(*filter, header.N, census.k());
  CensusStart files;
  openRunFiles(o, filter, selection ? &*selection : nullptr, journal, plan, header, units, files);
  CensusCounts& total = files.total;
  OutputFile& catalogue = files.catalogue;
  const std::int64_t resumed = files.resumed;

  std::vector<std::int64_t> todo;
  for (std::int64_t u = 0; u < units; ++u) {
    if (!files.done[static_cast<std::size_t>(u)]) todo.push_back(u);
  }
  ProgressLine progress(resumed, units, static_cast<std::int64_t>(todo.size()));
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
    progress.unitDone();
  };
  const UnitsOutcome spread = runCensusUnits(census, todo, o.threads, gInterrupted, filter, deliver);
  // The catalogue reaches the disk before the journal's last records do.
  if (catalogue.isOpen()) catalogue.sync();
  catalogue.close();
  journal.close();
  if (spread.end != UnitsEnd::Complete) std::cerr << kProgram << ": " << describeOutcome(spread) << std::endl;
  if (resumed + progress.finished() < units) {
    std::cerr << kProgram << ": interrupted after " << (resumed + progress.finished()) << " of " << units
              << " units; the journal " << shownName(plan.name) << " keeps them, --resume continues" << std::endl;
    // Units may still be computing on this process's threads.
    // A unit out of memory is the platform's failure, as everywhere else.
    leaveProcess(spread.end != UnitsEnd::Failed ? kExitInterrupted
                 : spread.outOfMemory          ? kExitPlatformError
                                               : kExitFatal);
  }
  return finishRun(census.figures(total), census.equ(), o, start, resumed, units, plan.exists && !o.resume);
}

}  // namespace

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
  installStopSignals();

  loadList(o);
  if (o.isoTypes) {
    if (o.check > 0 || !o.catalogue.empty() || !o.where.empty() || o.json || o.latticeTypes || !o.containing.empty() ||
        (o.methodGiven && o.method != "orbits"))
      reportFatal(
          "--iso-types takes --threads, --summary and --resume only (no --check, --catalogue, --containing or "
          "--method)");
    return runIsoTypes(o, monotonicMillis());
  }
  const PartitionTable& tab = table();
  const Equ equ = tableEqu();
  std::vector<std::int32_t> containing = containingIndices(equ, o.containing);
  CatalogueFilter filter;
  filter.json = o.json;
  filter.latticeTypes = o.latticeTypes;
  const bool catalogued = !o.catalogue.empty();
  if (!catalogued && (!o.where.empty() || o.json || o.latticeTypes)) {
    reportFatal("--where, --json and --lattice-types belong to --catalogue=FILE");
  }
  if (catalogued) {
    try {
      filter.where = OrbitFilter::parse(o.where, o.k);
    } catch (const InputError& e) {
      reportFatal(e.what());
    }
    if (group.size > 1) reportFatal("a catalogue is written by one process: run without mpirun");
    // Its lines are the orbits of all k-sets the units meet, not those of
    // the sets containing the partitions.
    if (!containing.empty()) reportFatal("--catalogue lists the orbits of all k-sets: it takes no --containing");
  }
  if (!containing.empty() && o.methodGiven && o.method != "orbits") {
    reportFatal("--containing counts by orbits only: leave out --method=" + o.method);
  }
  const bool running = o.check == 0;
  const std::string journalName = journalNameFor(o.list, o.summary, o.k, containingJournalKind(containing));
  if (running) refuseSharedNames(o, journalName);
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

  // A check recomputes the journal's units as they were counted.
  if (o.check > 0 && o.containing.empty()) containing = plan.containing;
  if (!containing.empty() && plan.method != CensusMethod::Orbits) {
    reportFatal("the journal " + shownName(journalName) +
                " was made by extensions, which count every k-set: --containing needs a new run (move the journal "
                "away)");
  }

  const std::int64_t start = monotonicMillis();
  std::optional<CensusUnits> built;
  try {
    built.emplace(equ, o.k, plan.method, o.threads, containing);
  } catch (const InputError& e) {
    reportFatal(e.what());
  }
  const CensusUnits& census = *built;
  const std::int64_t units = census.unitCount();
  if (group.rank != 0) return !running ? kExitOk : runCensusWorker(census, o.threads, gInterrupted);
  std::cerr << kProgram << ": n=" << tab.ne << ", N=" << tab.N << ", k=" << o.k << ", by " << methodText(plan.method)
            << (census.containing().empty() ? "" : ", " + containingOptionText(census.containing()))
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
  header.containing = census.containing();
  if (o.check > 0) {
    // The check compares counts only, whatever catalogue the run wrote.
    int format = 0;
    CensusMethod method{};
    journalFormatOf(plan.bytes, format, method, &header.catalogue);
    return runCheck(census, o, journalName, plan.bytes, header);
  }
  // Every generating orbit's lattice is Equ(n) itself: labelled once, here
  // (Equ(8) takes seconds), and not at all above the library's limit.
  if (catalogued && o.latticeTypes && equ.N() <= kMaxLatticeTypeElements) filter.wholeKey = wholeLatticeType(equ).key();
  return runCensus(census, o, catalogued ? &filter : nullptr, journal, plan, header, start);
}

}  // namespace equ
