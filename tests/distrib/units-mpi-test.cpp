// units-mpi-test.cpp - runUnits under mpirun with toy-units: every unit once for any number of ranks
// and threads, a rank that dies or a SIGTERM ends the run naming the lost units, and a resumed
// run (with another number of ranks) ends with the figures of an uninterrupted one; results that
// arrive damaged fail the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "support/pty-harness.hpp"

namespace equ {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kUnits = 60;

std::int64_t expectedTotal(std::int64_t units) {
  std::int64_t total = 0;
  for (std::int64_t id = 0; id < units; ++id) total += 7 * id * id + 3;
  return total;
}

class UnitsOverMpi : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("units-mpi-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // toy-units on np ranks (0: without mpirun), standard error with the output.
  // OpenMPI keeps memory to the end, which a sanitizer build would report.
  test::PlainRun toy(int np, const std::string& args, const std::string& shellAround = {}) {
    std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ");
    if (np > 0) command += std::string(MPIEXEC) + " --oversubscribe --allow-run-as-root -np " + std::to_string(np) + " ";
    command += std::string(TOY_UNITS) + " " + args;
    if (!shellAround.empty()) command = std::regex_replace(shellAround, std::regex("RUN"), command);
    return test::runPlain("/bin/sh", {"-c", "{ " + command + "; } 2>&1"}, nullptr, dir_.string(), 60s);
  }

  // The journal's units, each with how often it is there; fails on a line that is not whole.
  std::map<std::int64_t, int> journal() {
    std::ifstream in(dir_ / "j.txt");
    std::map<std::int64_t, int> units;
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(line, m, std::regex(R"((\d+) (\d+))"))) << line;
      if (!m.empty()) ++units[std::stoll(m[1])];
    }
    return units;
  }

  void expectEveryUnitOnce() {
    const auto units = journal();
    EXPECT_EQ(units.size(), static_cast<std::size_t>(kUnits));
    for (const auto& [id, times] : units) EXPECT_EQ(times, 1) << "unit " << id;
  }

  std::string totalLine() const { return "total " + std::to_string(expectedTotal(kUnits)); }

  std::filesystem::path dir_;
};

TEST_F(UnitsOverMpi, EveryUnitOnceWhateverTheRanksAndThreads) {
  struct Case {
    int np, threads;
  };
  for (const Case c : {Case{0, 2}, Case{2, 1}, Case{3, 1}, Case{3, 2}}) {
    SCOPED_TRACE("np " + std::to_string(c.np) + ", threads " + std::to_string(c.threads));
    std::filesystem::remove(dir_ / "j.txt");
    const test::PlainRun r = toy(c.np, std::to_string(kUnits) + " --journal=j.txt --threads=" + std::to_string(c.threads));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, totalLine() + " units " + std::to_string(kUnits) + "\n");
    expectEveryUnitOnce();
  }
}

TEST_F(UnitsOverMpi, ARankThatDiesIsNamedWithItsUnitAndAResumeCompletes) {
  const test::PlainRun r = toy(3, std::to_string(kUnits) + " --journal=j.txt --threads=1 --sleep-ms=20 --die-rank=1 --die-after=3");
  EXPECT_NE(r.status, 0);
  std::smatch died;
  ASSERT_TRUE(std::regex_search(r.output, died, std::regex(R"(rank 1 dies in unit (\d+))"))) << r.output;
  // Rank 1 holds one unit more than its thread: the one it died in, and maybe the next.
  std::smatch named;
  ASSERT_TRUE(std::regex_search(r.output, named,
                                std::regex(R"(rank 1 did not answer: it has died or was killed, and lost its units? ([0-9, ]+);)")))
      << r.output;
  EXPECT_TRUE(std::regex_search(named[1].str(), std::regex("\\b" + died[1].str() + "\\b"))) << r.output;
  const auto partial = journal();
  EXPECT_EQ(partial.count(std::stoll(died[1])), 0u);
  EXPECT_LT(partial.size(), static_cast<std::size_t>(kUnits));

  const test::PlainRun resumed = toy(2, std::to_string(kUnits) + " --journal=j.txt --resume --threads=1");
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_EQ(resumed.output.substr(0, totalLine().size() + 1), totalLine() + " ") << resumed.output;
  expectEveryUnitOnce();
}

TEST_F(UnitsOverMpi, SigtermToMpirunKeepsTheJournalWholeAndNamesTheUnitsInProgress) {
  // mpirun in the background, stopped once the journal holds five units;
  // mpirun passes the SIGTERM on to the ranks about a second later.
  const test::PlainRun r = toy(3, std::to_string(kUnits) + " --journal=j.txt --threads=1 --sleep-ms=200",
                               "RUN & pid=$!; while [ \"$(cat j.txt 2>/dev/null | wc -l)\" -lt 5 ]; do sleep 0.02; done; "
                               "kill -TERM $pid; wait $pid");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("toy-units: stopped by a signal on rank "), std::string::npos) << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(; units not finished: rank \d: units? \d+)"))) << r.output;
  const auto partial = journal();
  EXPECT_LT(partial.size(), static_cast<std::size_t>(kUnits));

  const test::PlainRun resumed = toy(0, std::to_string(kUnits) + " --journal=j.txt --resume");
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_EQ(resumed.output.substr(0, totalLine().size() + 1), totalLine() + " ") << resumed.output;
  expectEveryUnitOnce();
}

TEST_F(UnitsOverMpi, AUnitThatFailsOnAnotherRankEndsTheRunWithItsMessage) {
  const test::PlainRun r = toy(3, std::to_string(kUnits) + " --threads=1 --fail-unit=4");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(toy-units: unit 4 failed on rank \d: no value for this unit)")))
      << r.output;
}

// Bytes from another rank that do not decode are never passed on as a result.
TEST_F(UnitsOverMpi, AResultThatArrivesDamagedEndsTheRunNamingItsUnitAndRank) {
  const test::PlainRun r = toy(3, std::to_string(kUnits) + " --journal=j.txt --threads=1 --garble-rank=2");
  EXPECT_EQ(r.status, 1) << r.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.output, m, std::regex(R"(toy-units: unit (\d+) from rank 2: not a value: "garbled")")))
      << r.output;
  EXPECT_EQ(journal().count(std::stoll(m[1])), 0u);
}

}  // namespace
}  // namespace equ
