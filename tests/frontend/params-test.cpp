// params-test.cpp - parameters: defaults, integer reading, checks, options, help.
#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <vector>

#include "support/program-texts.hpp"
#include "frontend/params.hpp"
#include "support/fake-console.hpp"

namespace equ {
namespace {

// argv[0] is "prog" and the args follow it. Each call sets params afresh: a later start without
// --seed leaves seed empty.
void start(Program program, std::vector<std::string> args) {
  std::vector<const char*> argv{"prog"};
  for (const auto& a : args) argv.push_back(a.c_str());
  initParams(program, static_cast<int>(argv.size()), argv.data());
}

// Turns a stop into comparable text: an ErrorStop gives its message, a FatalReport gives "fatal: "
// plus its message, and a return gives "no stop". The tests' lambdas throw ErrorStop with the
// values read, so success and failure compare as one string.
std::string stopMessage(void (*read)()) {
  try {
    read();
  } catch (const test::ErrorStop& e) {
    return e.what();
  } catch (const test::FatalReport& e) {
    return std::string("fatal: ") + e.what();
  }
  return "no stop";
}

TEST(Params, KspanDefaults) {
  test::ConsoleScope scope;
  start(Program::Kspan, {"p5.txt", "2"});
  EXPECT_EQ(readTestsAndDotStep(), 10);
  EXPECT_EQ(params().D, 4);
  EXPECT_EQ(params().commaStep, 400);
  EXPECT_EQ(readSubsetSize(), 4);
  readDetailLevel();
  EXPECT_EQ(params().V, 2);
  EXPECT_EQ(paramText(1), "p5.txt");
  EXPECT_TRUE(scope.con().output.empty());
}

struct ReadCase {
  std::vector<std::string> args;
  // For example "12" for a read value, or "\"ab\" is an invalid integer" for a stop.
  const char* expected;  // the value read, or the message of the stop
};

TEST(Params, DetailLevelReadsTwoCharacters) {
  // Only the first two characters of the second argument are read: "12345" gives 12, a leading
  // space is accepted, and "abc" is reported as "ab". A missing argument reads like an empty one.
  const ReadCase cases[] = {
      {{"f", "12345"}, "12"},
      {{"f", " 3"}, "3"},
      {{"f", "3x"}, "\"3x\" is an invalid integer"},
      {{"f", "abc"}, "\"ab\" is an invalid integer"},
      {{"f"}, "\"\" is an invalid integer"},
      {{"f", ""}, "\"\" is an invalid integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    test::ConsoleScope scope;
    start(Program::QuadspanScan, c.args);
    const std::string got = stopMessage([] {
      readDetailLevel();
      throw test::ErrorStop(std::to_string(params().V));
    });
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Params, TestsDotStepAndSubsetSize) {
  // T and D come from the third and fourth arguments and k from the fifth; D and k default to 4,
  // "$10" reads as 16, and a trailing space is refused. Of the k values shown, 2 and 8 pass while
  // 1, 9 and -2 are fatal.
  const ReadCase cases[] = {
      {{"f", "1", "$10"}, "T=16 D=4 k=4"},
      {{"f", "1", "5", "0", "8"}, "T=5 D=0 k=8"},
      {{"f", "1", "5", "-3", "2"}, "T=5 D=-3 k=2"},
      {{"f", "1", "10 "}, "\"10 \" is an invalid integer"},
      {{"f", "1", "5", "21474837"}, "Arithmetic overflow"},
      {{"f", "1", "5", "4", "1"}, "fatal: Illegal value of whats4 = 1"},
      {{"f", "1", "5", "4", "9"}, "fatal: Illegal value of whats4 = 9"},
      {{"f", "1", "5", "4", "-2"}, "fatal: Illegal value of whats4 = -2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    test::ConsoleScope scope;
    start(Program::Kspan, c.args);
    const std::string got = stopMessage([] {
      readTestsAndDotStep();
      readSubsetSize();
      throw test::ErrorStop("T=" + std::to_string(params().T) + " D=" + std::to_string(params().D) +
                            " k=" + std::to_string(params().k));
    });
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Params, StartIndexAgainstTableSize) {
  struct Case {
    std::vector<std::string> args;
    std::int32_t N;
    const char* expected;
  };
  // An absent or 0 index gives 1 with startIndexGiven false. Against N = 52, index 49 passes and
  // 50 does not, and with N = 2 even 1 is refused; so the cases put the largest index at N - 3.
  const Case cases[] = {
      {{"f", "2"}, 52, "s=1 given=0"},
      {{"f", "2", "0"}, 52, "s=1 given=0"},
      {{"f", "2", "1"}, 52, "s=1 given=1"},
      {{"f", "2", "49"}, 52, "s=49 given=1"},
      {{"f", "2", "50"}, 52, "fatal: Illegal 3rd parameter (too large?)"},
      {{"f", "2", "-1"}, 52, "fatal: Illegal 3rd parameter (too large?)"},
      {{"f", "2", "1"}, 2, "fatal: Illegal 3rd parameter (too large?)"},
      {{"f", "2", "x"}, 52, "\"x\" is an invalid integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    test::ConsoleScope scope;
    start(Program::QuadspanScan, c.args);
    std::string got;
    try {
      const std::int32_t s = readStartIndex(c.N);
      got = "s=" + std::to_string(s) + " given=" + std::to_string(startIndexGiven ? 1 : 0);
    } catch (const test::ErrorStop& e) {
      got = e.what();
    } catch (const test::FatalReport& e) {
      got = std::string("fatal: ") + e.what();
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Params, OptionsAreTakenOutBeforePositions) {
  test::ConsoleScope scope;
  // Options may stand before or between positions and are taken out first, so "100" is still read
  // as the tests count after p5.txt and 2.
  start(Program::Kspan, {"--seed=7", "p5.txt", "2", "--threads=2", "100"});
  EXPECT_EQ(params().seed, 7u);
  EXPECT_EQ(params().threads, 2);
  EXPECT_EQ(paramText(1), "p5.txt");
  EXPECT_EQ(readTestsAndDotStep(), 100);
  start(Program::Kspan, {"p5.txt"});
  EXPECT_FALSE(params().seed.has_value());

  // Each is fatal: a negative or non-numeric seed, zero threads, and an option that is not known.
  // --seed is refused in QuadspanScan.
  for (const char* bad : {"--seed=-1", "--seed=x", "--threads=0", "--colour=red", "--closure=quick"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(start(Program::Kspan, {bad}), test::FatalReport);
  }
  EXPECT_THROW(start(Program::QuadspanScan, {"--seed=1"}), test::FatalReport);
  EXPECT_THROW(start(Program::Kspan, {"--to=5"}), test::FatalReport);
}

TEST(Params, HelpTextOnlyInKspan) {
  test::ConsoleScope scope;
  start(Program::Kspan, {});
  // Kspan writes the whole help text, while both quadspan programs write nothing.
  showHelp();
  EXPECT_EQ(scope.con().output, test::kHelpText);
  scope.con().output.clear();
  for (Program p : {Program::QuadspanRand, Program::QuadspanScan}) {
    start(p, {});
    showHelp();
  }
  EXPECT_EQ(scope.con().output, "");
}

// Without --threads a run takes the CPUs the process may run on, as under
// taskset or a cluster job's CPU set, not the machine's core count.
TEST(Params, DefaultThreadsFollowTheAffinityMask) {
  test::ConsoleScope scope;
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  start(Program::Kspan, {"p5.txt"});
  // threadCount reads the mask when it is called, not at initParams: start came before the mask
  // was narrowed, yet threadCount gives 1 afterwards.
  EXPECT_EQ(threadCount(), CPU_COUNT(&saved));
  std::size_t first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usableCpuCount(), 1);
  EXPECT_EQ(threadCount(), 1);
  // An explicit --threads wins over the mask, even one of a single CPU.
  start(Program::Kspan, {"p5.txt", "--threads=3"});
  EXPECT_EQ(threadCount(), 3);
  // Puts back the saved mask so later tests run on all their CPUs.
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
}  // namespace equ
