// census-check.cpp - a random sample of a journal's finished units recomputed on threads and
// compared, record for record, with what the journal keeps.
#include "apps/kspan-census/census-check.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "apps/kspan-census/census-io.hpp"
#include "platform/exit-status.hpp"
#include "src/parallel.hpp"

namespace equ {

// The catalogue start is empty and the size limit is the largest value, so the journal's catalogue
// marks are never held against a catalogue file; the records are parsed again here and only their
// counts are compared.
int runCheck(const CensusUnits& census, const Options& o, const std::string& journalName, const std::string& bytes,
             const JournalHeader& header) {
  const JournalContents j = readJournal(bytes, header, {}, std::numeric_limits<std::int64_t>::max());
  if (!j.error.empty()) reportFatal("cannot check " + shownName(journalName) + ": " + j.error);
  // The records as the journal writes them, by unit; readJournal has
  // vouched for every line but a damaged last one, which parses as nothing.
  std::vector<std::string> records(static_cast<std::size_t>(census.unitCount()));
  // Records written before the minimal generating sets were kept are
  // compared without them.
  std::vector<char> minimalKept(static_cast<std::size_t>(census.unitCount()), 0);
  std::vector<std::int64_t> finished;
  std::istringstream lines(bytes.substr(0, j.keptBytes));
  std::string line;
  // The first line is the header, which carries no unit.
  std::getline(lines, line);
  CatalogueMark mark;
  // Marks are read only when the header names a catalogue; parsed marks go into a scratch value
  // that nothing reads.
  CatalogueMark* marks = header.catalogue.empty() ? nullptr : &mark;
  while (std::getline(lines, line)) {
    std::int64_t unit = 0;
    CensusCounts counts;
    // A line that parses as nothing, such as a damaged last record, adds no unit to the sample.
    if (!parseJournalRecord(line, header.N, unit, counts, header.format, marks)) continue;
    // The record is stored rebuilt by journalRecord, not as the raw line, so the recomputed side
    // is formatted exactly the same way and carries no catalogue mark.
    records[static_cast<std::size_t>(unit)] = journalRecord(unit, counts, header.format);
    minimalKept[static_cast<std::size_t>(unit)] = counts.minimalKnown ? 1 : 0;
    finished.push_back(unit);
  }
  // This is a partial Fisher–Yates shuffle: after i steps, the first i entries are distinct units
  // drawn from the rest. The same seed gives the same sample. With no finished units, take is 0
  // and the modulo never runs.
  std::mt19937_64 random(o.seed);
  const auto take = static_cast<std::size_t>(std::min<std::int64_t>(o.check, static_cast<std::int64_t>(finished.size())));
  for (std::size_t i = 0; i < take; ++i) {
    std::swap(finished[i], finished[i + static_cast<std::size_t>(random() % (finished.size() - i))]);
  }
  std::vector<std::unique_ptr<CensusUnits::Workspace>> ws;
  // There is one workspace per worker, indexed by the worker number that runOrdered passes in.
  for (int w = 0; w < o.threads; ++w) ws.push_back(census.makeWorkspace());
  std::int64_t compared = 0, differing = 0;
  runOrdered<CensusCounts>(
      o.threads, static_cast<std::int64_t>(take),
      [&](std::int64_t i, CensusCounts& counts, int worker) {
        census.runUnit(finished[static_cast<std::size_t>(i)], counts, *ws[static_cast<std::size_t>(worker)]);
      },
      [&](std::int64_t i, CensusCounts& counts) {
        const std::int64_t unit = finished[static_cast<std::size_t>(i)];
        // A record kept without minimal generating sets is compared with a recomputed one that
        // drops them too.
        if (minimalKept[static_cast<std::size_t>(unit)] == 0) counts.minimalKnown = false;
        const std::string now = journalRecord(unit, counts, header.format);
        ++compared;
        if (now != records[static_cast<std::size_t>(unit)]) {
          ++differing;
          Report() << "unit " << unit << " differs from its record\n  journal:    "
                   << records[static_cast<std::size_t>(unit)] << "  recomputed: " << now;
        }
        // Returning false stops the run on SIGINT or SIGTERM, which leaves compared below take.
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
  // Any difference is fatal. Otherwise an interrupted sample is reported as interrupted, even
  // though all it compared agreed.
  return compared < static_cast<std::int64_t>(take) ? kExitInterrupted : kExitOk;
}

}  // namespace equ
