// result-line-test.cpp - the lines of a scan's result file, written and read back.
#include <gtest/gtest.h>

#include <cstdint>

#include "partcore/result-line.hpp"

namespace equ {
namespace {

// The expected texts are the exact written forms, blanks included: two leading blanks in the size
// line, and eight blanks in the warning line before its second WARNING.
TEST(ResultLine, WrittenAsTheScanWritesIt) {
  const std::int32_t set[4] = {1, 7, 30, 52};
  EXPECT_EQ(fourSetResultLine(set, 5), "The {1, 7, 30, 52}-th partitions generate Equ(5).");
  EXPECT_EQ(fourSetSizeLine(set, 17), "  |[{1, 7, 30, 52}-th partitions}]| = 17");
  EXPECT_EQ(rangeWarningLine(10, 12), "WARNING: only for 10 <= i1 <= 12 !        WARNING !!!");
  EXPECT_EQ(scanReportFirstLine(5, 5305), "n=5,  number of 4-element generating sets: 5305");
}

// Each written line must parse back to the same four indices and n, including the top four-set of
// Part(7) and a two-digit n.
TEST(ResultLine, ReadsBackWhatItWrites) {
  const std::int32_t sets[][4] = {{1, 2, 3, 4}, {1, 7, 30, 52}, {874, 875, 876, 877}, {9, 10, 99, 100}};
  for (const auto& set : sets) {
    for (const std::int32_t n : {4, 5, 7, 10}) {
      ParsedResultLine parsed;
      ASSERT_EQ(parseFourSetResultLine(fourSetResultLine(set, n), parsed), ResultLineKind::Result);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(parsed.index[i], set[i]);
      EXPECT_EQ(parsed.n, n);
    }
  }
  std::int32_t s = 0, e = 0, n = 0;
  std::int64_t g = 0;
  // The warning line gives back the start and end indices of i1, and the report line gives back n
  // and a count that needs 64 bits.
  ASSERT_TRUE(parseRangeWarningLine(rangeWarningLine(40, 877), s, e));
  EXPECT_EQ(s, 40);
  EXPECT_EQ(e, 877);
  ASSERT_TRUE(parseScanReportFirstLine(scanReportFirstLine(7, 388103730), n, g));
  EXPECT_EQ(n, 7);
  EXPECT_EQ(g, 388103730);
}

// Other means the line does not open with the exact "The {" at column one; Malformed means it does
// but then breaks the form: indices repeated or not ascending, wrong spacing, a leading zero or
// sign, an overflowing number, not four indices, or a wrong or extended tail. Index 0 still parses
// as Result, because checking the range against N is left to the reader of the file.
TEST(ResultLine, OnlyTheExactFormIsAFourSet) {
  const std::string g = "}-th partitions generate Equ(5).";
  const struct {
    std::string line;
    ResultLineKind kind;
  } cases[] = {
      {"", ResultLineKind::Other},
      {"n=5,  number of 4-element generating sets: 3", ResultLineKind::Other},
      {"  |[{1, 2, 3, 4}-th partitions}]| = 9", ResultLineKind::Other},
      {"The 1- 2- 3- 4-th partitions generate Equ(5).", ResultLineKind::Other},  // kspan's form
      {" The {1, 2, 3, 4" + g, ResultLineKind::Other},
      {"The {1, 1, 1, 1" + g, ResultLineKind::Malformed},
      {"The {4, 3, 2, 1" + g, ResultLineKind::Malformed},
      {"The {1,23, 30, 52" + g, ResultLineKind::Malformed},
      {"The {1,  2, 3, 4" + g, ResultLineKind::Malformed},
      {"The {x, 2, 3, 4" + g, ResultLineKind::Malformed},
      {"The {01, 2, 3, 4" + g, ResultLineKind::Malformed},
      {"The {+1, 2, 3, 4" + g, ResultLineKind::Malformed},
      {"The {1, 2, 3, 99999999999" + g, ResultLineKind::Malformed},
      {"The {1, 2, 3" + g, ResultLineKind::Malformed},
      {"The {1, 2, 3, 4, 5" + g, ResultLineKind::Malformed},
      {"The {1, 2, 3, 4-th partitions generate Equ(5).", ResultLineKind::Malformed},
      {"The {1, 2, 3, 4}-th partitions generate Equ(x).", ResultLineKind::Malformed},
      {"The {1, 2, 3, 4}-th partitions do NOT generate Equ(5).", ResultLineKind::Malformed},
      {"The {1, 2, 3, 4" + g + " ", ResultLineKind::Malformed},
      {"The {1, 2, 3, 4}-th partitions generate Equ(5)", ResultLineKind::Malformed},
      {"The {0, 2, 3, 4" + g, ResultLineKind::Result},  // the range is the reader's to check
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ParsedResultLine parsed;
    EXPECT_EQ(parseFourSetResultLine(c.line, parsed), c.kind);
  }
  std::int32_t s = 0, e = 0, n = 0;
  std::int64_t count = 0;
  // A warning line without its trailing "WARNING !!!" is not accepted.
  EXPECT_FALSE(parseRangeWarningLine("WARNING: only for 10 <= i1 <= 12 !", s, e));
  // A report line worded differently from the written form is not accepted.
  EXPECT_FALSE(parseScanReportFirstLine("n=5. Out of 3000 4-sets, there are 61 generating ones,", n, count));
}

}  // namespace
}  // namespace equ
