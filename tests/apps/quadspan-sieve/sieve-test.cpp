// sieve-test.cpp - quadspan-sieve: the reader of result files in-process, and
// whole runs whose reports are checked against refinement worked out in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/setup.hpp"
#include "platform/exit-status.hpp"
#include "support/part-tables.hpp"
#include "apps/quadspan-sieve/quadspan-sieve-run.hpp"
#include "support/scan-sieve-support.hpp"
#include "support/pty-harness.hpp"

namespace equ {
namespace {

using namespace std::chrono_literals;
using test::crlfLines;
using test::joinCrlf;
using test::runPlain;
using test::TempDir;

// Part(n) as the list file shows it: per partition its number line, and the
// block of each element read from the companion line ("#7 {1,3},{2},{4}").
struct ListedPartition {
  std::vector<std::string> numbers;  // the numbers of the partition line, "-1" left out
  std::vector<int> block;            // block[e - 1] for element e
};

std::vector<ListedPartition> listedPartitions(int n) {
  const std::vector<std::string> lines = crlfLines(partitionListText(n));
  std::vector<ListedPartition> parts;
  for (std::size_t i = 2; i + 1 < lines.size(); i += 2) {
    ListedPartition p;
    std::istringstream numbers(lines[i]);
    for (std::string v; numbers >> v && v != "-1";) p.numbers.push_back(v);
    p.block.assign(static_cast<std::size_t>(n), -1);
    const std::string& blocks = lines[i + 1];
    int b = 0, value = 0;
    for (std::size_t k = blocks.find('{'); k < blocks.size(); ++k) {
      const char c = blocks[k];
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
      } else if (c == ',' || c == '}') {
        if (value > 0) p.block[static_cast<std::size_t>(value - 1)] = b;
        value = 0;
        if (c == '}') ++b;
      }
    }
    parts.push_back(p);
  }
  return parts;
}

// p refines q: any two elements together in p are together in q.
bool refines(const ListedPartition& p, const ListedPartition& q) {
  for (std::size_t x = 0; x < p.block.size(); ++x) {
    for (std::size_t y = x + 1; y < p.block.size(); ++y) {
      if (p.block[x] == p.block[y] && q.block[x] != q.block[y]) return false;
    }
  }
  return true;
}

using Set = std::array<int, 4>;

bool nonAntichain(const std::vector<ListedPartition>& parts, const Set& s) {
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) {
      const ListedPartition& p = parts[static_cast<std::size_t>(s[static_cast<std::size_t>(a)] - 1)];
      const ListedPartition& q = parts[static_cast<std::size_t>(s[static_cast<std::size_t>(b)] - 1)];
      if (refines(p, q) || refines(q, p)) return true;
    }
  }
  return false;
}

// A partition as the report prints it: the 2n + 1 code positions, the end
// mark and the fill shown as -1, each number followed by a blank.
std::string printedCode(const ListedPartition& p, int n) {
  std::string line;
  for (std::size_t k = 0; k < static_cast<std::size_t>(2 * n + 1); ++k) {
    line += (k < p.numbers.size() ? p.numbers[k] : "-1") + " ";
  }
  return line;
}

Set setOfLine(const std::string& line) {
  Set s{};
  std::sscanf(line.c_str(), "The {%d, %d, %d, %d}", &s[0], &s[1], &s[2], &s[3]);
  return s;
}

struct SieveTexts {
  std::string console, file;
  int c = 0;
};

// What a sieve run over these sets writes after its banner, worked out here.
SieveTexts expectedSieve(int n, const std::vector<Set>& sets) {
  const std::vector<ListedPartition> parts = listedPartitions(n);
  SieveTexts r;
  const std::string ack = std::string(acknowledgementLine()) + "\r\n\r\n";
  r.console = bannerLine(Program::QuadspanSieve) + "\r\n" + ack;
  r.file = ack;
  for (std::size_t i = 1; i <= sets.size(); ++i) {
    if (i % 50 == 0) r.console += ".";
    const Set& s = sets[i - 1];
    if (!nonAntichain(parts, s)) continue;
    ++r.c;
    std::string report = "\r\nNon-antichain generating 4-element subset (" + std::to_string(r.c) + "th); " +
                         std::to_string(i) + "th in the input file):\r\n";
    for (const int k : s) report += printedCode(parts[static_cast<std::size_t>(k - 1)], n) + "\r\n";
    report += "\r\n";
    r.console += report;
    r.file += report;
  }
  const std::string summary =
      "\r\nn=" + std::to_string(n) + ",  number of non-antichain generating 4-sets = " + std::to_string(r.c) + "\r\n";
  r.console += summary + "Press <enter>\r\n";
  r.file += summary;
  return r;
}

std::vector<Set> setsOfFile(const std::string& text) {
  std::vector<Set> sets;
  for (const std::string& line : test::generatingLines(text)) sets.push_back(setOfLine(line));
  return sets;
}

// partgen, a scan at detail level 3 (size lines for the reader to skip), then
// the sieve on the same base name, with no one at the keyboard for its waits.
TEST(SievePipeline, PartFourAndFiveAgreeWithRefinementOnTheBlocks) {
  for (const int n : {4, 5}) {
    SCOPED_TRACE(n);
    TempDir dir;
    const std::string base = "p" + std::to_string(n);
    ASSERT_EQ(runPlain("partgen", {std::to_string(n), base + ".txt"}, nullptr, dir.path()).status, 0);
    ASSERT_EQ(runPlain("quadspan-scan", {base + ".txt", "3"}, nullptr, dir.path(), 60s).status, 0);
    const std::string result = dir.read(base + "_r0.txt");
    ASSERT_NE(result.find("\r\n  |[{1, 2, 3, 4}-th partitions}]| = "), std::string::npos);
    const std::vector<Set> sets = setsOfFile(result);
    ASSERT_FALSE(sets.empty());

    const test::PlainRun run = runPlain("quadspan-sieve", {base}, nullptr, dir.path());
    EXPECT_EQ(run.status, 0);
    const SieveTexts expected = expectedSieve(n, sets);
    EXPECT_EQ(run.output, expected.console);
    EXPECT_EQ(dir.read(base + "_comp.txt"), expected.file);
  }
}

// Every four-set of Part(4) listed as if it generated: many non-antichains,
// reported with their numbers, partitions and progress marks in place.
TEST(SieveReport, EveryFourSetOfPartFour) {
  TempDir dir;
  test::writePart(dir, 4, "p4.txt");
  std::string result = "a banner line\r\n";
  std::vector<Set> sets;
  std::int32_t x[4];
  for (x[0] = 1; x[0] <= 15; ++x[0]) {
    for (x[1] = x[0] + 1; x[1] <= 15; ++x[1]) {
      for (x[2] = x[1] + 1; x[2] <= 15; ++x[2]) {
        for (x[3] = x[2] + 1; x[3] <= 15; ++x[3]) {
          result += test::generatingLine(x, 4) + "\r\n  |[" + test::setText(x) + "-th partitions}]| = 9\r\n";
          sets.push_back({x[0], x[1], x[2], x[3]});
        }
      }
    }
  }
  dir.write("p4_r0.txt", result + "\r\n\r\nn=4,  number of 4-element generating sets: 1365\r\n");
  const test::PlainRun run = runPlain("quadspan-sieve", {"p4"}, nullptr, dir.path());
  EXPECT_EQ(run.status, 0);
  const SieveTexts expected = expectedSieve(4, sets);
  EXPECT_GT(expected.c, 1000);
  EXPECT_LT(expected.c, 1365);
  EXPECT_EQ(run.output, expected.console);
  const std::string file = dir.read("p4_comp.txt");
  EXPECT_EQ(file, expected.file);
  // Spelled out: the first set holds the least partition, so it is the first report.
  EXPECT_TRUE(file.starts_with(std::string(acknowledgementLine()) +
                               "\r\n\r\n\r\n"
                               "Non-antichain generating 4-element subset (1th); 1th in the input file):\r\n"
                               "1 0 2 0 3 0 4 0 -1 \r\n"
                               "1 0 2 0 3 4 0 -1 -1 \r\n"
                               "1 0 2 3 0 4 0 -1 -1 \r\n"
                               "1 0 2 3 4 0 -1 -1 -1 \r\n"
                               "\r\n\r\n"
                               "Non-antichain generating 4-element subset (2th); 2th in the input file):\r\n"))
      << file.substr(0, 600);
}

// The reader in-process, on a Part(5) table. Each case is one result file.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<Set> sets;  // when the file is read to its end, or
  std::string fatal;      // a text the fatal report's message contains
};

TEST(ReadScanResult, LineCases) {
  const std::string g = "}-th partitions generate Equ(5).";
  const std::string report = "\r\n\r\nn=5,  number of 4-element generating sets: ";
  const std::string notOfTheForm = "is not of the form \"The {a, b, c, d}-th partitions generate Equ(n).\"";
  const ReadCase cases[] = {
      {"a plain line and a size line",
       "banner\r\nThe {3, 17, 25, 52" + g + "\r\n  |[{3, 17, 25, 52}-th partitions}]| = 52\r\n", {{3, 17, 25, 52}}, ""},
      {"tag not in column 1: no result line", " The {1, 2, 3, 4" + g + "\r\nThe {5, 6, 7, 8" + g + "\r\nx The {9" + g,
       {{5, 6, 7, 8}}, ""},
      {"last line without a line end", "The {1, 2, 3, 4" + g + "\r\nThe {5, 6, 7, 8" + g, {{1, 2, 3, 4}, {5, 6, 7, 8}},
       ""},
      {"Ctrl-Z ends the file", "The {1, 2, 3, 4" + g + "\n\x1aThe {5, 6, 7, 8" + g + "\n", {{1, 2, 3, 4}}, ""},
      {"a range that found nothing", "banner\r\nWARNING: only for 49 <= i1 <= 52 !        WARNING !!!" + report + "0\r\n",
       {}, ""},
      {"comma without blank", "The {1, 2, 3, 4" + g + "\r\nThe {1,23, 30, 52" + g + "\r\n", {}, "line 2 " + notOfTheForm},
      {"two blanks after a comma", "The {1,  2, 3, 4" + g + "\r\n", {}, "line 1 " + notOfTheForm},
      {"a repeated index", "banner\r\n\r\nThe {1, 1, 1, 1" + g + "\r\n", {}, "line 3 " + notOfTheForm},
      {"indices not ascending", "The {2, 1, 3, 4" + g + "\r\n", {}, "line 1 " + notOfTheForm},
      {"three indices", "The {1, 2, 3" + g + "\r\n", {}, "line 1 " + notOfTheForm},
      {"no closing brace", "The {1, 2, 3, 4-th partitions\r\n", {}, "line 1 " + notOfTheForm},
      {"a bad index text", "The {1, 2x, 3, 4" + g + "\r\n", {}, "line 1 " + notOfTheForm},
      {"an index beyond 32 bits", "The {1, 2, 3, 99999999999" + g + "\r\n", {}, "line 1 " + notOfTheForm},
      {"not generating", "The {1, 2, 3, 4}-th partitions do NOT generate Equ(5).\r\n", {}, "line 1 " + notOfTheForm},
      {"Equ of no number", "The {1, 2, 3, 4}-th partitions generate Equ(x).\r\n", {}, "line 1 " + notOfTheForm},
      {"text after the line (cut at 255 characters)", "The {1, 2, 3, 4" + g + std::string(250, ' ') + "\r\n", {},
       "line 1 " + notOfTheForm},
      {"index 0", "banner\r\n\r\nThe {0, 2, 3, 4" + g + "\r\n", {}, "line 3 names partition 0, but the list holds 52."},
      {"index beyond N", "The {1, 2, 3, 4" + g + "\r\nThe {1, 2, 3, 53" + g + "\r\n", {}, "line 2 names partition 53"},
      {"another Equ(n)", "The {1, 2, 3, 4}-th partitions generate Equ(4).\r\n", {}, "line 1 is about Equ(4)"},
      {"detail level 1: no result line", "banner\r\n" + report + "3\r\n", {}, "holds no result line of a scan"},
      {"empty", "", {}, "holds no result line of a scan"},
      {"a kspan report", bannerLine(Program::Kspan) + "\r\nThe 1- 2- 3- 4-th partitions generate Equ(5).\r\n", {},
       "it is a kspan report"},
      {"a quadspan-rand report", bannerLine(Program::QuadspanRand) + "\r\nThe {1, 2, 3, 4" + g + "\r\n", {},
       "it is a quadspan-rand report"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::ConsoleScope scope;
    TempDir dir;
    test::loadPart(5, kSmallLimits);
    dir.write("p5_r0.txt", c.bytes);
    TextReader reader;
    ASSERT_TRUE(reader.open(dir.file("p5_r0.txt")));
    std::vector<Set> got;
    try {
      readScanResult(reader, "p5_r0.txt", [&](const FourSet& s) { got.push_back({s[0], s[1], s[2], s[3]}); });
      EXPECT_TRUE(c.fatal.empty()) << "read to the end";
      EXPECT_EQ(got, c.sets);
      EXPECT_FALSE(reader.isOpen());
      EXPECT_EQ(scope.con().output, "") << "the reader writes nothing";
    } catch (const test::FatalReport& e) {
      ASSERT_FALSE(c.fatal.empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find("p5_r0.txt"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.fatal), std::string::npos) << e.what();
    }
  }
}

// The one-line notices for files that are not a whole finished scan.
TEST(ReadScanResult, NoticesSayWhichRangeAFileCovers) {
  ScanFileFacts facts;
  facts.hasReport = true;
  EXPECT_EQ(scanFileNotice("p6_r0.txt", facts), "");
  facts.hasWarning = true;
  facts.warningFrom = 10;
  facts.warningTo = 12;
  EXPECT_EQ(scanFileNotice("p6_r0.txt", facts), "Notice: p6_r0.txt covers only 10 <= i1 <= 12, a part of the whole scan.");
  facts = {};
  facts.firstI1 = 1;
  facts.lastI1 = 37;
  EXPECT_EQ(scanFileNotice("p6_r1.txt", facts),
            "Notice: p6_r1.txt has no final report (a scan stopped, killed or still running); its lines cover "
            "1 <= i1 <= 37, the last i1 perhaps in part.");
}

// Whole runs that end in the fatal report (status 1): the file names of the
// set-up, result files that are no scan's, and result lines that do not belong
// to the list. An existing report is never touched; a report begun before a
// file is refused is removed, since what it holds is no answer.
TEST(SieveRun, Refusals) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;    // the fatal report's message line
    std::string compAfter;  // p5_comp.txt afterwards; "-" when it must not exist
  };
  const Case cases[] = {
      {"no list file", {"p6"}, "No p6.txt  file was found as f", "-"},
      {"no result file", {"p5", "p5_r0.txt", "missing.txt"}, "No missing.txt  file was found as f2", "-"},
      {"an earlier report", {"p5", "p5_r1.txt"}, "Error (code ZvQ): delete p5_comp.txt", "earlier report\r\n"},
      {"index beyond the list after a reported set", {"p5", "beyond.txt"},
       "The result file beyond.txt cannot be used: line 3 names partition 60", "-"},
      {"a bad line in the second file", {"p5", "beyond.txt", "p5_r0.txt"}, "line 3", "-"},
      {"result of another list", {"p5", "other.txt"}, "line 1 is about Equ(4)", "-"},
      {"a kspan report", {"p5", "p5_r0.txt"}, "The result file p5_r0.txt cannot be used: it is a kspan report", "-"},
      {"a quadspan-rand report", {"p5", "p5_r1.txt"}, "p5_r1.txt cannot be used: it is a quadspan-rand report", "-"},
      {"a scan at detail level 1", {"p5", "p5_r2.txt"},
       "The result file p5_r2.txt holds no result line of a scan (written at detail level 1, or not a scan's file).",
       "-"},
  };
  TempDir dir;
  test::writePart(dir, 5, "p5.txt");
  // Real reports of the sampling programs and a real scan without result lines.
  ASSERT_EQ(runPlain("kspan", {"p5.txt", "2", "300", "0", "4", "--seed=1"}, nullptr, dir.path()).status, 0);
  ASSERT_EQ(runPlain("quadspan-rand", {"p5.txt", "2", "300", "0", "--seed=1"}, nullptr, dir.path()).status, 0);
  ASSERT_EQ(runPlain("quadspan-scan", {"p5.txt", "1"}, nullptr, dir.path(), 60s).status, 0);
  ASSERT_NE(dir.read("p5_r1.txt").find("\r\nThe {"), std::string::npos);
  dir.write("beyond.txt", "The {1, 2, 3, 4}-th partitions generate Equ(5).\r\n\r\n"
                          "The {1, 2, 3, 60}-th partitions generate Equ(5).\r\n");
  dir.write("other.txt", "The {1, 2, 3, 4}-th partitions generate Equ(4).\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.file("p5_comp.txt"));
    if (c.compAfter != "-") dir.write("p5_comp.txt", c.compAfter);
    const test::PlainRun run = runPlain("quadspan-sieve", c.args, nullptr, dir.path());
    EXPECT_EQ(run.status, kExitFatal);
    const std::vector<std::string> lines = crlfLines(run.output);
    const auto at = std::find(lines.begin(), lines.end(), "Error in data; possibly/appeared at: ");
    ASSERT_NE(at, lines.end()) << run.output;
    ASSERT_NE(at + 1, lines.end());
    EXPECT_NE(at[1].find(c.message), std::string::npos) << at[1];
    EXPECT_EQ(run.output.find("number of non-antichain"), std::string::npos) << "no answer on the console";
    if (c.compAfter == "-") {
      EXPECT_FALSE(std::filesystem::exists(dir.file("p5_comp.txt")));
    } else {
      EXPECT_EQ(dir.read("p5_comp.txt"), c.compAfter);
    }
  }
}

// A scan split into two range files (each with its range warning) reads as
// one list: the same numbering, reports and count as the whole file, with one
// notice per file saying which range it covers.
TEST(SieveRun, RangeFilesReadAsOneWholeScan) {
  TempDir dir;
  test::writePart(dir, 4, "p4.txt");
  std::string first, second;
  std::vector<Set> sets;
  std::int32_t x[4];
  for (x[0] = 1; x[0] <= 15; ++x[0]) {
    for (x[1] = x[0] + 1; x[1] <= 15; ++x[1]) {
      for (x[2] = x[1] + 1; x[2] <= 15; ++x[2]) {
        for (x[3] = x[2] + 1; x[3] <= 15; ++x[3]) {
          (x[0] < 3 ? first : second) += test::generatingLine(x, 4) + "\r\n";
          sets.push_back({x[0], x[1], x[2], x[3]});
        }
      }
    }
  }
  const std::string report = "\r\n\r\nn=4,  number of 4-element generating sets: 1\r\n";
  dir.write("p4_ra.txt", first + "WARNING: only for 1 <= i1 <= 2 !        WARNING !!!" + report);
  dir.write("p4_rb.txt", second + "WARNING: only for 3 <= i1 <= 15 !        WARNING !!!" + report);
  const test::PlainRun run = runPlain("quadspan-sieve", {"p4", "p4_ra.txt", "p4_rb.txt"}, nullptr, dir.path());
  EXPECT_EQ(run.status, 0);
  SieveTexts expected = expectedSieve(4, sets);
  // The notices come after each file's last report, before the summary.
  const std::string noticeA = "\r\nNotice: p4_ra.txt covers only 1 <= i1 <= 2, a part of the whole scan.\r\n";
  const std::string noticeB = "\r\nNotice: p4_rb.txt covers only 3 <= i1 <= 15, a part of the whole scan.\r\n";
  const std::string firstOfB = "\r\nNon-antichain generating 4-element subset (";
  const std::size_t setsInA = test::generatingLines(first).size();
  const std::string headingB = "); " + std::to_string(setsInA + 1) + "th in the input file):";
  for (std::string* text : {&expected.console, &expected.file}) {
    const std::size_t b = text->find(headingB);
    ASSERT_NE(b, std::string::npos);
    text->insert(text->rfind(firstOfB, b), noticeA);
    text->insert(text->rfind("\r\nn=4,  number of non-antichain"), noticeB);
  }
  EXPECT_EQ(run.output, expected.console);
  EXPECT_EQ(dir.read("p4_comp.txt"), expected.file);
}

// A scan lists its sets in strictly ascending order, so a set that is not
// above the one before it, in its file or an earlier one, is one the sieve
// would count twice or out of place: refused, naming both places, and no
// report is left. A NUL byte (two writers on one file) is refused too.
TEST(SieveRun, SetsCountedTwiceOrOutOfOrderAreRefused) {
  TempDir dir;
  test::writePart(dir, 4, "p4.txt");
  const std::string g = "}-th partitions generate Equ(4).\r\n";
  dir.write("low.txt", "The {1, 2, 3, 4" + g + "The {1, 5, 9, 15" + g + "The {2, 3, 4, 5" + g);
  dir.write("high.txt", "The {3, 4, 5, 6" + g + "The {7, 8, 9, 10" + g);
  dir.write("overlap.txt", "The {2, 3, 4, 5" + g + "The {3, 4, 5, 6" + g);
  dir.write("repeat.txt", "The {3, 4, 5, 6" + g + "The {3, 4, 5, 6" + g);
  dir.write("nul.txt", "The {3, 4, 5, 6" + g + std::string("\0\0\0The {7, 8, 9, 10", 19) + g);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string file = "The result file ";
  const Case cases[] = {
      {"the same file twice", {"p4", "low.txt", "low.txt"},
       file + "low.txt cannot be used: line 1 lists {1, 2, 3, 4}, not above {2, 3, 4, 5} on line 3 of low.txt"},
      {"overlapping ranges", {"p4", "low.txt", "overlap.txt"},
       file + "overlap.txt cannot be used: line 1 lists {2, 3, 4, 5}, not above {2, 3, 4, 5} on line 3 of low.txt"},
      {"files in reverse order", {"p4", "high.txt", "low.txt"},
       file + "low.txt cannot be used: line 1 lists {1, 2, 3, 4}, not above {7, 8, 9, 10} on line 2 of high.txt"},
      {"a line repeated", {"p4", "repeat.txt"},
       file + "repeat.txt cannot be used: line 2 lists {3, 4, 5, 6}, not above {3, 4, 5, 6} on line 1 of repeat.txt"},
      {"a NUL byte", {"p4", "nul.txt"}, file + "nul.txt cannot be used: line 2 holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::PlainRun run = runPlain("quadspan-sieve", c.args, nullptr, dir.path());
    EXPECT_EQ(run.status, kExitFatal);
    EXPECT_NE(run.output.find("Error in data; possibly/appeared at: \r\n" + c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("number of non-antichain"), std::string::npos) << "no answer";
    EXPECT_FALSE(std::filesystem::exists(dir.file("p4_comp.txt")));
  }
  // The two files in order are one ascending list.
  EXPECT_EQ(runPlain("quadspan-sieve", {"p4", "low.txt", "high.txt"}, nullptr, dir.path()).status, 0);
}

// The process has not ended (a zombie counts as ended): its state in /proc.
bool stillRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// After the report: "Press <enter>", a wait, the output file closed, a second
// wait, the list file closed, a third wait; then status 0.
TEST(SieveRun, WaitsForEnterThreeTimes) {
  TempDir dir;
  test::writePart(dir, 4, "p4.txt");
  dir.write("p4_r0.txt", "The {1, 5, 9, 15}-th partitions generate Equ(4).\r\n\r\n\r\n"
                         "n=4,  number of 4-element generating sets: 1\r\n");
  const SieveTexts expected = expectedSieve(4, {{1, 5, 9, 15}});
  ASSERT_EQ(expected.c, 1);
  test::PtyOptions options;
  options.workDir = dir.path();
  test::PtyProcess p("quadspan-sieve", {"p4"}, options);
  ASSERT_TRUE(p.expect("Press <enter>\r\n"));
  for (int enter = 1; enter <= 3; ++enter) {
    SCOPED_TRACE(enter);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(stillRunning(p.pid())) << p.transcript();
    p.send("\r");
    if (enter == 1) {
      // The report is on disk once the first wait is over.
      for (int tries = 0; tries < 50 && dir.read("p4_comp.txt") != expected.file; ++tries) {
        std::this_thread::sleep_for(20ms);
      }
      EXPECT_EQ(dir.read("p4_comp.txt"), expected.file);
    }
  }
  EXPECT_EQ(p.waitExit(), 0);
  EXPECT_EQ(p.transcript(), expected.console);
}

}  // namespace
}  // namespace equ
