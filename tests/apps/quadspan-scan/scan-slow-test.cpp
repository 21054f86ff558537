// scan-slow-test.cpp - the whole scan of Part(5) by every engine, checked set
// by set against the member-list closure (a minute of reference closures).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/scan-sieve-support.hpp"
#include "support/pty-harness.hpp"

namespace equ {
namespace {

using namespace std::chrono_literals;

TEST(ScanRunSlow, WholeScanOfPartFiveAgreesWithBruteForceWhateverTheEngine) {
  test::TempDir dir;
  test::writePart(dir, 5, "p5.txt");
  const test::BruteForce b = test::bruteForceScan(5);
  ASSERT_EQ(b.t, test::choose(52, 4));
  const std::string expected = test::expectedScanFile(5, 52, b);
  const char* names[] = {"p5_r0.txt", "p5_r1.txt", "p5_r2.txt"};
  const char* variants[] = {"--threads=1", "--threads=2", "--closure=reference"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(variants[i]);
    const test::PlainRun run = test::runPlain("quadspan-scan", {"p5.txt", "2", variants[i]}, nullptr, dir.path(), 600s);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::maskClocks(dir.read(names[i])), expected);
  }
}

// A detail-2 scan of Part(6) killed outright at random moments, each time
// continued, and the last continuation left to finish: the file is the one an
// uninterrupted scan writes, line for line and report included.
TEST(ScanContinueSlow, KilledAtRandomMomentsAndContinuedEqualsTheWholeScan) {
  test::TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(test::runPlain("quadspan-scan", {"p6.txt", "2"}, nullptr, dir.path(), 600s).status, 0);
  const auto wholeMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  std::random_device seed;
  std::mt19937 rng(seed());
  // Kills land in the first 60 % of the time the whole scan took; a run that
  // beats its kill anyway (a loaded machine makes the measured time long) is
  // thrown away and the next one is killed sooner, so that some run always is.
  long ceilingMs = std::max<long>(wholeMs * 6 / 10, 40);
  std::string option;  // none for the first run, --continue after it
  int kills = 0;
  bool whole = false;
  for (int round = 0; round < 12 && !whole; ++round) {
    const long delayMs = 20 + static_cast<long>(rng() % static_cast<unsigned long>(ceilingMs));
    SCOPED_TRACE(testing::Message() << "round " << round << ", killed after " << delayMs << " ms of " << wholeMs);
    const int status = test::runShell("\"$BIN/quadspan-scan\" p6.txt 2 " + option +
                                          " </dev/null >/dev/null & pid=$!; sleep " + std::to_string(static_cast<double>(delayMs) / 1000.0) +
                                          "; kill -9 $pid 2>/dev/null; wait $pid",
                                      dir.path());
    ASSERT_TRUE(status == 128 + SIGKILL || status == 0) << status;
    const bool journal = std::filesystem::exists(dir.file("p6_r1.txt.journal"));
    if (status == 0 && kills == 0) {
      std::filesystem::remove(dir.file("p6_r1.txt"));
      ceilingMs = std::max<long>(ceilingMs / 2, 20);
      continue;
    }
    if (status == 0) {
      whole = true;
    } else if (journal) {
      ++kills;
      option = "--continue=p6_r1.txt";
    } else if (option.empty() && !dir.read("p6_r1.txt").empty() &&
               test::maskClocks(dir.read("p6_r1.txt")) == test::maskClocks(dir.read("p6_r0.txt"))) {
      ++kills;  // killed after its report: the scan is whole and its journal gone
      whole = true;
    } else if (option.empty()) {
      // Killed before the scan had a journal: nothing to continue, start again.
      std::filesystem::remove(dir.file("p6_r1.txt"));
    } else {
      ++kills;  // a continuation killed after its report
      whole = true;
    }
  }
  if (!whole) {
    std::vector<std::string> args = {"p6.txt", "2"};
    if (!option.empty()) args.push_back(option);
    const test::PlainRun last = test::runPlain("quadspan-scan", args, nullptr, dir.path(), 600s);
    ASSERT_EQ(last.status, 0) << last.output;
  }
  EXPECT_GT(kills, 0) << "no run was killed before it ended";
  EXPECT_EQ(test::maskClocks(dir.read("p6_r1.txt")), test::maskClocks(dir.read("p6_r0.txt")));
}

// SIGTERM, as a batch scheduler sends it, ends a scan of Part(7) within 5 s
// wherever it comes, early i1 of many seconds included: the report covers
// exactly the i1 the file holds, and the journal ends at the same one.
TEST(ScanStopSlow, SigtermEndsAScanOfPartSevenWithinFiveSeconds) {
  test::TempDir dir;
  test::writePart(dir, 7, "p7.txt");
  int run = 0;
  for (const char* moment : {"i1=1 i2=2\r\n", "i1=2 i2=300\r\n", "i1=6 i2=7\r\n"}) {
    SCOPED_TRACE(moment);
    test::PtyOptions options;
    options.workDir = dir.path();
    test::PtyProcess p("quadspan-scan", {"p7.txt", "2", "--threads=2"}, options);
    ASSERT_TRUE(p.expect(moment, 600s));
    const auto sent = std::chrono::steady_clock::now();
    p.signal(SIGTERM);
    EXPECT_EQ(p.waitExit(10s), 0) << "after a SIGTERM nobody presses Enter";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
    const std::string console = p.transcript();
    const std::smatch range = [&] {
      std::smatch m;
      std::regex_search(console, m, std::regex("WARNING: only for 1 <= i1 <= ([0-9]+) !"));
      return m;
    }();
    ASSERT_FALSE(range.empty()) << console.substr(console.size() - std::min<std::size_t>(console.size(), 2000));
    const int e = std::stoi(range[1].str());
    const std::string name = "p7_r" + std::to_string(run++) + ".txt";
    const std::string file = dir.read(name);
    for (const std::string& line : test::generatingLines(file)) ASSERT_LE(std::stoi(line.substr(5)), e) << line;
    const std::vector<std::string> journal = test::crlfLines(dir.read(name + ".journal"));
    if (e == 0) {
      EXPECT_EQ(journal.size(), 4u) << "no record";
    } else {
      EXPECT_EQ(journal.back().rfind("i1 " + std::to_string(e) + " ", 0), 0u) << journal.back();
    }
  }
}

}  // namespace
}  // namespace equ
