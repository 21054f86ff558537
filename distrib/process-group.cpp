// process-group.cpp - the processes of a run and the hand-out of units over
// them: MPI started only under mpirun, rank 0 coordinating (handing out
// largest first or in order, collecting every result, stopping every rank),
// the other ranks computing, and the way out of a process that stopped mid-run.
// Only each process's calling thread talks MPI (MPI_THREAD_FUNNELED); computing threads never do.
#include "distrib/units.hpp"

#include <unistd.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "distrib/local-pool.hpp"
#include "platform/threads.hpp"

#if EQUSPAN_MPI
#include <mpi.h>
#endif

namespace equ {

namespace {

ProcessGroup group;
// False once a rank went silent: MPI_Finalize waits for every rank, so a
// process that leaves then must not call it.
bool finalizeSafe = true;

#if EQUSPAN_MPI
MPI_Comm unitsComm = MPI_COMM_NULL;
bool finalized = false;
#endif

using Clock = std::chrono::steady_clock;

// The CPUs this process may run on, so that P ranks on a node, each bound to
// its share by mpirun or the scheduler, start P x their share of threads and
// never more than the node's allocation.
int threadsOf(const UnitsOptions& options) { return options.threads > 0 ? options.threads : usableCpuCount(); }
bool stopSet(const UnitsOptions& options) { return options.stop != nullptr && options.stop->load(); }

std::string failureText(int rank, std::int64_t id, const std::string& what) {
  return "unit " + std::to_string(id) + " failed on rank " + std::to_string(rank) + ": " + what;
}

// The messages between rank 0 and the others. A result carries its unit id
// (8 bytes, the ranks share one byte order) before the caller's encoding of
// it; results of rank 0's own threads never become bytes.
enum Tag : int {
  kTagReady = 1,     // -> 0: int32 number of units it holds at once (slots)
  kTagResult = 2,    // -> 0: id, encoded result
  kTagFailed = 3,    // -> 0: id, message
  kTagStopping = 4,  // -> 0: a stop of the sender's own, or its answer to a stop
  kTagAssign = 5,    // 0 ->: id, or kNoUnit: no unit left for that slot
  kTagStop = 6,      // 0 ->: stop now
};

// An id no unit has: the assignment of "nothing left", and what a message
// too short to hold an id reads as.
constexpr std::int64_t kNoUnit = -1;

struct Message {
  int source = 0;
  int tag = 0;
  std::string body;
};

std::string idBytes(std::int64_t id) {
  std::string out(sizeof id, '\0');
  std::memcpy(out.data(), &id, sizeof id);
  return out;
}

std::int64_t idOf(std::string_view body) {
  std::int64_t id = kNoUnit;
  if (body.size() >= sizeof id) std::memcpy(&id, body.data(), sizeof id);
  return id;
}

#if EQUSPAN_MPI
// Sends; false when MPI reports the peer unreachable.
bool send(int rank, int tag, const std::string& body) {
  if (body.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("a unit's result exceeds 2 GiB");
  return MPI_Send(body.data(), static_cast<int>(body.size()), MPI_BYTE, rank, tag, unitsComm) == MPI_SUCCESS;
}

// The next message waiting for this process, if any; never blocks.
std::optional<Message> receive() {
  if (!group.mpi) return std::nullopt;
  int flag = 0;
  MPI_Status status;
  if (MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, unitsComm, &flag, &status) != MPI_SUCCESS || flag == 0) {
    return std::nullopt;
  }
  int count = 0;
  MPI_Get_count(&status, MPI_BYTE, &count);
  Message m;
  m.source = status.MPI_SOURCE;
  m.tag = status.MPI_TAG;
  m.body.resize(static_cast<std::size_t>(count));
  MPI_Recv(m.body.data(), count, MPI_BYTE, m.source, m.tag, unitsComm, MPI_STATUS_IGNORE);
  return m;
}
#else
bool send(int, int, const std::string&) { return false; }
std::optional<Message> receive() { return std::nullopt; }
#endif

// The wait before the next look for messages: short while messages come,
// doubling while none do. A look costs little, but hundreds a second on every
// rank add up to a share of a core.
class Backoff {
 public:
  explicit Backoff(std::chrono::milliseconds longest) : longest_(std::max(longest, std::chrono::milliseconds(1))) {}
  std::chrono::milliseconds next() {
    const std::chrono::milliseconds wait = wait_;
    wait_ = std::min(wait_ * 2, longest_);
    return wait;
  }
  void reset() { wait_ = std::chrono::milliseconds(1); }

 private:
  std::chrono::milliseconds longest_;
  std::chrono::milliseconds wait_{1};
};

// What rank 0 knows of another rank.
struct Peer {
  bool ready = false;     // its threads are known
  int slots = 0;          // its threads
  int retired = 0;        // slots told that no unit is left
  bool answered = false;  // it said it stops
  bool stopSent = false;  // it was told to stop
  bool lost = false;      // a send to it failed
  bool finishedAll() const { return ready && retired == slots; }
};

// Rank 0's side of a run: it hands units out (to its own threads and to the
// other ranks' slots), takes their results, passes them to done (in unit
// order where the run asks for it) and, at a stop or a failure, tells the
// other ranks and waits for their answers a grace period at most.
class Coordinator {
 public:
  Coordinator(const std::vector<WorkUnit>& units, const UnitRun& run, const UnitDone& done, const UnitCodec& codec,
              const UnitsOptions& options)
      : done_(done),
        codec_(codec),
        options_(options),
        inOrder_(options.handOut == HandOut::InOrder),
        ledger_(units, options.handOut),
        pool_(threadsOf(options), run),
        peers_(static_cast<std::size_t>(group.size)),
        backoff_(options.poll),
        groupThreads_(static_cast<std::size_t>(pool_.size())) {}

  UnitsOutcome run() {
    for (int i = 0; i < pool_.size() + std::max(options_.prefetch, 0); ++i) give(0);
    for (;;) {
      bool progress = takeLocalResults();
      while (std::optional<Message> m = receive()) {
        progress = true;
        onMessage(*m);
      }
      if (!stopping_ && stopSet(options_)) beginStop(UnitsEnd::Stopped, "stopped by a signal on rank 0");
      if (over()) break;
      if (!progress) pool_.waitCompleted(group.size > 1 ? backoff_.next() : options_.poll);
      if (progress) backoff_.reset();
    }
    return finish();
  }

 private:
  Peer& peer(int rank) { return peers_[static_cast<std::size_t>(rank)]; }

  void beginStop(UnitsEnd end, std::string why) {
    if (stopping_) return;
    stopping_ = true;
    out_.end = end;
    out_.message = std::move(why);
    pool_.close();
    deadline_ = Clock::now() + options_.stopGrace;
    for (int r = 1; r < group.size; ++r) {
      if (peer(r).finishedAll() || peer(r).answered || peer(r).lost) continue;
      peer(r).stopSent = true;
      if (!send(r, kTagStop, {})) peer(r).lost = true;
    }
  }

  void sendTo(int rank, int tag, const std::string& body) {
    if (send(rank, tag, body)) return;
    peer(rank).lost = true;
    beginStop(UnitsEnd::Failed, "lost contact with rank " + std::to_string(rank));
  }

  bool windowOpen() const {
    if (!inOrder_ || ledger_.handedOut() == ledger_.size()) return true;
    const std::size_t ahead =
        static_cast<std::size_t>(std::max(options_.windowPerThread, 1)) * std::max<std::size_t>(groupThreads_, 1);
    return ledger_.handedOut() < static_cast<std::size_t>(out_.finished) + ahead;
  }

  // Hands out units to the waiting while the window lets it; a slot of
  // another rank that finds none left is told so (it retires).
  void serve() {
    while (!stopping_ && !waiting_.empty() && windowOpen()) {
      const int rank = waiting_.front();
      waiting_.pop_front();
      const std::optional<std::int64_t> id = ledger_.take(rank);
      if (rank == 0) {
        if (id) pool_.push(*id);
        continue;
      }
      if (!id) ++peer(rank).retired;
      sendTo(rank, kTagAssign, idBytes(id.value_or(kNoUnit)));
    }
  }

  void give(int rank) {
    waiting_.push_back(rank);
    serve();
  }

  bool pass(int rank, std::int64_t id, UnitResult& result) {
    try {
      done_(id, std::move(result));
    } catch (const std::exception& e) {
      beginStop(UnitsEnd::Failed, "unit " + std::to_string(id) + " from rank " + std::to_string(rank) + ": " + e.what());
      return false;
    }
    ledger_.finish(rank, id);
    ++out_.finished;
    return true;
  }

  // Whether rank may deliver a result for id; a result it does not hold
  // breaks the protocol (the rank gets no next unit then).
  bool mayDeliver(int rank, std::int64_t id) {
    if (ledger_.holds(rank, id) && early_.count(id) == 0) return true;
    beginStop(UnitsEnd::Failed, "rank " + std::to_string(rank) + " sent a result for unit " + std::to_string(id) +
                                    ", which it did not hold");
    return false;
  }

  // A result from rank; false when the run cannot take it.
  bool accept(int rank, std::int64_t id, UnitResult result) {
    if (!mayDeliver(rank, id)) return false;
    if (!inOrder_) return pass(rank, id, result);
    early_.emplace(id, std::make_pair(rank, std::move(result)));
    while (!stopping_ && static_cast<std::size_t>(out_.finished) < ledger_.handedOut()) {
      const auto next = early_.find(ledger_.at(static_cast<std::size_t>(out_.finished)));
      if (next == early_.end()) break;
      if (!pass(next->second.first, next->first, next->second.second)) break;
      early_.erase(next);
    }
    serve();
    return true;
  }

  // The results of rank 0's own threads; true when there were any.
  bool takeLocalResults() {
    bool any = false;
    for (LocalPool::Completion& c : pool_.takeCompleted()) {
      any = true;
      if (c.failed) {
        if (!stopping_) out_.outOfMemory = c.failure == kUnitOutOfMemory;
        beginStop(UnitsEnd::Failed, failureText(0, c.id, c.failure));
      } else if (accept(0, c.id, std::move(c.result)) && !stopping_) {
        give(0);
      }
    }
    return any;
  }

  void onMessage(const Message& m) {
    const int r = m.source;
    const std::string_view body = m.body;
    switch (m.tag) {
      case kTagReady: {
        std::int32_t slots = 0;
        if (body.size() == sizeof slots) std::memcpy(&slots, body.data(), sizeof slots);
        peer(r).ready = true;
        peer(r).slots = std::max(slots, 0);
        groupThreads_ += static_cast<std::size_t>(peer(r).slots);
        if (!stopping_) {
          for (int i = 0; i < peer(r).slots; ++i) give(r);
        }
        break;
      }
      case kTagResult: {
        const std::int64_t id = idOf(body);
        if (!mayDeliver(r, id)) break;
        UnitResult result;
        try {
          result = codec_.decode(id, body.substr(std::min(body.size(), sizeof(std::int64_t))));
        } catch (const std::exception& e) {
          beginStop(UnitsEnd::Failed, "unit " + std::to_string(id) + " from rank " + std::to_string(r) + ": " + e.what());
          break;
        }
        if (accept(r, id, std::move(result)) && !stopping_) give(r);
        break;
      }
      case kTagFailed: {
        const std::string what(body.substr(std::min(body.size(), sizeof(std::int64_t))));
        if (!stopping_) out_.outOfMemory = what == kUnitOutOfMemory;
        beginStop(UnitsEnd::Failed, failureText(r, idOf(body), what));
        break;
      }
      case kTagStopping:
        peer(r).answered = true;
        beginStop(UnitsEnd::Stopped, "stopped by a signal on rank " + std::to_string(r));
        // A rank stopped by its own signal waits for this answer before it
        // leaves; without it, it would wait out its patience while the run
        // it stopped lives on.
        if (!peer(r).stopSent && !peer(r).lost) {
          peer(r).stopSent = true;
          if (!send(r, kTagStop, {})) peer(r).lost = true;
        }
        break;
      default:
        beginStop(UnitsEnd::Failed, "rank " + std::to_string(r) + " sent a message of unknown kind " +
                                        std::to_string(m.tag));
    }
  }

  // Stopping: every other rank answered, or the grace is over. Else: every
  // unit finished and every other rank's slots retired.
  bool over() {
    if (stopping_) {
      bool allAnswered = true;
      for (int r = 1; r < group.size; ++r) allAnswered = allAnswered && (peer(r).finishedAll() || peer(r).answered);
      return allAnswered || Clock::now() >= deadline_;
    }
    bool allRetired = true;
    for (int r = 1; r < group.size; ++r) allRetired = allRetired && peer(r).finishedAll();
    return allRetired && ledger_.allFinished();
  }

  UnitsOutcome finish() {
    if (!stopping_) {
      pool_.join();
      return out_;
    }
    out_.lost = ledger_.held();
    for (int r = 1; r < group.size; ++r) {
      if (!peer(r).finishedAll() && !peer(r).answered) out_.silentRanks.push_back(r);
    }
    if (!out_.silentRanks.empty()) finalizeSafe = false;
    pool_.abandon();
    return out_;
  }

  const UnitDone& done_;
  const UnitCodec& codec_;
  const UnitsOptions& options_;
  const bool inOrder_;
  UnitsOutcome out_;
  UnitLedger ledger_;
  LocalPool pool_;
  std::vector<Peer> peers_;
  bool stopping_ = false;
  Clock::time_point deadline_{};
  Backoff backoff_;
  // In order: the results that finished before their turn, by id, with the
  // rank that computed them (the ledger has them held until done takes them),
  // and the computing threads of the group, which set how far ahead units go out.
  std::map<std::int64_t, std::pair<int, UnitResult>> early_;
  std::size_t groupThreads_;
  // Ranks with a thread (rank 0) or a slot (the others) free for a unit, first
  // come first served: in order, the window may hold them back a while.
  std::deque<int> waiting_;
};

// Every rank but 0: asks for one unit per thread, returns each result and is
// given the next unit in the answer, until rank 0 has none left.
UnitsOutcome work(const UnitRun& run, const UnitCodec& codec, const UnitsOptions& options) {
  UnitsOutcome out;
  // Encoded on the computing thread, beside the computing, so that the
  // calling thread only sends.
  const UnitRun runEncoded = [run, encode = codec.encode](std::int64_t id, int worker) -> UnitResult {
    return encode(id, run(id, worker));
  };
  LocalPool pool(threadsOf(options), runEncoded);
  const int threads = pool.size();
  const std::int32_t slots = threads + std::max(options.prefetch, 0);
  std::string ready(sizeof slots, '\0');
  std::memcpy(ready.data(), &slots, sizeof slots);
  int live = send(0, kTagReady, ready) ? slots : 0;
  bool toldStopping = false;
  Backoff backoff(options.poll);
  // After a stop of its own a rank waits this long for rank 0's answer; a rank
  // 0 that is gone does not give one.
  constexpr std::chrono::seconds kAnswerWait{10};
  Clock::time_point giveUp{};
  auto stopOwn = [&] {
    if (toldStopping) return;
    toldStopping = true;
    send(0, kTagStopping, {});
    pool.close();
    giveUp = Clock::now() + kAnswerWait;
  };

  for (;;) {
    bool progress = false;
    for (LocalPool::Completion& c : pool.takeCompleted()) {
      progress = true;
      send(0, c.failed ? kTagFailed : kTagResult,
           idBytes(c.id) + (c.failed ? c.failure : std::any_cast<const std::string&>(c.result)));
    }
    bool stopped = false;
    while (std::optional<Message> m = receive()) {
      progress = true;
      if (m->tag == kTagAssign) {
        const std::int64_t id = idOf(m->body);
        if (id < 0) {  // kNoUnit: no id is negative
          --live;
        } else if (!toldStopping) {
          pool.push(id);
        }
      } else if (m->tag == kTagStop) {
        stopOwn();
        stopped = true;
        out.message = "stopped by rank 0";
        break;
      }
    }
    if (stopped) break;
    if (stopSet(options)) stopOwn();
    if (toldStopping && Clock::now() >= giveUp) {
      finalizeSafe = false;
      out.message = "rank 0 did not answer the stop";
      break;
    }
    if (live <= 0 && pool.idle()) {
      pool.join();
      return out;
    }
    if (!progress) pool.waitCompleted(backoff.next());
    if (progress) backoff.reset();
  }
  out.end = UnitsEnd::Stopped;
  pool.abandon();
  return out;
}

bool launchedByMpi() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

#if !EQUSPAN_MPI
int envInt(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  if (text == nullptr) return otherwise;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && v >= 0 && v <= INT32_MAX ? static_cast<int>(v) : otherwise;
}
#endif

}  // namespace

const ProcessGroup& processGroup() { return group; }

const ProcessGroup& startProcessGroup() {
  if (!launchedByMpi()) return group;
#if EQUSPAN_MPI
  int provided = 0;
  MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
  group.mpi = true;
  MPI_Comm_dup(MPI_COMM_WORLD, &unitsComm);
  // A failed send is ours to report, with the units it cost.
  MPI_Comm_set_errhandler(unitsComm, MPI_ERRORS_RETURN);
  MPI_Comm_rank(unitsComm, &group.rank);
  MPI_Comm_size(unitsComm, &group.size);
  if (provided < MPI_THREAD_FUNNELED) {
    group.problem = "this MPI library does not allow threads beside MPI (MPI_THREAD_FUNNELED)";
  }
#else
  group.rank = envInt("OMPI_COMM_WORLD_RANK", envInt("PMIX_RANK", envInt("PMI_RANK", 0)));
  const int size = envInt("OMPI_COMM_WORLD_SIZE", envInt("PMI_SIZE", 1));
  if (size > 1) {
    group.problem = "this build has no MPI (libopenmpi-dev was missing when it was configured): under mpirun each of the " +
                    std::to_string(size) + " processes would do the whole run; rebuild with OpenMPI or run it without mpirun";
  }
#endif
  return group;
}

void endProcessGroup() {
#if EQUSPAN_MPI
  if (group.mpi && !finalized) {
    finalized = true;
    MPI_Comm_free(&unitsComm);
    MPI_Finalize();
  }
#endif
}

void leaveProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  if (finalizeSafe) endProcessGroup();
  _exit(status);
}

UnitsOutcome runUnits(const std::vector<WorkUnit>& units, const UnitRun& run, const UnitDone& done,
                      const UnitCodec& codec, const UnitsOptions& options) {
  if (group.size > 1 && (!codec.encode || !codec.decode)) {
    throw std::logic_error("units over several processes need a codec for their results");
  }
  return group.mpi && group.rank != 0 ? work(run, codec, options) : Coordinator(units, run, done, codec, options).run();
}

}  // namespace equ
