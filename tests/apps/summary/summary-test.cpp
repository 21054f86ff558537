// summary-test.cpp - --summary=FILE on whole runs: the JSON holds what the text
// report holds, its interval covers the exact share, a stopped run says so,
// an existing file is never replaced, and a full disk leaves no summary.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "apps/kspan/kspan-run.hpp"
#include "apps/quadspan-rand/quadspan-rand-run.hpp"
#include "apps/quadspan-scan/quadspan-scan-run.hpp"
#include "support/program-texts.hpp"
#include "support/pty-harness.hpp"
#include "support/scan-sieve-support.hpp"
#include "support/small-disk.hpp"

namespace equ {
namespace {

using namespace test;
using Json = nlohmann::json;

// The exact share of generating four-sets of Part(5), from a whole scan.
constexpr std::int64_t kPart5Generating = 5305;
constexpr std::int64_t kPart5Sets = 270725;

// A count as every summary writes it: a decimal string.
std::int64_t count(const Json& value) { return std::stoll(value.get<std::string>()); }

// The histogram as size -> sets.
std::map<std::string, std::int64_t> sizesOf(const Json& s) {
  std::map<std::string, std::int64_t> sizes;
  for (const auto& e : s["histogram"]) sizes[std::to_string(e["size"].get<std::int32_t>())] = count(e["sets"]);
  return sizes;
}

// The report lines the program writes for the summary's t, g and S.
std::string reportFor(const std::string& program, const Json& s) {
  const auto t = count(s["t"]), g = count(s["g"]), S = count(s["S"]);
  const auto n = s["n"].get<std::int32_t>(), N = s["N"].get<std::int32_t>();
  std::vector<std::string> lines;
  if (program == "quadspan-scan") {
    lines = scanReport(n, N, g, t, S);
  } else {
    const SamplingRules& rules = program == "kspan" ? kspanRules() : quadspanRandRules();
    lines = rules.report(s["parameters"]["k"].get<std::int32_t>(), {t, g, S}, n, N);
  }
  return "\r\n\r\n" + joinCrlf(lines);
}

// The histogram's count and size sum: t and S again.
void expectHistogramMatches(const Json& s) {
  std::int64_t sets = 0, sum = 0;
  for (const auto& [size, n] : sizesOf(s)) {
    sets += n;
    sum += std::stoll(size) * n;
  }
  EXPECT_EQ(sets, count(s["t"]));
  EXPECT_EQ(sum, count(s["S"]));
  EXPECT_NEAR(s["mean"]["value"].get<double>(), static_cast<double>(sum) / static_cast<double>(sets), 1e-9);
}

Json readJson(const TempDir& dir, const std::string& name) { return Json::parse(dir.read(name)); }

TEST(Summary, HoldsWhatTheTextReportHolds) {
  TempDir dir;
  writePart(dir, 5, "p5.txt");
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* output;
  } runs[] = {
      {"kspan", {"p5.txt", "3", "500", "0", "4", "--seed=11", "--threads=2", "--summary=k.json"}, "p5_r0.txt"},
      {"quadspan-rand", {"p5.txt", "2", "400", "7", "--seed=12", "--summary=r.json"}, "p5_r1.txt"},
      {"quadspan-scan", {"p5.txt", "1", "--summary=s.json"}, "p5_r2.txt"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.program);
    ASSERT_EQ(runPlain(r.program, r.args, nullptr, dir.path(), 60s).status, 0);
    const std::string file = dir.read(r.output);
    const Json s = readJson(dir, r.args.back().substr(10));
    EXPECT_EQ(s["program"], r.program);
    EXPECT_EQ(s["version"], EQUSPAN_TEST_VERSION);
    EXPECT_EQ(s["input"], "p5.txt");
    EXPECT_EQ(s["k"], 4);
    EXPECT_EQ(s["processes"], 1);
    EXPECT_EQ(s["n"], 5);
    EXPECT_EQ(s["N"], 52);
    EXPECT_NE(file.find(reportFor(r.program, s)), std::string::npos) << "the text report of these t, g and S";
    EXPECT_EQ(s["finished"], true);
    expectHistogramMatches(s);
    EXPECT_EQ(file.find('{' + std::string("\n")), std::string::npos) << "no JSON in the text file";
  }
  // At detail level 3 the files list every size: the histograms are theirs,
  // sampled for kspan, exact for a whole scan.
  writePart(dir, 4, "p4.txt");
  ASSERT_EQ(runPlain("quadspan-scan", {"p4.txt", "3", "--summary=s4.json"}, nullptr, dir.path()).status, 0);
  const struct {
    const char *output, *summary, *sizePattern;
  } listings[] = {{"p5_r0.txt", "k.json", "generate a sublattice of size ([0-9]+)\r\n"},
                  {"p4_r0.txt", "s4.json", "-th partitions\\}\\]\\| = ([0-9]+)\r\n"}};
  for (const auto& l : listings) {
    SCOPED_TRACE(l.summary);
    std::map<std::string, std::int64_t> listed;
    const std::regex sizeLine(l.sizePattern);
    const std::string file = dir.read(l.output);
    for (auto it = std::sregex_iterator(file.begin(), file.end(), sizeLine); it != std::sregex_iterator(); ++it) {
      ++listed[(*it)[1]];
    }
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(sizesOf(readJson(dir, l.summary)), listed);
  }

  const Json k = readJson(dir, "k.json");
  EXPECT_EQ(k["parameters"], Json::parse(R"({"detail_level": 3, "tests_requested": 500, "dot_step": 0, "k": 4,
      "seed": 11, "seed_from_clock": false, "threads": 2, "closure": "fast"})"));
  EXPECT_EQ(k["t"], "500");
  EXPECT_EQ(k["exact"], false);
  EXPECT_EQ(k["share"]["interval_method"], "wilson_95");

  const Json s = readJson(dir, "s.json");
  EXPECT_EQ(s["t"], std::to_string(kPart5Sets));
  EXPECT_EQ(s["g"], std::to_string(kPart5Generating));
  EXPECT_EQ(s["exact"], true);
  EXPECT_EQ(s["whole_range"], true);
  EXPECT_EQ(s["parameters"]["last_i1"], 52);
  // An exact share's interval is the share itself.
  EXPECT_EQ(s["share"]["interval_method"], "exact");
  EXPECT_EQ(s["share"]["interval"], Json::array({s["share"]["value"], s["share"]["value"]}));
  EXPECT_EQ(s["mean"]["standard_error"], 0.0);
  EXPECT_EQ(sizesOf(s)["52"], kPart5Generating);

  // Without --seed the clock's seed is recorded, and repeats the run.
  ASSERT_EQ(runPlain("kspan", {"p5.txt", "2", "300", "0", "--summary=c.json"}, nullptr, dir.path()).status, 0);
  const Json c = readJson(dir, "c.json");
  EXPECT_EQ(c["parameters"]["seed_from_clock"], true);
  const std::string seed = "--seed=" + std::to_string(c["parameters"]["seed"].get<std::uint64_t>());
  ASSERT_EQ(runPlain("kspan", {"p5.txt", "2", "300", "0", seed, "--summary=c2.json"}, nullptr, dir.path()).status, 0);
  EXPECT_EQ(readJson(dir, "c2.json")["histogram"], c["histogram"]);
}

// 95 % intervals: over forty seeds all but a rare few hold the exact share.
TEST(Summary, WilsonIntervalsCoverTheExactShare) {
  TempDir dir;
  writePart(dir, 5, "p5.txt");
  const double exact = static_cast<double>(kPart5Generating) / static_cast<double>(kPart5Sets);
  int covered = 0, runs = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    for (const char* program : {"kspan", "quadspan-rand"}) {
      SCOPED_TRACE(seed);
      const std::string name = std::string(program) + std::to_string(seed) + ".json";
      const std::vector<std::string> args = {"p5.txt", "1", "2000", "0", "--seed=" + std::to_string(seed),
                                             "--summary=" + name};
      ASSERT_EQ(runPlain(program, args, nullptr, dir.path()).status, 0);
      std::filesystem::remove(dir.file("p5_r0.txt"));  // the next run takes the same output name
      const Json w = readJson(dir, name)["share"]["interval"];
      ++runs;
      if (w[0].get<double>() <= exact && exact <= w[1].get<double>()) ++covered;
    }
  }
  EXPECT_GE(covered, runs - 6) << covered << " of " << runs;
}

// Stopped runs (SIGTERM ends them in order, as Alt+R does) say so.
TEST(Summary, AStoppedRunSaysSo) {
  TempDir dir;
  writePart(dir, 6, "p6.txt");
  PtyOptions options;
  options.workDir = dir.path();
  {
    PtyProcess p("kspan", {"p6.txt", "1", "2000000000", "1000", "4", "--seed=5", "--summary=k.json"}, options);
    ASSERT_TRUE(p.expect("Press <enter>"));
    p.send("\r");
    // The first progress dot after the start line: the run is sampling.
    ASSERT_TRUE(p.expect(attribution(Program::Kspan) + ".\r\n.", 20s));
    p.signal(SIGTERM);
    ASSERT_TRUE(p.expect("twice to abandon!\r\n", 20s));
    p.send("\r\r");
    EXPECT_EQ(p.waitExit(), 0);
  }
  const Json k = readJson(dir, "k.json");
  EXPECT_EQ(k["finished"], false);
  EXPECT_LT(count(k["t"]), 2000000000);
  EXPECT_NE(dir.read("p6_r0.txt").find(reportFor("kspan", k)), std::string::npos);
  {
    PtyProcess p("quadspan-scan", {"p6.txt", "1", "1", "--summary=s.json"}, options);
    ASSERT_TRUE(p.expect("i1=2 i2=3\r\n", 60s));
    p.signal(SIGTERM);
    ASSERT_TRUE(p.expect("twice to abandon!\r\n", 120s));
    p.send("\r\r");
    EXPECT_EQ(p.waitExit(), 0);
  }
  const Json s = readJson(dir, "s.json");
  EXPECT_EQ(s["finished"], false);
  EXPECT_EQ(s["whole_range"], false);
  EXPECT_LT(s["parameters"]["last_i1"].get<std::int32_t>(), 203);
  expectHistogramMatches(s);
}

// The summary file is created new where it can be: a name that exists, or
// one whose folder is missing, is refused before the banner (never after the
// run), the name shown printable, and an existing file is left as it was.
TEST(Summary, ANameThatCannotBeCreatedIsRefusedFirst) {
  TempDir dir;
  writePart(dir, 5, "p5.txt");
  dir.write("taken.json", "mine\n");
  dir.write("\x1b[2Jtaken.json", "mine\n");
  struct Case {
    const char* name;
    std::string message;
  };
  const Case cases[] = {
      {"taken.json", "The summary file taken.json exists already; name one that does not."},
      {"\x1b[2Jtaken.json", "The summary file ^[[2Jtaken.json exists already; name one that does not."},
      {"nodir/s.json", "The summary file nodir/s.json cannot be created: its folder does not exist."},
  };
  for (const Case& c : cases) {
    for (const char* program : {"kspan", "quadspan-rand", "quadspan-scan", "quadspan-sieve"}) {
      SCOPED_TRACE(std::string(program) + " " + c.name);
      const std::vector<std::string> args = {std::string(program) == "quadspan-sieve" ? "p5" : "p5.txt", "1",
                                             std::string("--summary=") + c.name};
      const PlainRun run = runPlain(program, args, nullptr, dir.path());
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.output, fatalText(c.message));
      EXPECT_FALSE(std::filesystem::exists(dir.file("p5_r0.txt")));
    }
  }
  EXPECT_EQ(dir.read("taken.json"), "mine\n");
}

// A summary that cannot be finished (a full disk) leaves no file, not even an
// empty one, and the error stop names it; the results file is kept.
TEST(Summary, AFullDiskLeavesNoSummary) {
  const SmallDisk disk(0);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  writePart(dir, 5, "p5.txt");
  const std::string name = disk.file("k.json");
  const PlainRun run =
      runPlain("kspan", {"p5.txt", "3", "500", "0", "4", "--seed=11", "--summary=" + name}, nullptr, dir.path());
  EXPECT_EQ(run.status, 217);
  EXPECT_TRUE(run.output.ends_with(errorStopText("Disk Full: the summary file " + name + " was not written")))
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_NE(dir.read("p5_r0.txt").find("generate a sublattice of size"), std::string::npos);
}

// The sieve's summary: its files, the notices and its counts.
TEST(Summary, SieveCountsAndFiles) {
  TempDir dir;
  writePart(dir, 4, "p4.txt");
  dir.write("a.txt", "The {1, 5, 9, 15}-th partitions generate Equ(4).\r\n"
                     "WARNING: only for 1 <= i1 <= 1 !        WARNING !!!\r\n\r\n\r\n"
                     "n=4,  number of 4-element generating sets: 1\r\n");
  dir.write("b.txt", "The {2, 5, 9, 15}-th partitions generate Equ(4).\r\n");
  ASSERT_EQ(runPlain("quadspan-sieve", {"p4", "a.txt", "b.txt", "--summary=v.json"}, nullptr, dir.path()).status, 0);
  const Json v = readJson(dir, "v.json");
  EXPECT_EQ(v["program"], "quadspan-sieve");
  EXPECT_EQ(v["result_files"], Json::parse(R"(["a.txt", "b.txt"])"));
  EXPECT_EQ(v["notices"].size(), 2u);
  EXPECT_EQ(v["g"], "2");
  EXPECT_EQ(v["non_antichain_generating"], "2");
  EXPECT_FALSE(v.contains("t"));
}

}  // namespace
}  // namespace equ
