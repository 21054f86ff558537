// census-files.hpp - the files of a kspan-census run: the journal's name, the files claimed before
// anything is computed, the journal's format and method, and the journal and catalogue created or
// continued where a stopped run left them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/kspan-census/census-catalogue.hpp"
#include "apps/kspan-census/census-options.hpp"
#include "equspan/census.hpp"
#include "partcore/census-journal.hpp"
#include "platform/platform.hpp"

namespace equ {

// FILE.journal next to the summary, else <list>_k<k><kind>.journal: kind
// apart, the runs of other questions on the same list and k take names of
// their own (empty for the census of all k-sets).
std::string journalNameFor(const std::string& listName, const std::string& summary, std::int32_t k,
                           std::string_view kind = {});

// The kind of the census of the sets containing the partitions:
// "_containing-59-153" for the indices in ascending order, each once.
std::string containingJournalKind(std::vector<std::int32_t> containing);

// Before anything is computed or created: the catalogue, the summary and the
// journal are three files, not two names of one, which would be found only
// when the second is written (the summary after the whole census) or would
// leave a stray file behind.
void refuseSharedNames(const Options& o, const std::string& journalName);

// Before anything is computed: the files a run writes have a place to go and
// overwrite nothing, and a journal to go on from is taken (without --resume
// too: a finished one gives its figures again, and keeps its summary). It is taken at
// once and held to the end: a second run on the same journal (a --resume
// beside a live run, one process beside an mpirun) would tear its lines. A
// --check only reads and takes no lock.
void claimFiles(const Options& o, const std::string& journalName, JournalFile& journal);

// How the run meets its journal: its format and method, read from the
// journal's first line when the run goes on from one (with --resume every
// rank reads it, so that all build the same units).
struct JournalPlan {
  std::string name;
  bool exists = false;
  std::string bytes;  // the whole journal, when there is one (rank 0)
  int format = kJournalFormat;
  CensusMethod method = CensusMethod::Orbits;
  // The partitions its sets contain (empty: all k-sets, and for a new journal).
  std::vector<std::int32_t> containing;
};

JournalPlan planJournal(const Options& o, const std::string& name, bool readAll);

// Where the units start: what the journal kept (nothing for a new run) and
// the catalogue open at its end, its first-of-size sizes learnt again.
struct CensusStart {
  CensusCounts total;
  std::vector<bool> done;  // by unit
  std::int64_t resumed = 0;
  OutputFile catalogue;
};

// Continues the journal (and the catalogue) of plan, or creates them; any
// refusal is the error stop, and so is, without --resume, a journal with
// units still to do. selection: the catalogue's, when there is one.
void openRunFiles(const Options& o, const CatalogueFilter* filter, CatalogueSelection* selection, JournalFile& journal,
                  const JournalPlan& plan, const JournalHeader& header, std::int64_t units, CensusStart& files);

}  // namespace equ
