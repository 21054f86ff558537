// journal-test.cpp - what both journals stand on: the scanning of record
// fields, the checksum, and the journal file cut back to its intact records.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "partcore/journal.hpp"
#include "support/fake-console.hpp"

namespace equ {
namespace {

using test::TempDir;

TEST(JournalScan, NumbersAndHashesTakeOnlyWhatFits) {
  struct Case {
    std::string_view text;
    bool taken;
    std::string_view rest;  // what is left when taken
  };
  // takeInt into an int32: digits only, no sign, nothing past its maximum.
  const Case ints[] = {
      {"0 x", true, " x"},
      {"2147483647", true, ""},
      {"2147483648", false, ""},
      {"-1", false, ""},
      {"+1", false, ""},
      {"", false, ""},
      {"99999999999999999999999999999999999999999", false, ""},  // past 128 bits
  };
  for (const Case& c : ints) {
    SCOPED_TRACE(c.text);
    std::string_view t = c.text;
    std::int32_t v = -7;
    EXPECT_EQ(takeInt(t, v), c.taken);
    if (c.taken) {
      EXPECT_EQ(t, c.rest);
    }
  }
  // A census count passes 2^64.
  std::string_view wide = "18446744073709551616,";
  Wide w = 0;
  ASSERT_TRUE(takeWide(wide, w));
  EXPECT_TRUE(w == (Wide{1} << 64));
  EXPECT_EQ(wide, ",");

  // takeHex16: exactly 16 lower-case digits, as hex16 writes them.
  const Case hashes[] = {
      {"0123456789abcdef #", true, " #"},
      {"0123456789abcde", false, ""},
      {"0123456789ABCDEF", false, ""},
      {"0123456789abcdeg", false, ""},
  };
  for (const Case& c : hashes) {
    SCOPED_TRACE(c.text);
    std::string_view t = c.text;
    std::uint64_t h = 0;
    EXPECT_EQ(takeHex16(t, h), c.taken);
    if (c.taken) {
      EXPECT_EQ(h, 0x0123456789abcdefull);
      EXPECT_EQ(t, c.rest);
    }
  }
  const std::string written = hex16(0xfedcba9876543210ull);
  std::string_view round = written;
  std::uint64_t back = 0;
  ASSERT_TRUE(takeHex16(round, back));
  EXPECT_EQ(back, 0xfedcba9876543210ull);
}

TEST(JournalScan, ChecksumVouchesForEveryByteBeforeIt) {
  const std::string line = withChecksum("i1 3 10 4 52 917");
  std::string_view intact = line;
  ASSERT_TRUE(takeChecksum(intact));
  EXPECT_EQ(intact, "i1 3 10 4 52 917");
  std::string changed = line;
  changed[3] = '4';
  const std::string damaged[] = {changed, line.substr(0, line.size() - 1), "i1 3 10 4 52 917", line + "0"};
  for (const std::string& d : damaged) {
    SCOPED_TRACE(d);
    std::string_view t = d;
    EXPECT_FALSE(takeChecksum(t));
  }
}

TEST(JournalWriter, GoesOnAfterTheLastIntactRecordAndIsRemovedWhenDone) {
  TempDir dir;
  const std::string name = dir.file("j");
  {
    JournalWriter j(1000);
    ASSERT_TRUE(j.create(name));
    j.commit();
    j.append("head\n");
    j.append("r1\nr2 cut sh");  // a kill in the middle of the second record
  }
  {
    JournalWriter again(1000);
    EXPECT_FALSE(again.create(name)) << "an existing journal is never truncated";
    ASSERT_EQ(again.openExisting(name), FileRefusal::None);
    JournalWriter second(1000);
    EXPECT_EQ(second.openExisting(name), FileRefusal::Busy);
    again.keepOnly(8);
    again.append("r2\n");
    EXPECT_EQ(dir.read("j"), "head\nr1\nr2\n") << "appended lines reach the file at once";
    again.remove();
  }
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(JournalWriter, ARecordNeverReachesTheFileBeforeTheBytesItVouchesFor) {
  TempDir dir;
  OutputFile out;
  ASSERT_TRUE(out.createExclusive(dir.file("out")));
  out.commit();
  JournalWriter j(0);  // every append is due a sync
  ASSERT_TRUE(j.create(dir.file("j")));
  j.commit();
  out.write("line\r\n");
  j.append("length " + std::to_string(out.length()) + "\n", out);
  EXPECT_EQ(dir.read("out"), "line\r\n");
  EXPECT_EQ(dir.read("j"), "length 6\n");
}

}  // namespace
}  // namespace equ
