// units.hpp - independent units of work spread over threads and, under mpirun, over processes.
// Rank 0 hands units out (largest first, or in the order given) and receives every result; the
// others only compute. A run without mpirun is the group of one process, with the same books.
#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace equ {

// A unit of work: an id the run callback understands and its estimated cost
// (any unit of measure; only the order matters).
struct WorkUnit {
  std::int64_t id = 0;
  double cost = 0;
};

// A unit handed out and never finished, and the rank that held it.
struct LostUnit {
  std::int64_t id = 0;
  int rank = 0;
  bool operator==(const LostUnit&) const = default;
};

// The order units go out in, and reach the caller in.
enum class HandOut {
  // By falling cost (ties by id, so every run hands them out alike): the
  // longest units start first and none is left to run alone at the end.
  // Results reach the caller as they finish.
  LargestFirst,
  // In the order of the list, and results reach the caller in that order,
  // whatever order they finish in: for callers whose output depends on it.
  InOrder,
};

// The coordinator's books: which units are still to hand out, in the order
// they go out, and which rank holds each unit handed out. Ids must be distinct.
class UnitLedger {
 public:
  explicit UnitLedger(std::vector<WorkUnit> units, HandOut order = HandOut::LargestFirst);
  // The next unit for rank, recorded as held by it; none when all are out.
  std::optional<std::int64_t> take(int rank);
  // Records a result; false when rank did not hold that unit (a result never
  // asked for, or one sent twice), which must not be counted.
  bool finish(int rank, std::int64_t id);
  bool holds(int rank, std::int64_t id) const;
  // Every unit handed out and not finished, by rank, then id.
  std::vector<LostUnit> held() const;
  bool allFinished() const { return next_ == order_.size() && holder_.empty(); }
  // How many units went out so far, and the one that went out at position
  // (0 .. handedOut() - 1).
  std::size_t handedOut() const { return next_; }
  std::size_t size() const { return order_.size(); }
  std::int64_t at(std::size_t position) const { return order_[position]; }

 private:
  std::vector<std::int64_t> order_;
  std::size_t next_ = 0;
  std::map<std::int64_t, int> holder_;
};

// The processes of the run. Without mpirun (or in a build without MPI) it is
// this process alone, rank 0 of 1.
struct ProcessGroup {
  int rank = 0;
  int size = 1;
  bool mpi = false;      // MPI was started (the process was launched by mpirun or srun)
  std::string problem;   // set when the launch cannot work: tell the user and end with status 1
};

// Starts MPI when the environment says mpirun (or srun) launched the process,
// never otherwise: a plain run pays nothing for it. Call once, first in main,
// before any thread starts.
const ProcessGroup& startProcessGroup();
const ProcessGroup& processGroup();
// The orderly end of MPI after a run that ended with every rank: each rank
// calls it once before it returns from main. Nothing without MPI.
void endProcessGroup();
// Ends the process with status at once, for a run that stopped with units in
// progress: their threads may still be inside run, so no destructor of
// static objects may run under them. Flushes standard output and error,
// ends MPI when every rank answered the stop, then leaves (_exit).
[[noreturn]] void leaveProcess(int status);

// How a run of units ended.
enum class UnitsEnd {
  Complete,  // every unit finished and was passed to done
  Stopped,   // the stop flag was set on some rank (SIGTERM, Ctrl+C)
  Failed,    // a unit's run threw, or a rank broke the protocol
};

struct UnitsOutcome {
  UnitsEnd end = UnitsEnd::Complete;
  std::int64_t finished = 0;     // done calls made by this process
  std::vector<LostUnit> lost;    // rank 0: handed out, never finished, by rank and id
  std::vector<int> silentRanks;  // rank 0: ranks that did not answer the stop (dead, killed)
  std::string message;           // why the run stopped or failed, in words
  bool outOfMemory = false;      // the unit that failed the run ran out of memory
};

// What a computing thread reports for a unit that ran out of memory.
inline constexpr std::string_view kUnitOutOfMemory = "Not enough memory";

// A unit's result, a value of the caller's own type. Within a process it goes
// from the computing thread to done as it is: turning it into bytes and back
// would cost a share of the run for nothing. Only a result that crosses to
// rank 0 from another rank travels as bytes (UnitCodec).
using UnitResult = std::any;

// Computes one unit; runs on any thread of any rank, worker = 0 .. threads - 1.
using UnitRun = std::function<UnitResult(std::int64_t id, int worker)>;
// Receives a finished unit's result (it may move from it), on rank 0's
// calling thread, in the order the units finish (HandOut::InOrder: in the
// order of the list). An exception it throws fails the run (the unit counts
// as not finished).
using UnitDone = std::function<void(std::int64_t id, UnitResult&& result)>;

// A result as bytes between ranks, used under mpirun with more than one
// process and never otherwise. encode runs on the computing thread of the rank
// that computed the unit, decode on rank 0's calling thread; decode throws
// when the bytes are not a result of that unit (damaged on the way), which
// fails the run as an exception from done does. The ranks share one build,
// so the bytes need be understood by this build alone.
struct UnitCodec {
  std::function<std::string(std::int64_t id, const UnitResult& result)> encode;
  std::function<UnitResult(std::int64_t id, std::string_view bytes)> decode;
};

struct UnitsOptions {
  int threads = 0;  // computing threads on this process; 0: usableCpuCount()
  // Set by the caller's signal handler; any rank's stop stops every rank.
  const std::atomic<bool>* stop = nullptr;
  // How long rank 0 waits for the other ranks to answer a stop. mpirun sends
  // SIGKILL 1 s after its SIGTERM, so the answer and the report must fit in that.
  std::chrono::milliseconds stopGrace{300};
  // The longest wait between two looks for messages while the threads
  // compute: a rank looks again after 1 ms when something arrived, and waits
  // twice as long after each look that found nothing, up to this.
  std::chrono::milliseconds poll{50};
  // Units a rank holds beyond one per thread, so that a thread that
  // finishes finds its next unit waiting instead of waiting for the answer
  // from rank 0 (or, on rank 0, for its calling thread to wake).
  int prefetch = 1;
  HandOut handOut = HandOut::LargestFirst;
  // HandOut::InOrder: a result that finishes before its turn waits on rank 0
  // until the units before it have reached done. Units go out at most this
  // many per computing thread (of every rank, as far as known) beyond the
  // first one not yet done, so that a long unit holds back a bounded number
  // of results, not the whole run; threads past the bound wait.
  int windowPerThread = 32;
};

// Runs every unit once over the process group. Rank 0 passes the units and
// done; the other ranks pass an empty list, which they ignore, and receive
// their units from rank 0. After Complete every thread has ended; after
// Stopped or Failed threads may still be computing abandoned units: end the
// process with leaveProcess. A unit's run that throws fails the run, with its
// message and the unit id in outcome.message. Every rank passes the same
// codec; a group of more than one process without one is a logic_error.
UnitsOutcome runUnits(const std::vector<WorkUnit>& units, const UnitRun& run, const UnitDone& done,
                      const UnitCodec& codec, const UnitsOptions& options);

// "rank 1: unit 17; rank 2: units 4, 9" - the lost units in one line.
std::string describeLost(const std::vector<LostUnit>& lost);
// Why a run stopped, which ranks went silent with which units, and every
// unit not finished, in one line (empty for a complete run).
std::string describeOutcome(const UnitsOutcome& outcome);

}  // namespace equ
