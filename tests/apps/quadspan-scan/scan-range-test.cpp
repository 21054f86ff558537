// scan-range-test.cpp - quadspan-scan from a start index: the same lines and
// figures as the whole scan has for that range, on any thread count, and a
// stopped scan continued from the next index makes up the whole scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "partcore/engine.hpp"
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

// The result lines of a scan's file with i1 >= s, in file order.
std::vector<std::string> resultLinesFrom(const std::string& fileText, std::int32_t s) {
  std::vector<std::string> out;
  for (const std::string& line : crlfLines(fileText)) {
    if (firstIndexOf(line) >= s) out.push_back(line);
  }
  return out;
}

// The figures of the range from s, worked out in the test with the engine's
// plain scan of each pair (each {i1, i2, i3} closed and extended by every i4),
// not through the renamings of the base set that the program uses.
test::BruteForce engineScan(int n, std::int32_t s) {
  test::loadPart(n, kSmallLimits);
  const ClosureEngine engine;
  auto ws = engine.makeWorkspace();
  const std::int32_t N = table().N;
  test::BruteForce b;
  std::vector<std::int32_t> sizes;
  for (std::int32_t i1 = s; i1 <= N; ++i1) {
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
// from early, middle and late start indices, on one thread and two: the file
// is the whole scan's lines for i1 >= s, the warning and the report of exactly
// those sets.
TEST(ScanRange, FromAStartIndexTheWholeScansLinesAndFigures) {
  struct Case {
    int n;
    std::int32_t N;
    const char* detail;
    std::vector<std::int32_t> starts;
  };
  const Case cases[] = {{5, 52, "3", {2, 23, 47}}, {6, 203, "2", {150, 199}}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string list = "p" + std::to_string(c.n) + ".txt";
    test::writePart(dir, c.n, list);
    const PlainRun whole = runPlain("quadspan-scan", {list, c.detail}, nullptr, dir.path(), 120s);
    ASSERT_EQ(whole.status, 0) << whole.output;
    const std::string wholeFile = dir.read("p" + std::to_string(c.n) + "_r0.txt");
    int next = 1;
    for (const std::int32_t s : c.starts) {
      test::BruteForce expected = engineScan(c.n, s);
      expected.resultLines = resultLinesFrom(wholeFile, s);
      for (const char* threads : {"--threads=1", "--threads=2"}) {
        SCOPED_TRACE(testing::Message() << "Part(" << c.n << ") from " << s << " " << threads);
        const PlainRun run =
            runPlain("quadspan-scan", {list, c.detail, std::to_string(s), threads}, nullptr, dir.path(), 120s);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string file = dir.read("p" + std::to_string(c.n) + "_r" + std::to_string(next++) + ".txt");
        EXPECT_EQ(test::maskClocks(file), test::expectedScanFile(c.n, c.N, expected, warningLine(s, c.N)));
      }
    }
  }
}

// A scan of Part(6) given the start index 1 and stopped with Alt+R after
// some i1 = e, then run from e + 1: the two files together list exactly the
// whole scan's generating sets, and their counts add up to the whole scan's.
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

  std::vector<std::string> joined = test::generatingLines(first);
  const std::vector<std::string> more = test::generatingLines(second);
  joined.insert(joined.end(), more.begin(), more.end());
  EXPECT_EQ(joined, test::generatingLines(all));
  for (const char* label : {"generating sets: ", "subsets}|="}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(figureAfter(first, label) + figureAfter(second, label), figureAfter(all, label));
  }
}

}  // namespace
}  // namespace equ
