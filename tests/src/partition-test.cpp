// Partitions as values: block notation both ways, the list order of Equ(n),
// the order, meet and join, and the messages for malformed text.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "equspan/equspan.hpp"
#include "src/library-support.hpp"
#include "tools/partgen/partgen.hpp"

namespace equ {
namespace {

// Bell triangle: each row opens with the last entry of the row above, and each next entry adds the
// entry above it to the one before. Row n opens with Bell(n). Rows 1 to 3 are {1,2}, {2,3,5} and
// {5,7,10,15}, so bell(3) = 5 and bell(4) = 15.
std::int64_t bell(int n) {
  std::vector<std::vector<std::int64_t>> t{{1}};
  for (int i = 1; i <= n; ++i) {
    std::vector<std::int64_t> row{t.back().back()};
    for (const std::int64_t v : t.back()) row.push_back(row.back() + v);
    t.push_back(row);
  }
  return t[static_cast<std::size_t>(n)][0];
}

TEST(EquTest, HoldsThePartitionsInTheListFilesOrder) {
  for (int n = 1; n <= 10; ++n) {
    const Equ e(n);
    // Equ(n) holds one entry per partition, so its count must be Bell(n); bell(5) = 52 is also the
    // count the list-loading test expects.
    ASSERT_EQ(e.N(), bell(n)) << n;
    // Strictly ascending codes, each the canonical code of its partition:
    // blocks by least element, each ascending, 1 after each, 0 to fill.
    const auto w = static_cast<std::size_t>(2 * n + 1);
    for (std::int32_t i = 1; i <= e.N(); ++i) {
      std::vector<std::uint8_t> canonical;
      for (const auto& block : e[i].blocks()) {
        // Elements are stored one higher, so that byte 1 can end a block and 0 can pad: 1|2|3|45
        // becomes 2 1 3 1 4 1 5 6 1 0 0.
        for (const int x : block) canonical.push_back(static_cast<std::uint8_t>(x + 1));
        canonical.push_back(1);
      }
      canonical.resize(w, 0);
      ASSERT_TRUE(std::equal(canonical.begin(), canonical.end(), e.code(i))) << "n = " << n << ", index " << i;
      if (i > 1) {
        // memcmp orders bytes lexicographically, and a block end (1) sorts below any element. So
        // in Equ(3) the indices run 1|2|3 (2 1 3 1 4 1), 1|23 (2 1 3 4 1), 12|3, 123, 13|2.
        ASSERT_LT(std::memcmp(e.code(i - 1), e.code(i), w), 0) << "n = " << n << ", index " << i;
      }
    }
    EXPECT_EQ(e.bottom(), Partition::bottom(n));
    EXPECT_EQ(e.top(), Partition::top(n));
    // An atom joins exactly one pair of elements, so there is one atom per pair: 10 for n = 5.
    EXPECT_EQ(e.atoms().size(), static_cast<std::size_t>(n * (n - 1) / 2));
  }
}

TEST(EquTest, BlockNotationRoundTripsEveryPartition) {
  std::mt19937 random(7);
  for (int n = 1; n <= 10; ++n) {
    const Equ e(n);
    // Up to n = 7 (877 partitions) every index is tried. Above that, 3000 indices are drawn from a
    // fixed seed, so a failure repeats.
    const bool all = n <= 7;
    for (std::int32_t t = 0; t < (all ? e.N() : 3000); ++t) {
      // The remainder lies in 0..N-1 and is shifted to the 1-based index range.
      const std::int32_t i = all ? t + 1 : static_cast<std::int32_t>(random() % static_cast<unsigned>(e.N())) + 1;
      const Partition p = e[i];
      const std::string text = p.text();
      ASSERT_EQ(Partition::parse(text), p) << text;
      // index() must give back the same table position the partition was read from.
      ASSERT_EQ(e.index(p), i) << text;
      ASSERT_EQ(Partition::fromBlocks(p.blocks()), p) << text;
      ASSERT_EQ(Partition::fromGrowthString(p.growthString()), p) << text;
      ASSERT_EQ(static_cast<int>(p.blocks().size()), e.blockCount(i));
    }
  }
}

TEST(PartitionTest, ReadsEveryWayOfWritingOnePartition) {
  const Partition p = Partition::parse("12|34|567");
  // Block order, element order within a block, blanks around bars and commas between elements all
  // leave the partition unchanged.
  for (const char* text : {"567|21|43", " 12 | 34 | 567 ", "1,2|3,4|5,6,7"}) EXPECT_EQ(Partition::parse(text), p) << text;
  EXPECT_EQ(Partition::fromBlocks({{1, 2}, {3, 4}, {5, 6, 7}}), p);
  EXPECT_EQ(Partition::fromGrowthString({0, 0, 1, 1, 2, 2, 2}), p);
  // When n is given, elements the text leaves out become singletons. text() writes blocks by least
  // element, so 6 comes last.
  EXPECT_EQ(Partition::parse("17|23|45", 7).text(), "17|23|45|6");
  // With ten elements, the block holding 10 is written back with commas, the form it was read in.
  EXPECT_EQ(Partition::parse("1,10|2", 10).text(), "1,10|2|3|4|5|6|7|8|9");
  // Without n, the size comes from the text: here the block "10" is element 10, so n is 10.
  EXPECT_EQ(Partition::parse("10|123456789").n(), 10);
  EXPECT_EQ(Equ(7).index(p), 222);
  // A bare number is read as a table index, so "222" gives back the partition whose index the line
  // above checked.
  EXPECT_EQ(Equ(7).parse("222"), p);
  // 1234567 exceeds 877, the last index, so the digits are read as one block; since it holds every
  // element, it is the top.
  EXPECT_EQ(Equ(7).parse("1234567"), Partition::top(7));  // not an index of Part(7)
  EXPECT_EQ(Equ(3).parse("123"), Partition::top(3));
  EXPECT_EQ(Equ(3).parse("12|3"), Partition::parse("12|3"));
  // "12" exceeds Equ(3)'s 5 entries and, as a single block, leaves out 3. This case and the "1234"
  // case below show that a bar-free text which is no index must name every element.
  EXPECT_THROW(Equ(3).parse("12"), InputError);  // not an index, and not the whole top
  EXPECT_THROW(Equ(7).parse("1234"), InputError);
}

// Blanks around a text change nothing: " 56" is the index 56, as "56" is, and
// not the block {5, 6} with singletons left out.
TEST(EquTest, BlanksAroundATextAreIgnored) {
  const Equ equ(7);
  const char* const cases[][2] = {
      {" 56", "56"}, {"56\t", "56"}, {" \t5 ", "5"}, {" 1234567", "1234567"}, {" 12|34 ", "12|34"}, {"\t7 ", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    // Each blank-padded text must give the same index as its trimmed twin, so the blanks are
    // dropped before the text is judged to be an index or block text.
    EXPECT_EQ(equ.parseIndex(c[0]), equ.parseIndex(c[1]));
  }
  EXPECT_EQ(equ.parseIndex(" 56"), 56);
  // A blank-only text is refused, as are padded numbers that are neither an index nor a whole
  // partition of 7.
  for (const char* text : {" ", " 1000 ", " 1234 "}) EXPECT_THROW(equ.parse(text), InputError) << text;
}

TEST(PartitionTest, RefusesMalformedTextSayingWhy) {
  struct Case {
    const char* text;
    // 0 here, unlike the 7 of "12|48", makes elements the text skips an error rather than
    // singletons, which is why "12|4" names element 3.
    int n;
    const char* message;
  };
  // Each message is matched as a substring of what(), so a case may give only its distinctive
  // part. The control-character case expects the escape written out as \x1b, not sent raw.
  const Case cases[] = {
      {"12|3x", 0, "partition \"12|3x\": unknown character 'x' at position 5"},
      {"12||3", 0, "block 2 is empty"},
      {"12|", 0, "block 2 is empty"},
      {"", 0, "block 1 is empty"},
      {"12|23", 0, "element 2 appears twice"},
      {"12|48", 7, "element 8 is out of range; elements are 1..7"},
      {"102", 0, "element 0 is out of range"},
      {"1,,2", 0, "an empty element between commas"},
      {"1,11", 0, "element 11 is out of range"},
      {"12|4", 0, "element 3 is missing"},
      {"1\x1b[2J", 0, "\\x1b"},
  };
  for (const Case& c : cases) {
    try {
      Partition::parse(c.text, c.n);
      // Reaching this line means parse accepted malformed text; the catch below only checks the
      // message.
      ADD_FAILURE() << "accepted \"" << c.text << "\"";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // In a growth string each block number may exceed the largest so far by at most one, so a 2
  // right after a 0 is refused.
  EXPECT_THROW(Partition::fromGrowthString({0, 2, 1}), InputError);
  EXPECT_THROW(Partition::fromBlocks({{1, 2}, {}}), InputError);
  // Eleven elements are refused, just as element 11 is refused in "1,11" above.
  EXPECT_THROW(Partition(11), InputError);
  EXPECT_THROW(Equ(0), InputError);
  // Equ(7) holds 877 entries, so 878 is one past the end.
  EXPECT_THROW(Equ(7)[878], InputError);
  EXPECT_THROW(Equ(7).parse("1000"), InputError);
  // A partition of 7 elements has no index in Equ(6), and a meet of partitions of different sizes
  // is refused.
  EXPECT_THROW(Equ(6).index(Partition::parse("12|34|567")), InputError);
  EXPECT_THROW(Partition::parse("12|3").meet(Partition::parse("12|34")), InputError);
}

// Meet, join and order against their definitions on the pairs of elements
// that share a block: the meet's pairs are the common ones, the join's the
// transitive closure of both.
TEST(PartitionTest, MeetJoinAndOrderFollowTheirDefinitions) {
  std::mt19937 random(3);
  for (int n : {1, 2, 3, 5, 8, 10}) {
    const Equ e(n);
    for (int t = 0; t < 400; ++t) {
      const Partition a = e[static_cast<std::int32_t>(random() % static_cast<unsigned>(e.N())) + 1];
      const Partition b = e[static_cast<std::int32_t>(random() % static_cast<unsigned>(e.N())) + 1];
      std::vector<std::vector<bool>> together(static_cast<std::size_t>(n), std::vector<bool>(static_cast<std::size_t>(n)));
      bool refines = true;
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          const bool inA = a.blockOf(i) == a.blockOf(j), inB = b.blockOf(i) == b.blockOf(j);
          EXPECT_EQ(a.meet(b).blockOf(i) == a.meet(b).blockOf(j), inA && inB);
          together[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = inA || inB;
          refines &= !inA || inB;
        }
      }
      for (int m = 0; m < n; ++m)
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j)
            if (together[static_cast<std::size_t>(i)][static_cast<std::size_t>(m)] &&
                together[static_cast<std::size_t>(m)][static_cast<std::size_t>(j)])
              together[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = true;
      const Partition j = a.join(b);
      for (int x = 1; x <= n; ++x)
        for (int y = 1; y <= n; ++y)
          EXPECT_EQ(j.blockOf(x) == j.blockOf(y), together[static_cast<std::size_t>(x - 1)][static_cast<std::size_t>(y - 1)]);
      EXPECT_EQ(a <= b, refines);
      EXPECT_EQ(a == b, a <= b && b <= a);
      if (a == b) {
        EXPECT_EQ(a.hash(), b.hash());
      }
    }
  }
}

TEST(EquTest, LoadsTheStandardListAndRefusesAnother) {
  const std::string dir = ::testing::TempDir();
  const std::string good = dir + "/equ-load-p5.txt", bad = dir + "/equ-load-bad.txt";
  {
    // Binary mode writes the "\r\n" line ends byte for byte, and the searches below rely on them.
    std::ofstream(good, std::ios::binary) << partitionListText(5);
    std::string text = partitionListText(5);
    // Swap two partitions: every partition is there, out of order.
    const std::string a = "1 0 2 0 3 0 4 0 5 0 -1", b = "1 0 2 0 3 0 4 5 0 -1";
    // In this notation 0 ends a block and -1 ends an entry, so a is 1|2|3|4|5 and b is 1|2|3|45.
    // The trailing line end makes each find match the end of a whole entry.
    const auto pa = text.find(a + "\r\n"), pb = text.find(b + "\r\n");
    ASSERT_NE(pa, std::string::npos);
    ASSERT_NE(pb, std::string::npos);
    // b lies after a and the two differ in length, so b is replaced first; this keeps pa pointing
    // at a.
    text.replace(pb, b.size(), a);
    text.replace(pa, a.size(), b);
    std::ofstream(bad, std::ios::binary) << text;
  }
  // 52 = Bell(5) entries.
  EXPECT_EQ(Equ::load(good).N(), 52);
  try {
    Equ::load(bad);
    ADD_FAILURE() << "accepted a list out of order";
  } catch (const InputError& e) {
    // After the swap, entry 1 holds 1|2|3|45, so the first mismatch is entry 1.
    EXPECT_NE(std::string(e.what()).find("entry 1 of the table is not partition 1"), std::string::npos) << e.what();
  }
  // A missing file and a directory both fail with Error rather than the InputError used for bad
  // content.
  EXPECT_THROW(Equ::load(dir + "/no-such-list.txt"), Error);
  EXPECT_THROW(Equ::load(dir), Error);
}

// Codes that are Part(n) in order make the very lattice Equ(n) generates;
// lists that are nearly so (a partition written another way, one twice, a
// stray byte after a code) are refused, naming the first entry that differs.
TEST(EquTest, FromCodesTakesOnlyTheStandardList) {
  const Equ e(5);
  const int w = e.codeWidth() + 2;  // wider than needed, as the console table is
  // Zero-filled, so each row's bytes past its code stay 0 as padding.
  std::vector<std::uint8_t> list(static_cast<std::size_t>(e.N() * w), 0);
  // 11 bytes is 2n + 1 for n = 5, the code's full padded length; the 2 extra bytes of each row
  // stay 0.
  for (std::int32_t i = 1; i <= e.N(); ++i) std::memcpy(&list[static_cast<std::size_t>((i - 1) * w)], e.code(i), 11);
  const Equ same = Equ::fromCodes(list.data(), w, e.N());
  for (std::int32_t i = 1; i <= e.N(); ++i) {
    EXPECT_EQ(same[i], e[i]) << i;
    EXPECT_EQ(same.index(e[i]), i);
    EXPECT_EQ(same.blockCount(i), e.blockCount(i));
  }

  struct Case {
    const char* why;
    std::int32_t entry;                       // the entry the message names
    std::vector<std::uint8_t> code;           // written over it
  };
  // Entry 2 is 1|2|3|45: 2 1 3 1 4 1 5 6 1; entry 3 is 1|2|34|5.
  const Case cases[] = {
      {"blocks not by least element", 2, {5, 6, 1, 2, 1, 3, 1, 4, 1, 0, 0}},
      {"a block not ascending", 2, {2, 1, 3, 1, 4, 1, 6, 5, 1, 0, 0}},
      {"an element twice", 2, {2, 1, 3, 1, 3, 1, 5, 6, 1, 0, 0}},
      {"an empty block", 2, {2, 1, 3, 1, 4, 1, 1, 5, 6, 1}},
      {"the entry before it again", 3, {2, 1, 3, 1, 4, 1, 5, 6, 1, 0, 0}},
      {"a byte after the code", 2, {2, 1, 3, 1, 4, 1, 5, 6, 1, 0, 0, 0, 7}},
  };
  // Each case overwrites one row. The changes are: a block placed before one with a smaller least
  // element, a descending block, a repeated 3 with 4 gone, a 1 straight after a 1 marking an empty
  // block, entry 3 made a copy of entry 2, and a nonzero byte in the padding after the code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::uint8_t> bad = list;
    std::memcpy(&bad[static_cast<std::size_t>((c.entry - 1) * w)], c.code.data(), c.code.size());
    try {
      Equ::fromCodes(bad.data(), w, e.N());
      ADD_FAILURE() << "accepted";
    } catch (const InputError& x) {
      const std::string entry = std::to_string(c.entry);
      // The message must name the overwritten entry both as the table entry and as the partition
      // expected there.
      EXPECT_NE(std::string(x.what()).find("entry " + entry + " of the table is not partition " + entry),
                std::string::npos)
          << x.what();
    }
  }
  // With one entry short, the table cannot be all of Part(5), so it is refused.
  EXPECT_THROW(Equ::fromCodes(list.data(), w, e.N() - 1), InputError);
}

}  // namespace
}  // namespace equ
