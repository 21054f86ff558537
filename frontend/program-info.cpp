// program-info.cpp - --help and --version of the console programs.
#include "frontend/program-info.hpp"

#include <span>

#include "platform/exit-status.hpp"

namespace equ {

namespace {

void writeLines(std::span<const std::string_view> lines, std::ostream& out) {
  for (const std::string_view line : lines) out << line << '\n';
}

}  // namespace

std::string versionLine(std::string_view programName) {
  return std::string(programName) + " (equspan) " + EQUSPAN_VERSION;
}

// The option blocks follow the row's flags in a fixed order; the common options and the closing
// lines are always written.
void writeHelp(Program program, std::ostream& out) {
  const ProgramRow& row = programRow(program);
  writeLines(row.usage, out);
  out << "\nOptions:\n";
  if (row.takesSeed) writeLines(detail::kSeedOption, out);
  if (row.takesThreads) writeLines(detail::kThreadOptions, out);
  if (row.takesRangeEnd) writeLines(detail::kRangeEndOption, out);
  if (row.keepsJournal) writeLines(detail::kContinueOption, out);
  writeLines(detail::kCommonOptions, out);
  writeLines(detail::kUsageEnd, out);
}

// Arguments are scanned left to right, and only exact matches count: with "--version --help" only
// the version is written, and "--help=x" is ignored here.
bool answerInfoRequest(Program program, int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      writeHelp(program, out);
    } else if (arg == "--version") {
      out << versionLine(programRow(program).name) << '\n';
    } else {
      continue;
    }
    out.flush();
    return true;
  }
  return false;
}

int infoAnswerStatus(Program program, std::ostream& out, std::ostream& err) {
  out.flush();
  // A write or flush that failed leaves the stream in a failed state, which turns into the
  // platform-error status and a line on err.
  if (out) return kExitOk;
  err << programRow(program).name << ": cannot write the standard output" << std::endl;
  return kExitPlatformError;
}

}  // namespace equ
