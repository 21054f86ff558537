// parallel-test.cpp - runOrdered delivers every item once, in order, on the calling thread,
// whatever the thread count and the order in which the workers finish; it stops early on request.
// runShares runs every share once, whatever threads start, and hands a failure to the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "src/parallel.hpp"

namespace equ::test {
namespace {

// Work whose duration varies with j, so that workers finish out of order.
void unevenWork(std::int64_t j, std::vector<std::int64_t>& result) {
  // Items with j % 7 == 3 (3, 10, 17, ...) sleep 300 microseconds, so later items can finish
  // before earlier ones and only the runner's ordering keeps delivery in sequence.
  if (j % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(300));
  // The result is j % 5 + 1 copies of j * j; for j = 7 that is three copies of 49. Each deliver
  // checks this exact shape, so a result handed over under the wrong index, or left over from
  // another item, shows up.
  result.assign(static_cast<std::size_t>(j % 5) + 1, j * j);
}

// Every test runs with a caller that only delivers and with one that also
// computes items.
constexpr bool kCallerWorks[] = {false, true};

TEST(RunOrdered, DeliversEveryItemInOrderOnTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  for (const bool callerWorks : kCallerWorks) {
    for (int threads = 1; threads <= 4; ++threads) {
      for (const std::int64_t count : {0, 1, 2, 9, 500}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items, caller works "
                                        << callerWorks);
        // Incremented from several worker threads, hence atomic; it ending equal to count, with
        // the order check, shows each item was computed once.
        std::atomic<std::int64_t> worked{0};
        std::vector<std::int64_t> order;
        const std::int64_t n = runOrdered<std::vector<std::int64_t>>(
            threads, count,
            [&](std::int64_t j, std::vector<std::int64_t>& r) {
              ++worked;
              unevenWork(j, r);
            },
            [&](std::int64_t j, std::vector<std::int64_t>& r) {
              // Every delivery must run on the thread that called runOrdered, captured before the
              // loops.
              EXPECT_EQ(std::this_thread::get_id(), caller);
              EXPECT_EQ(r, std::vector<std::int64_t>(static_cast<std::size_t>(j % 5) + 1, j * j));
              order.push_back(j);
              return true;
            },
            kOrderedWindowPerThread, callerWorks);
        EXPECT_EQ(n, count);
        EXPECT_EQ(worked.load(), count);
        // An ASSERT here keeps the loop below from reading order past its end when items are
        // missing.
        ASSERT_EQ(static_cast<std::int64_t>(order.size()), count);
        for (std::int64_t j = 0; j < count; ++j) EXPECT_EQ(order[static_cast<std::size_t>(j)], j);
      }
    }
  }
}

// A system that will not start every thread asked for: the run goes on with
// those that started (none at all included) and delivers the same items.
TEST(RunOrdered, ThreadsThatCannotStartOnlyMakeTheRunSlower) {
  for (const bool callerWorks : kCallerWorks) {
    for (const int startable : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << startable << " threads can start, caller works " << callerWorks);
      // Zero startable threads is included, so the run must finish even when no worker starts.
      limitThreadStarts(startable);
      std::vector<std::int64_t> order;
      const std::int64_t n = runOrdered<std::vector<std::int64_t>>(
          4, 200, unevenWork,
          [&](std::int64_t j, std::vector<std::int64_t>& r) {
            EXPECT_EQ(r, std::vector<std::int64_t>(static_cast<std::size_t>(j % 5) + 1, j * j));
            order.push_back(j);
            return true;
          },
          kOrderedWindowPerThread, callerWorks);
      // The limit is lifted before the ASSERT below, which can return early and would otherwise
      // leave it in force for the tests after this one.
      limitThreadStarts(kUnlimitedThreadStarts);
      EXPECT_EQ(n, 200);
      ASSERT_EQ(order.size(), 200u);
      for (std::int64_t j = 0; j < 200; ++j) EXPECT_EQ(order[static_cast<std::size_t>(j)], j);
    }
  }
}

TEST(RunOrdered, TellsEachItemItsWorker) {
  const auto caller = std::this_thread::get_id();
  for (const bool callerWorks : kCallerWorks) {
    for (int threads = 1; threads <= 4; ++threads) {
      // One counter per worker index; the vector is sized once and never grown, as atomics cannot
      // be moved.
      std::vector<std::atomic<int>> busy(static_cast<std::size_t>(threads));
      std::atomic<bool> clash{false};
      std::atomic<int> onCaller{0};
      runOrdered<int>(
          threads, 300,
          [&](std::int64_t j, int& r, int worker) {
            // An ASSERT inside the lambda only returns from this item, so the run goes on while
            // the failure is recorded.
            ASSERT_GE(worker, 0);
            ASSERT_LT(worker, threads);
            // A working caller is the last worker.
            if (threads > 1 && std::this_thread::get_id() == caller) {
              EXPECT_EQ(worker, threads - 1);
              ++onCaller;
            }
            // No two items at once on one worker's scratch.
            if (busy[static_cast<std::size_t>(worker)]++ != 0) clash = true;
            // Every eleventh item sleeps, so an item stays open on its worker long enough for a
            // second one to show up as a clash.
            if (j % 11 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            r = static_cast<int>(j);
            // The count drops only after r is written; any other item given the same worker in
            // between finds it nonzero and sets clash.
            busy[static_cast<std::size_t>(worker)]--;
          },
          [](std::int64_t j, int& r) { return r == static_cast<int>(j); }, kOrderedWindowPerThread, callerWorks);
      EXPECT_FALSE(clash.load()) << threads;
      if (threads > 1) {
        // With one thread the caller's role is not checked; with more, the caller computes items
        // exactly when callerWorks is true.
        EXPECT_EQ(onCaller.load() > 0, callerWorks) << threads;
      }
    }
  }
}

TEST(RunOrdered, StopsWhenDeliverSaysSo) {
  for (const bool callerWorks : kCallerWorks) {
    // The default window is tried alongside windows of 1 and 500 items per thread, which bound how
    // far workers run ahead.
    for (const std::int64_t window : {kOrderedWindowPerThread, std::int64_t{1}, std::int64_t{500}}) {
      for (int threads = 1; threads <= 4; ++threads) {
        SCOPED_TRACE(testing::Message() << threads << " threads, window " << window << ", caller works "
                                        << callerWorks);
        std::atomic<std::int64_t> worked{0};
        std::int64_t last = -1;
        const std::int64_t n = runOrdered<std::vector<std::int64_t>>(
            threads, 100000,
            [&](std::int64_t j, std::vector<std::int64_t>& r) {
              ++worked;
              unevenWork(j, r);
            },
            [&](std::int64_t j, std::vector<std::int64_t>&) {
              EXPECT_EQ(j, last + 1);
              last = j;
              // Returning false at item 40 ends the run; that item still counts as delivered, so n
              // is 41.
              return j != 40;
            },
            window, callerWorks);
        // n counts items 0 through 40, all delivered in order before the stop.
        EXPECT_EQ(n, 41);
        EXPECT_EQ(last, 40);
        // Workers run at most a window ahead.
        EXPECT_LE(worked.load(), 41 + window * threads + threads);
      }
    }
  }
}

// Only the failure's type is checked; whether later items stop is seen in the count of deliveries.
TEST(RunOrdered, AFailingItemStopsTheRunAndIsThrownToTheCaller) {
  const auto caller = std::this_thread::get_id();
  for (const bool callerWorks : kCallerWorks) {
    for (int threads = 1; threads <= 3; ++threads) {
      SCOPED_TRACE(testing::Message() << threads << " threads, caller works " << callerWorks);
      std::int64_t delivered = 0;
      EXPECT_THROW(runOrdered<int>(
                       threads, 1000,
                       [&](std::int64_t j, int& r) {
                         // A working caller fails on its first item, the others on item 17.
                         if (j == 17 || (callerWorks && threads > 1 && std::this_thread::get_id() == caller))
                           throw std::runtime_error("item failed");
                         std::this_thread::sleep_for(std::chrono::microseconds(50));
                         r = static_cast<int>(j);
                       },
                       [&](std::int64_t, int&) {
                         ++delivered;
                         return true;
                       },
                       kOrderedWindowPerThread, callerWorks),
                   std::runtime_error);
      // Item 17 throws and delivery goes strictly in order, so at most items 0 to 16 are
      // delivered; a caller failing on its first item can cut this shorter.
      EXPECT_LE(delivered, 17);
    }
  }
}

// Shares may run at the same time, so each count below is raised under the mutex; all six equal to
// one means no share ran twice or was dropped.
TEST(RunShares, EveryShareRunsOnceWhateverThreadsStart) {
  for (const int startable : {0, 1, 5}) {
    SCOPED_TRACE(testing::Message() << startable << " threads can start");
    limitThreadStarts(startable);
    std::vector<int> runs(6, 0);
    std::mutex mutex;
    runShares(6, [&](std::size_t s, std::size_t shares) {
      EXPECT_EQ(shares, 6u);
      std::lock_guard<std::mutex> lock(mutex);
      ++runs[s];
    });
    // The limit is lifted before the comparison, so a failure leaves no limit behind for later
    // tests.
    limitThreadStarts(kUnlimitedThreadStarts);
    EXPECT_EQ(runs, std::vector<int>(6, 1));
  }
}

TEST(RunShares, AFailingShareIsThrownToTheCallerAfterTheOthersEnd) {
  std::atomic<int> finished{0};
  EXPECT_THROW(runShares(4,
                         [&](std::size_t s, std::size_t) {
                           // Share 2 fails at once while the other three sleep 20 ms before
                           // counting.
                           if (s == 2) throw std::runtime_error("share 2");
                           std::this_thread::sleep_for(std::chrono::milliseconds(20));
                           ++finished;
                         }),
               std::runtime_error);
  // All three other shares finished, so the failure reached the caller only after they ended.
  EXPECT_EQ(finished.load(), 3);
}

}  // namespace
}  // namespace equ::test
