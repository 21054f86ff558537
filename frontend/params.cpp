// params.cpp - reading and checking the command-line parameters.
#include "frontend/params.hpp"

#include <charconv>
#include <string_view>

#include "platform/platform.hpp"
#include "partcore/fatal.hpp"
#include "partcore/numbers.hpp"

namespace equ {

// Cleared by initParams and again by each readStartIndex call, so it reflects only the latest
// reading of parameter 3.
bool startIndexGiven = false;

// A function-local static gives one RunParams per process, built on first use; initParams
// overwrites it with defaults before parsing.
RunParams& params() {
  static RunParams p;
  return p;
}

namespace {

// A non-negative decimal number of at most max, nothing else.
bool parseUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& value) {
  // from_chars skips no blanks and takes no sign for an unsigned type, so " 5", "+5" and "-1"
  // fail; the end-pointer check turns "12x" (parsed as 12) into a failure; a number above max or
  // too large for 64 bits fails too.
  if (text.empty()) return false;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return res.ec == std::errc() && res.ptr == text.data() + text.size() && value <= max;
}

[[noreturn]] void badOption(std::string_view arg, std::string_view expected) {
  std::string message = "Bad option ";
  message.append(printable(arg));  // the value as typed may hold escapes
  message.append(": ");
  message.append(expected);
  fatalError(message);
}

}  // namespace

void initParams(Program program, int argc, const char* const* argv) {
  RunParams& p = params();
  p = RunParams{};
  p.program = program;
  startIndexGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Only "--name=value" counts as an option: "--help", "--seed" without '=', "-" and "--" all
    // stay positional, in the order they were given.
    if (arg.size() < 3 || arg.substr(0, 2) != "--" || arg.find('=') == std::string_view::npos) {
      p.positional.emplace_back(arg);
      continue;
    }
    // The first '=' splits, so "--summary=a=b" names the file "a=b"; "--=5" yields an empty name
    // and falls to the unknown-option error.
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(2, eq - 2);
    const std::string_view value = arg.substr(eq + 1);
    std::uint64_t v = 0;
    // Each option first checks the program's row, so an option the program does not accept fails
    // even with a valid value; a repeated option simply overwrites the earlier one.
    if (name == "seed") {
      if (!programRow(program).takesSeed) badOption(arg, "this program draws nothing at random");
      if (!parseUnsigned(value, UINT64_MAX, v)) badOption(arg, "expected --seed=S, S a non-negative integer");
      p.seed = v;
    } else if (name == "threads") {
      if (!programRow(program).takesThreads) badOption(arg, "this program runs on one thread");
      // Zero is refused here, so a stored threads value of 0 can only mean the option was not
      // given; the cap of 1024 keeps the cast exact.
      if (!parseUnsigned(value, 1024, v) || v == 0) badOption(arg, "expected --threads=K, K from 1 to 1024");
      p.threads = static_cast<std::int32_t>(v);
    } else if (name == "closure") {
      // The straightforward closures, kept to measure and check the fast one against.
      if (value != "reference" && value != "fast") badOption(arg, "expected --closure=reference or --closure=fast");
      p.referenceClosure = value == "reference";
    } else if (name == "continue") {
      if (!programRow(program).keepsJournal) badOption(arg, "this program keeps no journal to continue from");
      if (value.empty()) badOption(arg, "expected --continue=<output file of the scan>");
      p.continueName = std::string(value);
    } else if (name == "to") {
      if (!programRow(program).takesRangeEnd) badOption(arg, "this program scans no range of i1");
      // Only the upper limit INT32_MAX is checked now; the check against N and the start index
      // waits for readRangeEnd, once the table is loaded.
      if (!parseUnsigned(value, INT32_MAX, v)) badOption(arg, "expected --to=E, E the last i1 to scan (a whole number)");
      p.to = static_cast<std::int32_t>(v);
    } else if (name == "summary") {
      if (value.empty()) badOption(arg, "expected --summary=FILE");
      p.summaryFile = std::string(value);
    } else {
      badOption(arg, "known options are --seed=S, --threads=K, --closure=reference|fast, --continue=<file>, "
                     "--to=E and --summary=FILE");
    }
  }
}

// Counts from 1: with two positionals, hasParam(2) is true and hasParam(3) is false.
bool hasParam(int p) { return static_cast<int>(params().positional.size()) >= p; }

std::string paramText(int p) {
  // An absent parameter yields empty text, which readDetailLevel relies on to stop the program as
  // an invalid integer.
  if (!hasParam(p)) return {};
  return params().positional[static_cast<std::size_t>(p - 1)];
}

std::int32_t readTestsAndDotStep() {
  RunParams& p = params();
  p.T = hasParam(3) ? int32OrStop(paramText(3)) : 10;
  p.D = hasParam(4) ? int32OrStop(paramText(4)) : 4;
  // With the default D = 4, the comma step is 400.
  p.commaStep = mul32(p.D, 100);
  return p.T;
}

std::int32_t readSubsetSize() {
  RunParams& p = params();
  p.k = hasParam(5) ? int32OrStop(paramText(5)) : 4;
  // The value is stored before the check, but a value outside 2..8 ends the run anyway.
  if (p.k < 2 || p.k > 8) fatalError("Illegal value of whats4 = " + std::to_string(p.k));
  return p.k;
}

void readDetailLevel() {
  // Only the first two characters count: 12345 gives 12, and a message shows the cut text.
  params().V = int32OrStop(paramText(2).substr(0, 2));
}

std::int32_t readStartIndex(std::int32_t N) {
  RunParams& p = params();
  p.s = 1;
  startIndexGiven = false;
  if (hasParam(3)) {
    const std::int32_t v = int32OrStop(paramText(3));
    // Zero counts as not given: s stays 1 and the stop key stays off. For N = 10, values 1 to 7
    // are accepted and 8 is refused.
    if (v != 0) {
      startIndexGiven = true;
      if (v < 0 || v > N - 3) fatalError("Illegal 3rd parameter (too large?)");
      p.s = v;
    }
  }
  return p.s;
}

std::int32_t readRangeEnd(std::int32_t N, std::int32_t s) {
  const std::optional<std::int32_t>& to = params().to;
  // Without --to, N is returned, which lies above every checked end and means the scan runs to the
  // end of the table.
  if (!to) return N;
  // The option is rebuilt from the parsed number, so "--to=007" is reported as "--to=7".
  const std::string arg = "--to=" + std::to_string(*to);
  // i1 above N - 3 has no four-set: a range may end there only by running to N.
  if (N - 3 < 1) badOption(arg, "a list of " + std::to_string(N) + " partitions has no four-set");
  // With s = 5, --to=3 is refused; --to=5 scans the single i1 5.
  if (*to < s) badOption(arg, "the range would end before its start index " + std::to_string(s));
  if (*to > N - 3) {
    badOption(arg, "the last i1 that has a four-set is " + std::to_string(N - 3) + " (N - 3, N = " +
                       std::to_string(N) + ")");
  }
  return *to;
}

std::int32_t threadCount() {
  // Any positive value here came from --threads, since initParams refuses 0.
  if (params().threads > 0) return params().threads;
  return usableCpuCount();
}

void showHelp() {
  // Only kspan's row has help lines; for the other programs this prints nothing.
  for (const std::string_view line : programRow(params().program).help) console().line(std::string(line));
}

}  // namespace equ
