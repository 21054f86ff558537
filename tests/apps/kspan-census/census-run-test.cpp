// census-run-test.cpp - kspan-census as a process: its report and summary, a run killed with
// SIGKILL and resumed, a damaged last journal record, and journals that are not this run's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "equspan/equspan.hpp"
#include "partcore/census-journal.hpp"
#include "src/engine.hpp"
#include "support/fake-console.hpp"
#include "support/pty-harness.hpp"
#include "support/small-disk.hpp"
#include "tools/partgen/partgen.hpp"

namespace equ {
namespace {

using namespace test;

struct Outcome {
  int status = -1;       // the exit status, or 128 + the signal
  std::string out, err;
};

// Starts the program in dir; standard output and error go to files there
// (out<tag>.txt, err<tag>.txt, so that runs side by side keep theirs apart).
pid_t start(const TempDir& dir, const std::vector<std::string>& args, const std::string& tag = "") {
  const std::string out = "out" + tag + ".txt", err = "err" + tag + ".txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(121);
    std::vector<char*> argv;
    const std::string program = std::string(EQUSPAN_BIN_DIR) + "/kspan-census";
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  return pid;
}

Outcome finish(const TempDir& dir, pid_t pid, const std::string& tag = "") {
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = dir.read("out" + tag + ".txt");
  r.err = dir.read("err" + tag + ".txt");
  return r;
}

Outcome run(const TempDir& dir, const std::vector<std::string>& args, const std::string& tag = "") {
  return finish(dir, start(dir, args, tag), tag);
}

// The report without its last line, the time taken.
std::string figures(const std::string& report) {
  return report.substr(0, report.rfind("elapsed"));
}

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class CensusRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("p5.txt", partitionListText(5));
    dir.write("p6.txt", partitionListText(6));
  }
  // A use the program must refuse with status 1 and the message, before it
  // computes anything.
  struct Refusal {
    const char* why;
    std::vector<std::string> args;
    const char* message;
  };
  Outcome expectRefusedBeforeTheRun(const Refusal& c) {
    SCOPED_TRACE(c.why);
    const auto t0 = std::chrono::steady_clock::now();
    const Outcome r = run(dir, c.args);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3)) << "refused before the run";
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    return r;
  }
  TempDir dir;
};

TEST_F(CensusRun, ReportsAndWritesTheSummary) {
  const Outcome r = run(dir, {"p5.txt", "--summary=s.json", "--threads=2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("t = C(N, k) = 270725 4-element subsets\ng = 5305 generate Equ(5), 1.959553% of t\n"),
            std::string::npos)
      << r.out;
  const nlohmann::json j = nlohmann::json::parse(dir.read("s.json"));
  EXPECT_EQ(j["program"], "kspan-census");
  EXPECT_EQ(j["input"], "p5.txt");
  EXPECT_EQ(j["n"], 5);
  EXPECT_EQ(j["k"], 4);
  EXPECT_EQ(j["t"], "270725");
  EXPECT_EQ(j["g"], "5305");
  EXPECT_EQ(j["S"], "3388445");
  EXPECT_EQ(j["non_antichain_generating"], "0");
  EXPECT_EQ(j["threads"], 2);
  EXPECT_EQ(j["exact"], true);
  EXPECT_EQ(j["share"]["interval_method"], "exact");
  std::uint64_t sets = 0;
  for (const auto& h : j["histogram"]) sets += std::stoull(h["sets"].get<std::string>());
  EXPECT_EQ(sets, 270725u);
  EXPECT_NE(dir.read("s.json.journal").find("kspan-census journal"), std::string::npos);
  // Nothing is overwritten: the same command again leaves the summary as it is.
  const std::string summary = dir.read("s.json");
  const Outcome again = run(dir, {"p5.txt", "--summary=s.json"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("\"s.json\" exists"), std::string::npos) << again.err;
  EXPECT_EQ(dir.read("s.json"), summary);
}

// The figures both methods share, from a summary.
nlohmann::json sharedFigures(nlohmann::json j) {
  for (const char* key : {"method", "set_orbits", "generating_orbits", "minimal_generating_orbits", "elapsed_seconds",
                          "threads"}) {
    j.erase(key);
  }
  for (auto& h : j["histogram"]) h.erase("orbits");
  for (auto& s : j["strata"]) {
    s.erase("orbits");
    s.erase("generating_orbits");
  }
  return j;
}

TEST_F(CensusRun, BothMethodsGiveTheSameFigures) {
  struct Case { const char* list; const char* k; std::uint64_t orbits, generating; };
  // Part(5), k = 3 (no set generates) and Part(6), k = 4 by orbits: every figure of the
  // extensions, and the orbit counts on top.
  for (const Case& c : {Case{"p5.txt", "3", 380, 0}, Case{"p6.txt", "4", 121442, 1661}}) {
    SCOPED_TRACE(std::string(c.list) + " " + c.k);
    ASSERT_EQ(run(dir, {c.list, c.k, "--summary=o.json"}).status, 0);
    const Outcome x = run(dir, {c.list, c.k, "--summary=x.json", "--method=extensions"});
    ASSERT_EQ(x.status, 0) << x.err;
    const nlohmann::json o = nlohmann::json::parse(dir.read("o.json")), e = nlohmann::json::parse(dir.read("x.json"));
    EXPECT_EQ(o["method"], "orbits");
    EXPECT_EQ(e["method"], "extensions");
    EXPECT_EQ(sharedFigures(o), sharedFigures(e));
    EXPECT_FALSE(e.contains("set_orbits"));
    EXPECT_EQ(o["set_orbits"], std::to_string(c.orbits));
    EXPECT_EQ(o["generating_orbits"], std::to_string(c.generating));
    std::uint64_t orbits = 0, generating = 0;
    for (const auto& h : o["histogram"]) orbits += std::stoull(h["orbits"].get<std::string>());
    for (const auto& s : o["strata"]) generating += std::stoull(s["generating_orbits"].get<std::string>());
    EXPECT_EQ(orbits, c.orbits);
    EXPECT_EQ(generating, c.generating);
    for (const char* f : {"o.json", "x.json", "o.json.journal", "x.json.journal"}) std::remove(dir.file(f).c_str());
  }
}

// The catalogue's lines as fields, the header line left out.
std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    std::string field;
    while (std::getline(f, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

TEST_F(CensusRun, CataloguesTheOrbitsThatPass) {
  // Every generating orbit of Part(6), k = 4: the census's count of them,
  // orbit sizes adding up to g, and each set generating when the library
  // closes it anew.
  const Outcome r = run(dir, {"p6.txt", "--catalogue=gen.tsv", "--where", "generating", "--summary=s.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = dir.read("gen.tsv");
  EXPECT_EQ(text.substr(0, text.find('\n')), "members\tpartitions\tsize\torbit_size\tstabiliser\tantichain\ttype");
  const auto rows = tsvRows(text);
  EXPECT_EQ(rows.size(), 1661u);
  const Equ e(6);
  std::uint64_t sets = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 7u);
    std::vector<std::int32_t> members;
    std::istringstream m(row[0]);
    std::string index;
    while (std::getline(m, index, ',')) members.push_back(std::stoi(index));
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(spanSize(e, members), 203) << row[0];
    EXPECT_EQ(row[2], "203");
    // The block notation names the same partitions.
    std::istringstream p(row[1]);
    for (const std::int32_t x : members) {
      std::string name;
      p >> name;
      EXPECT_EQ(e.parseIndex(name), x);
    }
    EXPECT_EQ(std::stoull(row[3]) * std::stoull(row[4]), 720u);
    EXPECT_EQ(row[5] == "yes", comparablePairs(e, members).empty());
    sets += std::stoull(row[3]);
  }
  EXPECT_EQ(sets, 1107900u);

  // The generating non-antichains, as JSON lines; and two sizes at once.
  ASSERT_EQ(run(dir, {"p6.txt", "--catalogue=na.jsonl", "--json", "--where", "generating", "non-antichain",
                      "--summary=na.json"})
                .status,
            0);
  std::istringstream lines(dir.read("na.jsonl"));
  std::string line;
  sets = 0;
  while (std::getline(lines, line)) {
    const nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j["antichain"], false);
    EXPECT_EQ(j["size"], 203);
    EXPECT_EQ(j["partitions"].size(), 4u);
    sets += j["orbit_size"].get<std::uint64_t>();
  }
  EXPECT_EQ(sets, 1800u);
  // Either alternative: those generating non-antichains, and the first orbit
  // of each sublattice size (one line a size of the histogram, the first of
  // its size in the file; on one thread as on two).
  ASSERT_EQ(run(dir, {"p6.txt", "--catalogue=or.tsv", "--where", "generating", "non-antichain", "or", "first-of-size",
                      "--summary=or.json", "--threads=1"})
                .status,
            0);
  const auto either = tsvRows(dir.read("or.tsv"));
  std::map<std::string, std::size_t> firstOfSize;
  std::size_t nonAntichains = 0;
  for (std::size_t i = 0; i < either.size(); ++i) {
    firstOfSize.emplace(either[i][2], i);
    if (either[i][2] == "203" && either[i][5] == "no") ++nonAntichains;
  }
  EXPECT_EQ(nonAntichains, 3u);
  EXPECT_EQ(firstOfSize.size(), nlohmann::json::parse(dir.read("or.json"))["histogram"].size());
  const bool firstIsNonAntichain = either[firstOfSize["203"]][5] == "no";
  EXPECT_EQ(either.size(), firstOfSize.size() + nonAntichains - (firstIsNonAntichain ? 1 : 0));
  ASSERT_EQ(run(dir, {"p6.txt", "--catalogue=or2.tsv", "--where", "generating", "non-antichain", "or", "first-of-size",
                      "--summary=or2.json", "--threads=2"})
                .status,
            0);
  EXPECT_EQ(dir.read("or2.tsv"), dir.read("or.tsv"));
  // Its journal too: the records, and the catalogue marks in them, come in unit order.
  EXPECT_EQ(dir.read("or2.json.journal"), dir.read("or.json.journal"));

  ASSERT_EQ(run(dir, {"p5.txt", "3", "--catalogue=t.tsv", "--where=size>=40", "--where=type=1-2-3"}).status, 0);
  for (const auto& row : tsvRows(dir.read("t.tsv"))) {
    EXPECT_GE(std::stoi(row[2]), 40);
    EXPECT_EQ(row[6], "1-2-3");
  }

  struct Case { const char* why; std::vector<std::string> args; const char* message; };
  const Case refused[] = {
      {"it exists", {"p6.txt", "--catalogue=gen.tsv", "--summary=z.json"}, "\"gen.tsv\" exists; it is never overwritten"},
      {"an unknown condition", {"p5.txt", "--catalogue=c.tsv", "--where=big"}, "--where big: not one of"},
      {"a type of other k", {"p5.txt", "--catalogue=c.tsv", "--where=type=1-2"}, "a type lists 4 block counts"},
      {"no catalogue", {"p5.txt", "--where=generating"}, "belong to --catalogue"},
      {"or with nothing before it", {"p5.txt", "--catalogue=c.tsv", "--where", "or", "generating"}, "\"or\" stands between"},
      {"or with nothing after it", {"p5.txt", "--catalogue=c.tsv", "--where", "generating", "or"}, "\"or\" stands between"},
      {"by extensions", {"p5.txt", "--catalogue=c.tsv", "--method=extensions"}, "a catalogue needs --method=orbits"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.why);
    const Outcome bad = run(dir, c.args);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.tsv")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("p5_k4.journal")));
}

// Killed mid-run, a run with a catalogue resumes where its journal ends and
// leaves the very file an uninterrupted run writes; a catalogue edited in
// between is refused, not continued.
TEST_F(CensusRun, AResumedCatalogueEqualsAnUninterruptedOne) {
  // The first orbit of each size is listed once: the resumed run learns the
  // sizes met from the catalogue it keeps.
  const std::vector<std::string> args = {"p6.txt", "--where=size>=30", "--where=or", "--where=first-of-size",
                                         "--threads=2"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = args;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  const Outcome w = run(dir, with({"--catalogue=whole.tsv", "--summary=whole.json"}));
  ASSERT_EQ(w.status, 0) << w.err;
  const std::string whole = dir.read("whole.tsv");
  // The catalogue's length the journal's last whole record vouches for.
  auto vouched = [&] {
    const std::string j = dir.read("part.json.journal");
    const std::size_t end = j.rfind('\n', j.size() - 2);
    const std::size_t at = j.find(" c=", end == std::string::npos ? 0 : end);
    return at == std::string::npos ? std::size_t{0} : std::stoul(j.substr(at + 3));
  };
  const std::size_t header = whole.find('\n') + 1;
  Outcome stopped;
  for (int attempt = 0; attempt < 10 && (stopped.status != 128 + SIGKILL || vouched() <= header); ++attempt) {
    // A run that ended before the kill leaves its summary: gone too.
    for (const char* f : {"part.tsv", "part.json", "part.json.journal"}) std::remove(dir.file(f).c_str());
    const pid_t pid = start(dir, with({"--catalogue=part.tsv", "--summary=part.json"}));
    while (lineCount(dir.read("part.json.journal")) < 40) std::this_thread::sleep_for(std::chrono::microseconds(100));
    kill(pid, SIGKILL);
    stopped = finish(dir, pid);
  }
  ASSERT_EQ(stopped.status, 128 + SIGKILL);
  const std::string journal = dir.read("part.json.journal");
  const std::string part = dir.read("part.tsv");
  ASSERT_LT(part.size(), whole.size());
  const std::size_t length = vouched();
  ASSERT_GT(length, header);

  // Edited by hand inside what the journal vouches for: a member changed.
  // (A file cut short is taken for a crash: the records beyond it are done again.)
  std::remove(dir.file("part.tsv").c_str());
  std::string edited = part;
  edited[header] = edited[header] == '1' ? '2' : '1';
  dir.write("part.tsv", edited);
  const Outcome refused = run(dir, with({"--catalogue=part.tsv", "--summary=part.json", "--resume"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("is not what the census wrote"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.read("part.json.journal"), journal);

  // As the kill left it, with lines beyond the last record: cut back and continued.
  std::remove(dir.file("part.tsv").c_str());
  dir.write("part.tsv", part + "1,2,3");
  const Outcome resumed = run(dir, with({"--catalogue=part.tsv", "--summary=part.json", "--resume"}));
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(dir.read("part.tsv") == whole);
  EXPECT_EQ(figures(resumed.out), figures(w.out));

  // Resumed without the catalogue, or with another filter: refused.
  for (const char* f : {"part.json"}) std::remove(dir.file(f).c_str());
  const Outcome other = run(dir, {"p6.txt", "--summary=part.json", "--resume"});
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("made with the catalogue tsv:size>=30|first-of-size, this run is without one"), std::string::npos)
      << other.err;
}

// A journal of the first format (extensions, no orbit counts or strata): a
// --check reads it, and --resume goes on with it in its own format, saying so.
TEST_F(CensusRun, GoesOnWithAJournalOfTheFirstFormat) {
  const Outcome fresh = run(dir, {"p5.txt", "3", "--method=extensions", "--summary=x.json"});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  // The same journal as the first format wrote it, the later half of its units missing.
  const Equ e(5);
  const ClosureEngine engine(e);
  const Census census(engine, 3, CensusMethod::Extensions);
  JournalHeader h;
  h.listName = "p5.txt";
  h.listHash = fnv64(partitionListText(5));
  h.n = 5;
  h.N = 52;
  h.k = 3;
  h.units = census.unitCount();
  h.format = kJournalFormatExtensions;
  h.method = CensusMethod::Extensions;
  std::string old = journalHeaderLine(h);
  auto ws = census.makeWorkspace();
  CensusCounts counts;
  for (std::int64_t u = 0; u < census.unitCount() / 2; ++u) {
    census.runUnit(u, counts, *ws);
    old += journalRecord(u, counts, kJournalFormatExtensions);
  }
  ASSERT_EQ(old.find(" q="), std::string::npos);
  dir.write("r.json.journal", old);
  const Outcome check = run(dir, {"p5.txt", "3", "--summary=r.json", "--check=100"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("(first format, by extensions) (seed 1): all agree"), std::string::npos) << check.out;
  const Outcome asked = run(dir, {"p5.txt", "3", "--summary=r.json", "--resume", "--method=orbits"});
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.err.find("was made by extensions, not by orbits: leave out --method"), std::string::npos) << asked.err;
  const Outcome resumed = run(dir, {"p5.txt", "3", "--resume", "--summary=r.json"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("is of the first format"), std::string::npos) << resumed.err;
  EXPECT_EQ(dir.read("r.json.journal").find(" q="), std::string::npos);
  nlohmann::json a = nlohmann::json::parse(dir.read("x.json")), b = nlohmann::json::parse(dir.read("r.json"));
  a.erase("strata");
  // Records of the first format do not keep the minimal generating sets:
  // the resumed run leaves them out rather than report a part of them.
  EXPECT_FALSE(b.contains("minimal_generating"));
  a.erase("minimal_generating");
  for (const char* key : {"elapsed_seconds", "units_from_journal"}) {
    a.erase(key);
    b.erase(key);
  }
  EXPECT_EQ(a, b);
}

TEST_F(CensusRun, StoppedAndResumedEqualsAnUninterruptedRun) {
  const Outcome whole = run(dir, {"p6.txt", "--threads=1", "--summary=whole.json"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::size_t units = lineCount(dir.read("whole.json.journal")) - 1;

  // Stopped once a few units are in the journal: killed outright, or
  // interrupted, which ends after the units in hand with status 130. A run
  // that ended before the signal proves nothing, so it is tried again.
  struct Stop { int signal; int status; };
  for (const Stop stop : {Stop{SIGKILL, 128 + SIGKILL}, Stop{SIGINT, 130}}) {
    SCOPED_TRACE(stop.signal);
    std::remove(dir.file("part.json.journal").c_str());
    Outcome stopped;
    for (int attempt = 0; attempt < 5 && stopped.status != stop.status; ++attempt) {
      std::remove(dir.file("part.json.journal").c_str());
      const pid_t pid = start(dir, {"p6.txt", "--threads=2", "--summary=part.json"});
      while (lineCount(dir.read("part.json.journal")) < 4) std::this_thread::sleep_for(std::chrono::microseconds(100));
      kill(pid, stop.signal);
      stopped = finish(dir, pid);
    }
    ASSERT_EQ(stopped.status, stop.status) << stopped.err;
    ASSERT_LT(lineCount(dir.read("part.json.journal")) - 1, units);

    const Outcome resumed = run(dir, {"p6.txt", "--threads=2", "--summary=part.json", "--resume"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("resuming"), std::string::npos);
    EXPECT_EQ(figures(resumed.out), figures(whole.out));
    EXPECT_EQ(lineCount(dir.read("part.json.journal")) - 1, units);
    std::remove(dir.file("part.json").c_str());
  }
}

TEST_F(CensusRun, DropsADamagedLastRecord) {
  ASSERT_EQ(run(dir, {"p5.txt", "3"}).status, 0);
  const std::string whole = run(dir, {"p5.txt", "3", "--summary=x.json"}).out;
  const std::string journal = dir.read("p5_k3.journal");
  // The last record cut in the middle, as a kill during its write leaves it.
  std::remove(dir.file("p5_k3.journal").c_str());
  dir.write("p5_k3.journal", journal.substr(0, journal.size() - 10));
  const Outcome r = run(dir, {"p5.txt", "3", "--resume"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("last record of \"p5_k3.journal\" was damaged and is dropped"), std::string::npos) << r.err;
  EXPECT_EQ(figures(r.out), figures(whole));
  EXPECT_EQ(lineCount(dir.read("p5_k3.journal")), lineCount(journal));
}

TEST_F(CensusRun, ChecksFinishedUnitsAgainstTheirRecords) {
  ASSERT_EQ(run(dir, {"p5.txt", "3"}).status, 0);
  const std::string journal = dir.read("p5_k3.journal");
  const std::size_t units = lineCount(journal) - 1;
  const Outcome good = run(dir, {"p5.txt", "3", "--check=1000", "--threads=2"});
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find("checked " + std::to_string(units) + " of " + std::to_string(units) +
                          " finished units of \"p5_k3.journal\" (seed 1): all agree"),
            std::string::npos)
      << good.out;

  // One set moved to the next size in a record whose checksum is intact: the
  // journal reads as sound, and only recomputing the unit shows the fault.
  const std::size_t from = journal.find('\n', journal.find('\n') + 1) + 1;
  const std::size_t to = journal.find('\n', from);
  std::int64_t unit = 0;
  CensusCounts counts;
  ASSERT_TRUE(parseJournalRecord(std::string_view(journal).substr(from, to - from), 52, unit, counts));
  std::size_t c = 0;
  while (counts.sizes[c] == 0) ++c;
  --counts.sizes[c];
  ++counts.sizes[c + 1];
  std::remove(dir.file("p5_k3.journal").c_str());
  dir.write("p5_k3.journal", journal.substr(0, from) + journalRecord(unit, counts) + journal.substr(to + 1));
  const Outcome bad = run(dir, {"p5.txt", "3", "--check=1000"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("unit " + std::to_string(unit) + " differs from its record"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("1 differ from their records"), std::string::npos) << bad.out;

  const Outcome none = run(dir, {"p5.txt", "4", "--check=5"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no journal \"p5_k4.journal\" to check"), std::string::npos) << none.err;
}

TEST_F(CensusRun, RefusesAJournalOfAnotherRun) {
  ASSERT_EQ(run(dir, {"p5.txt", "--summary=s.json"}).status, 0);
  std::remove(dir.file("s.json").c_str());
  // The same list with other header text is another file.
  std::string other = partitionListText(5);
  other.insert(0, "x");
  dir.write("q5.txt", other);
  struct Case { const char* why; std::vector<std::string> args; const char* message; };
  const Case cases[] = {
      {"other k", {"p5.txt", "3", "--summary=s.json", "--resume"}, "of n=5, k=4, not of n=5, k=3"},
      {"other list file", {"q5.txt", "--summary=s.json", "--resume"}, "another list file"},
      {"other n", {"p6.txt", "--summary=s.json", "--resume"}, "of n=5, k=4, not of n=6, k=4"},
      {"other k, no --resume", {"p5.txt", "3", "--summary=s.json"}, "of n=5, k=4, not of n=5, k=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Outcome r = run(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The same command after a finished run gives the same figures from the
// journal, which stays as it was, and writes the summary only where there is
// none; a journal with units to do is continued only by --resume.
TEST_F(CensusRun, TheSameCommandAgainTakesTheFiguresOfAFinishedJournal) {
  const Outcome first = run(dir, {"p5.txt", "4"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string journal = dir.read("p5_k4.journal");
  const Outcome again = run(dir, {"p5.txt", "4"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(figures(again.out), figures(first.out));
  EXPECT_NE(again.err.find("the journal \"p5_k4.journal\" holds every unit"), std::string::npos) << again.err;
  EXPECT_EQ(dir.read("p5_k4.journal"), journal);

  ASSERT_EQ(run(dir, {"p5.txt", "3", "--summary=s.json"}).status, 0);
  const std::string summary = dir.read("s.json");
  const Outcome kept = run(dir, {"p5.txt", "3", "--summary=s.json"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.err.find("the summary file \"s.json\" exists; it is left as it is"), std::string::npos) << kept.err;
  EXPECT_EQ(dir.read("s.json"), summary);
  std::remove(dir.file("s.json").c_str());
  ASSERT_EQ(run(dir, {"p5.txt", "3", "--summary=s.json"}).status, 0);
  const auto before = nlohmann::json::parse(summary), after = nlohmann::json::parse(dir.read("s.json"));
  for (const char* key : {"t", "g", "S", "histogram", "strata"}) EXPECT_EQ(after[key], before[key]) << key;
  EXPECT_EQ(after["units_from_journal"], after["units"]);

  // One record short: refused, the journal untouched, until --resume.
  const std::string shorter = journal.substr(0, journal.rfind('\n', journal.size() - 2) + 1);
  dir.write("p5_k4.journal", shorter);
  const Outcome unfinished = run(dir, {"p5.txt", "4"});
  EXPECT_EQ(unfinished.status, 1);
  const std::size_t units = lineCount(journal) - 1;
  EXPECT_NE(unfinished.err.find("the journal \"p5_k4.journal\" exists and is not finished (" +
                                std::to_string(units - 1) + " of " + std::to_string(units) +
                                " units): --resume continues it, or remove it to start afresh"),
            std::string::npos)
      << unfinished.err;
  EXPECT_EQ(unfinished.out, "");
  EXPECT_EQ(dir.read("p5_k4.journal"), shorter);
  const Outcome resumed = run(dir, {"p5.txt", "4", "--resume"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(figures(resumed.out), figures(first.out));
}

// One writer per journal: a second --resume beside a live run is refused at
// once, naming the journal, and leaves it to the live run, whose records stay
// whole; a --check beside it only reads, and runs.
TEST_F(CensusRun, ASecondWriterIsRefusedAReaderIsNot) {
  // Part(6), k = 5 on one thread: some seconds.
  const pid_t live = start(dir, {"p6.txt", "5", "--threads=1"});
  while (lineCount(dir.read("p6_k5.journal")) < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(live, SIGSTOP);  // however fast the machine, the run is live meanwhile

  const auto t0 = std::chrono::steady_clock::now();
  const Outcome second = run(dir, {"p6.txt", "5", "--resume", "--threads=1"}, "2");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "refused before any unit";
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("cannot resume from \"p6_k5.journal\": it is in use by another run"), std::string::npos)
      << second.err;
  EXPECT_EQ(second.out, "");
  const Outcome check = run(dir, {"p6.txt", "5", "--check=2", "--threads=1"}, "3");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("checked 2 of "), std::string::npos) << check.out;

  kill(live, SIGCONT);
  kill(live, SIGINT);
  const Outcome stopped = finish(dir, live);
  EXPECT_EQ(stopped.status, 130) << stopped.err;
  const std::string journal = dir.read("p6_k5.journal");
  std::istringstream lines(journal.substr(journal.find('\n') + 1));
  std::string line;
  std::size_t records = 0;
  while (std::getline(lines, line)) {
    std::int64_t unit = 0;
    CensusCounts counts;
    EXPECT_TRUE(parseJournalRecord(line, 203, unit, counts)) << "record " << records << ": " << line;
    ++records;
  }
  EXPECT_GE(records, 2u);
}

// What the system does to a run: out of memory, a full disk or a file-size
// limit under standard output, a pipe closed by its reader. Each is the error
// stop, 217, with its plain message; none an abort or a death by a signal.
TEST_F(CensusRun, ProcessFailuresAreErrorStops) {
  struct Case {
    const char* what;
    std::string script;
    const char* message;
  };
  dir.write("p8.txt", partitionListText(8));
  std::vector<Case> cases = {
      {"a full disk", "\"$BIN/kspan-census\" p5.txt 3 >/dev/full 2>err.txt", "Disk Full"},
      {"a file-size limit", "ulimit -f 1; \"$BIN/kspan-census\" p5.txt 4 >out.txt 2>err.txt", "Disk Full"},
      {"a closed pipe", "{ sleep 0.5; exec \"$BIN/kspan-census\" p5.txt 4 --summary=pipe.json 2>err.txt; } | true; "
                        "exit ${PIPESTATUS[0]}",
       "The console output was closed"},
  };
#if !defined(__SANITIZE_ADDRESS__)
  cases.push_back({"out of memory", "ulimit -v 60000; \"$BIN/kspan-census\" p8.txt >out.txt 2>err.txt", "Not enough memory"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* journal : {"p5_k3.journal", "p5_k4.journal", "pipe.json.journal", "p8_k4.journal"}) {
      std::remove(dir.file(journal).c_str());
    }
    EXPECT_EQ(runShell(c.script, dir.path()), 217);
    EXPECT_NE(dir.read("err.txt").find(std::string("kspan-census: platform error: ") + c.message), std::string::npos)
        << dir.read("err.txt");
  }
}

// A summary that cannot be finished leaves no file, empty or partial: here
// the journal takes one page of the disk and the summary gets one of its two.
TEST_F(CensusRun, AFullDiskLeavesNoSummary) {
  const SmallDisk disk(8192);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string name = disk.file("s.json");
  const Outcome r = run(dir, {"p5.txt", "3", "--summary=" + name});
  EXPECT_EQ(r.status, 217);
  EXPECT_NE(r.err.find("kspan-census: platform error: Disk Full: the summary file \"" + name + "\" was not written"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_NE(r.out.find("kspan-census of p5.txt"), std::string::npos) << "the report comes first";
}

// A journal whose header could not be written is no dead end: on a full
// disk none is left, and one left empty or cut inside its first line (a kill
// in that instant, or an earlier version) is started afresh, with or
// without --resume.
TEST_F(CensusRun, AJournalWithoutAWholeHeaderIsNothingToResume) {
  const std::string whole = run(dir, {"p5.txt", "3"}).out;
  std::remove(dir.file("p5_k3.journal").c_str());
  for (const std::string& left : {std::string(), std::string("kspan-census jour")}) {
    for (const bool resume : {false, true}) {
      SCOPED_TRACE("\"" + left + "\"" + (resume ? " --resume" : ""));
      dir.write("p5_k3.journal", left);
      const Outcome r = run(dir, resume ? std::vector<std::string>{"p5.txt", "3", "--resume"}
                                        : std::vector<std::string>{"p5.txt", "3"});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("holds no whole header"), std::string::npos) << r.err;
      EXPECT_EQ(figures(r.out), figures(whole));
      EXPECT_EQ(dir.read("p5_k3.journal").rfind("kspan-census journal 2 ", 0), 0u);
      std::remove(dir.file("p5_k3.journal").c_str());
    }
  }

  const SmallDisk disk(0);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string name = disk.file("s.json");
  const Outcome full = run(dir, {"p5.txt", "3", "--summary=" + name});
  EXPECT_EQ(full.status, 217);
  EXPECT_NE(full.err.find("Disk Full: the journal \"" + name + ".journal\" could not be created"), std::string::npos)
      << full.err;
  EXPECT_FALSE(std::filesystem::exists(name + ".journal"));
  EXPECT_FALSE(std::filesystem::exists(name));
}

// The header names the catalogue's filter and what the records count: an
// edited one is refused, where a header written before it had a checksum is
// still read.
TEST_F(CensusRun, AnEditedJournalHeaderIsRefused) {
  const std::vector<std::string> first = {"p5.txt", "--catalogue=c.tsv", "--where=generating"};
  ASSERT_EQ(run(dir, first).status, 0);
  const std::string journal = dir.read("p5_k4.journal");
  const std::size_t headerEnd = journal.find('\n');
  const std::string header = journal.substr(0, headerEnd);
  ASSERT_EQ(header.substr(header.size() - 18, 2), " #") << header;
  const std::string unchecked = header.substr(0, header.size() - 18);
  std::string edited = header;
  edited.replace(edited.find("generating"), 10, "non-antichain");
  struct Case {
    const char* why;
    std::string header;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"edited filter", edited, {"p5.txt", "--catalogue=c.tsv", "--where=non-antichain", "--resume"}, 1,
       "does not match its checksum"},
      {"edited list name", header.substr(0, header.find(" list=")) + " list=q5.txt" + header.substr(header.rfind(" #")),
       first, 1, "does not match its checksum"},
      {"checksum cut short", header.substr(0, header.size() - 1), first, 1, "does not match its checksum"},
      {"written before the checksum", unchecked, first, 0, "holds every unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::remove(dir.file("p5_k4.journal").c_str());
    dir.write("p5_k4.journal", c.header + journal.substr(headerEnd));
    const Outcome r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A journal name taken by a FIFO or a folder: refused at once, with its own
// message, for --resume and --check alike; nothing waits on the FIFO.
TEST_F(CensusRun, AJournalThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(dir.file("p5_k3.journal").c_str(), 0644), 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("p5_k2.journal")));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"p5.txt", "3", "--resume"}, "cannot resume from \"p5_k3.journal\": it is not a regular file"},
      {{"p5.txt", "3", "--check=3"}, "the journal \"p5_k3.journal\" is not a regular file"},
      {{"p5.txt", "2", "--resume"}, "cannot resume from \"p5_k2.journal\": it is not a regular file"},
      {{"p5.txt", "2", "--check=3"}, "the journal \"p5_k2.journal\" is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = start(dir, c.args);
    int status = 0;
    // A FIFO would hold the run for ever; the bound only leaves room for a
    // start under the sanitizers on a busy machine.
    const auto limit = std::chrono::seconds(5);
    while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - t0 < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (std::chrono::steady_clock::now() - t0 >= limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running after 5 s";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(dir.read("err.txt").find(c.message), std::string::npos) << dir.read("err.txt");
  }
}

// What the user gives is checked before anything is computed and shown
// printable: a summary whose folder does not exist, escapes in a list name,
// a summary name or a seed never reach the terminal as they are.
TEST_F(CensusRun, RefusesBadPathsAndShowsValuesPrintable) {
  dir.write("\x1b[31mtaken.json", "{}");
  const Refusal cases[] = {
      {"a summary in a missing folder", {"p6.txt", "5", "--summary=nodir/s.json"},
       "the summary file \"nodir/s.json\" cannot be created: its folder does not exist"},
      {"escapes in the list name", {"\x1b[31mp5.txt"}, "cannot read the list file \"^[[31mp5.txt\""},
      {"escapes in the summary name", {"p5.txt", "--summary=\x1b[31mtaken.json"},
       "the summary file \"^[[31mtaken.json\" exists"},
      {"escapes in the seed", {"p5.txt", "--check=1", "--seed=\x1b[31m"}, "^[[31m"},
  };
  for (const Refusal& c : cases) {
    const Outcome r = expectRefusedBeforeTheRun(c);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("p6_k5.journal")));
}

// Two names of one file among the catalogue, the summary and the journal are
// refused before the census runs, and nothing is created.
TEST_F(CensusRun, RefusesOneFileForTwoOutputs) {
  ASSERT_EQ(::symlink(".", dir.file("here").c_str()), 0);
  const Refusal cases[] = {
      {"catalogue and summary", {"p6.txt", "--summary=x.json", "--catalogue=x.json"},
       "--catalogue \"x.json\" and --summary \"x.json\" are the same file"},
      {"the same entry written two ways", {"p6.txt", "--summary=x.json", "--catalogue=./x.json"},
       "--catalogue \"./x.json\" and --summary \"x.json\""},
      {"catalogue and the summary's journal", {"p6.txt", "--summary=x.json", "--catalogue=x.json.journal"},
       "--catalogue \"x.json.journal\" is the journal \"x.json.journal\" (named after --summary)"},
      {"catalogue and the list's journal", {"p6.txt", "--catalogue=p6_k4.journal"},
       "--catalogue \"p6_k4.journal\" is the journal \"p6_k4.journal\""},
      {"through a link to the folder", {"p6.txt", "--summary=here/x.json", "--catalogue=x.json.journal"},
       "--catalogue \"x.json.journal\" is the journal \"here/x.json.journal\""},
  };
  for (const Refusal& c : cases) {
    expectRefusedBeforeTheRun(c);
    for (const char* name : {"x.json", "x.json.journal", "p6_k4.journal"}) {
      EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << c.why << ": " << name;
    }
  }
}

// --lattice-types: each line's key is the one `equspan span` prints for its
// set (a generating one included, Equ(5) labelled once), in TSV and JSON;
// the journal names the lines' form, so a catalogue with keys goes on only
// with keys, and a resumed one learns its sizes met from lines of eight fields.
TEST_F(CensusRun, CataloguesTheLatticeTypeOfEachOrbit) {
  const std::string equspan = std::string(EQUSPAN_BIN_DIR) + "/equspan";
  const auto spanKey = [&](const std::vector<std::string>& members) {
    std::vector<std::string> args = {"span", "5"};
    args.insert(args.end(), members.begin(), members.end());
    const std::string out = runPlain(equspan, args, nullptr).output;
    const std::size_t at = out.find("type: ");
    return at == std::string::npos ? out : out.substr(at + 6, out.find('\n', at) - at - 6);
  };
  const std::vector<std::string> args = {"p5.txt", "--catalogue=c.tsv", "--where", "first-of-size", "--lattice-types"};
  ASSERT_EQ(run(dir, args).status, 0);
  const std::string text = dir.read("c.tsv");
  EXPECT_EQ(text.substr(0, text.find('\n')), "members\tpartitions\tsize\torbit_size\tstabiliser\tantichain\ttype\tlattice_type");
  const auto rows = tsvRows(text);
  ASSERT_GE(rows.size(), 20u);
  bool generating = false;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 8u);
    std::vector<std::string> members;
    std::istringstream list(row[0]);
    for (std::string m; std::getline(list, m, ',');) members.push_back(m);
    EXPECT_EQ(row[7], spanKey(members)) << row[0];
    generating = generating || row[2] == "52";
  }
  EXPECT_TRUE(generating);

  ASSERT_EQ(run(dir, {"p5.txt", "3", "--catalogue=c.jsonl", "--json", "--where", "size>=6", "--lattice-types"}).status, 0);
  std::istringstream lines(dir.read("c.jsonl"));
  int checked = 0;
  for (std::string line; std::getline(lines, line) && checked < 5; ++checked) {
    const nlohmann::json j = nlohmann::json::parse(line);
    std::vector<std::string> members;
    for (const auto& m : j["members"]) members.push_back(std::to_string(m.get<int>()));
    EXPECT_EQ(j["lattice_type"], spanKey(members)) << line;
  }
  EXPECT_EQ(checked, 5);

  // The journal cut back to its first six units, which list most sizes: the
  // catalogue is continued to the same file, none of them listed again.
  const std::string journal = dir.read("p5_k4.journal");
  std::size_t cut = 0;
  for (int line = 0; line < 7; ++line) cut = journal.find('\n', cut) + 1;
  dir.write("p5_k4.journal", journal.substr(0, cut));
  const Outcome plain = run(dir, {"p5.txt", "--catalogue=c.tsv", "--where", "first-of-size", "--resume"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.err.find("with the catalogue tsv+lattice-types:first-of-size, this run is with tsv:first-of-size"),
            std::string::npos)
      << plain.err;
  std::vector<std::string> resume = args;
  resume.push_back("--resume");
  const Outcome resumed = run(dir, resume);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(dir.read("c.tsv"), text);
}

// --containing against a pass over every 4-set of Part(5) that holds the
// partitions (given by index, in block notation, twice): the sets' figures
// closed anew, the orbits as the library's census of such sets counts them.
TEST_F(CensusRun, CountsTheSetsContainingGivenPartitions) {
  const Equ e(5);
  const std::vector<std::vector<std::string>> cases = {{"3"}, {"13|245"}, {"12|34", "3", "1|2|34|5"}};
  for (const auto& given : cases) {
    std::vector<std::string> args = {"p5.txt", "4", "--summary=s.json"};
    std::vector<std::int32_t> q;
    for (const std::string& p : given) {
      args.push_back("--containing=" + p);
      q.push_back(e.parseIndex(p));
    }
    std::sort(q.begin(), q.end());
    q.erase(std::unique(q.begin(), q.end()), q.end());
    SCOPED_TRACE(args.back());
    const Outcome r = run(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(dir.read("s.json"));
    for (const char* name : {"s.json", "s.json.journal"}) std::remove(dir.file(name).c_str());

    // Every 4-set holding q, closed in one batch.
    std::vector<std::int32_t> flat;
    std::vector<std::int32_t> set(4);
    for (set[0] = 1; set[0] <= e.N(); ++set[0]) {
      for (set[1] = set[0] + 1; set[1] <= e.N(); ++set[1]) {
        for (set[2] = set[1] + 1; set[2] <= e.N(); ++set[2]) {
          for (set[3] = set[2] + 1; set[3] <= e.N(); ++set[3]) {
            if (std::includes(set.begin(), set.end(), q.begin(), q.end())) flat.insert(flat.end(), set.begin(), set.end());
          }
        }
      }
    }
    const std::vector<std::int32_t> sizes = spanSizes(e, flat, 4, 2);
    std::map<std::int32_t, std::uint64_t> histogram;
    std::uint64_t g = 0, S = 0, nonAntichain = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      ++histogram[sizes[i]];
      S += static_cast<std::uint64_t>(sizes[i]);
      if (sizes[i] != e.N()) continue;
      ++g;
      if (!comparablePairs(e, std::span<const std::int32_t>(flat).subspan(4 * i, 4)).empty()) ++nonAntichain;
    }
    EXPECT_EQ(j["t"], std::to_string(sizes.size()));
    EXPECT_EQ(j["g"], std::to_string(g));
    EXPECT_EQ(j["S"], std::to_string(S));
    EXPECT_EQ(j["non_antichain_generating"], std::to_string(nonAntichain));
    std::map<std::int32_t, std::uint64_t> reported;
    for (const auto& h : j["histogram"]) reported[h["size"].get<std::int32_t>()] = std::stoull(h["sets"].get<std::string>());
    EXPECT_EQ(reported, histogram);

    CensusOptions options;
    options.containing = q;
    const CensusFigures f = census(e, 4, options);
    EXPECT_EQ(j["set_orbits"], std::to_string(f.setOrbits));
    EXPECT_EQ(j["generating_orbits"], std::to_string(f.generatingOrbits));
    EXPECT_EQ(j["containing"], q);
    std::vector<std::string> texts;
    for (const std::int32_t x : q) texts.push_back(e[x].text());
    EXPECT_EQ(j["containing_partitions"], texts);
    const std::string jj = std::to_string(q.size());
    EXPECT_NE(r.out.find("\nt = C(N-" + jj + ", k-" + jj + ") = " + std::to_string(sizes.size()) + " 4-element subsets containing"),
              std::string::npos)
        << r.out;
  }
}

// Without --summary the census of the sets containing partitions keeps a
// journal of its own name, beside the plain census's. Named after one
// summary, a journal counts the sets of its own partitions: a run with
// others, or with none, is refused saying what the journal was started
// with, and a plain journal (its header without the field) counts every set.
// The same partition written another way is the same run; a check
// recomputes the journal's units as they were counted.
TEST_F(CensusRun, AJournalGoesOnOnlyWithItsOwnPartitions) {
  ASSERT_EQ(run(dir, {"p5.txt", "3", "--containing=18", "--containing=3"}).status, 0);
  ASSERT_NE(dir.read("p5_k3_containing-3-18.journal"), "");
  ASSERT_EQ(run(dir, {"p5.txt", "3"}).status, 0);
  ASSERT_EQ(dir.read("p5_k3.journal").find("containing"), std::string::npos);

  ASSERT_EQ(run(dir, {"p5.txt", "3", "--containing=3", "--summary=c.json"}).status, 0);
  ASSERT_EQ(run(dir, {"p5.txt", "2", "--summary=p.json"}).status, 0);
  // The journals stay; the summaries would refuse the runs below first.
  std::remove(dir.file("c.json").c_str());
  std::remove(dir.file("p.json").c_str());
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"p5.txt", "3", "--resume", "--summary=c.json"},
       1,
       "the journal was started with --containing=3, this run has no --containing"},
      {{"p5.txt", "3", "--containing=18", "--summary=c.json"},
       1,
       "the journal was started with --containing=3, this run has --containing=18"},
      {{"p5.txt", "3", "--resume", "--containing=3", "--containing=18", "--summary=c.json"},
       1,
       "started with --containing=3, this run has --containing=3 --containing=18"},
      {{"p5.txt", "2", "--resume", "--containing=3", "--summary=p.json"},
       1,
       "started with no --containing, this run has --containing=3"},
      {{"p5.txt", "3", "--containing=1|2|34|5", "--summary=c.json"}, 0, "holds every unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    const Outcome r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.out, "");
    }
  }
  const Outcome check = run(dir, {"p5.txt", "3", "--check=4", "--summary=c.json"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("checked 4 of 7 finished units of \"c.json.journal\" (seed 1): all agree"),
            std::string::npos)
      << check.out;
}

TEST_F(CensusRun, RefusesBadUse) {
  struct Case { const char* why; std::vector<std::string> args; int status; const char* message; };
  const Case cases[] = {
      {"k too large", {"p5.txt", "9"}, 1, "k"},
      {"no list file", {}, 1, "list"},
      {"missing list file", {"none.txt"}, 1, "cannot read the list file \"none.txt\""},
      {"threads 0", {"p5.txt", "--threads=0"}, 1, "threads"},
      {"a partition outside the list", {"p5.txt", "--containing=53"}, 1, "--containing=53: index 53 is outside 1..52"},
      {"a partition that is no partition", {"p5.txt", "--containing=12|3x"}, 1, "--containing=12|3x: partition"},
      {"a partition and a catalogue", {"p5.txt", "--containing=3", "--catalogue=c.tsv"}, 1, "takes no --containing"},
      {"a partition by extensions", {"p5.txt", "--containing=3", "--method=extensions"}, 1,
       "--containing counts by orbits only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Outcome r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const Outcome help = run(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--resume"), std::string::npos);
  EXPECT_NE(run(dir, {"--version"}).out.find("kspan-census "), std::string::npos);
}

}  // namespace
}  // namespace equ
