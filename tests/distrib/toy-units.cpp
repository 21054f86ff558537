// toy-units.cpp - a tiny census for the tests of runUnits under mpirun: unit i is worth 7 i^2 + 3,
// rank 0 keeps a journal of finished units and prints the total; faults on request.
//   toy-units <units> [--threads=K] [--sleep-ms=M] [--journal=FILE] [--resume]
//             [--die-rank=R --die-after=K] [--fail-unit=X] [--grace-ms=G] [--garble-rank=R]
#include <unistd.h>

#include <any>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "distrib/units.hpp"

namespace {

// Set from the signal handler and handed to runUnits as options.stop, so a SIGTERM or SIGINT on
// any rank asks the run to stop; it is atomic because the handler writes it while the unit threads
// read it.
std::atomic<bool> stopFlag{false};
extern "C" void onSignal(int) { stopFlag = true; }

// Gives the integer after "name=" from the first argument that starts with it, or otherwise when
// none does; a bare "--sleep-ms" does not match, and "--threads=x" makes std::stoll throw, which
// ends the program.
std::int64_t option(int argc, char** argv, const std::string& name, std::int64_t otherwise) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind(name + "=", 0) == 0) return std::stoll(a.substr(name.size() + 1));
  }
  return otherwise;
}

// Gives the text after "name=", "yes" for the bare flag, and an empty string when it is absent; so
// "--resume" alone turns resume on.
std::string textOption(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
    if (a == name) return "yes";
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace equ;
  const ProcessGroup& group = startProcessGroup();
  if (!group.problem.empty()) {
    if (group.rank == 0) std::cerr << "toy-units: " << group.problem << "\n";
    return 1;
  }
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  // The first argument is the unit count whatever it holds; an option in its place makes
  // std::stoll throw.
  const std::int64_t count = std::stoll(argv[1]);
  const auto sleepMs = option(argc, argv, "--sleep-ms", 0);
  const auto dieRank = option(argc, argv, "--die-rank", -1);
  const auto dieAfter = option(argc, argv, "--die-after", 0);
  const auto failUnit = option(argc, argv, "--fail-unit", -1);
  const auto garbleRank = option(argc, argv, "--garble-rank", -1);
  const std::string journalName = textOption(argc, argv, "--journal");
  const bool resume = !textOption(argc, argv, "--resume").empty();

  // Counts units begun on this rank across all its threads. The post-increment compares the count
  // before this unit, so --die-after=3 lets counts 0, 1 and 2 pass and dies in the fourth unit.
  std::atomic<std::int64_t> started{0};
  const UnitRun run = [&](std::int64_t id, int) {
    if (group.rank == dieRank && started++ == dieAfter) {
      std::cerr << "toy-units: rank " << group.rank << " dies in unit " << id << std::endl;
      // SIGKILL cannot be caught, so the rank ends with no cleanup, as a crash would.
      std::raise(SIGKILL);
    }
    if (id == failUnit) throw std::runtime_error("no value for this unit");
    if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    // For example, unit 4 is worth 7 * 16 + 3 = 115.
    return UnitResult(7 * id * id + 3);
  };
  // A value crosses between ranks as its decimal digits; a garbling rank
  // sends what no decode takes.
  UnitCodec codec;
  codec.encode = [&](std::int64_t, const UnitResult& value) {
    return group.rank == garbleRank ? std::string("garbled") : std::to_string(std::any_cast<std::int64_t>(value));
  };
  codec.decode = [](std::int64_t, std::string_view bytes) {
    std::int64_t value = 0;
    const auto r = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    // This rejects bytes with no leading digits and bytes with anything after the digits, as in
    // "12x". So "garbled" fails on its first byte.
    if (r.ec != std::errc() || r.ptr != bytes.data() + bytes.size()) {
      throw std::runtime_error("not a value: \"" + std::string(bytes) + "\"");
    }
    return UnitResult(value);
  };

  std::vector<WorkUnit> units;
  std::int64_t total = 0;
  std::FILE* journal = nullptr;
  // Only rank 0 builds the list and the journal. The other ranks pass an empty list to runUnits.
  if (group.rank == 0) {
    std::set<std::int64_t> finished;
    if (resume) {
      std::ifstream in(journalName);
      std::int64_t id = 0, value = 0;
      // Each pair read counts as finished and adds its value to total, so a resumed total matches
      // an uninterrupted one; reading stops at the first line that does not parse.
      while (in >> id >> value) {
        finished.insert(id);
        total += value;
      }
    }
    for (std::int64_t id = 0; id < count; ++id) {
      if (!finished.count(id)) units.push_back({id, static_cast<double>(id)});
    }
    // "wx" fails when the file already exists, so a fresh run never overwrites a journal; a resume
    // appends with "a".
    if (!journalName.empty()) journal = std::fopen(journalName.c_str(), resume ? "a" : "wx");
    if (!journalName.empty() && journal == nullptr) {
      std::cerr << "toy-units: cannot open " << journalName << "\n";
      return 1;
    }
  }
  // For each finished unit, adds its value and writes one journal line, flushed at once so a
  // killed run leaves only whole lines.
  const UnitDone done = [&](std::int64_t id, UnitResult&& result) {
    const std::int64_t value = std::any_cast<std::int64_t>(result);
    total += value;
    if (journal != nullptr) {
      std::fprintf(journal, "%lld %lld\n", static_cast<long long>(id), static_cast<long long>(value));
      std::fflush(journal);
    }
  };
  UnitsOptions options;
  options.threads = static_cast<int>(option(argc, argv, "--threads", 0));
  options.stop = &stopFlag;
  options.stopGrace = std::chrono::milliseconds(option(argc, argv, "--grace-ms", 300));
  const UnitsOutcome outcome = runUnits(units, run, done, codec, options);
  if (journal != nullptr) std::fclose(journal);
  if (outcome.end != UnitsEnd::Complete) {
    if (group.rank == 0) std::cerr << "toy-units: " << describeOutcome(outcome) << std::endl;
    // Ranks other than 0 leave with 0. Rank 0 leaves with 130 after a stop and 1 for any other
    // end.
    leaveProcess(group.rank != 0 ? 0 : outcome.end == UnitsEnd::Stopped ? 130 : 1);
  }
  // total includes the values read on resume, while the unit count covers only this run.
  if (group.rank == 0) std::cout << "total " << total << " units " << outcome.finished << std::endl;
  endProcessGroup();
  return 0;
}
