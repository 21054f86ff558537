// summary.cpp - the JSON summary of a run, in the console programs' words.
#include "frontend/summary.hpp"

#include <string>

#include "frontend/params.hpp"
#include "partcore/fatal.hpp"
#include "platform/platform.hpp"

namespace equ {

bool summaryWanted() { return !params().summaryFile.empty(); }

// Does nothing without --summary; otherwise turns each problem checkSummaryFile reports into its
// own fatal message, quoting the name through printable.
void checkSummaryName() {
  if (!summaryWanted()) return;
  const std::string& name = params().summaryFile;
  const SummaryNameCheck check = checkSummaryFile(name);
  switch (check.problem) {
    case SummaryNameProblem::None:
      return;
    case SummaryNameProblem::Exists:
      fatalError("The summary file " + printable(name) + " exists already; name one that does not.");
    case SummaryNameProblem::FolderMissing:
      fatalError("The summary file " + printable(name) + " cannot be created: its folder does not exist.");
    case SummaryNameProblem::FolderDenied:
      fatalError("The summary file " + printable(name) + " cannot be created: its folder may not be written.");
    case SummaryNameProblem::Other:
      // Any other refusal is worded by refusalText from the check's refusal, after the name, e.g.
      // "The summary file X " + text + ".".
      fatalError("The summary file " + printable(name) + " " + std::string(refusalText(check.refusal)) + ".");
  }
}

// Callers check summaryWanted first, since the name is used as given.
void writeSummary(const SummaryJson& summary) {
  const std::string& name = params().summaryFile;
  const SummaryWrite written = writeSummaryFile(name, summary);
  // The name was checked before the run, so Exists here means another process created it
  // meanwhile.
  if (written.outcome == SummaryWritten::Exists) {
    fatalError("The summary file " + printable(name) + " appeared during the run; the summary was not written.");
  }
  if (written.outcome == SummaryWritten::Failed) {
    // A failed write goes to errorStop, led by the error text it returned, not to fatalError.
    errorStop(written.error + ": the summary file " + printable(name) + " was not written");
  }
}

}  // namespace equ
