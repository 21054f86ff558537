// show-test.cpp - equspan show on result files that the four programs wrote
// here: every set they list, in block notation taken from the list file's own
// lines; the sieve's sets against the scan's lines they came from; malformed
// and foreign files refused with the file and the line.
#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>

#include "apps/equspan/equspan-support.hpp"
#include "partcore/result-line.hpp"
#include "tools/partgen/partgen.hpp"

namespace equ::test {
namespace {

using nlohmann::json;

// The numbers of a line, in order.
std::vector<std::int32_t> numbersIn(const std::string& line) {
  std::vector<std::int32_t> values;
  for (std::size_t p = 0; p < line.size();) {
    if (line[p] < '0' || line[p] > '9') {
      ++p;
      continue;
    }
    std::size_t q = p;
    while (q < line.size() && line[q] >= '0' && line[q] <= '9') ++q;
    values.push_back(std::stoi(line.substr(p, q - p)));
    p = q;
  }
  return values;
}

bool namesASet(const std::string& line) {
  return (line.starts_with("The ") && line.size() > 4 && (line[4] == '{' || std::isdigit(line[4]) != 0)) ||
         line.starts_with("  |[{") || line.starts_with("Non-antichain generating");
}

class Show : public ::testing::Test {
 protected:
  // The programs' files, made once: kspan (k = 4 and 3) and quadspan-rand at
  // detail level 3, a part of a Part(6) scan at level 2 and its sieve report,
  // a part of a Part(5) scan at level 3.
  static void SetUpTestSuite() {
    dir = new TempDir;
    dir->write("p5.txt", partitionListText(5));
    dir->write("p6.txt", partitionListText(6));
    const std::vector<std::vector<std::string>> runs = {
        {"kspan", "p6.txt", "3", "200", "0", "4", "--seed=3", "--threads=1"},   // p6_r0.txt
        {"kspan", "p6.txt", "3", "100", "0", "3", "--seed=4", "--threads=1"},   // p6_r1.txt
        {"quadspan-rand", "p6.txt", "3", "300", "0", "--seed=3"},               // p6_r2.txt
        {"quadspan-scan", "p6.txt", "2", "150"},                                // p6_r3.txt
        {"quadspan-sieve", "p6", "p6_r3.txt"},                                  // p6_comp.txt
        {"quadspan-scan", "p5.txt", "3", "45"},                                 // p5_r0.txt
    };
    for (const auto& r : runs) {
      const PlainRun run = runPlain(r[0], std::vector<std::string>(r.begin() + 1, r.end()), nullptr, dir->path());
      ASSERT_EQ(run.status, 0) << r[0] << "\n" << run.output;
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  static TempDir* dir;
};
TempDir* Show::dir = nullptr;

TEST_F(Show, ListsEverySetInBlockNotation) {
  struct File {
    const char* name;
    int n;
  };
  for (const File f : {File{"p6_r0.txt", 6}, File{"p6_r1.txt", 6}, File{"p6_r2.txt", 6}, File{"p6_r3.txt", 6},
                       File{"p5_r0.txt", 5}}) {
    SCOPED_TRACE(f.name);
    const std::vector<std::string> names = listedBlockNotation(f.n, dir->read(std::string("p") +
                                                                              std::to_string(f.n) + ".txt"));
    const std::vector<std::string> fileLines = splitLines(dir->read(f.name));
    const std::size_t listed = static_cast<std::size_t>(std::count_if(fileLines.begin(), fileLines.end(), namesASet));
    ASSERT_GT(listed, 0u);
    const Answer a = equspan({"show", dir->file(f.name)});
    ASSERT_EQ(a.status, 0) << a.err;
    const std::vector<std::string> out = splitLines(a.out);
    ASSERT_EQ(out.size(), listed);
    for (const std::string& record : out) {
      const std::vector<std::string> x = splitFields(record);
      ASSERT_EQ(x.size(), 7u) << record;
      EXPECT_EQ(x[0], dir->file(f.name));
      const std::string& line = fileLines[std::stoul(x[1]) - 1];
      std::vector<std::int32_t> numbers = numbersIn(line);
      const std::int32_t last = numbers.back();
      numbers.pop_back();
      std::string partitions;
      for (const std::int32_t i : numbers) {
        partitions += (partitions.empty() ? "" : " ") + names[static_cast<std::size_t>(i)];
      }
      EXPECT_EQ(x[3], [&] {
        std::string s;
        for (const std::int32_t i : numbers) s += (s.empty() ? "" : " ") + std::to_string(i);
        return s;
      }()) << line;
      EXPECT_EQ(x[4], partitions) << line;
      if (line.find("generate Equ(") != std::string::npos) {
        EXPECT_EQ(x[2], "generating");
        EXPECT_EQ(x[5], std::to_string(names.size() - 1));
      } else {
        EXPECT_EQ(x[2], "size");
        EXPECT_EQ(x[5], std::to_string(last));
      }
      EXPECT_EQ(x[6], "-");
    }
  }
}

// The sieve names its sets by codes and by their place among the scan's
// result lines: the same sets, and each with a pair that is comparable.
TEST_F(Show, SieveSetsAreTheScansAndNotAntichains) {
  std::vector<std::string> scanSets;
  for (const std::string& line : splitLines(dir->read("p6_r3.txt"))) {
    if (line.starts_with("The {")) scanSets.push_back(line);
  }
  const Answer a = equspan({"show", "--json", dir->file("p6_comp.txt")});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::vector<std::string> comp = splitLines(dir->read("p6_comp.txt"));
  const std::vector<std::string> out = splitLines(a.out);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(std::count_if(comp.begin(), comp.end(), namesASet)));
  ASSERT_GT(out.size(), 0u);
  const Equ equ(6);
  for (const std::string& record : out) {
    const json j = json::parse(record);
    EXPECT_EQ(j["kind"], "non-antichain");
    const std::vector<std::int32_t> heading = numbersIn(comp[j["line"].get<std::size_t>() - 1]);
    ASSERT_EQ(heading.size(), 3u);  // 4-element, the count, the place in the scan's file
    const std::vector<std::int32_t> members = j["members"];
    std::vector<std::int32_t> fromScan = numbersIn(scanSets[static_cast<std::size_t>(heading[2]) - 1]);
    fromScan.pop_back();
    EXPECT_EQ(members, fromScan);
    ASSERT_FALSE(j["comparable_pairs"].empty());
    for (const json& p : j["comparable_pairs"]) EXPECT_TRUE(equ[p["smaller"]] <= equ[p["larger"]]);
    EXPECT_EQ(j["size"], 203);
  }
}

TEST_F(Show, FindsTheListOrUsesTheNTheFileStates) {
  // Not named as a result file, no list beside it: Equ(n) from its lines.
  dir->write("copy.txt", dir->read("p6_r3.txt"));
  const Answer stated = equspan({"show", dir->file("copy.txt")});
  ASSERT_EQ(stated.status, 0) << stated.err;
  // Size lines alone do not say n.
  std::string sizesOnly;
  for (const std::string& line : splitLines(dir->read("p6_r1.txt"))) {
    if (line.find("of size") != std::string::npos) sizesOnly += line + "\r\n";
  }
  dir->write("sizes.txt", sizesOnly);
  const Answer unknown = equspan({"show", dir->file("sizes.txt")});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("--list"), std::string::npos) << unknown.err;
  const Answer listed = equspan({"show", dir->file("sizes.txt"), "--list=" + dir->file("p6.txt")});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(splitLines(listed.out).size(), 100u);
  // A list found by name must fit: p5's list for a Part(6) scan.
  dir->write("p5_rz.txt", dir->read("p6_r3.txt"));
  const Answer other = equspan({"show", dir->file("p5_rz.txt")});
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("is about Equ(6), but the list is Part(5)"), std::string::npos) << other.err;
}

TEST_F(Show, RefusesMalformedFilesWithTheFileAndLine) {
  const std::string head = "\"quadspan\" ver. April 14 on 4-generation of Equ(n); x\r\n\r\n";
  const std::string good = "The {150, 157, 177, 200}-th partitions generate Equ(6).\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
    std::size_t answered = 0;  // the sets before the refused line, which are shown
  };
  const Case cases[] = {
      {"three indices", head + good + "The {1, 2, 3}-th partitions generate Equ(6).\r\n", "line 4: is not of the form",
       1},
      {"index beyond Part(6)", head + "The {1, 2, 3, 204}-th partitions generate Equ(6).\r\n",
       "line 3: names partition 204, but Part(6) has 203"},
      {"another n", head + "The {1, 2, 3, 4}-th partitions generate Equ(7).\r\n", "line 3: is about Equ(7)"},
      {"leading zero in kspan's line", "The 01- 2- 3- 4-th partitions generate Equ(6).\r\n", "line 1: is not of the form"},
      {"size line with a word changed", "  |[{1, 2, 3, 4}-th partition}]| = 7\r\n", "line 1: is not of the form"},
      {"size beyond N", "The 1- 2- 3-th partitions generate a sublattice of size 204\r\n", "line 1: gives the size 204"},
      {"sieve code cut short",
       "Non-antichain generating 4-element subset (1th); 1th in the input file):\r\n"
       "1 4 0 2 3 5 6 0 -1 -1 -1 -1 \r\n",
       "line 2: is not the code of a partition"},
      {"sieve code not canonical",
       "Non-antichain generating 4-element subset (1th); 1th in the input file):\r\n"
       "2 3 5 6 0 1 4 0 -1 -1 -1 -1 -1 \r\n",
       "line 2: is not the code of a partition"},
      {"sieve set cut off",
       "Non-antichain generating 4-element subset (1th); 1th in the input file):\r\n"
       "1 4 0 2 3 5 6 0 -1 -1 -1 -1 -1 \r\n",
       "the file ends inside the set"},
      {"not a result file", "# a note\r\nnothing here\r\n", "is not a result file of kspan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir->write("bad.txt", c.text);
    const Answer a = equspan({"show", dir->file("bad.txt"), "--list=" + dir->file("p6.txt")});
    EXPECT_EQ(a.status, 1);
    EXPECT_NE(a.err.find("\"" + dir->file("bad.txt") + "\""), std::string::npos) << a.err;
    EXPECT_NE(a.err.find(c.message), std::string::npos) << a.err;
    EXPECT_EQ(splitLines(a.out).size(), c.answered);
    std::remove(dir->file("bad.txt").c_str());
  }
  const Answer missing = equspan({"show", dir->file("none.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
}

// Well-formed lines that say what is false of their set are refused: each
// set is closed again.
TEST_F(Show, RefusesALineWhoseSizeOrKindIsFalse) {
  std::string sizeLine;  // a detail-3 line with a size of two digits or more, cut after its first
  for (const std::string& line : splitLines(dir->read("p6_r1.txt"))) {
    if (line.find("of size ") != std::string::npos && line.size() - line.rfind(' ') > 2) {
      sizeLine = line;
      break;
    }
  }
  ASSERT_FALSE(sizeLine.empty());
  const std::string cutSize = sizeLine.substr(sizeLine.rfind(' ') + 1, 1);
  // A generating antichain of the scan written as the sieve writes its sets.
  const Equ equ(6);
  std::string sieve = sieveSetHeading(1, 1) + "\r\n";
  for (const std::int32_t m : {150, 157, 177, 200}) {
    for (const std::string& l : codeLines(equ.code(m), equ.codeWidth())) sieve += l + "\r\n";
  }
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"size line cut short", sizeLine.substr(0, sizeLine.size() - (sizeLine.size() - sizeLine.rfind(' ') - 2)) + "\r\n",
       "line 1: states the size " + cutSize + ", but the set generates a sublattice of size " +
           sizeLine.substr(sizeLine.rfind(' ') + 1) + " of 203"},
      {"kspan's generating line, not generating", "The 1- 2- 3- 4-th partitions generate Equ(6).\r\n",
       "line 1: states a generating set, but the set generates a sublattice of size"},
      {"scan's line, not generating", "The {150, 152, 172, 199}-th partitions generate Equ(6).\r\n",
       "line 1: states a generating set"},
      {"sieve set that is an antichain", sieve, "line 1: states a set that is no antichain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir->write("false.txt", c.text);
    const Answer a = equspan({"show", dir->file("false.txt"), "--list=" + dir->file("p6.txt")});
    EXPECT_EQ(a.status, 1);
    EXPECT_NE(a.err.find(c.message), std::string::npos) << a.err;
    EXPECT_EQ(a.out, "");
    std::remove(dir->file("false.txt").c_str());
  }
}

}  // namespace
}  // namespace equ::test
