// units-test.cpp - the units layer in one process: the ledger's order and books, the text of an
// ended run, and runUnits on several threads completing, failing and stopping.
#include "distrib/units.hpp"

#include <gtest/gtest.h>
#include <new>
#include <sched.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace equ {
namespace {

TEST(UnitLedger, HandsOutLargestFirstTiesByIdAndKeepsTheHolders) {
  UnitLedger ledger({{5, 1.0}, {2, 9.0}, {7, 1.0}, {1, 1.0}, {4, 9.5}});
  std::vector<std::int64_t> order;
  while (const auto id = ledger.take(static_cast<int>(order.size() % 2))) order.push_back(*id);
  EXPECT_EQ(order, (std::vector<std::int64_t>{4, 2, 1, 5, 7}));
  EXPECT_EQ(ledger.held(), (std::vector<LostUnit>{{1, 0}, {4, 0}, {7, 0}, {2, 1}, {5, 1}}));
  EXPECT_FALSE(ledger.finish(0, 2)) << "unit 2 is held by rank 1";
  EXPECT_TRUE(ledger.finish(1, 2));
  EXPECT_FALSE(ledger.finish(1, 2)) << "a result sent twice";
  EXPECT_FALSE(ledger.finish(0, 99)) << "a unit never handed out";
  for (const LostUnit& u : ledger.held()) EXPECT_TRUE(ledger.finish(u.rank, u.id));
  EXPECT_TRUE(ledger.allFinished());

  UnitLedger inOrder({{5, 1.0}, {2, 9.0}, {7, 1.0}, {1, 1.0}, {4, 9.5}}, HandOut::InOrder);
  order.clear();
  while (const auto id = inOrder.take(0)) order.push_back(*id);
  EXPECT_EQ(order, (std::vector<std::int64_t>{5, 2, 7, 1, 4}));
  EXPECT_EQ(inOrder.at(3), 1);
}

TEST(UnitsText, NamesLostUnitsAndSilentRanks) {
  EXPECT_EQ(describeLost({{3, 0}, {17, 1}, {4, 2}, {9, 2}}), "rank 0: unit 3; rank 1: unit 17; rank 2: units 4, 9");
  UnitsOutcome out;
  out.end = UnitsEnd::Stopped;
  out.message = "stopped by a signal on rank 0";
  out.lost = {{3, 0}, {17, 1}};
  out.silentRanks = {1};
  EXPECT_EQ(describeOutcome(out),
            "rank 1 did not answer: it has died or was killed, and lost its unit 17; stopped by a signal on rank 0; "
            "units not finished: rank 0: unit 3; rank 1: unit 17");
}

// Within one process a result goes to done as it is, never through bytes.
UnitCodec unusedCodec() {
  return {[](std::int64_t id, const UnitResult&) {
            ADD_FAILURE() << "unit " << id << " encoded within one process";
            return std::string();
          },
          [](std::int64_t id, std::string_view) {
            ADD_FAILURE() << "unit " << id << " decoded within one process";
            return UnitResult();
          }};
}

std::vector<WorkUnit> someUnits(std::int64_t count) {
  std::vector<WorkUnit> units;
  for (std::int64_t id = 0; id < count; ++id) units.push_back({id * 3 + 1, static_cast<double>(id % 7)});
  return units;
}

TEST(RunUnits, EveryUnitOnceOnAnyNumberOfThreads) {
  for (const int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    std::map<std::int64_t, int> seen;
    std::atomic<int> maxWorker{0};
    const UnitRun run = [&](std::int64_t id, int worker) {
      int m = maxWorker.load();
      while (worker > m && !maxWorker.compare_exchange_weak(m, worker)) {
      }
      return std::to_string(id * id);
    };
    const UnitDone done = [&](std::int64_t id, UnitResult&& result) {
      ++seen[id];
      EXPECT_EQ(std::any_cast<std::string>(result), std::to_string(id * id));
    };
    UnitsOptions options;
    options.threads = threads;
    const UnitsOutcome out = runUnits(someUnits(200), run, done, unusedCodec(), options);
    EXPECT_EQ(out.end, UnitsEnd::Complete);
    EXPECT_EQ(out.finished, 200);
    ASSERT_EQ(seen.size(), 200u);
    for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
    EXPECT_LT(maxWorker.load(), threads);
  }
  int calls = 0;
  const UnitsOutcome none = runUnits(
      {}, [&](std::int64_t, int) { return UnitResult(); }, [&](std::int64_t, UnitResult&&) { ++calls; }, {}, {});
  EXPECT_EQ(none.end, UnitsEnd::Complete);
  EXPECT_EQ(calls, 0);
}

// In order: units of uneven length finish out of order, and done still sees
// them in the list's order (not the order of their costs); units never go
// out further than the window beyond the first one not yet done.
TEST(RunUnits, InOrderPassesResultsInTheListsOrderWithinTheWindow) {
  std::vector<WorkUnit> units;
  std::vector<std::int64_t> listed;
  for (std::int64_t i = 0; i < 60; ++i) {
    units.push_back({(i * 37) % 60 + 100, static_cast<double>(i % 5)});
    listed.push_back(units.back().id);
  }
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    std::vector<std::int64_t> order;
    std::atomic<std::int64_t> started{0}, passed{0}, mostAhead{0};
    const UnitRun run = [&](std::int64_t id, int) {
      const std::int64_t ahead = ++started - passed.load();
      std::int64_t m = mostAhead.load();
      while (ahead > m && !mostAhead.compare_exchange_weak(m, ahead)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(id % 4 == 0 ? 3000 : 100));
      return UnitResult(id);
    };
    const UnitDone done = [&](std::int64_t id, UnitResult&& result) {
      EXPECT_EQ(std::any_cast<std::int64_t>(result), id);
      order.push_back(id);
      ++passed;
    };
    UnitsOptions options;
    options.threads = threads;
    options.handOut = HandOut::InOrder;
    options.windowPerThread = 2;
    const UnitsOutcome out = runUnits(units, run, done, unusedCodec(), options);
    EXPECT_EQ(out.end, UnitsEnd::Complete);
    EXPECT_EQ(out.finished, 60);
    EXPECT_EQ(order, listed);
    EXPECT_LE(mostAhead.load(), 2 * threads);
  }
}

TEST(RunUnits, AFailingUnitEndsTheRunWithItsMessageAndIsNotDone) {
  for (const HandOut handOut : {HandOut::LargestFirst, HandOut::InOrder}) {
    SCOPED_TRACE(static_cast<int>(handOut));
    std::atomic<bool> seenFailed{false};
    const UnitRun run = [&](std::int64_t id, int) -> UnitResult {
      if (id == 31) throw std::runtime_error("overflow in the counts");
      return id;
    };
    const UnitDone done = [&](std::int64_t id, UnitResult&&) { seenFailed = seenFailed || id == 31; };
    UnitsOptions options;
    options.threads = 2;
    options.handOut = handOut;
    const UnitsOutcome out = runUnits(someUnits(50), run, done, unusedCodec(), options);
    EXPECT_EQ(out.end, UnitsEnd::Failed);
    EXPECT_EQ(out.message, "unit 31 failed on rank 0: overflow in the counts");
    EXPECT_FALSE(seenFailed);
    EXPECT_FALSE(out.outOfMemory);
    EXPECT_NE(std::find(out.lost.begin(), out.lost.end(), LostUnit{31, 0}), out.lost.end());

    // Out of memory, which the census reports as the platform's failure.
    const UnitRun starved = [&](std::int64_t id, int) -> UnitResult {
      if (id == 7) throw std::bad_alloc();
      return id;
    };
    const UnitsOutcome hungry = runUnits(someUnits(50), starved, done, unusedCodec(), options);
    EXPECT_EQ(hungry.end, UnitsEnd::Failed);
    EXPECT_TRUE(hungry.outOfMemory);
    EXPECT_EQ(hungry.message, "unit 7 failed on rank 0: Not enough memory");
  }
}

// In order, a result that waits for its turn when the stop comes is not
// done either: it is named with the units in progress.
TEST(RunUnits, AStopHandsOutNothingMoreAndNamesTheUnitsInProgress) {
  for (const HandOut handOut : {HandOut::LargestFirst, HandOut::InOrder}) {
    SCOPED_TRACE(static_cast<int>(handOut));
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    std::mutex mutex;
    std::set<std::int64_t> startedIds, doneIds;
    // The third unit to start sets the stop; from then on units hold their
    // threads, as long units would.
    const UnitRun run = [&](std::int64_t id, int) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        startedIds.insert(id);
      }
      if (++started == 3) stop = true;
      while (stop && !release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return UnitResult(id);
    };
    UnitsOptions options;
    options.threads = 2;
    options.stop = &stop;
    options.handOut = handOut;
    const UnitsOutcome out =
        runUnits(someUnits(100), run, [&](std::int64_t id, UnitResult&&) { doneIds.insert(id); }, unusedCodec(), options);
    release = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the abandoned threads leave
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(out.end, UnitsEnd::Stopped);
    EXPECT_EQ(out.message, "stopped by a signal on rank 0");
    EXPECT_EQ(out.finished, static_cast<std::int64_t>(doneIds.size()));
    ASSERT_GE(out.lost.size(), 1u);
    // Handed out = done + lost, a few units and not the hundred; every unit
    // started is one or the other, never both.
    EXPECT_LE(doneIds.size() + out.lost.size(), 6u);
    std::set<std::int64_t> lostIds;
    for (const LostUnit& u : out.lost) lostIds.insert(u.id);
    for (const std::int64_t id : startedIds) EXPECT_NE(doneIds.count(id), lostIds.count(id)) << id;
  }
}

}  // namespace
}  // namespace equ
