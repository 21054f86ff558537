// span-test.cpp - equspan span: one set against the straightforward closure,
// many sets from standard input against kspan's own sizes, and the Hasse
// diagram as DOT and through Graphviz.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>

#include "apps/equspan/hasse.hpp"
#include "platform/platform.hpp"
#include "apps/equspan/equspan-support.hpp"
#include "support/small-disk.hpp"
#include "tools/partgen/partgen.hpp"

namespace equ::test {
namespace {

using nlohmann::json;

TEST(Span, TheFourPartitionsGenerateEquSeven) {
  // Mixed: two by index, two in block notation, one with a singleton left out.
  const Answer a = equspan({"span", "7", "222", "1357|246", "590", "17|23|45"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out,
            "members: 222 521 590 843\n"
            "  222\t12|34|567\n"
            "  521\t1357|246\n"
            "  590\t14|25|36|7\n"
            "  843\t17|23|45|6\n"
            "size: 877 of 877\n"
            "generates Equ(7): yes\n"
            "minimal: yes, no member can be left out\n"
            "type: L877-2fad831f92cb3cd7\n"
            "comparable pairs: 0\n");
  EXPECT_EQ(a.err, "");
}

// The three atoms of Equ(3) generate it and none can go; the finest
// partition beside them can. A set that does not generate is not judged.
TEST(Span, SaysWhetherAGeneratingSetIsMinimal) {
  const Answer spare = equspan({"span", "3", "12|3", "13|2", "1|23", "1|2|3"});
  ASSERT_EQ(spare.status, 0) << spare.err;
  EXPECT_NE(spare.out.find("generates Equ(3): yes\n"
                           "minimal: no, can be left out: 1\n"
                           "  1\t1|2|3\n"
                           "type: L5-"),
            std::string::npos)
      << spare.out;
  const Answer j = equspan({"span", "3", "12|3", "13|2", "1|23", "1|2|3", "--json"});
  ASSERT_EQ(j.status, 0) << j.err;
  const json parsed = json::parse(j.out);
  EXPECT_EQ(parsed["minimal"], false);
  EXPECT_EQ(parsed["removable"], json::parse(R"([{"index":1,"partition":"1|2|3"}])"));
  const json atoms = json::parse(equspan({"span", "3", "12|3", "13|2", "1|23", "--json"}).out);
  EXPECT_EQ(atoms["minimal"], true);
  EXPECT_EQ(atoms["removable"], json::array());
  const json two = json::parse(equspan({"span", "3", "12|3", "13|2", "--json"}).out);
  EXPECT_FALSE(two.contains("minimal") || two.contains("removable"));
  EXPECT_EQ(equspan({"span", "3", "12|3", "13|2"}).out.find("minimal"), std::string::npos);
}

// Small sets with their sizes as worked out by hand; elements and covering
// pairs against the straightforward closure.
TEST(Span, SmallSetsAgreeWithTheReferenceClosure) {
  struct Case {
    int n;
    std::vector<std::string> members;
    std::int32_t size;  // 0: left to the reference closure alone
  };
  const Case cases[] = {
      {3, {"12|3"}, 1},
      {3, {"12|3", "13|2"}, 4},            // bottom, top and the two
      {3, {"12|3", "13|2", "1|23"}, 5},    // all of Equ(3)
      {4, {"12|34", "13|24", "14|23"}, 5},  // M3
      {4, {"12|3|4", "123|4"}, 2},         // a chain: comparable, nothing new
      {4, {"12|3|4", "1|2|34"}, 4},        // a square: 1|2|3|4 and 12|34 added
      {5, {"12|345", "13|245", "1|2|3|45"}, 0},
      {5, {"12|3|4|5", "1|23|4|5", "1|2|34|5", "1|2|3|45"}, 16},  // the partitions into intervals
      {5, {"125|34", "14|23|5", "135|24", "15|2|34"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"span", std::to_string(c.n), "--elements", "--json"};
    args.insert(args.end(), c.members.begin(), c.members.end());
    SCOPED_TRACE(args.back());
    const Answer a = equspan(args);
    ASSERT_EQ(a.status, 0) << a.err;
    const json j = json::parse(a.out);
    const Equ equ(c.n);
    std::vector<std::int32_t> members;
    for (const std::string& m : c.members) members.push_back(equ.parseIndex(m));
    const ReferenceSublattice ref = referenceSpan(equ, members);
    if (c.size > 0) {
      EXPECT_EQ(j["size"], c.size);
    }
    EXPECT_EQ(j["size"], ref.elements.size());
    EXPECT_EQ(j["generates"], ref.elements.size() == static_cast<std::size_t>(equ.N()));
    // The type of the reference's own covering pairs, numbered afresh.
    std::vector<IndexPair> refCovers;
    for (const auto& [lower, upper] : ref.covers) {
      auto at = [&](std::int32_t x) {
        return static_cast<std::int32_t>(std::lower_bound(ref.elements.begin(), ref.elements.end(), x) -
                                         ref.elements.begin());
      };
      refCovers.emplace_back(at(lower), at(upper));
    }
    EXPECT_EQ(j["type"], latticeType(static_cast<std::int32_t>(ref.elements.size()), refCovers).key());
    std::vector<std::int32_t> elements;
    for (const json& e : j["elements"]) {
      elements.push_back(e["index"]);
      EXPECT_EQ(e["partition"], equ[e["index"]].text());
    }
    EXPECT_EQ(elements, ref.elements);
    std::vector<std::pair<std::int32_t, std::int32_t>> covers;
    for (const json& p : j["covers"]) covers.emplace_back(p[0], p[1]);
    EXPECT_EQ(covers, ref.covers);
    // The comparable pairs among the members, by refinement.
    std::size_t comparable = 0;
    for (std::size_t x = 0; x < members.size(); ++x) {
      for (std::size_t y = x + 1; y < members.size(); ++y) {
        if (equ[members[x]] <= equ[members[y]] || equ[members[y]] <= equ[members[x]]) ++comparable;
      }
    }
    EXPECT_EQ(j["comparable_pairs"].size(), comparable);
  }
}

TEST(Span, TextShowsComparablePairsAndElements) {
  const Answer a = equspan({"span", "3", "12|3", "123", "--elements"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out,
            "members: 3 4\n"
            "  3\t12|3\n"
            "  4\t123\n"
            "size: 2 of 5\n"
            "generates Equ(3): no\n"
            "type: L2-fb0a8f82511d2456\n"
            "comparable pairs: 1\n"
            "  3 < 4\t12|3 < 123\n"
            "elements: 2\n"
            "  3\t12|3\n"
            "  4\t123\n");
}

// kspan at detail level 3 lists every set it draws with its sublattice's
// size; span - must give the same sizes for the same sets.
TEST(SpanStream, AgreesWithKspanSizes) {
  TempDir dir;
  dir.write("p6.txt", partitionListText(6));
  const std::vector<std::string> names = listedBlockNotation(6, partitionListText(6));
  std::string input;
  std::vector<std::string> sizes;
  for (const std::string k : {"3", "4", "5"}) {
    const PlainRun run = runPlain("kspan", {"p6.txt", "3", "300", "0", k, "--seed=5", "--threads=1"}, nullptr,
                                  dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string file = dir.read(std::string("p6_r") + static_cast<char>('0' + (k[0] - '3')) + ".txt");
    for (const std::string& line : splitLines(file)) {
      const std::string lead = "th partitions generate a sublattice of size ";
      const std::size_t at = line.find(lead);
      if (at == std::string::npos) continue;
      sizes.push_back(line.substr(at + lead.size()));
      // "The 12- 7- 40-" -> "12 7 40", every other member in block notation.
      std::istringstream numbers(line.substr(4, at - 4));
      std::string set;
      int j = 0;
      for (std::string t; numbers >> t; ++j) {
        const std::string index = t.substr(0, t.find('-'));
        set += (set.empty() ? "" : " ") + (j % 2 == 1 ? names[std::stoul(index)] : index);
      }
      input += set + "\n";
    }
  }
  ASSERT_EQ(sizes.size(), 900u);
  const Answer a = equspan({"span", "6", "-"}, input);
  ASSERT_EQ(a.status, 0) << a.err;
  const std::vector<std::string> lines = splitLines(a.out);
  ASSERT_EQ(lines.size(), sizes.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> f = splitFields(lines[i]);
    ASSERT_EQ(f.size(), 4u) << lines[i];
    EXPECT_EQ(f[2], sizes[i]) << "line " << i + 1 << ": " << lines[i];
    EXPECT_EQ(f[3], sizes[i] == "203" ? "yes" : "no");
  }
}

// More lines than one chunk holds, of mixed set sizes, blank lines between:
// the same bytes for one and for two threads, and JSON lines that say the same.
TEST(SpanStream, OutputDoesNotDependOnTheThreads) {
  std::mt19937 random(7);
  std::string input;
  for (int i = 0; i < 40000; ++i) {
    const int k = 1 + static_cast<int>(random() % 5);
    for (int j = 0; j < k; ++j) input += (j > 0 ? " " : "") + std::to_string(1 + random() % 52);
    input += i % 1000 == 0 ? "\n \t\n" : "\n";
  }
  const Answer one = equspan({"span", "5", "-", "--threads=1"}, input);
  const Answer two = equspan({"span", "5", "-", "--threads=2"}, input);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(splitLines(one.out).size(), 40000u);
  EXPECT_TRUE(one.out == two.out);
  const Answer js = equspan({"span", "5", "-", "--json", "--threads=2"}, input);
  ASSERT_EQ(js.status, 0) << js.err;
  const std::vector<std::string> tsv = splitLines(one.out), jsonLines = splitLines(js.out);
  ASSERT_EQ(jsonLines.size(), tsv.size());
  for (std::size_t i = 0; i < tsv.size(); i += 997) {
    const json j = json::parse(jsonLines[i]);
    const std::vector<std::string> f = splitFields(tsv[i]);
    EXPECT_EQ(std::to_string(j["size"].get<int>()), f[2]);
    EXPECT_EQ(j["generates"].get<bool>(), f[3] == "yes");
    EXPECT_EQ(j["partitions"].size(), j["members"].size());
  }
}

TEST(SpanStream, ABadLineEndsTheRunAfterTheLinesBeforeIt) {
  const Answer a = equspan({"span", "4", "-", "--threads=2"}, "1 2\n\n12|34 13|24\n3 1|2|3|4|5\n4 5\n");
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(splitLines(a.out).size(), 2u) << a.out;
  EXPECT_NE(a.err.find("line 4"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("1|2|3|4|5"), std::string::npos) << a.err;
}

// LF, CR LF and a lone CR each end a line, as in the list files; a CR LF
// split between two reads of the input is one line end, not two.
TEST(SpanStream, EveryLineEndEndsALine) {
  const std::string expected = equspan({"span", "4", "-"}, "1 2\n3 4\n").out;
  ASSERT_EQ(splitLines(expected).size(), 2u) << expected;
  for (const char* input : {"1 2\r3 4\r", "1 2\r\n3 4", "1 2\r\r3 4\n", "1 2\n\r\n3 4\r\n"}) {
    SCOPED_TRACE(input);
    const Answer a = equspan({"span", "4", "-"}, input);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, expected);
  }
  struct Case {
    std::string input;
    const char* line;
  };
  const Case bad[] = {
      {"1 2\r3 4\r\r1|2|3|4|5\r", "line 4:"},
      {"1 2\r\n3 4\r1|2|3|4|5\n", "line 3:"},
      {std::string((std::size_t{1} << 20) - 1, ' ') + "\r\n1|2|3|4|5\r\n", "line 2:"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.line);
    const Answer a = equspan({"span", "4", "-"}, c.input);
    EXPECT_EQ(a.status, 1);
    EXPECT_NE(a.err.find(c.line), std::string::npos) << a.err;
  }
}

class Hasse : public ::testing::Test {
 protected:
  TempDir dir;
  std::string file(const std::string& name) const { return dir.file(name); }
};

TEST_F(Hasse, DotHasAnEdgeForEachCoverAndNeverOverwrites) {
  const Answer a = equspan({"span", "4", "12|34", "13|24", "14|23", "--hasse=" + file("m3.dot")});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string dot = dir.read("m3.dot");
  EXPECT_NE(dot.find("rankdir=BT"), std::string::npos);
  EXPECT_EQ(std::count(dot.begin(), dot.end(), '>'), 6) << dot;  // M3: six covering pairs
  EXPECT_NE(dot.find("[label=\"12|34\", style=\"rounded,filled\""), std::string::npos) << dot;
  EXPECT_NE(dot.find("[label=\"1234\"]"), std::string::npos) << dot;

  const Answer again = equspan({"span", "4", "12|34", "--hasse=" + file("m3.dot")});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
  EXPECT_EQ(again.out, "");  // refused before anything is answered
  EXPECT_EQ(dir.read("m3.dot"), dot);

  const Answer pdf = equspan({"span", "4", "12|34", "--hasse=" + file("m3.pdf")});
  EXPECT_EQ(pdf.status, 1);
  EXPECT_NE(pdf.err.find(".dot, .gv, .svg or .png"), std::string::npos) << pdf.err;

  // A folder that does not exist is the user's mistake, not the system's.
  const Answer nowhere = equspan({"span", "4", "12|34", "--hasse=" + file("none/m3.dot")});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("cannot create"), std::string::npos) << nowhere.err;
}

TEST_F(Hasse, SvgIsDrawnByDot) {
  if (cli::findDotProgram().empty()) GTEST_SKIP() << "Graphviz's dot is not installed";
  const Answer a = equspan({"span", "5", "12|345", "13|245", "1|2|3|45", "--hasse=" + file("l.svg")});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(dir.read("l.svg").find("<svg"), std::string::npos);
}

// No dot, or a dot that fails: status 1, no answer and no file.
TEST_F(Hasse, WithoutAWorkingDotNothingIsWritten) {
  const char* saved = std::getenv("PATH");
  const std::string path = saved != nullptr ? saved : "";
  setenv("PATH", dir.path().c_str(), 1);
  const Answer missing = equspan({"span", "4", "12|34", "--hasse=" + file("x.png")});
  dir.write("dot", "#!/bin/sh\ncat >/dev/null\necho 'dot: out of luck' >&2\nexit 3\n");
  chmod(file("dot").c_str(), 0755);
  const Answer failing = equspan({"span", "4", "12|34", "--hasse=" + file("x.svg")});
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("apt-get install graphviz"), std::string::npos) << missing.err;
  EXPECT_FALSE(nameExists(file("x.png")));
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.err.find("could not draw"), std::string::npos) << failing.err;
  EXPECT_EQ(failing.out, "");
  EXPECT_FALSE(nameExists(file("x.svg")));
}

// Stopped while dot draws (Ctrl-C, kill), or with no room for the picture:
// no file takes the name, no temporary stays beside it, and a rerun draws it.
TEST_F(Hasse, InterruptedOrFullDiskDrawingLeavesNoFile) {
  // A dot that has written part of a picture and then hangs.
  dir.write("dot", "#!/bin/sh\ncat >/dev/null\necho '<svg>'\n: > started\nexec sleep 30\n");
  chmod(file("dot").c_str(), 0755);
  const int shell = runShell(
      "set -m\n"  // so that the background run does not ignore SIGINT
      "export PATH=\"$PWD:$PATH\"\n"
      "for sig in INT TERM HUP; do\n"
      "  \"$BIN/equspan\" span 4 12\\|34 13\\|24 --hasse=x.svg & pid=$!\n"
      "  while [ ! -e started ]; do sleep 0.02; done\n"
      "  kill -$sig $pid; wait $pid; echo \"$sig $?\" >> statuses; rm started\n"
      "done\n"
      "ls -A | grep -vx .script.sh > listing\n",
      dir.path());
  ASSERT_EQ(shell, 0);
  EXPECT_EQ(dir.read("statuses"), "INT 130\nTERM 143\nHUP 129\n");
  EXPECT_EQ(dir.read("listing"), "dot\nlisting\nstatuses\n");

  dir.write("dot", "#!/bin/sh\ncat >/dev/null\necho '<svg></svg>'\n");
  const char* saved = std::getenv("PATH");
  const std::string path = saved != nullptr ? saved : "";
  setenv("PATH", (dir.path() + ":" + path).c_str(), 1);
  const Answer rerun = equspan({"span", "4", "12|34", "13|24", "--hasse=" + file("x.svg")});
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(dir.read("x.svg"), "<svg></svg>\n");

  const SmallDisk disk(4096);
  if (!disk.mounted()) GTEST_SKIP() << "the small disk needs root";
  const Answer full = equspan({"span", "7", "222", "521", "590", "843", "--hasse=" + disk.file("big.dot")});
  EXPECT_EQ(full.status, 217);
  EXPECT_NE(full.err.find("cannot write " + disk.file("big.dot")), std::string::npos) << full.err;
  EXPECT_EQ(full.out, "");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(disk.file("")))) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"filler"});
}

}  // namespace
}  // namespace equ::test
