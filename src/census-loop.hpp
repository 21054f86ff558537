// census-loop.hpp - the loop census() and isoTypeCensus() share: a census's units on threads,
// delivered in unit order on the calling thread, with the progress callback, the stop request and
// a delivery's failure handled once.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

#include "equspan/census.hpp"
#include "src/parallel.hpp"

namespace equ {

// Runs work(unit, result, worker) for every unit 0 .. count - 1 on up to
// `threads` threads and add(unit, result) on the calling thread in unit
// order; calls options.progress (at most about twice a second, once at the
// end, and once with 0 of 0 for a run without units) and polls
// options.stopRequested between units. An exception add throws is held until
// every thread has ended and thrown again; a stop throws CensusStopped,
// naming the run as `what` ("the census").
template <class Result, class Work, class Add>
void runCensusLoop(const CensusOptions& options, std::int32_t threads, std::int64_t count, const std::string& what,
                   Work work, Add add) {
  using Clock = std::chrono::steady_clock;
  auto lastReport = Clock::now();
  std::int64_t done = 0;
  bool stopped = false;
  std::exception_ptr failure;
  runOrdered<Result>(
      threads, count, work,
      [&](std::int64_t unit, Result& r) {
        try {
          add(unit, r);
          ++done;
          const auto now = Clock::now();
          if (options.progress && (done == count || now - lastReport >= std::chrono::milliseconds(500))) {
            lastReport = now;
            options.progress(done, count);
          }
          if (done < count && options.stopRequested && options.stopRequested()) {
            stopped = true;
            return false;
          }
          return true;
        } catch (...) {
          failure = std::current_exception();
          return false;
        }
      },
      kOrderedWindowPerThread, false);
  if (failure) std::rethrow_exception(failure);
  if (count == 0 && options.progress) options.progress(0, 0);
  if (stopped) {
    throw CensusStopped(what + " stopped on request after " + std::to_string(done) + " of " + std::to_string(count) +
                        " units");
  }
}

}  // namespace equ
