// summary-file.cpp - the summary file's name checked, and the summary written whole or not at all.
#include "partcore/summary-file.hpp"

#include <cerrno>

#include "platform/error-stop.hpp"

namespace equ {

SummaryNameCheck checkSummaryFile(const std::string& name) {
  if (nameExists(name)) return {SummaryNameProblem::Exists, FileRefusal::None};
  // A folder that is missing or may not be written would only show at the
  // end of the run, with everything computed and the summary lost.
  switch (const FileRefusal refusal = creatableFile(name)) {
    case FileRefusal::None:
      return {};
    case FileRefusal::Missing:
      return {SummaryNameProblem::FolderMissing, refusal};
    case FileRefusal::Denied:
      return {SummaryNameProblem::FolderDenied, refusal};
    default:
      return {SummaryNameProblem::Other, refusal};
  }
}

SummaryWrite writeSummaryFile(const std::string& name, const SummaryJson& summary) {
  const int err = createWholeFile(name, summary.dump(2) + "\n");
  if (err == 0) return {};
  if (err == EEXIST) return {SummaryWritten::Exists, {}};
  return {SummaryWritten::Failed, ioErrorMessage(err)};
}

}  // namespace equ
