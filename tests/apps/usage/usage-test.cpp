// usage-test.cpp - one table of program runs without a terminal: parameters,
// console input and files in, exact console output and exit status out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "frontend/program-info.hpp"
#include "support/program-texts.hpp"
#include "tools/partgen/partgen.hpp"
#include "support/fake-console.hpp"
#include "support/pty-harness.hpp"

// AddressSanitizer builds (g++ names them one way, clang++ another).
#if defined(__SANITIZE_ADDRESS__)
#define EQUSPAN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EQUSPAN_TEST_ASAN 1
#endif
#endif

namespace equ {
namespace {

using namespace test;

const std::string kPrompt = "Enter the name of input file or enter \"help\" (without quotion marks): ";
const std::string kInputEnded = "No input file: the console input ended before a file name was given.";

// Part(3) less its last partition: the list reads, the table check refuses it.
std::string incompletePart3() {
  std::string text = partitionListText(3);
  for (int i = 0; i < 2; ++i) text.erase(text.rfind("\r\n", text.size() - 3) + 2);
  return text;
}

std::string opened(Program program, const std::string& name) {
  return setupText(program) + name + " has been opened.\r\n";
}

struct UsageCase {
  const char* name;
  Program program;
  std::vector<std::string> args;
  std::optional<std::string> input;  // console input; none: /dev/null
  int status;
  std::string output;       // the whole console output, or its start
  bool wholeOutput = true;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

std::vector<UsageCase> usageCases() {
  const Program K = Program::Kspan, R = Program::QuadspanRand, S = Program::QuadspanScan, V = Program::QuadspanSieve;
  return {
      // Parameter checks that come before anything is printed.
      {"SubsetSize9IsRefusedBeforeTheBanner", K, {"p3.txt", "1", "10", "4", "9"}, {}, 1,
       fatalText("Illegal value of whats4 = 9")},
      {"SubsetSize1IsRefusedBeforeTheBanner", K, {"p3.txt", "1", "10", "4", "1"}, {}, 1,
       fatalText("Illegal value of whats4 = 1")},
      {"TestsWithTrailingBlankStopWithoutWait", K, {"p3.txt", "1", "10 "}, "\n\n", 217,
       errorStopText("\"10 \" is an invalid integer")},
      {"UnknownOptionIsRefusedFirst", R, {"--bogus=1", "p3.txt", "1"}, {}, 1,
       "\a\r\nError in data; possibly/appeared at: \r\nBad option --bogus=1: ", false},
      // Without parameters the detail level is the empty text.
      {"KspanWithoutParameters", K, {}, {}, 217, setupText(K) + errorStopText("\"\" is an invalid integer")},
      {"QuadspanRandWithoutParameters", R, {}, {}, 217, setupText(R) + errorStopText("\"\" is an invalid integer")},
      {"QuadspanScanWithoutParameters", S, {}, {}, 217, setupText(S) + errorStopText("\"\" is an invalid integer")},
      {"QuadspanSieveWithoutParameters", V, {}, {}, 1,
       bannerLine(V) + "\r\n" + fatalText("No .txt  file was found as f")},
      // The input file prompt.
      {"MissingInputWithConsoleInputEnded", K, {"missing.txt", "1"}, {}, 1,
       setupText(K) + kPrompt + fatalText(kInputEnded)},
      {"PromptGivesHelpAndRefusesMissingNames", K, {"missing.txt", "1"}, "\nhelp\nnope.txt\n\n", 1,
       setupText(K) + kPrompt + kHelpText + kPrompt + "This file does not exist!\a\r\n" + kPrompt + kPrompt +
           fatalText(kInputEnded)},
      {"PromptTakesATypedName", S, {"", "1"}, "p3.txt\n", 0, setupText(S) + kPrompt + "p3.txt has been opened.\r\n",
       false},
      // Files the programs refuse.
      {"EmptyInputFile", R, {"empty.txt", "1"}, {}, 1,
       opened(R, "empty.txt") + fatalText("Error: empty file is not allowed.")},
      {"BadTokenInListFile", K, {"badtoken.txt", "1"}, {}, 1,
       opened(K, "badtoken.txt") + fatalText("(CodezeBn!y): unexpected character in input line")},
      {"ListFileEndsAfterPartitionLine", R, {"cut.txt", "1"}, {}, 1,
       opened(R, "cut.txt") + fatalText("(CodejZtX): the file should not end here")},
      {"IncompleteTableIsRefused", K, {"incomplete.txt", "1"}, {}, 1,
       opened(K, "incomplete.txt") + "\r\n" +
           fatalText("The partition list cannot be used: it holds 4 partitions, but a set of 3 elements has 5.")},
      // Only regular files are lists: a FIFO neither blocks nor is read.
      {"FifoListFileIsRefusedLikeAFolder", S, {"fifo.txt", "1"}, {}, 1,
       setupText(S) + kPrompt + fatalText(kInputEnded)},
      {"FifoListFileOfTheSieve", V, {"fifo"}, {}, 1, bannerLine(V) + "\r\n" + fatalText("No fifo.txt  file was found as f")},
      {"TooLongNameSaysSo", K, {std::string(300, 'n'), "1"}, {}, 1,
       setupText(K) + "The file name is longer than 255 characters: " + std::string(300, 'n') + "\r\n" + kPrompt +
           fatalText(kInputEnded)},
      {"LaterLineOfTooManyNumbers", K, {"longline.txt", "1"}, {}, 1,
       opened(K, "longline.txt") +
           fatalText("The partition list cannot be used: line 7 holds more numbers than a partition of 3 elements can.")},
      // Header lines reach the terminal with their control characters shown.
      {"HeaderControlCharactersAreShown", S, {"escape.txt", "1"}, {}, 0,
       opened(S, "escape.txt") + "1 ^[]0;title?^[[2J^[[31mred\r\n2 two\r\n", false},
      // Normal short runs.
      {"KspanShortRun", K, {"p3.txt", "1", "5"}, {}, 0, opened(K, "p3.txt") + "\r\n" + bannerLine(K) + "\r\n", false},
      {"QuadspanRandShortRun", R, {"p3.txt", "2", "5"}, {}, 0, opened(R, "p3.txt") + "\r\n" + bannerLine(R) + "\r\n",
       false},
      {"QuadspanScanShortRun", S, {"p3.txt", "1"}, {}, 0, opened(S, "p3.txt"), false},
  };
}

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, OutputAndExitStatus) {
  const UsageCase& c = GetParam();
  TempDir dir;
  const std::string part3 = partitionListText(3);
  dir.write("p3.txt", part3);
  dir.write("empty.txt", "");
  std::string badToken = part3;
  badToken.replace(badToken.find("1 2 0 3 0 -1"), 12, "1 2 0 x 0 -1");
  dir.write("badtoken.txt", badToken);
  dir.write("cut.txt", part3.substr(0, part3.rfind("#")));
  dir.write("incomplete.txt", incompletePart3());
  std::string longLine = part3;
  longLine.replace(longLine.find("1 2 0 3 0 -1"), 12, "1 0 2 0 3 0 1 0 2 0 3 0 1 0 2 0 3 0 1 0 2 0 -1");
  dir.write("longline.txt", longLine);
  dir.write("escape.txt", "\x1b]0;title\a\x1b[2J\x1b[31mred\r\ntwo\r\n" + part3.substr(part3.find("\r\n", part3.find("\r\n") + 2) + 2));
  ASSERT_EQ(mkfifo(dir.file("fifo.txt").c_str(), 0644), 0);

  const PlainRun run = runPlain(programName(c.program), c.args, c.input ? &*c.input : nullptr, dir.path());
  EXPECT_EQ(run.status, c.status);
  if (c.wholeOutput) {
    EXPECT_EQ(run.output, c.output);
  } else {
    EXPECT_EQ(run.output.substr(0, c.output.size()), c.output);
  }
  if (c.status == 0) {
    EXPECT_EQ(run.output.substr(run.output.size() - 2), "\r\n");
    EXPECT_NE(run.output.find("Thank you for using this program."), std::string::npos);
  } else {
    // A run refused before it computed anything leaves no result file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find("_r"), std::string::npos) << name;
      EXPECT_EQ(name.find("_comp"), std::string::npos) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Usage, testing::ValuesIn(usageCases()),
                         [](const testing::TestParamInfo<UsageCase>& caseInfo) { return caseInfo.param.name; });

TEST(Usage, BannersStartWithTheirFixedTexts) {
  EXPECT_EQ(bannerLine(Program::Kspan).rfind("\"kspan\" ver. April 18 on k-generation of Equ(n); ", 0), 0u);
  EXPECT_EQ(bannerLine(Program::QuadspanRand).rfind("\"quadspan\" ver. April 16 on 4-generation of Equ(n); ", 0), 0u);
  EXPECT_EQ(bannerLine(Program::QuadspanScan).rfind("\"quadspan\" ver. April 14 on 4-generation of Equ(n); ", 0), 0u);
  EXPECT_EQ(bannerLine(Program::QuadspanSieve), bannerLine(Program::QuadspanScan));
}


// Out of memory (the Part(8) tables do not fit under the limit): the error
// stop with its plain message, the banner and start line on the disk.
TEST(Usage, OutOfMemoryIsAnErrorStopNotAnAbort) {
#ifdef EQUSPAN_TEST_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit leaves";
#endif
  TempDir dir;
  dir.write("p8.txt", partitionListText(8));
  dir.write("in.txt", "");
  const int status = runShell(
      "ulimit -v 60000; \"$BIN/kspan\" p8.txt 1 3000 0 4 --seed=1 --threads=2 <in.txt >out.txt 2>&1", dir.path());
  EXPECT_EQ(status, 217);
  const std::string out = dir.read("out.txt");
  EXPECT_TRUE(out.ends_with("An unhandled error occurred; the program stops:\r\nNot enough memory\r\n")) << out;
  EXPECT_TRUE(dir.read("p8_r0.txt").starts_with(bannerLine(Program::Kspan) + "\r\nComputation starts at "));
}

// A process that has not ended (a zombie has).
bool isWaiting(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// On a terminal: the error stop ends at once, the fatal report only after Enter.
TEST(Usage, ErrorStopDoesNotWaitButTheFatalReportDoes) {
  TempDir dir;
  dir.write("p3.txt", partitionListText(3));
  PtyOptions options;
  options.workDir = dir.path();
  {
    PtyProcess stop("kspan", {"p3.txt", "1", "10 "}, options);
    EXPECT_EQ(stop.waitExit(5s), 217);
    EXPECT_EQ(stop.transcript(), errorStopText("\"10 \" is an invalid integer"));
  }
  PtyProcess fatal("kspan", {"p3.txt", "1", "10", "4", "9"}, options);
  ASSERT_TRUE(fatal.expect("  Press <enter> to quit\r\n"));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(fatal.transcript(), fatalText("Illegal value of whats4 = 9"));
  EXPECT_TRUE(isWaiting(fatal.pid())) << "the report waits for Enter";
  fatal.send("\r");
  EXPECT_EQ(fatal.waitExit(), 1);
}

// --help, -h and --version on a terminal where nobody types: the text on
// standard output, status 0, no banner and no wait; an option after the
// positions counts too. A file named like the option is passed as ./--help.
TEST(Usage, HelpAndVersionAnswerWithoutWaiting) {
  TempDir dir;
  dir.write("p3.txt", partitionListText(3));
  PtyOptions options;
  options.workDir = dir.path();
  for (const Program program : {Program::Kspan, Program::QuadspanRand, Program::QuadspanScan, Program::QuadspanSieve}) {
    const std::string name = programName(program);
    SCOPED_TRACE(name);
    std::ostringstream help;
    writeHelp(program, help);
    EXPECT_TRUE(help.str().starts_with("Usage: " + name + " ")) << help.str();
    EXPECT_EQ(help.str().find("--seed=S") != std::string::npos, programRow(program).takesSeed);
    EXPECT_EQ(help.str().find("--threads=K") != std::string::npos, programRow(program).takesThreads);
    EXPECT_EQ(help.str().find("--continue=FILE") != std::string::npos, programRow(program).keepsJournal);
    EXPECT_EQ(help.str().find("--to=E") != std::string::npos, programRow(program).takesRangeEnd);
    EXPECT_NE(help.str().find("--summary=FILE"), std::string::npos);
    const struct {
      std::vector<std::string> args;
      std::string text;
    } runs[] = {
        {{"--help"}, help.str()},
        {{"p3.txt", "1", "-h"}, help.str()},
        {{"--version"}, name + " (equspan) " + EQUSPAN_TEST_VERSION + "\n"},
    };
    for (const auto& r : runs) {
      SCOPED_TRACE(r.args.back());
      PtyProcess p(name, r.args, options);
      EXPECT_EQ(p.waitExit(5s), 0);
      EXPECT_EQ(p.transcript(), r.text);
    }
  }
  dir.write("--help", partitionListText(3));
  const PlainRun run = runPlain("quadspan-scan", {"./--help", "1"}, nullptr, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("./--help has been opened."), std::string::npos) << run.output;
}

// What every program answers must reach its reader, and what it refuses is
// quoted briefly: --help and --version into a full standard output fail
// (status 217, partgen's 1), a value out of range is named as given, a huge
// argument is not echoed whole, and conditions no set can meet are refused alike.
TEST(Usage, AnswersThatCannotBeWrittenAndRefusalsSayWhatHappened) {
  TempDir dir;
  dir.write("p4.txt", partitionListText(4));
  struct Case {
    std::string command;
    int status;
    std::string message;  // on standard error
  };
  std::vector<Case> cases;
  for (const char* program : {"equspan", "kspan-census", "kspan", "quadspan-rand", "quadspan-scan", "quadspan-sieve"}) {
    for (const char* option : {"--help", "--version"}) {
      cases.push_back({std::string(program) + " " + option + " >/dev/full", 217, "cannot write the standard output"});
    }
  }
  cases.push_back({"partgen --help >/dev/full", 1, "could not write to standard output"});
  cases.push_back({"partgen --version >/dev/full", 1, "could not write to standard output"});
  cases.push_back({"equspan list 3 --blocks=0", 1, "--blocks must be from 1 to 3, not 0"});
  // As long as one argument may be (128 KiB), and as a line of standard input.
  const std::string huge = "\"$(head -c 100000 /dev/zero | tr '\\0' 1)\"";
  for (const char* use : {"index 3 ", "partition 3 ", "span 3 12\\|", "span 10 1,", "list --blocks=", "",
                          "span 3 1 --threads="}) {
    cases.push_back({"equspan " + std::string(use) + huge, 1, "..."});
  }
  cases.push_back({"equspan span 3 - < <(head -c 10000000 /dev/zero | tr '\\0' 1)", 1, "..."});
  cases.push_back({"kspan-census p4.txt 4 --catalogue=c.tsv --where=size=5 --where=size=6", 1,
                   "--where asks for two sizes, 5 and 6"});
  cases.push_back({"kspan-census p4.txt 4 --catalogue=c.tsv '--where=size>=10' --where=size=5", 1,
                   "--where asks for size 5 and size>=10"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int status = runShell("\"$BIN\"/" + c.command + " 2>err.txt", dir.path());
    EXPECT_EQ(status, c.status);
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err.substr(0, 300);
    EXPECT_LT(err.size(), 1000u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.tsv")));
  }
}

}  // namespace
}  // namespace equ
