// census-files.cpp - the journal and the catalogue before the first unit: claimed, checked against
// what the run asks, created or continued.
#include "apps/kspan-census/census-files.hpp"

#include <algorithm>
#include <iostream>

#include "apps/kspan-census/census-io.hpp"
#include "partcore/summary-file.hpp"

namespace equ {

std::string journalNameFor(const std::string& listName, const std::string& summary, std::int32_t k,
                           std::string_view kind) {
  // A summary name wins over everything else: for example, "out.tsv" gives "out.tsv.journal".
  if (!summary.empty()) return summary + ".journal";
  std::string base = listName;
  // A trailing ".txt" is dropped only when something precedes it. For example, "lists.txt" with k
  // 3 and no kind gives "lists_k3.journal".
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0) base.resize(base.size() - 4);
  return base + "_k" + std::to_string(k) + std::string(kind) + ".journal";
}

// The vector is taken by value and sorted and deduplicated, so {153, 59, 153} gives
// "_containing-59-153", and an empty list gives the empty kind.
std::string containingJournalKind(std::vector<std::int32_t> containing) {
  std::sort(containing.begin(), containing.end());
  containing.erase(std::unique(containing.begin(), containing.end()), containing.end());
  std::string kind;
  for (const std::int32_t x : containing) kind += (kind.empty() ? "_containing-" : "-") + std::to_string(x);
  return kind;
}

void refuseSharedNames(const Options& o, const std::string& journalName) {
  const std::string journal =
      "the journal " + shownName(journalName) + (o.summary.empty() ? std::string() : " (named after --summary)");
  // The three pairs are checked in turn; the first clash found is the one reported.
  if (!o.catalogue.empty() && !o.summary.empty() && sameFile(o.catalogue, o.summary)) {
    reportFatal("--catalogue " + shownName(o.catalogue) + " and --summary " + shownName(o.summary) +
                " are the same file; each needs a name of its own");
  }
  if (!o.catalogue.empty() && sameFile(o.catalogue, journalName)) {
    reportFatal("--catalogue " + shownName(o.catalogue) + " is " + journal + "; each needs a name of its own");
  }
  if (!o.summary.empty() && sameFile(o.summary, journalName)) {
    reportFatal("--summary " + shownName(o.summary) + " is " + journal + "; each needs a name of its own");
  }
}

void claimFiles(const Options& o, const std::string& journalName, JournalFile& journal) {
  bool journalExists = fileExists(journalName);
  std::string start;
  // At most 4096 bytes are read, which is enough to tell whether a whole header line is present.
  if (journalExists && readWholeFile(journalName, 1 << 12, start) == FileRefusal::None && headerlessJournal(start)) {
    // A run that could not write the header (a full disk) finished no unit:
    // there is nothing to go on from, and the name is free again.
    std::cerr << kProgram << ": the journal " << shownName(journalName)
              << " holds no whole header (its run ended before it could write one): nothing to resume; "
                 "it is started afresh"
              << std::endl;
    removeFile(journalName);
    journalExists = false;
  }
  if (!o.summary.empty()) {
    const SummaryNameCheck check = checkSummaryFile(o.summary);
    const std::string cannot = "the summary file " + shownName(o.summary) + " cannot be created: ";
    switch (check.problem) {
      case SummaryNameProblem::None:
        break;
      case SummaryNameProblem::Exists:
        // The same command again after a finished run: its summary is kept
        // (finishRun), and a journal not finished is refused for itself.
        if (journalExists && !o.resume) break;
        reportFatal("the summary file " + shownName(o.summary) + " exists; it is never overwritten");
      case SummaryNameProblem::FolderMissing:
        reportFatal(cannot + "its folder does not exist");
      case SummaryNameProblem::FolderDenied:
        reportFatal(cannot + "its folder may not be written");
      case SummaryNameProblem::Other:
        reportFatal(cannot + std::string(refusalText(check.refusal)));
    }
  }
  // Without --resume a journal is taken too, and read: one whose units are all
  // finished gives its figures again, any other is refused (openRunFiles).
  if (journalExists) {
    // The journal is opened and held for the rest of the run; a refusal here is the error stop.
    const FileRefusal refusal = journal.openExisting(journalName);
    if (refusal != FileRefusal::None) {
      reportFatal("cannot resume from " + shownName(journalName) + ": it " + std::string(refusalText(refusal)));
    }
    // When a journal exists, neither the journal nor the catalogue name is checked for creation;
    // openRunFiles goes on with both.
    return;
  }
  checkCreatable(journalName, "the journal");
  if (!o.catalogue.empty()) {
    // A new run never writes into an existing catalogue.
    if (fileExists(o.catalogue)) reportFatal("the catalogue " + shownName(o.catalogue) + " exists; it is never overwritten");
    checkCreatable(o.catalogue, "the catalogue");
  }
}

JournalPlan planJournal(const Options& o, const std::string& name, bool readAll) {
  JournalPlan p;
  p.name = name;
  p.method = methodOf(o.method);
  p.exists = fileExists(name);
  // Without --resume the other ranks never read it: rank 0 may be creating
  // it this moment, and from a journal it goes on from without --resume (a
  // finished one) it hands out no unit.
  if (!p.exists || (!o.resume && o.check == 0 && !readAll)) return p;
  const std::string bytes = readWhole(name, "the journal");
  if (!journalFormatOf(bytes, p.format, p.method) || !journalContainingOf(bytes, p.containing)) {
    reportFatal("cannot " + std::string(o.check > 0 ? "check " : "resume from ") + shownName(name) +
                ": the journal's first line is not a census journal header");
  }
  // The method read from the journal is kept in p.method. A different --method is refused only
  // when it was given explicitly.
  if (p.method != methodOf(o.method) && o.methodGiven) {
    reportFatal("the journal " + shownName(name) + " was made by " + methodText(p.method) + ", not by " + o.method +
                ": leave out --method to go on with it, or move it away for a new run");
  }
  // The bytes are kept only for the reader that needs them; the other ranks take just the format,
  // method and containing.
  if (readAll) p.bytes = bytes;
  return p;
}

void openRunFiles(const Options& o, const CatalogueFilter* filter, CatalogueSelection* selection, JournalFile& journal,
                  const JournalPlan& plan, const JournalHeader& header, std::int64_t units, CensusStart& files) {
  files.total.clear(header.N);
  files.done.assign(static_cast<std::size_t>(units), false);
  files.resumed = 0;
  OutputFile& catalogue = files.catalogue;
  const std::string catalogueHead = filter != nullptr ? catalogueHeader(*filter) : std::string();
  // This is the mark of a catalogue holding only its header, with the header's length and hash. It
  // is where readJournal starts the catalogue before any record's lines.
  const CatalogueMark catalogueStart{static_cast<std::int64_t>(catalogueHead.size()),
                                     OutputFile::hashBytes(catalogueHead)};
  if (plan.exists) {
    if (header.format == kJournalFormatExtensions) {
      std::cerr << kProgram << ": the journal " << shownName(plan.name)
                << " is of the first format (by extensions, without orbit counts or strata): it goes on by "
                   "extensions in that format, and the report has neither; a new journal has both"
                << std::endl;
    }
    // A size of -1 means there is no catalogue, either because there is no filter or because the
    // file is missing.
    const std::int64_t catalogueSize = filter != nullptr ? regularFileSize(o.catalogue) : -1;
    if (filter != nullptr && catalogueSize < 0) {
      reportFatal("cannot resume from " + shownName(plan.name) + ": its catalogue " + shownName(o.catalogue) +
                  " is missing");
    }
    const JournalContents j = readJournal(plan.bytes, header, catalogueStart, catalogueSize);
    if (!j.error.empty()) reportFatal("cannot resume from " + shownName(plan.name) + ": " + j.error);
    // Before anything is changed: a journal with units to do is continued
    // only when asked for.
    if (!o.resume && j.doneCount < units) {
      reportFatal("the journal " + shownName(plan.name) + " exists and is not finished (" +
                  std::to_string(j.doneCount) + " of " + std::to_string(units) +
                  " units): --resume continues it, or remove it to start afresh");
    }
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
      // The catalogue's first bytes, up to the length the last kept record names, must hash to
      // that record's value.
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
      // Only the kept prefix is replayed. Lines past it belong to records that were dropped, and
      // their units run again.
      if (!selection->replay(std::string_view(readWhole(o.catalogue, "the catalogue"))
                                 .substr(0, static_cast<std::size_t>(j.catalogue.length)))) {
        reportFatal("cannot resume from " + shownName(plan.name) + ": a line of the catalogue " +
                    shownName(o.catalogue) + " cannot be read");
      }
    }
    // Journal bytes past the kept records, such as a damaged last record or records naming lost
    // catalogue lines, are not kept.
    journal.keepOnly(j.keptBytes);
    // The totals and done flags come from the journal, so the units it holds are not computed
    // again.
    files.total = j.total;
    files.done = j.done;
    files.resumed = j.doneCount;
    if (o.resume) {
      std::cerr << kProgram << ": resuming, " << files.resumed << " of " << units << " units done" << std::endl;
    } else {
      std::cerr << kProgram << ": the journal " << shownName(plan.name)
                << " holds every unit: the figures come from it" << std::endl;
    }
  } else {
    if (filter != nullptr) {
      // Creation is exclusive: a catalogue that appeared after claimFiles is refused rather than
      // overwritten.
      if (!catalogue.createExclusive(o.catalogue)) {
        reportFatal("the catalogue " + shownName(o.catalogue) + " exists; it is never overwritten");
      }
      catalogue.commit();
      catalogue.write(catalogueHead);
      // The catalogue header is written and synced before the journal is created.
      catalogue.sync();
    }
    // The journal is created with the header, and a name that appeared meanwhile is refused.
    if (!journal.create(plan.name, header)) {
      reportFatal("the journal " + shownName(plan.name) + " exists: --resume continues it");
    }
  }
}

}  // namespace equ
