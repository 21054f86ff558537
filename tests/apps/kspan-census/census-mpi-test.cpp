// census-mpi-test.cpp - kspan-census under mpirun: the same figures on three ranks as in one
// process, and a rank killed mid-run named with its units, the journal resumed on two ranks; the
// same for --iso-types.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/fake-console.hpp"
#include "support/pty-harness.hpp"
#include "tools/partgen/partgen.hpp"

namespace equ {
namespace {

using namespace test;

// OpenMPI keeps memory to the end, which a sanitizer build would report.
const std::string kMpirun =
    std::string("ASAN_OPTIONS=detect_leaks=0 ") + MPIEXEC + " --oversubscribe --allow-run-as-root -np ";
const std::string kCensus = std::string(EQUSPAN_BIN_DIR) + "/kspan-census";

// The report without its last line, the time taken.
std::string figures(const std::string& report) { return report.substr(0, report.rfind("elapsed")); }

class CensusOverMpi : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("p5.txt", partitionListText(5));
    dir.write("p6.txt", partitionListText(6));
  }
  // A shell command in the test's folder; standard output to out.txt, error to err.txt.
  // The limit catches a hang, with room for Part(6) five-sets under the
  // sanitizers on a machine busy with other tests.
  int shell(const std::string& command) {
    return runPlain("/bin/sh", {"-c", "{ " + command + "; } >out.txt 2>err.txt"}, nullptr, dir.path(), 300s).status;
  }
  TempDir dir;
};

TEST_F(CensusOverMpi, ThreeRanksGiveTheFiguresOfOneProcess) {
  struct Case {
    const char* list;
    int k;
    const char* more = "";
  };
  // The sets containing given partitions are counted from the same units.
  for (const Case c : {Case{"p6.txt", 4}, Case{"p5.txt", 2}, Case{"p5.txt", 3}, Case{"p5.txt", 4}, Case{"p5.txt", 5},
                       Case{"p5.txt", 6}, Case{"p6.txt", 4, " --containing='12|34' --containing=77"}}) {
    const std::string args = std::string(c.list) + " " + std::to_string(c.k) + c.more;
    SCOPED_TRACE(args);
    ASSERT_EQ(shell(kCensus + " " + args + " --threads=2 --summary=one.json"), 0) << dir.read("err.txt");
    const std::string one = dir.read("out.txt");
    ASSERT_EQ(shell(kMpirun + "3 " + kCensus + " " + args + " --threads=1 --summary=three.json"), 0)
        << dir.read("err.txt");
    EXPECT_EQ(figures(dir.read("out.txt")), figures(one));
    EXPECT_NE(dir.read("out.txt").find("on 1 threads on each of 3 processes"), std::string::npos);
    nlohmann::json a = nlohmann::json::parse(dir.read("one.json")), b = nlohmann::json::parse(dir.read("three.json"));
    EXPECT_EQ(b["processes"], 3);
    for (const char* key : {"elapsed_seconds", "threads", "processes"}) {
      a.erase(key);
      b.erase(key);
    }
    EXPECT_EQ(a, b);
    for (const char* name : {"one.json", "three.json", "one.json.journal", "three.json.journal"}) {
      std::remove(dir.file(name).c_str());
    }
  }
}

TEST_F(CensusOverMpi, ARankKilledMidRunIsNamedAndTwoRanksResumeToTheSameFigures) {
  ASSERT_EQ(shell(kCensus + " p6.txt 5 --summary=one.json"), 0) << dir.read("err.txt");
  const std::string one = dir.read("out.txt");
  // Three ranks; once five units are in the journal, rank 1 is frozen (so
  // that it cannot finish first) and killed. k = 5, whose run lasts seconds,
  // so that the kill lands before the run ends on a busy machine too.
  const int status =
      shell(kMpirun + "3 " + kCensus +
            " p6.txt 5 --threads=1 & pid=$!; "
            "while [ \"$(cat p6_k5.journal 2>/dev/null | wc -l)\" -lt 6 ]; do sleep 0.01; done; "
            "for p in $(pgrep -P $pid); do grep -qz '^OMPI_COMM_WORLD_RANK=1$' /proc/$p/environ && r=$p; done; "
            "kill -STOP $r; kill -KILL $r; wait $pid");
  const std::string err = dir.read("err.txt");
  EXPECT_NE(status, 0) << err;
  // Rank 1 is named. The units it held are named with it, but it may hold
  // none: results it sent just before the kill are still taken after the
  // stop has begun, and no new unit goes out then. The resumed run below
  // shows that nothing was lost either way.
  EXPECT_NE(err.find("kspan-census: rank 1 did not answer: it has died or was killed"), std::string::npos) << err;
  EXPECT_NE(err.find("units; the journal \"p6_k5.journal\" keeps them, --resume continues"), std::string::npos) << err;

  ASSERT_EQ(shell(kMpirun + "2 " + kCensus + " p6.txt 5 --resume"), 0) << dir.read("err.txt");
  EXPECT_EQ(figures(dir.read("out.txt")), figures(one));
  EXPECT_NE(dir.read("out.txt").find("units came from the journal"), std::string::npos);
}

// The catalogue goes out in unit order from one process: under mpirun it is
// refused before anything is written.
TEST_F(CensusOverMpi, ACatalogueIsRefused) {
  EXPECT_NE(shell(kMpirun + "2 " + kCensus + " p5.txt --catalogue=c.tsv"), 0);
  EXPECT_NE(dir.read("err.txt").find("a catalogue is written by one process: run without mpirun"), std::string::npos)
      << dir.read("err.txt");
  EXPECT_EQ(dir.read("c.tsv"), "");
  EXPECT_EQ(dir.read("p5_k4.journal"), "");
}

// A SIGTERM to one rank alone stops the whole run at once: rank 0 answers
// that rank's stop as it tells the others, and every process has ended
// with status 130 and the journal kept for --resume. On an idle machine the
// end comes in a fraction of a second; the bound leaves room for a machine
// busy with other tests, and a run that waited for the rank's next unit
// (twelve seconds and more) still fails it.
TEST_F(CensusOverMpi, OneRanksSigtermEndsTheWholeRunAtOnce) {
  const int status =
      shell(kMpirun + "3 " + kCensus +
            " p6.txt 5 --threads=1 & pid=$!; "
            "while [ \"$(cat p6_k5.journal 2>/dev/null | wc -l)\" -lt 4 ]; do sleep 0.01; done; "
            "for p in $(pgrep -P $pid); do grep -qz '^OMPI_COMM_WORLD_RANK=1$' /proc/$p/environ && r=$p; done; "
            "t0=$(date +%s%N); kill -TERM $r; wait $pid; s=$?; "
            "echo $(( ($(date +%s%N) - t0) / 1000000 )) >ms.txt; exit $s");
  const std::string err = dir.read("err.txt");
  EXPECT_EQ(status, 130) << err;
  EXPECT_LT(std::stoi(dir.read("ms.txt")), 6000) << err;
  EXPECT_NE(err.find("stopped by a signal on rank 1"), std::string::npos) << err;
  EXPECT_NE(err.find("the journal \"p6_k5.journal\" keeps them, --resume continues"), std::string::npos) << err;
}

// --iso-types over ranks: rank 0 merges the types every rank meets into the
// report and summary of one process; stopped by a SIGTERM to one rank, the
// journal is resumed on two ranks to the same figures.
TEST_F(CensusOverMpi, IsoTypesOverRanksGiveTheTypesOfOneProcess) {
  ASSERT_EQ(shell(kCensus + " p6.txt 4 --iso-types --threads=2 --summary=one.json"), 0) << dir.read("err.txt");
  const std::string one = dir.read("out.txt");
  ASSERT_EQ(shell(kMpirun + "3 " + kCensus + " p6.txt 4 --iso-types --threads=1 --summary=three.json"), 0)
      << dir.read("err.txt");
  EXPECT_EQ(figures(dir.read("out.txt")), figures(one));
  nlohmann::json a = nlohmann::json::parse(dir.read("one.json")), b = nlohmann::json::parse(dir.read("three.json"));
  EXPECT_EQ(b["processes"], 3);
  for (const char* key : {"elapsed_seconds", "threads", "processes"}) {
    a.erase(key);
    b.erase(key);
  }
  EXPECT_EQ(a, b);

  const int status =
      shell(kMpirun + "3 " + kCensus +
            " p6.txt 4 --iso-types --threads=1 & pid=$!; "
            "while [ \"$(cat p6_k4_iso-types.journal 2>/dev/null | wc -l)\" -lt 9 ]; do sleep 0.01; done; "
            "for p in $(pgrep -P $pid); do grep -qz '^OMPI_COMM_WORLD_RANK=1$' /proc/$p/environ && r=$p; done; "
            "kill -TERM $r; wait $pid");
  EXPECT_EQ(status, 130) << dir.read("err.txt");
  EXPECT_NE(dir.read("err.txt").find("the journal \"p6_k4_iso-types.journal\" keeps them, --resume continues"),
            std::string::npos)
      << dir.read("err.txt");
  ASSERT_EQ(shell(kMpirun + "2 " + kCensus + " p6.txt 4 --iso-types --resume"), 0) << dir.read("err.txt");
  EXPECT_EQ(figures(dir.read("out.txt")), figures(one));
  EXPECT_NE(dir.read("out.txt").find("units came from the journal"), std::string::npos);
}

}  // namespace
}  // namespace equ
