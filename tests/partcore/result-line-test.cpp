// result-line-test.cpp - the result line of a generating four-set, written and read back.
#include <gtest/gtest.h>

#include "partcore/result-line.hpp"

namespace equ {
namespace {

TEST(ResultLine, WrittenAsTheScanWritesIt) {
  const std::int32_t set[4] = {1, 7, 30, 52};
  EXPECT_EQ(fourSetResultLine(set, 5), "The {1, 7, 30, 52}-th partitions generate Equ(5).");
  EXPECT_EQ(fourSetSizeLine(set, 17), "  |[{1, 7, 30, 52}-th partitions}]| = 17");
}

TEST(ResultLine, ReadsBackWhatItWrites) {
  const std::int32_t sets[][4] = {{1, 2, 3, 4}, {1, 7, 30, 52}, {874, 875, 876, 877}};
  for (const auto& set : sets) {
    for (const std::int32_t n : {4, 5, 7}) {
      ParsedResultLine parsed;
      ASSERT_TRUE(parseFourSetResultLine(fourSetResultLine(set, n), parsed));
      for (int i = 0; i < 4; ++i) EXPECT_EQ(parsed.index[i], set[i]);
      EXPECT_TRUE(parsed.namesEqu);
      EXPECT_EQ(parsed.n, n);
    }
  }
}

TEST(ResultLine, OtherLinesAreNotResultLines) {
  ParsedResultLine parsed;
  for (const char* line : {"", "n=5,  number of 4-element generating sets: 3", "  |[{1, 2, 3, 4}-th partitions}]| = 9",
                           "The 1- 2- 3- 4-th partitions generate Equ(5)."}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(parseFourSetResultLine(line, parsed));
  }
}

}  // namespace
}  // namespace equ
