// quadspan-sieve-run.cpp - reads the scanner's generating four-sets back and
// reports those that are not antichains. Each set is tested as its line is
// read, so memory does not grow with the result files.
#include "apps/quadspan-sieve/quadspan-sieve-run.hpp"

#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "equspan/equ.hpp"
#include "equspan/sublattice.hpp"
#include "frontend/params.hpp"
#include "frontend/program-info.hpp"
#include "frontend/setup.hpp"
#include "apps/summary/summary-format.hpp"
#include "frontend/summary.hpp"
#include "platform/exit-status.hpp"
#include "partcore/fatal.hpp"
#include "partcore/numbers.hpp"
#include "partcore/result-line.hpp"
#include "partcore/table-check.hpp"
#include "partcore/table.hpp"
#include "partcore/table-equ.hpp"

namespace equ {

namespace {

// The sieve never commits its report: a refused result file ends the run
// through the fatal report, which removes it, since the sets it may already
// hold from the part read are no answer.
[[noreturn]] void refuse(const std::string& message) { fatalError(message); }

[[noreturn]] void refuseLine(const std::string& name, std::int64_t lineNumber, const std::string& why) {
  refuse("The result file " + printable(name) + " cannot be used: line " + std::to_string(lineNumber) + " " + why);
}

// A report of one of the sampling programs, known by its banner.
const char* samplerReportOf(std::string_view line) {
  for (const Program program : {Program::Kspan, Program::QuadspanRand}) {
    if (line.starts_with(programRow(program).banner)) return program == Program::Kspan ? "kspan" : "quadspan-rand";
  }
  return nullptr;
}

}  // namespace

std::string fourSetText(const FourSet& set) {
  return "{" + std::to_string(set[0]) + ", " + std::to_string(set[1]) + ", " + std::to_string(set[2]) + ", " +
         std::to_string(set[3]) + "}";
}

ScanFileFacts readScanResult(TextReader& result, const std::string& name,
                             const std::function<void(const FourSet&)>& onSet, SetOrder* order) {
  ScanFileFacts facts;
  const PartitionTable& tab = table();
  std::string line;
  std::int64_t lineNumber = 0;
  std::int64_t reportedG = -1;
  while (result.readLine(line)) {
    lineNumber = add64(lineNumber, 1);
    if (line.find('\0') != std::string::npos) {
      refuseLine(name, lineNumber, "holds a NUL byte: the file is damaged (two runs writing it at once?).");
    }
    ParsedResultLine parsed;
    const ResultLineKind kind = parseFourSetResultLine(line, parsed);
    if (kind == ResultLineKind::Other) {
      std::int32_t n = 0;
      if (const char* sampler = samplerReportOf(line)) {
        refuse("The result file " + printable(name) + " cannot be used: it is a " + sampler + " report, not a scan's.");
      }
      if (parseRangeWarningLine(line, facts.warningFrom, facts.warningTo)) facts.hasWarning = true;
      if (parseScanReportFirstLine(line, n, reportedG)) facts.hasReport = true;
      continue;
    }
    if (kind == ResultLineKind::Malformed) {
      refuseLine(name, lineNumber,
                 "is not of the form \"The {a, b, c, d}-th partitions generate Equ(n).\" with a < b < c < d.");
    }
    // The indices ascend: the first and the last bound them all.
    if (parsed.index[0] < 1 || parsed.index[3] > tab.N) {
      const std::int32_t bad = parsed.index[0] < 1 ? parsed.index[0] : parsed.index[3];
      refuseLine(name, lineNumber,
                 "names partition " + std::to_string(bad) + ", but the list holds " + std::to_string(tab.N) + ".");
    }
    if (parsed.n != tab.ne) {
      refuseLine(name, lineNumber,
                 "is about Equ(" + std::to_string(parsed.n) + "), but the list is Part(" + std::to_string(tab.ne) +
                     ").");
    }
    FourSet set{};
    for (std::size_t i = 0; i < 4; ++i) set[i] = static_cast<std::uint16_t>(parsed.index[i]);
    if (order != nullptr) {
      if (order->line > 0 && !(order->last < set)) {
        const std::string where = "line " + std::to_string(order->line) + " of " + printable(order->file);
        refuseLine(name, lineNumber,
                   "lists " + fourSetText(set) + ", not above " + fourSetText(order->last) + " on " + where +
                       ": a set counted twice or out of order.");
      }
      order->last = set;
      order->file = name;
      order->line = lineNumber;
    }
    if (facts.sets == 0) facts.firstI1 = parsed.index[0];
    facts.lastI1 = parsed.index[0];
    facts.sets = add64(facts.sets, 1);
    onSet(set);
  }
  result.close();
  // A scan that found nothing in its range says so in its report; any other
  // file without a result line holds no answer to sieve.
  if (facts.sets == 0 && !(facts.hasReport && reportedG == 0)) {
    refuse("The result file " + printable(name) +
           " holds no result line of a scan (written at detail level 1, or not a scan's file).");
  }
  return facts;
}

std::string scanFileNotice(const std::string& name, const ScanFileFacts& facts) {
  if (facts.hasWarning) {
    return "Notice: " + printable(name) + " covers only " + std::to_string(facts.warningFrom) +
           " <= i1 <= " + std::to_string(facts.warningTo) + ", a part of the whole scan.";
  }
  if (!facts.hasReport) {
    return "Notice: " + printable(name) + " has no final report (a scan stopped, killed or still running); its lines cover " +
           std::to_string(facts.firstI1) + " <= i1 <= " + std::to_string(facts.lastI1) +
           ", the last i1 perhaps in part.";
  }
  return {};
}

namespace {

bool isAntichain(const Equ& equ, const FourSet& set) {
  static constexpr std::size_t kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (const auto& pair : kPairs) {
    if (comparable(equ, set[pair[0]], set[pair[1]])) return false;
  }
  return true;
}

// Numbers the sets of all result files as one list and reports each one that
// is not an antichain.
class Sieve {
 public:
  explicit Sieve(Equ equ) : equ_(std::move(equ)) {}

  void take(const FourSet& set) {
    Console& con = console();
    OutputFile& out = runFiles().output;
    const PartitionTable& tab = table();
    i_ = add64(i_, 1);
    const bool antichain = isAntichain(equ_, set);
    if (i_ % 50 == 0) con.write(".");
    if (antichain) return;
    c_ = add64(c_, 1);
    out.line();
    con.line();
    const std::string heading = sieveSetHeading(c_, i_);
    out.line(heading);
    con.line(heading);
    for (const std::uint16_t index : set) {
      printCode(tab.code(index), con);
      printCode(tab.code(index), out);
    }
    con.line();
    out.line();
  }

  void notice(const std::string& text) {
    runFiles().output.line();
    runFiles().output.line(text);
    console().line();
    console().line(text);
  }

  std::int64_t setsRead() const { return i_; }
  std::int64_t nonAntichains() const { return c_; }

  void finish() {
    Console& con = console();
    OutputFile& out = runFiles().output;
    con.line();
    out.line();
    const std::string summary =
        "n=" + std::to_string(table().ne) + ",  number of non-antichain generating 4-sets = " + std::to_string(c_);
    out.line(summary);
    con.line(summary);
    con.line("Press <enter>");
    waitForEnter();
    out.close();
    waitForEnter();
  }

 private:
  Equ equ_;
  std::int64_t i_ = 0;  // sets read
  std::int64_t c_ = 0;  // non-antichains among them
};

}  // namespace

int runQuadspanSieve(int argc, const char* const* argv) {
  if (answerInfoRequest(Program::QuadspanSieve, argc, argv, std::cout)) return infoAnswerStatus(Program::QuadspanSieve, std::cout, std::cerr);
  initTable(kSmallLimits);
  initParams(Program::QuadspanSieve, argc, argv);
  loadTable(Program::QuadspanSieve);
  checkTable();
  const std::string base = paramText(1);
  const std::int64_t startMs = monotonicMillis();
  Sieve sieve(tableEqu());
  SummaryJson files = SummaryJson::array();
  SummaryJson notices = SummaryJson::array();
  SetOrder order;
  for (const std::string& name : sieveResultNames(base)) {
    TextReader& result = runFiles().result;
    // Checked at the set-up; one that has gone since is refused the same way.
    if (!result.open(name)) refuse("No " + printable(name) + "  file was found as f2");
    const ScanFileFacts facts = readScanResult(result, name, [&](const FourSet& set) { sieve.take(set); }, &order);
    const std::string notice = scanFileNotice(name, facts);
    if (!notice.empty()) sieve.notice(notice);
    files.push_back(name);
    if (!notice.empty()) notices.push_back(notice);
  }
  if (summaryWanted()) {
    // The sieve reads generating sets only: their count is g, and it knows
    // no t, S or sizes beside them.
    const SummaryRun run{std::string(programRow(Program::QuadspanSieve).name), params().inputName, table().ne,
                         table().N, 4, true, static_cast<double>(monotonicMillis() - startMs) / 1000.0, 1, 1};
    SummaryJson summary = summaryOf(run, nullptr);
    summary["g"] = countText(static_cast<Wide>(sieve.setsRead()));
    summary["non_antichain_generating"] = countText(static_cast<Wide>(sieve.nonAntichains()));
    summary["result_files"] = files;
    summary["notices"] = notices;
    writeSummary(summary);
  }
  sieve.finish();
  runFiles().input.close();
  waitForEnter();
  return kExitOk;
}

}  // namespace equ
