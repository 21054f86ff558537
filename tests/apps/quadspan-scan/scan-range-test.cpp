// scan-range-test.cpp - quadspan-scan from a start index (and to an end): the
// same lines and figures as the whole scan has for that range, on any thread
// count; a stopped scan continued from the next index makes up the whole
// scan, and a killed range continued from its journal ends where it was to.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "partcore/table-equ.hpp"
#include "src/engine.hpp"
#include "support/pty-harness.hpp"
#include "support/scan-sieve-support.hpp"

namespace equ {
namespace {

using namespace std::chrono_literals;
using test::crlfLines;
using test::PlainRun;
using test::runPlain;
using test::TempDir;

// The i1 of a result line ("The {i1, ..." or "  |[{i1, ..."); 0 for other lines.
std::int32_t firstIndexOf(const std::string& line) {
  if (line.rfind("The {", 0) == 0 || line.rfind("  |[{", 0) == 0) return std::stoi(line.substr(5));
  return 0;
}

// The result lines of a scan's file with s <= i1 <= e, in file order.
std::vector<std::string> resultLinesIn(const std::string& fileText, std::int32_t s, std::int32_t e) {
  std::vector<std::string> out;
  for (const std::string& line : crlfLines(fileText)) {
    const std::int32_t i1 = firstIndexOf(line);
    if (i1 >= s && i1 <= e) out.push_back(line);
  }
  return out;
}

// The figures of the range s <= i1 <= e, worked out in the test with the
// engine's plain scan of each pair (each {i1, i2, i3} closed and extended by
// every i4), not through the renamings of the base set that the program uses.
test::BruteForce engineScan(int n, std::int32_t s, std::int32_t e) {
  test::loadPart(n, kSmallLimits);
  const ClosureEngine engine(tableEqu());
  auto ws = engine.makeWorkspace();
  const std::int32_t N = table().N;
  test::BruteForce b;
  std::vector<std::int32_t> sizes;
  for (std::int32_t i1 = s; i1 <= std::min(e, N); ++i1) {
    for (std::int32_t i2 = i1 + 1; i2 <= N; ++i2) {
      sizes.clear();
      engine.scanPair(i1, i2, sizes, *ws);
      for (const std::int32_t c : sizes) {
        ++b.t;
        b.S += c;
        b.g += c == N ? 1 : 0;
      }
    }
  }
  return b;
}

// Two long files the same, or the first line where they part: gtest's diff
// of two texts of tens of thousands of lines takes gigabytes.
testing::AssertionResult sameLines(const std::string& got, const std::string& expected) {
  const std::vector<std::string> a = crlfLines(got), b = crlfLines(expected);
  for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
    const std::string x = k < a.size() ? a[k] : "<end>", y = k < b.size() ? b[k] : "<end>";
    if (x != y || (k < a.size()) != (k < b.size())) {
      return testing::AssertionFailure() << "line " << k + 1 << ": " << x << "\n  expected: " << y;
    }
  }
  if (got != expected) return testing::AssertionFailure() << "the same lines, other bytes";
  return testing::AssertionSuccess();
}

std::string warningLine(std::int32_t s, std::int32_t e) {
  return "WARNING: only for " + std::to_string(s) + " <= i1 <= " + std::to_string(e) + " !        WARNING !!!";
}

// A figure of a report line: the number after `label` in the text.
std::int64_t figureAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + label.size()));
}

// Part(5) at detail level 3 (a size line for every set) and Part(6) at level 2,
// from early, middle and late start indices, to the end or to --to=E (E the
// start itself, N - 3, or in the middle), on one thread and two: the file is
// the whole scan's lines for s <= i1 <= e, the warning and the report of
// exactly those sets, and the summary names the end.
TEST(ScanRange, FromAStartIndexTheWholeScansLinesAndFigures) {
  struct Range {
    std::int32_t s;
    std::int32_t to;  // 0: no --to, the scan runs to N
  };
  struct Case {
    int n;
    std::int32_t N;
    const char* detail;
    std::vector<Range> ranges;
  };
  const Case cases[] = {{5, 52, "3", {{2, 0}, {23, 0}, {47, 0}, {2, 2}, {23, 49}}},
                        {6, 203, "2", {{150, 0}, {199, 0}, {100, 120}}}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string list = "p" + std::to_string(c.n) + ".txt";
    test::writePart(dir, c.n, list);
    const PlainRun whole = runPlain("quadspan-scan", {list, c.detail}, nullptr, dir.path(), 120s);
    ASSERT_EQ(whole.status, 0) << whole.output;
    const std::string wholeFile = dir.read("p" + std::to_string(c.n) + "_r0.txt");
    for (const auto [s, to] : c.ranges) {
      const std::int32_t e = to == 0 ? c.N : to;
      test::BruteForce expected = engineScan(c.n, s, e);
      expected.resultLines = resultLinesIn(wholeFile, s, e);
      for (const char* threads : {"--threads=1", "--threads=2"}) {
        SCOPED_TRACE(testing::Message() << "Part(" << c.n << ") from " << s << " to " << e << " " << threads);
        std::vector<std::string> args = {list, c.detail, std::to_string(s), threads};
        const std::string summary = "s.json";
        if (to != 0) args.insert(args.end(), {"--to=" + std::to_string(to), "--summary=" + summary});
        const PlainRun run = runPlain("quadspan-scan", args, nullptr, dir.path(), 120s);
        ASSERT_EQ(run.status, 0) << run.output;
        // Removed after its check: every run takes the name after the whole scan's.
        const std::string name = "p" + std::to_string(c.n) + "_r1.txt";
        EXPECT_TRUE(sameLines(test::maskClocks(dir.read(name)),
                              test::expectedScanFile(c.n, c.N, expected, warningLine(s, e))));
        EXPECT_FALSE(std::filesystem::exists(dir.file(name + ".journal"))) << "a range done leaves nothing to continue";
        if (to != 0) {
          const nlohmann::json j = nlohmann::json::parse(dir.read(summary));
          EXPECT_EQ(j["parameters"]["end_index"], to);
          EXPECT_EQ(j["parameters"]["last_i1"], to);
          EXPECT_EQ(j["finished"], true);
          EXPECT_EQ(j["t"], std::to_string(expected.t));  // counts are decimal strings
          std::filesystem::remove(dir.file(summary));
        }
        std::filesystem::remove(dir.file(name));
      }
    }
  }
}

// A scan of Part(6) given the start index 1 and stopped with Alt+R after
// some i1 = e, then run from e + 1: the two files together list exactly the
// whole scan's generating sets, and their counts add up to the whole scan's.
// A scan given --to=e writes the stopped scan's file byte for byte.
TEST(ScanRange, StoppedAndContinuedMakeTheWholeScan) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  test::PtyOptions options;
  options.workDir = dir.path();
  test::PtyProcess p("quadspan-scan", {"p6.txt", "2", "1"}, options);
  ASSERT_TRUE(p.expect("i1=3 i2=4\r\n", 120s));
  p.send("\x1br");
  ASSERT_TRUE(p.expect("abandon!\r\n", 300s));
  p.send("\r\r");
  ASSERT_EQ(p.waitExit(), 0);
  const std::string first = dir.read("p6_r0.txt");
  const std::size_t warned = first.find("WARNING: only for 1 <= i1 <= ");
  ASSERT_NE(warned, std::string::npos) << first;
  const std::int32_t e = std::stoi(first.substr(warned + 29));
  ASSERT_GE(e, 3);
  ASSERT_LT(e, 150) << "the stop came too late to leave much to continue";

  const PlainRun rest = runPlain("quadspan-scan", {"p6.txt", "2", std::to_string(e + 1)}, nullptr, dir.path(), 300s);
  ASSERT_EQ(rest.status, 0) << rest.output;
  const PlainRun whole = runPlain("quadspan-scan", {"p6.txt", "2"}, nullptr, dir.path(), 300s);
  ASSERT_EQ(whole.status, 0) << whole.output;
  const std::string second = dir.read("p6_r1.txt");
  const std::string all = dir.read("p6_r2.txt");
  const PlainRun to = runPlain("quadspan-scan", {"p6.txt", "2", "1", "--to=" + std::to_string(e)}, nullptr,
                               dir.path(), 300s);
  ASSERT_EQ(to.status, 0) << to.output;
  EXPECT_TRUE(sameLines(test::maskClocks(dir.read("p6_r3.txt")), test::maskClocks(first)));

  std::vector<std::string> joined = test::generatingLines(first);
  const std::vector<std::string> more = test::generatingLines(second);
  joined.insert(joined.end(), more.begin(), more.end());
  EXPECT_EQ(joined, test::generatingLines(all));
  for (const char* label : {"generating sets: ", "subsets}|="}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(figureAfter(first, label) + figureAfter(second, label), figureAfter(all, label));
  }
}

// A range given with --to, killed outright in its middle: its journal keeps
// the end, a continuation with another end is refused without touching a
// file, and one without --to finishes the file exactly as the uninterrupted
// range wrote it, ending after the same i1.
TEST(ScanRange, AKilledRangeIsContinuedToItsEnd) {
  TempDir dir;
  test::writePart(dir, 6, "p6.txt");
  const std::vector<std::string> range = {"p6.txt", "2", "100", "--to=120"};
  ASSERT_EQ(runPlain("quadspan-scan", range, nullptr, dir.path(), 120s).status, 0);
  const std::string whole = test::maskClocks(dir.read("p6_r0.txt"));

  test::PtyOptions options;
  options.workDir = dir.path();
  {
    test::PtyProcess p("quadspan-scan", range, options);
    ASSERT_TRUE(p.expect("i1=102 i2=103\r\n", 120s));
    p.signal(SIGKILL);
    EXPECT_EQ(p.waitExit(), 128 + SIGKILL);
  }
  const std::string killed = dir.read("p6_r1.txt");
  ASSERT_TRUE(std::filesystem::exists(dir.file("p6_r1.txt.journal"))) << "killed after the range's end";
  const std::string journal = dir.read("p6_r1.txt.journal");
  const std::vector<std::string> records = crlfLines(journal);
  ASSERT_GE(records.size(), 7u) << "the records of i1 = 100 and 101: " << journal;
  EXPECT_EQ(records[0], "equspan scan journal 3");
  EXPECT_EQ(records[4].rfind("end 120 #", 0), 0u) << journal;
  // The figures of each finished i1 are the engine's for that i1 alone.
  for (std::size_t k = 5; k < records.size(); ++k) {
    SCOPED_TRACE(records[k]);
    std::istringstream in(records[k]);
    std::string word;
    std::int32_t i1 = 0;
    std::int64_t t = 0, g = 0, S = 0;
    ASSERT_TRUE(in >> word >> i1 >> t >> g >> S);
    const test::BruteForce b = engineScan(6, i1, i1);
    EXPECT_EQ(std::vector<std::int64_t>({t, g, S}), std::vector<std::int64_t>({b.t, b.g, b.S}));
  }

  // Another end than the journal's would leave the report's range and the file at odds.
  const PlainRun refused =
      runPlain("quadspan-scan", {"p6.txt", "2", "--continue=p6_r1.txt", "--to=121"}, nullptr, dir.path(), 120s);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("Error in data; possibly/appeared at: \r\n"
                                "p6_r1.txt cannot be continued with --to=121: its scan ends after i1=120; leave out "
                                "--to.\r\n"),
            std::string::npos)
      << refused.output;
  EXPECT_TRUE(dir.read("p6_r1.txt") == killed) << "a refused continuation leaves the file as it was";
  EXPECT_EQ(dir.read("p6_r1.txt.journal"), journal);

  const PlainRun resumed = runPlain("quadspan-scan", {"p6.txt", "2", "--continue=p6_r1.txt"}, nullptr, dir.path(), 120s);
  ASSERT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_TRUE(sameLines(test::maskClocks(dir.read("p6_r1.txt")), whole));
  EXPECT_FALSE(std::filesystem::exists(dir.file("p6_r1.txt.journal")));
}

}  // namespace
}  // namespace equ
