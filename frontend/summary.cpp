// summary.cpp - the JSON summary of a run.
#include "frontend/summary.hpp"

#include <string>

#include "frontend/params.hpp"
#include "partcore/fatal.hpp"
#include "platform/platform.hpp"

namespace equ {

bool summaryWanted() { return !params().summaryFile.empty(); }

void checkSummaryName() {
  if (!summaryWanted()) return;
  const std::string& name = params().summaryFile;
  if (nameExists(name)) {
    fatalError("The summary file " + printable(name) + " exists already; name one that does not.");
  }
  // A folder that is missing or may not be written would only show at the
  // end of the run, with everything computed and the summary lost.
  const FileRefusal refusal = creatableFile(name);
  if (refusal == FileRefusal::Missing) {
    fatalError("The summary file " + printable(name) + " cannot be created: its folder does not exist.");
  } else if (refusal == FileRefusal::Denied) {
    fatalError("The summary file " + printable(name) + " cannot be created: its folder may not be written.");
  } else if (refusal != FileRefusal::None) {
    fatalError("The summary file " + printable(name) + " " + std::string(refusalText(refusal)) + ".");
  }
}

void writeSummary(const SummaryJson& summary) {
  const std::string& name = params().summaryFile;
  OutputFile file;
  if (!file.createExclusive(name)) {
    fatalError("The summary file " + printable(name) + " appeared during the run; the summary was not written.");
  }
  file.write(summary.dump(2) + "\n");
  file.close();
}

}  // namespace equ
