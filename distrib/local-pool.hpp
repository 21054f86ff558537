// local-pool.hpp - the computing threads of one process: the calling thread
// hands them unit ids and collects what they finished. Used by the
// coordinator and the workers in process-group.cpp; never talks MPI.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "distrib/units.hpp"

namespace equ {

// The calling thread pushes unit ids and collects completions; the threads
// share their state through a shared pointer, so that abandoned threads still
// computing after the run has returned touch nothing of the run's frame.
class LocalPool {
 public:
  // A finished (or failed) unit, from a computing thread to the calling thread.
  struct Completion {
    std::int64_t id = 0;
    bool failed = false;
    UnitResult result;    // what run returned
    std::string failure;  // why it failed
  };

  // Starts up to `threads` threads through the checked thread start: a
  // system out of threads leaves fewer, which only makes the run slower.
  // None at all is the error stop ("Cannot start a thread").
  LocalPool(int threads, const UnitRun& run);
  LocalPool(const LocalPool&) = delete;
  LocalPool& operator=(const LocalPool&) = delete;
  ~LocalPool() { join(); }

  int size() const { return static_cast<int>(threads_.size()); }
  void push(std::int64_t id);
  // No unit starts any more; those running finish.
  void close();
  std::vector<Completion> takeCompleted();
  // Waits until a completion is there or the timeout has passed.
  void waitCompleted(std::chrono::milliseconds timeout);
  // Nothing queued, computing or waiting to be collected.
  bool idle();
  void join();
  // Lets threads that are still inside a unit run on; their results are dropped.
  void abandon();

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

  static void loop(std::shared_ptr<Shared> shared, int worker);

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
};

}  // namespace equ
