// numbers-test.cpp - integer reading, checked counters, fixed-point text.
#include <gtest/gtest.h>

#include <cstdint>

#include "partcore/numbers.hpp"
#include "equspan/random.hpp"
#include "support/fake-console.hpp"

namespace equ {
namespace {

// One row of the parseInt32 table: the text, whether it is accepted, and the value it must give
// when accepted (ignored when rejected).
struct IntCase {
  const char* text;
  bool ok;
  std::int32_t value;
};

// Accepted forms here: leading spaces or tabs, one optional sign, decimal, $ hex in either case,
// or % binary. Eight hex digits wrap into the signed range, so $FFFFFFFF reads -1 and $80000000
// reads INT32_MIN. Trailing text, a bare prefix or sign, 0x, a decimal point and values past 32
// bits are refused.
constexpr IntCase kIntCases[] = {
    {"0", true, 0},           {"17", true, 17},           {"$10", true, 16},
    {"$ff", true, 255},       {"$7FFFFFFF", true, INT32_MAX}, {"$FFFFFFFF", true, -1},
    {"$80000000", true, INT32_MIN}, {"%0", true, 0},      {"%101", true, 5},
    {" 3", true, 3},          {"\t 3", true, 3},          {"+7", true, 7},
    {"-7", true, -7},         {"-$10", true, -16},        {"2147483647", true, INT32_MAX},
    {"-2147483648", true, INT32_MIN},
    {"10 ", false, 0},        {"", false, 0},             {"-", false, 0},
    {"$", false, 0},          {"%", false, 0},            {"%2", false, 0},
    {"2147483648", false, 0}, {"-2147483649", false, 0},  {"$100000000", false, 0},
    {"3x", false, 0},         {"1 2", false, 0},          {"$g", false, 0},
    {"0x10", false, 0},       {"+-1", false, 0},          {"1.5", false, 0},
};

TEST(ParseInt32, AcceptsOrRejects) {
  for (const auto& c : kIntCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    // Seeded with a value no case expects, so an accepted case that never writes v fails.
    std::int32_t v = 12345;
    ASSERT_EQ(parseInt32(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(ParseInt32, StopMessageQuotesTheText) {
  test::ConsoleScope scope;
  // Each of these texts is refused by parseInt32; the stop message quotes it exactly, including
  // the empty text and the trailing space.
  for (const char* text : {"3x", "", "10 "}) {
    try {
      int32OrStop(text);
      FAIL() << "no stop for " << text;
    } catch (const test::ErrorStop& e) {
      EXPECT_EQ(std::string(e.what()), std::string("\"") + text + "\" is an invalid integer");
    }
  }
  // Accepted text returns its value with no stop.
  EXPECT_EQ(int32OrStop("$10"), 16);
}

TEST(CheckedArithmetic, StopsOnOverflowOnly) {
  test::ConsoleScope scope;
  // Each pair sits on the edge: -21474836 * 100 = -2147483600 still fits, while 21474837 * 100 =
  // 2147483700 passes INT32_MAX by 53.
  EXPECT_EQ(add32(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_EQ(mul32(-21474836, 100), -2147483600);
  EXPECT_THROW(add32(INT32_MAX, 1), test::ErrorStop);
  EXPECT_THROW(mul32(21474837, 100), test::ErrorStop);
  // The run totals are 64-bit: S of 18518 generating tests of Part(10) fits.
  EXPECT_EQ(add64(INT64_MAX - 1, 1), INT64_MAX);
  // 18518 * 115975 = 2147625050, which is above INT32_MAX, so only the 64-bit counters can hold
  // it.
  EXPECT_EQ(mul64(18518, 115975), 2147625050);
  EXPECT_THROW(add64(INT64_MAX, 1), test::ErrorStop);
  // (INT64_MAX / 2 + 1) * 2 is INT64_MAX + 1, one past the limit.
  EXPECT_THROW(mul64(INT64_MAX / 2 + 1, 2), test::ErrorStop);
  // Besides the exception type, the message text is checked.
  try {
    add32(INT32_MAX, 1);
  } catch (const test::ErrorStop& e) {
    EXPECT_STREQ(e.what(), "Arithmetic overflow");
  }
}

// Value, digits after the point, minimum width (padded with leading spaces) and the exact text
// expected.
struct FixedCase {
  double value;
  int decimals, width;
  const char* text;
};

// Rounding is half up on the decimal value, so 0.125 gives 0.13 and 9.99995 carries to 10.0000;
// the width is only a minimum, and wider text is never cut.
constexpr FixedCase kFixedCases[] = {
    {0.125, 2, 0, "0.13"},        // printf would give 0.12 (binary half to even)
    {1.005, 2, 0, "1.01"},        // the decimal value, not the nearest double below it
    {2.5, 0, 0, "3"},
    {3.14159, 3, 15, "          3.142"},
    {0.2, 3, 15, "          0.200"},
    {0.0, 3, 15, "          0.000"},
    {123456.789, 3, 15, "     123456.789"},
    {37.1, 2, 30, "                         37.10"},
    {24.5, 4, 3, "24.5000"},
    {100.0, 4, 3, "100.0000"},
    {71.34615384615384, 4, 3, "71.3462"},
    {9.99995, 4, 3, "10.0000"},   // the carry runs into a new digit
    {0.00004, 4, 3, "0.0000"},
    {0.00005, 4, 3, "0.0001"},
    {1e-7, 2, 0, "0.00"},
    {12345678901234.5, 1, 3, "12345678901234.5"},  // never cut
    {-2.5, 1, 6, "  -2.5"},
};

TEST(FormatFixed, RoundsHalfUpAndPads) {
  for (const auto& c : kFixedCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatFixed(c.value, c.decimals, c.width), c.text);
  }
}

// Equal seeds give equal draws, a different seed differs somewhere within 1000 draws, and below(1)
// can only give 0.
TEST(Random, SameSeedSameSequenceAndBoundsHeld) {
  Random a(42), b(42), other(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t x = a.below(52);
    EXPECT_EQ(x, b.below(52));
    EXPECT_LT(x, 52u);
    differs = differs || x != other.below(52);
  }
  EXPECT_TRUE(differs);
  Random one(7);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(one.below(1), 0u);
}

// Every seeded file depends on these exact values: a changed generator must
// fail here, not silently change what --seed=S reproduces.
TEST(Random, KnownValuesForFixedSeeds) {
  Random one(1);
  EXPECT_EQ(one.next(), 12966619160104079557ull);
  EXPECT_EQ(one.next(), 9600361134598540522ull);
  EXPECT_EQ(one.next(), 10590380919521690900ull);
  EXPECT_EQ(Random(0).next(), 11091344671253066420ull);
  // Seed 2026 with bound 52 must give exactly these six draws in order.
  Random draws(2026);
  const std::uint32_t expected[] = {29, 14, 42, 46, 42, 41};
  for (const std::uint32_t e : expected) EXPECT_EQ(draws.below(52), e);
}

TEST(Random, DrawsEveryValueEvenly) {
  // 115975 partitions of a 10-element set: each index equally likely.
  Random r(2026);
  constexpr std::uint32_t kBound = 7;
  int counts[kBound] = {};
  constexpr int kDraws = 700000;
  // With 700000 draws over 7 values each count should be near 100000; the test allows 600 either
  // way.
  for (int i = 0; i < kDraws; ++i) ++counts[r.below(kBound)];
  for (int c : counts) EXPECT_NEAR(c, kDraws / kBound, 600);  // ~ 4.5 standard deviations
}

}  // namespace
}  // namespace equ
