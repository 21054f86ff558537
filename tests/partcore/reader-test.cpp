// reader-test.cpp - the list file reader: malformed files and their coded
// messages, token and spacing rules, Ctrl-Z, long lines, echo and commas.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "equspan/equspan.hpp"

#include "support/part-tables.hpp"
#include "partcore/reader.hpp"
#include "partcore/table-check.hpp"
#include "partcore/table.hpp"

namespace equ::test {
namespace {

// kBadFirst is what the reader reports when even the first header line is missing, as in the empty
// file or a Ctrl-Z first; kBadSecond is for a file that stops after the first header line.
const std::string kBadFirst = "(CodewLHb): bad first two lines in input file";
const std::string kBadSecond = "(CodeZpLHKb): bad first two lines in input file";
// kEndsHere covers a partition line whose companion line never comes: missing, cut off by the file
// end, or cut off by a Ctrl-Z.
const std::string kEndsHere = "(CodejZtX): the file should not end here";
// kBadChar covers every line the token rules reject, including an empty or all-blank partition
// line, a lone sign or prefix, and a decimal past the int32 range.
const std::string kBadChar = "(CodezeBn!y): unexpected character in input line";
// kTooBig is the refusal when a line holds more numbers or more elements than the limits in force
// allow, as in the eleven-element or 22-number cases.
const std::string kTooBig = "Too big base set. Check nmax among the constants.";

const std::string kHeader = "Part(3)\r\nheader two\r\n";

// One refused input: the raw bytes handed to readListBytes and the whole fatal text expected for
// them.
struct MalformedCase {
  const char* what;
  std::string bytes;
  std::string message;
};

// Every case must end in a fatal message with stop left empty, so a malformed file never counts as
// an early stop.
TEST(ReadTable, MalformedFilesEndWithTheirMessage) {
  // One, 253 blanks and a zero make 255 characters, and the 255th is not a blank; compare long300
  // below, whose 255th character is a blank and whose rest is skipped.
  const std::string long255 = "1" + std::string(253, ' ') + "0";  // 255th character is no blank
  std::string numbers22;
  // Ten pairs "e 0" give 20 numbers, and "-1 -1" brings them to 22, one more than the 21 that ten
  // singletons with their end mark use.
  for (int e = 1; e <= 10; ++e) numbers22 += std::to_string(e) + " 0 ";
  numbers22 += "-1 -1";
  // The range cases put 257, 256 and so on through a one-byte entry, where they could pass as
  // small values, so each must be refused by its decimal value and line number.
  const MalformedCase cases[] = {
      {"empty file", "", kBadFirst},
      {"Ctrl-Z first", "\x1a" "Part\r\n", kBadFirst},
      {"one line without end", "Part(3)", kBadSecond},
      {"one line", "Part(3)\r\n", kBadSecond},
      {"Ctrl-Z after line 1", "Part(3)\r\n\x1a" "two\r\n1 0\r\n#\r\n", kBadSecond},
      {"two lines", kHeader, kBadSecond},
      {"partition line, no companion", kHeader + "1 0\r\n", kEndsHere},
      {"partition line without end", kHeader + "1 0", kEndsHere},
      {"Ctrl-Z for the companion", kHeader + "1 0\r\n\x1a#1\r\n", kEndsHere},
      {"empty line after the last pair", kHeader + "1 0\r\n#1\r\n\r\n", kBadChar},
      {"all-blank partition line", kHeader + "   \r\n#1\r\n", kBadChar},
      {"letter in a token", kHeader + "1 x 0\r\n#1\r\n", kBadChar},
      {"tab between numbers", kHeader + "1\t2 0\r\n#1\r\n", kBadChar},
      {"lone sign", kHeader + "1 2 0 -\r\n#1\r\n", kBadChar},
      {"lone dollar", kHeader + "1 2 0 $\r\n#1\r\n", kBadChar},
      {"decimal out of range", kHeader + "1 2 0 2147483648\r\n#1\r\n", kBadChar},
      {"255 characters, last kept is no blank", kHeader + long255 + "\r\n#1\r\n", kBadChar},
      {"more numbers than W", kHeader + numbers22 + "\r\n#1\r\n", kTooBig},
      {"eleven elements", kHeader + "1 2 3 4 5 6 7 8 9 10 11 0\r\n#1\r\n", kTooBig},
      {"bad line after good pairs", kHeader + "1 0\r\n#1\r\n1 0 ?\r\n#2\r\n", kBadChar},
      {"more numbers than W after the first pair", kHeader + "1 0 2 0 3 0 -1\r\n#1\r\n" + numbers22 + "\r\n#2\r\n",
       "The partition list cannot be used: line 5 holds more numbers than a partition of 3 elements can."},
      // A code entry is one byte: these would wrap into valid-looking entries
      // (the first line would read as 1 0 2 0 3 0 -1).
      {"numbers past one byte", kHeader + "257 256 258 256 259 256 255\r\n#1\r\n",
       "The partition list cannot be used: line 3 holds the number 257, outside -1 .. 254."},
      {"255 with a prefix", kHeader + "1 0\r\n#1\r\n1 $FF 0\r\n#2\r\n",
       "The partition list cannot be used: line 5 holds the number 255, outside -1 .. 254."},
      {"below -1", kHeader + "1 0\r\n#1\r\n1 -2 0\r\n#2\r\n",
       "The partition list cannot be used: line 5 holds the number -2, outside -1 .. 254."},
      {"int32 max", kHeader + "1 2147483647 0\r\n#1\r\n",
       "The partition list cannot be used: line 3 holds the number 2147483647, outside -1 .. 254."},
  };
  // Each case reads into the shared table afresh, so a refusal leaves nothing that the next case
  // relies on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome r = readListBytes(c.bytes);
    EXPECT_EQ(r.fatal, c.message);
    EXPECT_EQ(r.stop, "");
  }
}

// One accepted input: its bytes, the expected partition count N, the element count n, and the full
// code expected at the last index.
struct GoodCase {
  const char* what;
  std::string bytes;
  std::int32_t N;
  std::int32_t n;
  PartitionCode last;  // A0[N]
};

// Each case checks the sizes derived from n as well; for n = 3 these are M = 4 and L = 7, and for
// n = 2 they are M = 3 and L = 5.
TEST(ReadTable, LineEndsCtrlZAndSpacing) {
  // pair2 holds two partitions of 2 elements with the second companion line left off, so each case
  // supplies its own ending; cases that add a third line of 1 2 0 read it as a third partition,
  // because reading does not check order.
  const std::string pair2 = "1 0 2 0\r\n#1\r\n1 2 0\r\n";
  // "1 2 0" plus 250 blanks reaches exactly 255 characters ending in a blank, so the text after it
  // is skipped and not refused.
  const std::string long300 = "1 2 0" + std::string(250, ' ') + "garbage past the kept part";
  const GoodCase cases[] = {
      {"one pair", kHeader + "1 0 2 0 3 0 -1\r\n#1\r\n", 1, 3, codeOf({1, 0, 2, 0, 3, 0})},
      {"last companion without line end", kHeader + pair2 + "#2", 2, 2, codeOf({1, 2, 0})},
      {"empty last companion", kHeader + pair2 + "\r\n", 2, 2, codeOf({1, 2, 0})},
      {"Ctrl-Z after the last pair", kHeader + pair2 + "#2\r\n\x1a" "1 0\r\n", 2, 2, codeOf({1, 2, 0})},
      {"LF only", "a\nb\n1 0 2 0\n#\n1 2 0\n#\n", 2, 2, codeOf({1, 2, 0})},
      {"CR only", "a\rb\r1 0 2 0\r#\r1 2 0\r#\r", 2, 2, codeOf({1, 2, 0})},
      {"two blanks", kHeader + pair2 + "#\r\n1  2 0\r\n#\r\n", 3, 2, codeOf({1, 2, 0})},
      {"blanks around", kHeader + pair2 + "#\r\n   1 2 0   \r\n#\r\n", 3, 2, codeOf({1, 2, 0})},
      {"final -1", kHeader + pair2 + "#\r\n1 2 0 -1\r\n#\r\n", 3, 2, codeOf({1, 2, 0})},
      {"tab before the first number", kHeader + pair2 + "#\r\n\t1 2 0\r\n#\r\n", 3, 2, codeOf({1, 2, 0})},
      {"prefixes and sign", kHeader + pair2 + "#\r\n+1 $2 %0\r\n#\r\n", 3, 2, codeOf({1, 2, 0})},
      {"rest past 255 skipped", kHeader + pair2 + "#\r\n" + long300 + "\r\n#\r\n", 3, 2, codeOf({1, 2, 0})},
      {"the whole range of a code entry", kHeader + pair2 + "#\r\n254 -1 $FE 0\r\n#\r\n", 3, 2,
       codeOf({254, -1, 254, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome r = readListBytes(c.bytes);
    // ASSERT ends the whole test on a fatal, because the checks below would otherwise read a table
    // left by a refused read.
    ASSERT_EQ(r.fatal, "");
    const PartitionTable& t = table();
    EXPECT_EQ(t.N, c.N);
    EXPECT_EQ(t.ne, c.n);
    EXPECT_EQ(t.M, c.n + 1);
    EXPECT_EQ(t.L, 2 * c.n + 1);
    // All W positions, not only L: the rest of the entry must be 0 fill.
    EXPECT_TRUE(std::equal(c.last.bytes.begin(), c.last.bytes.begin() + t.W(), t.code(t.N)));
    // Without the echo or comma options, a successful read writes nothing to the console.
    EXPECT_EQ(r.console, "");
  }
}

// With echoHeaders, each header line is written after its line number and a blank and ends in CR
// LF; the 300-character first line is cut to 255.
TEST(ReadTable, EchoesHeadersCutTo255) {
  const std::string longHeader(300, 'h');
  ReaderOptions echo;
  echo.echoHeaders = true;
  const ReadOutcome r = readListBytes(longHeader + "\r\nsecond\r\n1 0\r\n#1\r\n", echo);
  ASSERT_EQ(r.fatal, "");
  EXPECT_EQ(r.console, "1 " + std::string(255, 'h') + "\r\n2 second\r\n");
}

// parseCodeLine reads the next line of an open TextReader into a code buffer; called again after
// the last line, it throws a FatalReport with a fixed text instead of returning a code.
TEST(ReadTable, ParseCodeLineAtTheEndIsRefused) {
  ConsoleScope scope;
  TempDir dir;
  dir.write("list.txt", "1 0\r\n");
  TextReader input;
  ASSERT_TRUE(input.open(dir.file("list.txt")));
  // No list is read in this test, so the table limits are set directly before parseCodeLine writes
  // a code.
  initTable(kLargeLimits);
  PartitionCode c;
  parseCodeLine(input, c.data());
  // The number 1 is stored as byte 2: entries hold value plus one, which is why the readable range
  // is -1 .. 254 and why 0 fill stands for -1.
  EXPECT_EQ(c.bytes[0], 2);
  EXPECT_THROW(
      {
        try {
          parseCodeLine(input, c.data());
        } catch (const FatalReport& e) {
          // The message is checked inside the catch and then rethrown, so that EXPECT_THROW still
          // sees the FatalReport.
          EXPECT_STREQ(e.what(), "(CodezTgQeC28g): invalid procedure call.");
          throw;
        }
      },
      FatalReport);
}

// One comma setting: whether the reader writes progress commas at all, the step between them, and
// the exact console text expected.
struct CommaCase {
  const char* what;
  bool progressCommas;
  std::int32_t step;
  std::string console;
};

// part3 has five partitions: step 1 gives five commas, step 2 gives two (five divided by two,
// rounded down), a negative step counts by its size, and step 0 writes no comma but still writes
// the line end.
TEST(ReadTable, ProgressCommas) {
  const std::string part3 = partitionListText(3);  // 5 partitions
  const CommaCase cases[] = {
      {"every partition", true, 1, ",,,,,\r\n"},
      {"every second", true, 2, ",,\r\n"},
      {"negative step counts by its size", true, -2, ",,\r\n"},
      {"step 0: no comma, still the line end", true, 0, "\r\n"},
      {"not in this program", false, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReaderOptions options;
    options.progressCommas = c.progressCommas;
    options.commaStep = c.step;
    const ReadOutcome r = readListBytes(part3, options);
    ASSERT_EQ(r.fatal, "");
    EXPECT_EQ(table().N, 5);
    EXPECT_EQ(r.console, c.console);
  }
}

// 115975 partitions at one comma per 400 give 289 commas, because 289 times 400 is 115600 and the
// remaining 375 do not reach another step.
TEST(ReadTable, Part10WithTheDefaultStepWrites289Commas) {
  ReaderOptions options;
  options.progressCommas = true;
  options.commaStep = 400;
  const ReadOutcome r = readListBytes(partitionListText(10), options);
  ASSERT_EQ(r.fatal, "");
  EXPECT_EQ(table().N, 115975);
  EXPECT_EQ(table().ne, 10);
  EXPECT_EQ(r.console, std::string(289, ',') + "\r\n");
}

// Under kSmallLimits a code holds 2 * 7 + 1 = 15 numbers, so both the long first line of Part(8)
// and its eight elements are refused.
TEST(ReadTable, SmallLimitsRefuseWhatDoesNotFit) {
  // Part(8) opens with 1 0 2 0 ... 8 0 -1: 17 numbers for a code of 15.
  EXPECT_EQ(readListBytes(partitionListText(8), {}, kSmallLimits).fatal, kTooBig);
  // Eight elements in few numbers still exceed nmax = 7.
  EXPECT_EQ(readListBytes(kHeader + "1 2 3 4 5 6 7 8 0\r\n#\r\n", {}, kSmallLimits).fatal, kTooBig);
  // Part(7) fits these limits exactly: its 877 partitions fill the table.
  const ReadOutcome part7 = readListBytes(partitionListText(7), {}, kSmallLimits);
  EXPECT_EQ(part7.fatal, "");
  EXPECT_EQ(table().N, 877);
}

// A list longer than the table can hold says it is longer than Part(n) (n
// from its first line) and where the first partition too many is; nothing
// is stored beyond the table.
TEST(ReadTable, NoPartitionIsStoredBeyondPartN) {
  // n selects the list, and extra is how many copies of the partition 1 2 0 with its companion
  // line are appended after it.
  struct Case {
    int n;
    CoreLimits limits;
    int extra;
  };
  // Part(7) plus one overflows the 877-entry table by one, and Part(5) plus 2000 passes both
  // Bell(5) = 52 and the table size; the message still names Part(n) and the first partition past
  // Bell(n).
  for (const Case& c : {Case{7, kSmallLimits, 1}, Case{5, kSmallLimits, 2000}}) {
    SCOPED_TRACE(c.n);
    std::string bytes = partitionListText(c.n);
    for (int i = 0; i < c.extra; ++i) bytes += "1 2 0 -1\r\n#\r\n";
    const std::int64_t bell = bellNumber(c.n);
    const ReadOutcome r = readListBytes(bytes, {}, c.limits);
    EXPECT_EQ(r.fatal, "The partition list cannot be used: it holds more partitions than Part(" +
                           std::to_string(c.n) + ") has (" + std::to_string(bell) +
                           "); the first one too many is on line " + std::to_string(2 * bell + 3) + ".");
    // N ends at 877, the table size under kSmallLimits, in both cases; for Part(5) this is so even
    // though the excess began at partition 53.
    EXPECT_EQ(table().N, 877);
  }
  // Without n (a first line of no element) the table's own size is the limit.
  std::string bytes = kHeader;
  // 878 one-line partitions of no element are one more than the 877 entries the table holds.
  for (int i = 0; i < 878; ++i) bytes += "-1\r\n#\r\n";
  EXPECT_EQ(readListBytes(bytes, {}, kSmallLimits).fatal, kTooBig);
  EXPECT_EQ(table().N, 877);
}

// The library's Equ::load and the console programs read the same list files:
// companion lines are any text, line ends and Ctrl-Z are theirs, and what one
// refuses the other refuses too.
TEST(ReadTable, TheLibraryReadsWhatTheProgramsRead) {
  // Part(4) has 15 partitions, so its last companion line starts with "#15", which one case cuts
  // off.
  const std::string part = partitionListText(4);
  // The search goes on after the inserted text, so a replacement that contains from is not
  // replaced again.
  const auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size())) {
      text.replace(p, from.size(), to);
    }
    return text;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
  };
  const Case cases[] = {
      {"partgen's list", part, true},
      {"index-only companion lines", std::regex_replace(part, std::regex("#([0-9]+) [^\r]*"), "$1"), true},
      {"empty companion lines", std::regex_replace(part, std::regex("#[^\r]*"), ""), true},
      {"companion lines of numbers ending in -1", std::regex_replace(part, std::regex("#[^\r]*"), "1 0 -1"), true},
      {"LF line ends", replaceAll(part, "\r\n", "\n"), true},
      {"lone CR line ends", replaceAll(part, "\r\n", "\r"), true},
      {"Ctrl-Z then anything", part + "\x1a" + "garbage\r\n", true},
      {"a blank line after the headers", replaceAll(part, "written by", "\r\nwritten by"), false},
      {"the last companion line missing", part.substr(0, part.rfind("#15")), false},
      {"a word after the -1", replaceAll(part, "4 0 -1", "4 0 -1 x"), false},
      {"a tab between numbers", replaceAll(part, "1 0 2", "1\t0 2"), false},
      {"only the headers", part.substr(0, part.find("1 0 2")), false},
  };
  const std::string file = ::testing::TempDir() + "/list-reader-agreement.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome console = readListBytes(c.bytes);
    // For the console programs, a file counts as read only when neither fatal nor stop is set and
    // checkTable also passes, since Equ::load is expected to refuse an incomplete or unordered
    // table as well.
    bool consoleRead = console.fatal.empty() && console.stop.empty();
    if (consoleRead) {
      ConsoleScope scope;
      try {
        checkTable();
      } catch (const FatalReport&) {
        consoleRead = false;
      }
    }
    EXPECT_EQ(consoleRead, c.read) << console.fatal;
    // Binary mode writes CR, LF and Ctrl-Z bytes to the file unchanged, so the library sees the
    // same bytes as readListBytes.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    bool libraryRead = true;
    try {
      // A file that loads must give exactly Equ(4), not just any table.
      EXPECT_EQ(Equ::load(file), Equ(4));
    } catch (const InputError& e) {
      libraryRead = false;
      // When the case should load, the library's refusal text is reported so that the failure
      // shows why.
      if (c.read) ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(libraryRead, c.read);
  }
  // The shared temporary file is removed once all cases have run.
  std::remove(file.c_str());
}

}  // namespace
}  // namespace equ::test
