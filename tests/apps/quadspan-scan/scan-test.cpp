// scan-test.cpp - quadspan-scan end to end: whole transcripts, partial ranges,
// the stop key and signals, flushing, and generating sets checked by brute force.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/setup.hpp"
#include "platform/exit-status.hpp"
#include "support/scan-sieve-support.hpp"
#include "support/pty-harness.hpp"

namespace equ {
namespace {

using namespace std::chrono_literals;
using test::BruteForce;
using test::bruteForceScan;
using test::crlfLines;
using test::expectedScanFile;
using test::generatingLines;
using test::joinCrlf;
using test::kNotice;
using test::maskClocks;
using test::PtyOptions;
using test::PtyProcess;
using test::runPlain;
using test::TempDir;

const std::string& kBanner = test::kScanBanner;

PtyOptions inDir(const TempDir& dir) {
  PtyOptions options;
  options.workDir = dir.path();
  return options;
}

std::string warningLine(std::int32_t s, std::int32_t e) {
  return "WARNING: only for " + std::to_string(s) + " <= i1 <= " + std::to_string(e) + " !        WARNING !!!";
}

// The e of a warning line in a transcript or file; -1 when there is none.
std::int32_t warnedEnd(const std::string& text, std::int32_t s) {
  const std::regex re("WARNING: only for " + std::to_string(s) + " <= i1 <= ([0-9]+) !        WARNING !!!\r\n");
  std::smatch m;
  return std::regex_search(text, m, re) ? std::stoi(m[1].str()) : -1;
}

TEST(ScanReport, KnownFiguresAndNoDivisionByZero) {
  struct Case {
    const char* what;
    std::int32_t n, N;
    std::int64_t g, t, S;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"worked example", 5, 52, 100000, 270725, 10000000,
       {"n=5,  number of 4-element generating sets: 100000",
        "    which is 36.9379% of |{all 4-element subsets}|=270725",
        "Also, |Part(5)|=52; |{4-element subset}|'s average=",
        std::string(25, ' ') + "36.94, which is 71.0343% of |Part(5)|."}},
      {"no set at all", 2, 2, 0, 0, 0,
       {"n=2,  number of 4-element generating sets: 0", "    which is 0.0000% of |{all 4-element subsets}|=0",
        "Also, |Part(2)|=2; |{4-element subset}|'s average=",
        std::string(26, ' ') + "0.00, which is 0.0000% of |Part(2)|."}},
      // Part(7) as a whole: t, S and g x 100 are far beyond 32 bits.
      {"64-bit totals", 7, 877, 3000000000, 24480029875, 1000000000000,
       {"n=7,  number of 4-element generating sets: 3000000000",
        "    which is 12.2549% of |{all 4-element subsets}|=24480029875",
        "Also, |Part(7)|=877; |{4-element subset}|'s average=",
        std::string(25, ' ') + "40.85, which is 4.6579% of |Part(7)|."}},
      {"every set generates", 4, 15, 1365, 1365, 1365 * 15,
       {"n=4,  number of 4-element generating sets: 1365", "    which is 100.0000% of |{all 4-element subsets}|=1365",
        "Also, |Part(4)|=15; |{4-element subset}|'s average=",
        std::string(25, ' ') + "15.00, which is 100.0000% of |Part(4)|."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scanReport(c.n, c.N, c.g, c.t, c.S), c.lines);
  }
}

TEST(ScanRun, PartThreeWholeTranscriptAndFile) {
  TempDir dir;
  test::writePart(dir, 3, "p3.txt");
  PtyProcess p("quadspan-scan", {"p3.txt", "2"}, inDir(dir));
  ASSERT_TRUE(p.expect("abandon!\r\n", 20s));
  p.send("\r\r");
  ASSERT_EQ(p.waitExit(), 0);

  const std::vector<std::string> header = crlfLines(partitionListText(3));
  std::vector<std::string> console = {kBanner,
                                      std::string(acknowledgementLine()),
                                      "",
                                      "p3.txt has been opened.",
                                      "1 " + header[0],
                                      "2 " + header[1],
                                      kBanner,
                                      "Computation starts at H:M:S.MS" + kNotice + "."};
  for (int i1 = 1; i1 <= 5; ++i1) {
    for (int i2 = i1 + 1; i2 <= 5; ++i2) console.push_back("i1=" + std::to_string(i1) + " i2=" + std::to_string(i2));
  }
  const std::vector<std::string> report = {
      "n=3,  number of 4-element generating sets: 2", "    which is 40.0000% of |{all 4-element subsets}|=5",
      "Also, |Part(3)|=5; |{4-element subset}|'s average=",
      std::string(26, ' ') + "4.40, which is 88.0000% of |Part(3)|."};
  console.insert(console.end(), {"", ""});
  console.insert(console.end(), report.begin(), report.end());
  console.insert(console.end(), {"", "Computation terminated at H:M:S.MS" + kNotice + ".",
                                 "The computation & output took <seconds> seconds.",
                                 "        Thank you for using this program.   Hit <enter> twice to abandon!"});
  EXPECT_EQ(maskClocks(p.transcript()), joinCrlf(console));

  // {1,2,3,5} and {2,3,4,5} hold three atoms each; the other three sets close to four partitions.
  std::vector<std::string> file = {kBanner, "Computation starts at H:M:S.MS" + kNotice,
                                   "The {1, 2, 3, 5}-th partitions generate Equ(3).",
                                   "The {2, 3, 4, 5}-th partitions generate Equ(3).", "", ""};
  file.insert(file.end(), report.begin(), report.end());
  file.insert(file.end(), {"", "Computation terminated at H:M:S.MS" + kNotice, "",
                           "The computation & output took <seconds> seconds."});
  EXPECT_EQ(maskClocks(dir.read("p3_r0.txt")), joinCrlf(file));
}

// A start index limits the range (at detail level 3 here: a size line for
// every set); one outside 1..N - 3, or an end (--to) before it, past N - 3
// or not a number, is refused, and the refused run leaves no file.
TEST(ScanRun, StartIndexRangeAndRefusals) {
  TempDir dir;
  test::writePart(dir, 5, "p5.txt");
  const test::PlainRun last = runPlain("quadspan-scan", {"p5.txt", "3", "49"}, nullptr, dir.path());
  EXPECT_EQ(last.status, 0);
  const BruteForce b = bruteForceScan(5, 49, 3);
  ASSERT_EQ(b.t, 1);
  EXPECT_EQ(maskClocks(dir.read("p5_r0.txt")), expectedScanFile(5, 52, b, warningLine(49, 52)));
  EXPECT_NE(last.output.find("Computation starts at"), std::string::npos);
  const std::string scanned = last.output.substr(last.output.find("Computation starts at"));
  EXPECT_NE(scanned.find(".\r\ni1=49 i2=50\r\ni1=49 i2=51\r\ni1=49 i2=52\r\ni1=50 i2=51\r\ni1=50 i2=52\r\n"
                         "i1=51 i2=52\r\n" + warningLine(49, 52) + "\r\n\r\n\r\nn=5,"),
            std::string::npos)
      << last.output;
  // The final check would fail for t = 1: it is skipped for a partial range.
  EXPECT_EQ(last.output.find("Wrong input file"), std::string::npos);

  struct Refusal {
    std::vector<std::string> range;  // START and --to
    std::string message;
  };
  const Refusal refusals[] = {
      {{"50"}, "Illegal 3rd parameter (too large?)"},
      {{"-1"}, "Illegal 3rd parameter (too large?)"},
      {{"10", "--to=9"}, "Bad option --to=9: the range would end before its start index 10"},
      {{"--to=0"}, "Bad option --to=0: the range would end before its start index 1"},
      {{"10", "--to=50"}, "Bad option --to=50: the last i1 that has a four-set is 49 (N - 3, N = 52)"},
      {{"10", "--to=x"}, "Bad option --to=x: expected --to=E, E the last i1 to scan (a whole number)"},
      {{"--to=-5"}, "Bad option --to=-5: expected --to=E, E the last i1 to scan (a whole number)"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    TempDir d;
    test::writePart(d, 5, "p5.txt");
    std::vector<std::string> args = {"p5.txt", "2"};
    args.insert(args.end(), r.range.begin(), r.range.end());
    const test::PlainRun run = runPlain("quadspan-scan", args, nullptr, d.path());
    EXPECT_EQ(run.status, kExitFatal);
    EXPECT_NE(run.output.find("Error in data; possibly/appeared at: \r\n" + r.message + "\r\n"), std::string::npos)
        << run.output;
    // Refused before it computed anything: no file takes up a name.
    EXPECT_FALSE(std::filesystem::exists(d.file("p5_r0.txt")));
  }
}

// Tables too small for any four-set: t = 0, nothing divided by zero, and the
// whole range counts as scanned, so the final check runs and passes.
TEST(ScanRun, TablesOfFewerThanFourPartitions) {
  for (const int n : {1, 2}) {
    SCOPED_TRACE(n);
    TempDir dir;
    test::writePart(dir, n, "p.txt");
    const test::PlainRun run = runPlain("quadspan-scan", {"p.txt", "3"}, nullptr, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string file = dir.read("p_r0.txt");
    for (const std::string& text : {run.output, file}) {
      EXPECT_EQ(text.find("nan"), std::string::npos) << text;
      EXPECT_EQ(text.find("inf"), std::string::npos) << text;
      EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
      EXPECT_EQ(text.find("Error"), std::string::npos) << text;
      EXPECT_NE(text.find("    which is 0.0000% of |{all 4-element subsets}|=0\r\n"), std::string::npos) << text;
    }
    EXPECT_EQ(run.output.find("i1=1 i2=2\r\n") != std::string::npos, n == 2) << run.output;
    EXPECT_EQ(maskClocks(file), expectedScanFile(n, n, BruteForce{}));
  }
}

// The whole scan lists exactly the generating sets that the other closure
// finds, t is C(N, 4), and the thread count and the closure do not change a byte.
TEST(ScanRun, WholeScanOfPartFourAgreesWithBruteForceWhateverTheEngine) {
  TempDir dir;
  test::writePart(dir, 4, "p4.txt");
  const BruteForce b = bruteForceScan(4);
  ASSERT_EQ(b.t, test::choose(15, 4));
  const std::string expected = expectedScanFile(4, 15, b);
  const char* names[] = {"p4_r0.txt", "p4_r1.txt", "p4_r2.txt", "p4_r3.txt"};
  // A start index of 1 given outright is still the whole range: no warning, and the final check.
  const std::vector<std::vector<std::string>> variants = {
      {"--threads=1"}, {"--threads=2"}, {"--closure=reference"}, {"1", "--threads=2"}};
  for (std::size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(variants[i].back() + " " + variants[i].front());
    std::vector<std::string> args = {"p4.txt", "2"};
    args.insert(args.end(), variants[i].begin(), variants[i].end());
    const test::PlainRun run = runPlain("quadspan-scan", args, nullptr, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(maskClocks(dir.read(names[i])), expected);
  }
}

// Part(6) from i1 = 120 on: about two million sets, long enough to stop in the middle.
constexpr std::int32_t kPart6Start = 120;

// The same range scanned without a stop: what two joined partial runs must list.
std::vector<std::string> part6Reference(const TempDir& dir, const std::string& name) {
  const test::PlainRun run =
      runPlain("quadspan-scan", {"p6.txt", "2", std::to_string(kPart6Start)}, nullptr, dir.path(), 300s);
  EXPECT_EQ(run.status, 0);
  const std::string file = dir.read(name);
  EXPECT_EQ(warnedEnd(file, kPart6Start), 203);
  return generatingLines(file);
}

TEST(ScanStop, AltRFinishesTheCurrentI1AndTheNextRunContinues) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  PtyProcess p("quadspan-scan", {"p6.txt", "2", std::to_string(kPart6Start)}, inDir(dir));
  ASSERT_TRUE(p.expect("i1=122 i2=123\r\n", 120s));
  p.send("\x1br");
  ASSERT_TRUE(p.expect("abandon!\r\n", 300s));
  p.send("\r\r");
  ASSERT_EQ(p.waitExit(), 0);
  EXPECT_TRUE(test::sameSettings(p.settings(), p.initialSettings())) << "the terminal is given back";
  const std::string console = p.transcript();
  const std::int32_t e = warnedEnd(console, kPart6Start);
  // The current i1 is finished; on a slow machine (the sanitizers) it may be
  // dropped instead, after the stop's grace, and the range ends before it.
  const std::size_t notice = console.find(" Entering into stop mode ..., please wait\r\n");
  ASSERT_NE(notice, std::string::npos);
  const std::string afterNotice = console.substr(notice);
  const bool dropped = e >= 0 && afterNotice.find("i1=" + std::to_string(e + 1) + " ") != std::string::npos;
  ASSERT_GE(e, dropped ? 121 : 122) << console;
  ASSERT_LT(e, 200) << "the stop came too late to show anything";

  // After the notice only the current i1 goes on, with a stop-mode line at each new i3.
  const std::string ie = "i1=" + std::to_string(dropped ? e + 1 : e) + " ";
  if (!dropped) {
    EXPECT_NE(afterNotice.find(ie + "i2=202 i3=203; wait for termination!\r\n"), std::string::npos);
  }
  for (const std::string& line : crlfLines(afterNotice)) {
    if (line.rfind("i1=", 0) == 0) {
      EXPECT_EQ(line.rfind(ie, 0), 0u) << line;
    }
  }
  EXPECT_EQ(warnedEnd(dir.read("p6_r0.txt"), kPart6Start), e);

  const test::PlainRun rest =
      runPlain("quadspan-scan", {"p6.txt", "2", std::to_string(e + 1)}, nullptr, dir.path(), 300s);
  ASSERT_EQ(rest.status, 0);
  EXPECT_EQ(warnedEnd(dir.read("p6_r1.txt"), e + 1), 203);

  std::vector<std::string> joined = generatingLines(dir.read("p6_r0.txt"));
  const std::vector<std::string> second = generatingLines(dir.read("p6_r1.txt"));
  joined.insert(joined.end(), second.begin(), second.end());
  EXPECT_EQ(joined, part6Reference(dir, "p6_r2.txt"));
}

// Without a start index the key is not polled, but Ctrl+C still asks for an
// orderly stop: the current i1 is finished and the range reported.
TEST(ScanStop, CtrlCWithoutStartIndexStopsInOrder) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  PtyProcess p("quadspan-scan", {"p6.txt", "2"}, inDir(dir));
  ASSERT_TRUE(p.expect("i1=1 i2=3\r\n", 120s));
  p.send("\x03");
  ASSERT_TRUE(p.expect("abandon!\r\n", 300s));
  p.send("\r\r");
  EXPECT_EQ(p.waitExit(), 0);
  const std::string console = p.transcript();
  EXPECT_NE(console.find(" Entering into stop mode ..., please wait\r\n"), std::string::npos) << console;
  // Normally the current i1 is finished; on a slow machine it may be dropped
  // instead (it took more than the stop's grace), and the range ends before it.
  const std::int32_t e = warnedEnd(console, 1);
  ASSERT_GE(e, 0) << console;
  const std::size_t notice = console.find(" Entering into stop mode");
  EXPECT_EQ(console.find("i1=" + std::to_string(e + 2) + " ", notice), std::string::npos);
  EXPECT_EQ(console.find("Wrong input file"), std::string::npos);
  const std::string file = dir.read("p6_r0.txt");
  EXPECT_EQ(warnedEnd(file, 1), e);
  for (const std::string& line : generatingLines(file)) {
    EXPECT_LE(std::stoi(line.substr(5)), e) << line;
  }
}

// Every finished i1 is in the file while the scan still runs (the lines of
// one i1 here stay below the file buffer, so only the flush puts them there).
TEST(ScanRun, FinishedI1ValuesReachTheFileBeforeTheScanEnds) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  const std::vector<std::string> full = part6Reference(dir, "p6_r0.txt");
  PtyProcess p("quadspan-scan", {"p6.txt", "2", std::to_string(kPart6Start)}, inDir(dir));
  ASSERT_TRUE(p.expect("i1=124 i2=125\r\n", 120s));
  const std::string whileRunning = dir.read("p6_r1.txt");
  p.signal(SIGKILL);
  EXPECT_EQ(p.waitExit(), 128 + SIGKILL);

  std::vector<std::string> finished;
  for (const std::string& line : full) {
    if (std::stoi(line.substr(5)) < 124) finished.push_back(line);
  }
  ASSERT_FALSE(finished.empty());
  const std::vector<std::string> found = generatingLines(whileRunning);
  ASSERT_GE(found.size(), finished.size()) << whileRunning.size() << " bytes";
  EXPECT_TRUE(std::equal(finished.begin(), finished.end(), found.begin()));
}

// A scan killed outright in the middle of an i1, at detail level 3 (a line
// for every set, far more than the file buffer holds): the file holds whole
// lines only, every set in scan order from the first on.
TEST(ScanRun, AKilledScanLeavesWholeLinesInScanOrder) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  PtyProcess p("quadspan-scan", {"p6.txt", "3", std::to_string(kPart6Start)}, inDir(dir));
  ASSERT_TRUE(p.expect("i1=121 i2=150\r\n", 120s));
  p.signal(SIGKILL);
  EXPECT_EQ(p.waitExit(), 128 + SIGKILL);
  const std::string file = dir.read("p6_r0.txt");
  ASSERT_TRUE(file.ends_with("\r\n")) << "a line cut short: " << file.substr(file.size() - std::min<std::size_t>(file.size(), 80));

  std::vector<std::string> lines = crlfLines(file);
  ASSERT_GE(lines.size(), 2u);
  lines.erase(lines.begin(), lines.begin() + 2);  // banner and start time
  std::int32_t next[4] = {kPart6Start, kPart6Start + 1, kPart6Start + 2, kPart6Start + 3};
  std::string pendingGenerating;
  std::int64_t sets = 0;
  for (const std::string& line : lines) {
    if (line.rfind("The {", 0) == 0) {
      EXPECT_EQ(line, test::generatingLine(next, 6));
      pendingGenerating = line;
      continue;
    }
    const std::string lead = "  |[" + test::setText(next) + "-th partitions}]| = ";
    ASSERT_EQ(line.rfind(lead, 0), 0u) << line << " after " << sets << " sets";
    const int c = std::stoi(line.substr(lead.size()));
    EXPECT_EQ(c == 203, !pendingGenerating.empty()) << line;
    pendingGenerating.clear();
    ++sets;
    // The next set in lexicographic order.
    int k = 3;
    while (k >= 0 && next[k] == 203 - (3 - k)) --k;
    ASSERT_GE(k, 0);
    ++next[k];
    for (int j = k + 1; j < 4; ++j) next[j] = next[j - 1] + 1;
  }
  EXPECT_GE(sets, test::choose(203 - kPart6Start, 3)) << "all of i1 = 120";
}

// A scan whose console pipe is closed by its reader (head -c) ends with the
// error stop, its finished i1 and their journal on the disk; --continue
// refuses a journal made with another list or detail level, or a start
// index, without touching the file, and otherwise completes the file to what
// an uninterrupted scan writes, report included.
TEST(ScanContinue, AScanCutOffByAClosedPipeIsCompletedExactly) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  test::writePart(dir, 5, "p5.txt");
  // From i1 = 60 on: far more console lines than a pipe holds, a few seconds at most.
  const test::PlainRun whole = runPlain("quadspan-scan", {"p6.txt", "2", "60"}, nullptr, dir.path(), 300s);
  ASSERT_EQ(whole.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("p6_r0.txt.journal"))) << "a scan to the end keeps no journal";

  const int cut = test::runShell(
      "\"$BIN/quadspan-scan\" p6.txt 2 60 --threads=2 </dev/null | head -c 3000 >/dev/null; exit ${PIPESTATUS[0]}",
      dir.path());
  EXPECT_EQ(cut, kExitPlatformError);
  const std::string killed = dir.read("p6_r1.txt");
  ASSERT_TRUE(killed.starts_with(kBanner + "\r\n")) << "banner and start line are on the disk";
  ASSERT_TRUE(killed.ends_with("\r\n"));
  ASSERT_TRUE(std::filesystem::exists(dir.file("p6_r1.txt.journal")));

  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  const Refusal refusals[] = {
      {{"p6.txt", "3"}, "p6_r1.txt cannot be continued: it was made with detail level 2."},
      {{"p5.txt", "2"}, "p6_r1.txt cannot be continued: it was made from another list file."},
      {{"p6.txt", "2", "70"}, "A continued scan goes on from its journal: leave out the start index."},
      {{"p6.txt", "2", "--to=100"},
       "p6_r1.txt cannot be continued with --to=100: its scan runs to the end (it was started without --to)."},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> args = r.args;
    args.push_back("--continue=p6_r1.txt");
    SCOPED_TRACE(args[0] + " " + args[1]);
    const test::PlainRun run = runPlain("quadspan-scan", args, nullptr, dir.path(), 300s);
    EXPECT_EQ(run.status, kExitFatal);
    EXPECT_NE(run.output.find("Error in data; possibly/appeared at: \r\n" + r.message + "\r\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(dir.read("p6_r1.txt"), killed) << "a refused continuation leaves the file as it was";
  }
  const test::PlainRun noJournal =
      runPlain("quadspan-scan", {"p6.txt", "2", "--continue=p6_r0.txt"}, nullptr, dir.path(), 300s);
  EXPECT_EQ(noJournal.status, kExitFatal);
  EXPECT_NE(noJournal.output.find("p6_r0.txt cannot be continued: its journal p6_r0.txt.journal does not exist (a scan that wrote its report has none left)."),
            std::string::npos)
      << noJournal.output;

  const test::PlainRun resumed =
      runPlain("quadspan-scan", {"p6.txt", "2", "--continue=p6_r1.txt"}, nullptr, dir.path(), 300s);
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_NE(resumed.output.find("Continuing p6_r1.txt after i1="), std::string::npos);
  EXPECT_EQ(maskClocks(dir.read("p6_r1.txt")), maskClocks(dir.read("p6_r0.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("p6_r1.txt.journal")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("p6_r2.txt"))) << "the continuation writes into the same file";
}

// The checksum a journal line of the second format ends with.
std::string withChecksum(const std::string& text) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(OutputFile::hashBytes(text)));
  return text + " #" + hex;
}

// A scan cut off by a file-size limit (deterministically, after the same
// bytes every time) leaves a file and a journal with records of whole i1.
// Continuing goes on from them only if they are intact and possible and the
// file still holds what they vouch for: a record edited (checksum broken, or
// rewritten with a valid checksum but counts no i1 has), a record out of
// turn, or an output edited by hand is refused, and both files are left as
// they were. A damaged last record is dropped, and a journal of the first
// format (no hashes, no checksums) is still continued; both complete the
// file exactly.
TEST(ScanContinue, JournalRecordsAndTheFileAreCheckedBeforeGoingOn) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  const std::string start = std::to_string(kPart6Start);
  ASSERT_EQ(runPlain("quadspan-scan", {"p6.txt", "2", start}, nullptr, dir.path(), 300s).status, 0);
  const std::string whole = maskClocks(dir.read("p6_r0.txt"));
  // 400 KiB: some i1 from the start index on are whole.
  EXPECT_EQ(test::runShell("ulimit -f 400; \"$BIN/quadspan-scan\" p6.txt 2 " + start + " </dev/null >/dev/null",
                           dir.path()),
            kExitPlatformError);
  const std::string cut = dir.read("p6_r1.txt");
  const std::vector<std::string> journal = crlfLines(dir.read("p6_r1.txt.journal"));
  ASSERT_GE(journal.size(), 6u) << "two records at least";
  ASSERT_EQ(journal[0], "equspan scan journal 2");

  // Line k (from 0) replaced; or the lines as given.
  auto withLine = [&](std::size_t k, const std::string& line) {
    std::vector<std::string> lines = journal;
    lines[k] = line;
    return lines;
  };
  auto fields = [](const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string w; in >> w;) f.push_back(w);
    return f;
  };
  auto join = [](const std::vector<std::string>& f, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? " " : "") + f[i];
    return text;
  };
  const std::vector<std::string> first = fields(journal[4]);  // i1 s t g S length hash #sum
  std::vector<std::string> moreG = first;
  moreG[3] = std::to_string(std::stoll(moreG[3]) + 1);
  std::vector<std::string> gOverT = first;
  gOverT[3] = std::to_string(std::stoll(gOverT[2]) + 1);
  const std::vector<std::string> last = fields(journal.back());
  std::vector<std::string> skipping = last;
  skipping[1] = std::to_string(std::stoi(last[1]) + 2);
  std::vector<std::string> withExtra = journal;
  withExtra.push_back(withChecksum(join(skipping, 7)));
  // The first format: the same records without hash and checksum.
  std::vector<std::string> old = {"equspan scan journal 1", journal[1], journal[2], join(fields(journal[3]), 4)};
  for (std::size_t k = 4; k < journal.size(); ++k) old.push_back(join(fields(journal[k]), 6));

  std::string edited = cut;
  const std::size_t lineAt = edited.find("The {" + start + ", ");
  ASSERT_NE(lineAt, std::string::npos);
  edited.erase(lineAt, edited.find("\r\n", lineAt) + 2 - lineAt);

  struct Case {
    const char* what;
    std::vector<std::string> journal;
    std::string file;
    std::string message;  // empty: continued to the whole scan
  };
  const std::string name = "p6_rc.txt";
  const Case cases[] = {
      {"a count edited", withLine(4, join(moreG, 7) + " " + first[7]), cut,
       "line 5 of its journal p6_rc.txt.journal is damaged."},
      {"a count rewritten with its checksum", withLine(4, withChecksum(join(gOverT, 7))), cut,
       "line 5 of its journal p6_rc.txt.journal holds counts that i1=" + start + " cannot have."},
      {"a record out of turn", withExtra, cut,
       "names i1=" + skipping[1] + " where i1=" + std::to_string(std::stoi(last[1]) + 1) + " was due."},
      {"the output edited by hand", journal, edited,
       "p6_rc.txt cannot be continued: it is not what the scan wrote up to i1="},
      {"a damaged last record", withLine(journal.size() - 1, join(last, 7) + " #0000000000000000"), cut, ""},
      {"a journal of the first format", old, cut, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string journalText = joinCrlf(c.journal);
    dir.write(name, c.file);
    dir.write(name + ".journal", journalText);
    const test::PlainRun run =
        runPlain("quadspan-scan", {"p6.txt", "2", "--continue=" + name}, nullptr, dir.path(), 300s);
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(maskClocks(dir.read(name)), whole);
      EXPECT_FALSE(std::filesystem::exists(dir.file(name + ".journal")));
    } else {
      EXPECT_EQ(run.status, kExitFatal);
      EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
      EXPECT_EQ(dir.read(name), c.file) << "the file is left as it was";
      EXPECT_EQ(dir.read(name + ".journal"), journalText);
    }
    std::filesystem::remove(dir.file(name));
    std::filesystem::remove(dir.file(name + ".journal"));
  }
}

// One writer per file: a --continue on a scan that is still running is
// refused at once (the journal named), and the running scan writes its file
// as it would alone: every set once, no NUL byte, one report.
TEST(ScanContinue, ASecondRunOnALiveScanIsRefused) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  PtyProcess p("quadspan-scan", {"p6.txt", "2", std::to_string(kPart6Start)}, inDir(dir));
  ASSERT_TRUE(p.expect("i1=121 i2=122\r\n", 120s));
  p.signal(SIGSTOP);  // however fast the machine, the scan is live meanwhile
  const test::PlainRun second =
      runPlain("quadspan-scan", {"p6.txt", "2", "--continue=p6_r0.txt"}, nullptr, dir.path(), 60s);
  p.signal(SIGCONT);
  EXPECT_EQ(second.status, kExitFatal);
  EXPECT_NE(second.output.find("p6_r0.txt cannot be continued: its journal p6_r0.txt.journal is in use by another run."),
            std::string::npos)
      << second.output;
  ASSERT_TRUE(p.expect("abandon!\r\n", 300s));
  p.send("\r\r");
  ASSERT_EQ(p.waitExit(), 0);
  const std::string file = dir.read("p6_r0.txt");
  EXPECT_EQ(file.find('\0'), std::string::npos);
  EXPECT_EQ(generatingLines(file), part6Reference(dir, "p6_r1.txt"));
}

// A system that starts no thread at all: the scan runs on the calling thread
// alone and writes what it writes on any number of threads.
TEST(ScanRun, ThreadsThatCannotStartChangeNothing) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  ASSERT_EQ(runPlain("quadspan-scan", {"p6.txt", "2", "150", "--threads=1"}, nullptr, dir.path(), 300s).status, 0);
  EXPECT_EQ(test::runShell("EQUSPAN_THREAD_STARTS=0 \"$BIN/quadspan-scan\" p6.txt 2 150 --threads=4 </dev/null >/dev/null",
                           dir.path()),
            0);
  EXPECT_EQ(maskClocks(dir.read("p6_r1.txt")), maskClocks(dir.read("p6_r0.txt")));
}

}  // namespace
}  // namespace equ
