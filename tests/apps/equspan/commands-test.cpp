// commands-test.cpp - equspan orbit, index, partition and list, and what the
// program says to bad invocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>

#include "platform/platform.hpp"
#include "apps/equspan/equspan-support.hpp"
#include "tools/partgen/partgen.hpp"

namespace equ::test {
namespace {

using nlohmann::json;

// The image of a partition under a renaming, worked out on its blocks.
std::string renamed(const Partition& p, const std::vector<int>& images) {
  std::vector<std::vector<int>> blocks = p.blocks();
  for (auto& b : blocks) {
    // Element e (1-based) becomes images[e - 1]. fromBlocks then rebuilds the canonical notation,
    // whatever order the renamed blocks are in.
    for (int& e : b) e = images[static_cast<std::size_t>(e - 1)];
  }
  return Partition::fromBlocks(blocks, p.n()).text();
}

// Every renaming of a set gives the same representative; the orbit's size is
// the number of distinct images (all 5! renamings tried), and times the
// stabiliser's order it is 5!.
TEST(Orbit, OneRepresentativeForTheWholeOrbit) {
  const Equ equ(5);
  const std::vector<std::vector<std::string>> sets = {
      {"12|345", "13|245", "1|2|3|45"}, {"12|3|4|5", "1|23|4|5", "1|2|34|5", "1|2|3|45"}, {"12|34|5", "1|2|3|4|5"}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.front());
    std::vector<int> images(5);
    // The first renaming is the identity, and next_permutation from sorted order visits all 120
    // renamings once each.
    std::iota(images.begin(), images.end(), 1);
    // Images are kept as sets of indices, so the same set reached with members in another order
    // counts once.
    std::set<std::set<std::int32_t>> distinct;
    std::string representative;
    std::uint64_t size = 0, stabiliser = 0;
    do {
      std::vector<std::string> args{"orbit", "5", "--json"};
      std::set<std::int32_t> image;
      for (const std::string& m : set) {
        args.push_back(renamed(equ.parse(m), images));
        image.insert(equ.parseIndex(args.back()));
      }
      distinct.insert(image);
      const Answer a = equspan(args);
      ASSERT_EQ(a.status, 0) << a.err;
      const json j = json::parse(a.out);
      // The identity run sets the representative, orbit size and stabiliser that every other
      // renaming must repeat.
      if (representative.empty()) {
        representative = j["representative"].dump();
        size = j["orbit_size"];
        stabiliser = j["stabiliser_order"];
      }
      EXPECT_EQ(j["representative"].dump(), representative);
    } while (std::next_permutation(images.begin(), images.end()));
    EXPECT_EQ(size, distinct.size());
    // Orbit times stabiliser is the whole group: 5! = 120.
    EXPECT_EQ(size * stabiliser, 120u);
  }
}

TEST(Orbit, TextOfTheFourPartitions) {
  const Answer a = equspan({"orbit", "7", "222", "521", "590", "843"});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::vector<std::string> lines = splitLines(a.out);
  // Twelve lines: members on the first, representative from the sixth, orbit size and stabiliser
  // order on the last two.
  ASSERT_EQ(lines.size(), 12u) << a.out;
  EXPECT_EQ(lines[0], "members: 222 521 590 843");
  EXPECT_EQ(lines[5].rfind("representative: ", 0), 0u);
  std::uint64_t size = 0, stabiliser = 0;
  ASSERT_EQ(std::sscanf(lines[10].c_str(), "orbit size: %lu", &size), 1);
  ASSERT_EQ(std::sscanf(lines[11].c_str(), "stabiliser order: %lu", &stabiliser), 1);
  // Same check in Equ(7): 7! = 5040.
  EXPECT_EQ(size * stabiliser, 5040u);
}

// Block notation and index both ways, against partgen's list file.
TEST(Convert, IndexAndPartitionAgreeWithTheListFile) {
  const std::vector<std::string> names = listedBlockNotation(6, partitionListText(6));
  // partition maps index to notation and index maps notation to index; both must print the same
  // "index<TAB>notation" lines.
  std::vector<std::string> indexArgs{"partition", "6"}, textArgs{"index", "6"};
  std::string expected;
  // Every seventh index from 1 (1, 8, 15, ...) samples all of Part(6) without listing all 203.
  for (std::size_t i = 1; i < names.size(); i += 7) {
    indexArgs.push_back(std::to_string(i));
    textArgs.push_back(names[i]);
    expected += std::to_string(i) + "\t" + names[i] + "\n";
  }
  const Answer p = equspan(indexArgs), x = equspan(textArgs);
  ASSERT_EQ(p.status, 0) << p.err;
  ASSERT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(p.out, expected);
  EXPECT_EQ(x.out, expected);
}

// An index or a partition with blanks around it is read as without them, by
// every subcommand that takes one.
TEST(Convert, BlanksAroundAnArgumentAreIgnored) {
  const std::vector<std::string> cases[][2] = {
      {{"span", "7", " 56", "521", "590", "843"}, {"span", "7", "56", "521", "590", "843"}},
      {{"span", "7", " 5", "521 "}, {"span", "7", "5", "521"}},
      {{"partition", "7", " 7", "12\t"}, {"partition", "7", "7", "12"}},
      {{"index", "7", " 12|34 ", " 1234567"}, {"index", "7", "12|34", "1234567"}},
      {{"orbit", "5", " 3"}, {"orbit", "5", "3"}},
  };
  for (const auto& c : cases) {
    // The trace shows the first argument after N, the one with blanks in most cases.
    SCOPED_TRACE(c[0][2]);
    const Answer blanks = equspan(c[0]), plain = equspan(c[1]);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(blanks.status, 0) << blanks.err;
    EXPECT_EQ(blanks.out, plain.out);
  }
  // The members line echoes the trimmed index, not the argument with its blank.
  EXPECT_NE(equspan({"span", "7", " 56", "521", "590", "843"}).out.find("members: 56 521 590 843\n"),
            std::string::npos);
  // An argument of blanks alone is refused, and the message quotes it as given.
  const Answer empty = equspan({"partition", "7", " "});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("\" \" is not an index"), std::string::npos) << empty.err;
}

TEST(Convert, ListAllOrByBlocks) {
  // Equ(3) has five partitions, printed in the list file's order, not sorted by notation.
  EXPECT_EQ(equspan({"list", "3"}).out, "1\t1|2|3\n2\t1|23\n3\t12|3\n4\t123\n5\t13|2\n");
  const Answer two = equspan({"list", "5", "--blocks=2", "--json"});
  ASSERT_EQ(two.status, 0) << two.err;
  const std::vector<std::string> lines = splitLines(two.out);
  EXPECT_EQ(lines.size(), 15u);  // Stirling S(5, 2)
  // Each listed partition has exactly two blocks, so one bar.
  for (const std::string& l : lines) EXPECT_EQ(std::count(l.begin(), l.end(), '|'), 1) << l;
  // A list file is read and must be the standard one for N.
  TempDir dir;
  dir.write("p4.txt", partitionListText(4));
  EXPECT_EQ(equspan({"list", "4", "--list=" + dir.file("p4.txt")}).out, equspan({"list", "4"}).out);
  // A list file for Part(4) read with N = 5 is refused by name.
  const Answer wrong = equspan({"list", "5", "--list=" + dir.file("p4.txt")});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("holds Part(4), not Part(5)"), std::string::npos) << wrong.err;
}

TEST(Usage, BadInvocationsAreRefusedWithTheirText) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "subcommand"},
      {{"frobnicate", "7"}, "unknown subcommand \"frobnicate\""},
      {{"span", "11", "1"}, "N must be a number from 1 to 10, not \"11\""},
      {{"span", "seven", "1"}, "not \"seven\""},
      {{"span", "7"}, "P is required"},
      {{"span", "5", "12|3x"}, "12|3x"},
      {{"index", "5", "12|2"}, "12|2"},
      {{"partition", "5", "53"}, "\"53\" is not an index of Part(5), 1 to 52"},
      {{"orbit", "4", "0"}, "0"},
      {{"span", "5", "1", "-"}, "\"-\""},
      {{"span", "5", "1", "--threads=0"}, "--threads"},
      {{"span", "5", "-", "--elements"}, "--elements"},
      {{"list", "5", "--blocks=6"}, "--blocks must be from 1 to 5, not 6"},
      {{"span", "4", "\x1b[31m"}, "[31m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(nothing)" : c.args.back());
    const Answer a = equspan(c.args);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.out, "");
    // Every refusal has status 1, no standard output, and starts with the program name.
    EXPECT_EQ(a.err.rfind("equspan: ", 0), 0u) << a.err;
    EXPECT_NE(a.err.find(c.message), std::string::npos) << a.err;
    EXPECT_EQ(a.err.find('\x1b'), std::string::npos);
  }
}

TEST(Usage, VersionAndHelpOfEachSubcommand) {
  const Answer v = equspan({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("equspan (equspan) ") + EQUSPAN_TEST_VERSION + "\n");
  for (const char* sub : {"span", "show", "index", "partition", "orbit", "list"}) {
    const Answer h = equspan({sub, "--help"});
    EXPECT_EQ(h.status, 0) << sub;
    EXPECT_NE(h.out.find(std::string("equspan ") + sub), std::string::npos) << h.out;
  }
  // The built program itself, as help2man and the install test run it.
  const PlainRun run = runPlain("equspan", {"--version"}, nullptr);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string("equspan (equspan) ") + EQUSPAN_TEST_VERSION + "\n");
}

// A thread the system refuses only makes a run slower: the sets are closed
// on the threads that started, and the output is a one-thread run's.
TEST(Usage, ARefusedThreadLeavesTheOutputAsOneThreadGivesIt) {
  std::string input;
  // 5000 sets of two indices: 1..50 paired with 51 or 52, enough sets to fill many blocks of sets.
  for (int i = 0; i < 5000; ++i) input += std::to_string(1 + i % 50) + " " + std::to_string(51 + i % 2) + "\n";
  const Answer one = equspan({"span", "5", "-", "--threads=1"}, input);
  // The limit of zero thread starts holds only around the two-thread run; it is set back to -1
  // before the other answers are checked.
  limitThreadStarts(0);
  const Answer refused = equspan({"span", "5", "-", "--threads=2"}, input);
  limitThreadStarts(-1);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.out, one.out);
}

}  // namespace
}  // namespace equ::test
