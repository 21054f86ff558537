// units.cpp - the ledger of units, the threads of one process, and the hand-out over MPI.
// Only each process's calling thread talks MPI (MPI_THREAD_FUNNELED); computing threads never do.
#include "distrib/units.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

#include "partcore/parallel.hpp"
#include "platform/platform.hpp"

#if EQUSPAN_MPI
#include <mpi.h>
#endif

namespace equ {

UnitLedger::UnitLedger(std::vector<WorkUnit> units) {
  std::stable_sort(units.begin(), units.end(), [](const WorkUnit& a, const WorkUnit& b) {
    return a.cost != b.cost ? a.cost > b.cost : a.id < b.id;
  });
  order_.reserve(units.size());
  for (const WorkUnit& u : units) order_.push_back(u.id);
}

std::optional<std::int64_t> UnitLedger::take(int rank) {
  if (next_ == order_.size()) return std::nullopt;
  const std::int64_t id = order_[next_++];
  holder_[id] = rank;
  return id;
}

bool UnitLedger::finish(int rank, std::int64_t id) {
  const auto it = holder_.find(id);
  if (it == holder_.end() || it->second != rank) return false;
  holder_.erase(it);
  return true;
}

bool UnitLedger::holds(int rank, std::int64_t id) const {
  const auto it = holder_.find(id);
  return it != holder_.end() && it->second == rank;
}

std::vector<LostUnit> UnitLedger::held() const {
  std::vector<LostUnit> out;
  for (const auto& [id, rank] : holder_) out.push_back({id, rank});
  std::sort(out.begin(), out.end(),
            [](const LostUnit& a, const LostUnit& b) { return a.rank != b.rank ? a.rank < b.rank : a.id < b.id; });
  return out;
}

std::string describeOutcome(const UnitsOutcome& outcome) {
  // A silent rank is the likely cause: mpirun signals the others when one dies.
  std::string text;
  for (const int r : outcome.silentRanks) {
    std::string its;
    for (const LostUnit& u : outcome.lost) {
      if (u.rank == r) its += (its.empty() ? "" : ", ") + std::to_string(u.id);
    }
    text += "rank " + std::to_string(r) + " did not answer: it has died or was killed";
    if (!its.empty()) text += ", and lost its unit" + std::string(its.find(',') == std::string::npos ? " " : "s ") + its;
    text += "; ";
  }
  text += outcome.message;
  if (!outcome.lost.empty()) text += "; units not finished: " + describeLost(outcome.lost);
  return text;
}

std::string describeLost(const std::vector<LostUnit>& lost) {
  std::string text;
  for (std::size_t i = 0; i < lost.size();) {
    std::size_t j = i;
    while (j < lost.size() && lost[j].rank == lost[i].rank) ++j;
    if (!text.empty()) text += "; ";
    text += "rank " + std::to_string(lost[i].rank) + (j - i == 1 ? ": unit " : ": units ");
    for (std::size_t k = i; k < j; ++k) text += (k == i ? "" : ", ") + std::to_string(lost[k].id);
    i = j;
  }
  return text;
}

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

// A finished (or failed) unit, from a computing thread to the calling thread.
struct Completion {
  std::int64_t id = 0;
  bool failed = false;
  std::string bytes;  // the unit's result, or the failure's message
};

// The computing threads of one process. The calling thread pushes unit ids and
// collects completions; the threads share their state through a shared
// pointer, so that abandoned threads still computing after the run has
// returned touch nothing of the run's frame.
class LocalPool {
 public:
  // Starts up to `threads` threads through the checked thread start: a
  // system out of threads leaves fewer, which only makes the run slower.
  // None at all is the error stop ("Cannot start a thread").
  LocalPool(int threads, const UnitRun& run) : shared_(std::make_shared<Shared>()) {
    shared_->run = run;
    for (int w = 0; w < threads; ++w) {
      if (!tryStartThread(threads_, &LocalPool::loop, shared_, w)) break;
    }
    if (threads_.empty()) errorStop("Cannot start a thread");
  }
  int size() const { return static_cast<int>(threads_.size()); }
  LocalPool(const LocalPool&) = delete;
  LocalPool& operator=(const LocalPool&) = delete;
  ~LocalPool() { join(); }

  void push(std::int64_t id) {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->queue.push_back(id);
    }
    shared_->wakeWorkers.notify_one();
  }
  // No unit starts any more; those running finish.
  void close() {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->closed = true;
    }
    shared_->wakeWorkers.notify_all();
  }
  std::vector<Completion> takeCompleted() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    std::vector<Completion> out(std::make_move_iterator(shared_->completed.begin()),
                                std::make_move_iterator(shared_->completed.end()));
    shared_->completed.clear();
    return out;
  }
  void waitCompleted(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->wakeMain.wait_for(lock, timeout, [&] { return !shared_->completed.empty(); });
  }
  bool idle() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->queue.empty() && shared_->busy == 0 && shared_->completed.empty();
  }
  void join() {
    close();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  // Lets threads that are still inside a unit run on; their results are dropped.
  void abandon() {
    close();
    for (std::thread& t : threads_) t.detach();
    threads_.clear();
  }

 private:
  struct Shared {
    UnitRun run;
    std::mutex mutex;
    std::condition_variable wakeWorkers;
    std::condition_variable wakeMain;
    std::deque<std::int64_t> queue;
    std::deque<Completion> completed;
    int busy = 0;
    bool closed = false;
  };

  static void loop(std::shared_ptr<Shared> shared, int worker) {
    for (;;) {
      Completion c;
      {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->wakeWorkers.wait(lock, [&] { return shared->closed || !shared->queue.empty(); });
        if (shared->closed) return;
        c.id = shared->queue.front();
        shared->queue.pop_front();
        ++shared->busy;
      }
      try {
        c.bytes = shared->run(c.id, worker);
      } catch (const std::bad_alloc&) {
        c.failed = true;
        c.bytes = "Not enough memory";
      } catch (const std::exception& e) {
        c.failed = true;
        c.bytes = e.what();
      } catch (...) {
        c.failed = true;
        c.bytes = "an unknown exception";
      }
      {
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->busy;
        shared->completed.push_back(std::move(c));
      }
      shared->wakeMain.notify_all();
    }
  }

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
};

// The CPUs this process may run on, so that P ranks on a node, each bound to
// its share by mpirun or the scheduler, start P x their share of threads and
// never more than the node's allocation.
int threadsOf(const UnitsOptions& options) { return options.threads > 0 ? options.threads : usableCpuCount(); }
bool stopSet(const UnitsOptions& options) { return options.stop != nullptr && options.stop->load(); }

std::string failureText(int rank, std::int64_t id, const std::string& what) {
  return "unit " + std::to_string(id) + " failed on rank " + std::to_string(rank) + ": " + what;
}

// The messages between rank 0 and the others. A result carries its unit id
// (8 bytes, the ranks share one byte order) before the caller's bytes.
enum Tag : int {
  kTagReady = 1,     // -> 0: int32 number of units it holds at once (slots)
  kTagResult = 2,    // -> 0: id, bytes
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

UnitsOutcome coordinate(const std::vector<WorkUnit>& units, const UnitRun& run, const UnitDone& done,
                        const UnitsOptions& options) {
  UnitsOutcome out;
  UnitLedger ledger(units);
  LocalPool pool(threadsOf(options), run);
  const int threads = pool.size();
  std::vector<Peer> peers(static_cast<std::size_t>(group.size));
  bool stopping = false;
  Clock::time_point deadline{};
  Backoff backoff(options.poll);

  auto peer = [&](int rank) -> Peer& { return peers[static_cast<std::size_t>(rank)]; };
  auto beginStop = [&](UnitsEnd end, std::string why) {
    if (stopping) return;
    stopping = true;
    out.end = end;
    out.message = std::move(why);
    pool.close();
    deadline = Clock::now() + options.stopGrace;
    for (int r = 1; r < group.size; ++r) {
      if (peer(r).finishedAll() || peer(r).answered || peer(r).lost) continue;
      peer(r).stopSent = true;
      if (!send(r, kTagStop, {})) peer(r).lost = true;
    }
  };
  auto sendTo = [&](int rank, int tag, const std::string& body) {
    if (send(rank, tag, body)) return;
    peer(rank).lost = true;
    beginStop(UnitsEnd::Failed, "lost contact with rank " + std::to_string(rank));
  };
  auto assign = [&](int rank) {
    const std::optional<std::int64_t> id = ledger.take(rank);
    if (!id) ++peer(rank).retired;
    sendTo(rank, kTagAssign, idBytes(id.value_or(kNoUnit)));
  };
  auto accept = [&](int rank, std::int64_t id, std::string_view bytes) {
    if (!ledger.holds(rank, id)) {
      beginStop(UnitsEnd::Failed, "rank " + std::to_string(rank) + " sent a result for unit " + std::to_string(id) +
                                      ", which it did not hold");
      return false;
    }
    try {
      done(id, bytes);
    } catch (const std::exception& e) {
      beginStop(UnitsEnd::Failed, "unit " + std::to_string(id) + " from rank " + std::to_string(rank) + ": " + e.what());
      return false;
    }
    ledger.finish(rank, id);
    ++out.finished;
    return true;
  };

  for (int i = 0; i < threads; ++i) {
    if (const std::optional<std::int64_t> id = ledger.take(0)) pool.push(*id);
  }
  for (;;) {
    bool progress = false;
    for (Completion& c : pool.takeCompleted()) {
      progress = true;
      if (c.failed) {
        beginStop(UnitsEnd::Failed, failureText(0, c.id, c.bytes));
      } else if (accept(0, c.id, c.bytes) && !stopping) {
        if (const std::optional<std::int64_t> id = ledger.take(0)) pool.push(*id);
      }
    }
    while (std::optional<Message> m = receive()) {
      progress = true;
      const int r = m->source;
      const std::string_view body = m->body;
      switch (m->tag) {
        case kTagReady: {
          std::int32_t slots = 0;
          if (body.size() == sizeof slots) std::memcpy(&slots, body.data(), sizeof slots);
          peer(r).ready = true;
          peer(r).slots = std::max(slots, 0);
          if (!stopping) {
            for (int i = 0; i < peer(r).slots; ++i) assign(r);
          }
          break;
        }
        case kTagResult:
          if (accept(r, idOf(body), body.substr(std::min(body.size(), sizeof(std::int64_t)))) && !stopping) assign(r);
          break;
        case kTagFailed:
          beginStop(UnitsEnd::Failed,
                    failureText(r, idOf(body), std::string(body.substr(std::min(body.size(), sizeof(std::int64_t))))));
          break;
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
                                          std::to_string(m->tag));
      }
    }
    if (!stopping && stopSet(options)) beginStop(UnitsEnd::Stopped, "stopped by a signal on rank 0");
    if (stopping) {
      bool allAnswered = true;
      for (int r = 1; r < group.size; ++r) allAnswered = allAnswered && (peer(r).finishedAll() || peer(r).answered);
      if (allAnswered || Clock::now() >= deadline) break;
    } else {
      bool allRetired = true;
      for (int r = 1; r < group.size; ++r) allRetired = allRetired && peer(r).finishedAll();
      if (allRetired && ledger.allFinished()) break;
    }
    if (!progress) pool.waitCompleted(group.size > 1 ? backoff.next() : options.poll);
    if (progress) backoff.reset();
  }

  if (!stopping) {
    pool.join();
    return out;
  }
  out.lost = ledger.held();
  for (int r = 1; r < group.size; ++r) {
    if (!peer(r).finishedAll() && !peer(r).answered) out.silentRanks.push_back(r);
  }
  if (!out.silentRanks.empty()) finalizeSafe = false;
  pool.abandon();
  return out;
}

// Every rank but 0: asks for one unit per thread, returns each result and is
// given the next unit in the answer, until rank 0 has none left.
UnitsOutcome work(const UnitRun& run, const UnitsOptions& options) {
  UnitsOutcome out;
  LocalPool pool(threadsOf(options), run);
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
    for (Completion& c : pool.takeCompleted()) {
      progress = true;
      send(0, c.failed ? kTagFailed : kTagResult, idBytes(c.id) + c.bytes);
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
                      const UnitsOptions& options) {
  return group.mpi && group.rank != 0 ? work(run, options) : coordinate(units, run, done, options);
}

}  // namespace equ
