// parallel.hpp - the library's thread runners, with one failure policy: a thread the system
// refuses to start only makes a run slower (the caller does its share), and an exception thrown
// on any thread ends the run and is thrown again on the caller after every thread has ended.
//  - runShares: a job cut into shares of equal standing, each run once on some thread.
//  - runOrdered: work items computed on several threads, delivered on the calling thread
//    strictly in order, so a multi-thread run writes exactly what a one-thread run writes.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/threads.hpp"

namespace equ {

// Starts f on a new thread in pool; false when the system cannot start one
// more. The caller then goes on with the threads it has: fewer threads only
// make a run slower, never different.
template <class F, class... Args>
bool tryStartThread(std::vector<std::thread>& pool, F&& f, Args&&... args) {
  try {
    checkThreadStart();
    pool.emplace_back(std::forward<F>(f), std::forward<Args>(args)...);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Runs share(s, shares) for s = 0 .. shares - 1, each exactly once: share 0
// on the calling thread, the others on threads of their own, and those whose
// thread cannot start on the caller after its own. The first exception a
// share throws is thrown again here once every share has ended; shares are
// independent, so the others run to their end (they write only their own
// part of the result).
template <class Share>
void runShares(std::size_t shares, Share share) {
  if (shares == 0) return;
  std::vector<std::exception_ptr> failures(shares);
  auto guarded = [&](std::size_t s) {
    try {
      share(s, shares);
    } catch (...) {
      failures[s] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(shares - 1);
  std::vector<std::size_t> ownShares = {0};
  for (std::size_t s = 1; s < shares; ++s) {
    if (!tryStartThread(pool, guarded, s)) ownShares.push_back(s);
  }
  for (const std::size_t s : ownShares) guarded(s);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Items held per worker thread beyond the one being delivered. Items can
// differ a thousandfold in cost (a closure of Part(10) that fills the table
// next to one of ten partitions): a deep window lets the other workers go
// on while the item at the head of the line takes long.
inline constexpr std::int64_t kOrderedWindowPerThread = 32;

// Calls work with the worker's number when it takes one.
template <class Result, class Work>
void runWorkItem(Work& work, std::int64_t j, Result& result, int worker) {
  if constexpr (std::is_invocable_v<Work&, std::int64_t, Result&, int>) {
    work(j, result, worker);
  } else {
    work(j, result);
  }
}

// Computes work(j, result) for j = 0 .. count - 1 on up to `threads`
// threads and calls deliver(j, result) on the calling thread in order of j.
// With callerWorks the calling thread is one of the threads: while the next
// item to deliver is not ready, it computes items itself, so that `threads`
// threads share the cores and not one more that mostly waits but takes its
// turn. That suits items of even, short cost; where one item may take
// minutes, a caller busy with it would hold back the delivery of the others
// and the window would stop the workers, so there the caller only delivers.
// work may also take a third argument, the number of the worker that runs
// it (0 .. threads - 1, 0 when inline), to pick per-thread scratch.
// When deliver returns false nothing more is delivered, the workers take no
// new item (those already started finish and are dropped) and runOrdered
// returns. The result is the number of deliver calls, the one that returned
// false included.
//
// Result must be default-constructible; each result object is reused for
// later items, so work must overwrite what it needs. A bounded window of
// windowPerThread results per thread is held: a worker waits rather than run
// far ahead of the delivery. With threads <= 1 everything runs inline, one
// item at a time (work, then deliver). work runs on several threads and must
// not touch what deliver touches; an exception it throws stops the run and
// is thrown again here, after every thread has ended. Items should be coarse
// (tens of microseconds or more): each one passes a mutex twice.
template <class Result, class Work, class Deliver>
std::int64_t runOrdered(int threads, std::int64_t count, Work work, Deliver deliver,
                        std::int64_t windowPerThread = kOrderedWindowPerThread, bool callerWorks = false) {
  if (count <= 0) return 0;
  if (threads <= 1 || count == 1) {
    Result result{};
    for (std::int64_t j = 0; j < count; ++j) {
      runWorkItem(work, j, result, 0);
      if (!deliver(j, result)) return j + 1;
    }
    return count;
  }
  const int workers = static_cast<int>(std::min<std::int64_t>(threads, count));
  const std::int64_t window =
      std::min(count, std::max<std::int64_t>(windowPerThread, 1) * static_cast<std::int64_t>(workers));
  // Each slot on cache lines of its own: workers write their results (a
  // vector's end pointer at every push_back, say) side by side.
  struct alignas(64) Slot {
    Result result{};
    bool ready = false;
  };
  std::vector<Slot> slots(static_cast<std::size_t>(window));
  std::mutex mutex;
  std::condition_variable spaceFreed;  // workers wait for the window to move
  std::condition_variable itemReady;   // the caller waits for the next item
  std::int64_t next = 0;               // next item to hand out
  std::int64_t delivered = 0;          // items delivered so far
  bool stop = false;
  std::exception_ptr failure;

  auto slotOf = [&](std::int64_t j) -> Slot& { return slots[static_cast<std::size_t>(j % window)]; };
  // Computes item j into its slot, which is free: its previous item,
  // j - window, is delivered. False when the item threw.
  auto runItem = [&](std::int64_t j, int worker) -> bool {
    try {
      runWorkItem(work, j, slotOf(j).result, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
      spaceFreed.notify_all();
      itemReady.notify_all();
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    slotOf(j).ready = true;
    if (j == delivered) itemReady.notify_one();
    return true;
  };
  auto workerLoop = [&](int worker) {
    for (;;) {
      std::int64_t j;
      {
        std::unique_lock<std::mutex> lock(mutex);
        spaceFreed.wait(lock, [&] { return stop || next >= count || next < delivered + window; });
        if (stop || next >= count) return;
        j = next++;
      }
      if (!runItem(j, worker)) return;
    }
  };

  // A working caller is the last worker. A thread that cannot start is not
  // waited for: the run goes on with those that did, and the caller computes
  // items too when none did.
  const int helpers = callerWorks ? workers - 1 : workers;
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(helpers));
  for (int w = 0; w < helpers; ++w) {
    if (!tryStartThread(pool, workerLoop, w)) break;
  }
  if (pool.empty()) callerWorks = true;
  for (;;) {
    std::int64_t j;
    bool ready;
    {
      std::unique_lock<std::mutex> lock(mutex);
      itemReady.wait(lock, [&] {
        return stop || slotOf(delivered).ready || (callerWorks && next < count && next < delivered + window);
      });
      if (stop) break;
      ready = slotOf(delivered).ready;
      j = ready ? delivered : next++;
    }
    if (!ready) {
      if (!runItem(j, workers - 1)) break;
      continue;
    }
    // No worker writes this slot until delivered moves past it.
    const bool goOn = deliver(j, slotOf(j).result);
    std::lock_guard<std::mutex> lock(mutex);
    slotOf(j).ready = false;
    ++delivered;
    if (!goOn || delivered == count) stop = true;
    spaceFreed.notify_all();
    if (stop) break;
  }
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return delivered;
}

}  // namespace equ
