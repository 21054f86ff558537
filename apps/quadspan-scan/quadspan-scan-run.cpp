// quadspan-scan-run.cpp - the scan of all four-sets {i1 < i2 < i3 < i4}.
// Work is split by i2 within one i1 and written back in scan order, so every
// thread count writes the same files as one thread.
#include "apps/quadspan-scan/quadspan-scan-run.hpp"

#include "apps/quadspan-scan/scan-journal.hpp"

#include <iostream>
#include <algorithm>
#include <memory>
#include <optional>

#include "frontend/params.hpp"
#include "platform/platform.hpp"
#include "frontend/run-clock.hpp"
#include "frontend/program-info.hpp"
#include "frontend/setup.hpp"
#include "frontend/stop-key.hpp"
#include "apps/summary/summary-format.hpp"
#include "frontend/summary.hpp"
#include "partcore/table-equ.hpp"
#include "src/engine.hpp"
#include "equspan/stats.hpp"
#include "src/orbit-scan.hpp"
#include "platform/exit-status.hpp"
#include "partcore/fatal.hpp"
#include "partcore/numbers.hpp"
#include "src/parallel.hpp"
#include "partcore/result-line.hpp"
#include "partcore/subset.hpp"
#include "partcore/table-check.hpp"
#include "partcore/table.hpp"

namespace equ {

std::vector<std::string> scanReport(std::int32_t n, std::int32_t N, std::int64_t g, std::int64_t t,
                                    std::int64_t S) {
  double A = 0.0, M = 0.0, P = 0.0;
  if (t > 0) {
    A = static_cast<double>(S) / static_cast<double>(t);
    M = A * 100.0 / static_cast<double>(N);
    P = static_cast<double>(mul64(g, 100)) / static_cast<double>(t);
  }
  const std::string ns = std::to_string(n);
  return {
      scanReportFirstLine(n, g),
      "    which is " + formatFixed(P, 4, 3) + "% of |{all 4-element subsets}|=" + std::to_string(t),
      "Also, |Part(" + ns + ")|=" + std::to_string(N) + "; |{4-element subset}|'s average=",
      formatFixed(A, 2, 30) + ", which is " + formatFixed(M, 4, 3) + "% of |Part(" + ns + ")|.",
  };
}

namespace {

// The closure sizes of all sets {i1, i2, i3, i4}, i3 < i4, in scan order.
class PairScanner {
 public:
  virtual ~PairScanner() = default;
  virtual void scanPair(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes) = 0;
};

// The straightforward flag-scan closure of every set on one work subset.
class ReferenceScanner final : public PairScanner {
 public:
  ReferenceScanner() { initSubset(work_, false); }
  void scanPair(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes) override {
    sizes.clear();
    const std::int32_t N = table().N;
    for (std::int32_t i3 = i2 + 1; i3 <= N; ++i3) {
      for (std::int32_t i4 = i3 + 1; i4 <= N; ++i4) {
        const std::int32_t set[4] = {i1, i2, i3, i4};
        sizes.push_back(closeIndices(work_, set, 4, ReferenceClosure::FlagScan));
      }
    }
  }

 private:
  PartitionSubset work_;
};

// The fast path: sizes through the renamings of the base set, each canonical
// triple closed once by the engine.
class FastScanner final : public PairScanner {
 public:
  FastScanner(const ClosureEngine& engine, const OrbitScanner& orbits)
      : orbits_(orbits), ws_(engine.makeWorkspace()) {}
  void scanPair(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes) override {
    sizes.clear();
    orbits_.scanPair(i1, i2, sizes, *ws_);
  }

 private:
  const OrbitScanner& orbits_;
  std::unique_ptr<EngineWorkspace> ws_;
};

struct ScanTotals {
  std::int64_t g = 0, t = 0, S = 0;
  std::int32_t s = 1, e = 0;
  std::int32_t end = 0;  // the last i1 the range runs to: --to's E, else N
  int threads = 1;
  SizeHistogram sizes;  // only for a summary: empty otherwise
  std::int32_t sizesFrom = 1;  // the first i1 the sizes cover: a continued scan counts from where it went on
};

// How many i2 of one i1 each thread may close ahead of the delivery. They
// differ widely in cost (the first i2 of a new symmetry class closes many
// triples, the next ones mostly look sizes up): a short window left a thread
// waiting behind one costly i2, so the window takes as many as their sizes
// fit in kHeldBytes.
std::int64_t windowPerThread(std::int32_t i1, std::int32_t N, int threads) {
  constexpr std::int64_t kHeldBytes = std::int64_t{64} << 20;
  const std::int64_t rest = N - i1 - 1;
  const std::int64_t rowBytes = std::max<std::int64_t>(rest * (rest - 1) / 2, 1) * std::int64_t{sizeof(std::int32_t)};
  return std::max(kOrderedWindowPerThread, kHeldBytes / (rowBytes * std::max(threads, 1)));
}

// Once a stop is asked for, the current i1 is finished as long as that takes
// at most this long; an early i1 of Part(7) can take many seconds, more than
// a scheduler waits after its SIGTERM. Past it the i1 is dropped instead:
// its lines are cut from the file and its counts from the totals, so the
// range reported is still exactly what the file holds.
constexpr std::int64_t kStopGraceMs = 2000;

// Where the scan starts: a continued scan's totals and range, or a new
// range read from the user, with the file's banner and the journal's header
// written. Returns the first i1 to scan.
std::int32_t startRange(ScanJournal& journal, const JournalResume* resumed, ScanTotals& r) {
  const std::int32_t N = table().N;
  if (resumed != nullptr) {
    r.s = resumed->s;
    params().s = r.s;
    startIndexGiven = resumed->startGiven;
    r.g = resumed->totals.g;
    r.t = resumed->totals.t;
    r.S = resumed->totals.S;
    r.end = resumed->end.value_or(N);
    r.sizesFrom = resumed->last + 1;
    return resumed->last + 1;
  }
  r.s = readStartIndex(N);
  r.end = readRangeEnd(N, r.s);
  r.sizesFrom = r.s;
  // Nothing can refuse the run from here on: the file is the user's, its
  // banner and start line on the disk before the first result.
  OutputFile& out = runFiles().output;
  journal.create(out, params().V, r.s, startIndexGiven, params().to);
  out.commit();
  journal.commit();
  return r.s;
}

// One scanner per thread; the fast ones share the engine and the orbit
// tables, built for scans from first on.
struct Scanners {
  std::unique_ptr<ClosureEngine> engine;
  std::unique_ptr<OrbitScanner> orbits;
  std::vector<std::unique_ptr<PairScanner>> perThread;
};

Scanners makeScanners(bool reference, int threads, std::int32_t first) {
  Scanners s;
  if (!reference) {
    s.engine = std::make_unique<ClosureEngine>(tableEqu());
    s.orbits = std::make_unique<OrbitScanner>(*s.engine, std::max<std::int32_t>(first, 1));
  }
  for (int i = 0; i < threads; ++i) {
    if (reference) {
      s.perThread.push_back(std::make_unique<ReferenceScanner>());
    } else {
      s.perThread.push_back(std::make_unique<FastScanner>(*s.engine, *s.orbits));
    }
  }
  return s;
}

// Adds the sizes of one row, the sets {i1, i2, i3, i4} for i4 = i3 + 1 .. N,
// to the totals and writes their result lines. The row's totals are summed
// apart and added with their checks once: this runs on the delivering
// thread for every set, beside the threads that close them, and without
// result lines it is all that thread does.
void addRow(std::int32_t i1, std::int32_t i2, std::int32_t i3, const std::int32_t* row, bool keepSizes,
            ScanTotals& r) {
  const PartitionTable& tab = table();
  const std::int32_t N = tab.N;
  const std::int32_t V = params().V;
  const auto rowLength = static_cast<std::size_t>(N - i3);
  std::int64_t rowSum = 0;
  std::int64_t rowGenerating = 0;
  if (keepSizes) {
    for (std::size_t k = 0; k < rowLength; ++k) r.sizes.add(row[k]);
  }
  if (V < 2) {
    for (std::size_t k = 0; k < rowLength; ++k) {
      rowSum += row[k];
      rowGenerating += row[k] == N ? 1 : 0;
    }
  } else {
    OutputFile& out = runFiles().output;
    for (std::size_t k = 0; k < rowLength; ++k) {
      const std::int32_t c = row[k];
      const std::int32_t set[4] = {i1, i2, i3, i3 + 1 + static_cast<std::int32_t>(k)};
      rowSum += c;
      // Each result line goes out in one write, line end included: the
      // file buffer may reach the disk between two writes, and a scan
      // killed just then must not leave half a line for the sieve.
      if (c == N) {
        ++rowGenerating;
        out.write(fourSetResultLine(set, tab.ne) + "\r\n");
      }
      if (V >= 3) {
        out.write(fourSetSizeLine(set, c) + "\r\n");
      }
    }
  }
  r.S = add64(r.S, rowSum);
  r.t = add64(r.t, N - i3);
  r.g = add64(r.g, rowGenerating);
}

// Scans every set of one i1 into the totals and the file; false when a stop
// came and the i1 would take longer than the grace to finish: it is then
// dropped, its lines cut from the file and its counts from the totals, so the
// range reported is still exactly what the file holds. stopSeenAt: when the
// delivery first saw the stop, kept from one i1 to the next.
bool scanFirstIndex(std::int32_t i1, Scanners& scanners, int threads, bool keepSizes, ScanTotals& r,
                    std::optional<std::int64_t>& stopSeenAt) {
  const std::int32_t N = table().N;
  OutputFile& out = runFiles().output;
  Console& con = console();
  const ScanTotals before = r;
  const std::int64_t lengthBefore = out.length();
  bool dropped = false;
  const std::string p1 = "i1=" + std::to_string(i1) + " i2=";
  auto work = [&](std::int64_t j, std::vector<std::int32_t>& sizes, int worker) {
    scanners.perThread[static_cast<std::size_t>(worker)]->scanPair(i1, i1 + 1 + static_cast<std::int32_t>(j), sizes);
  };
  auto deliver = [&](std::int64_t j, std::vector<std::int32_t>& sizes) {
    const std::int32_t i2 = i1 + 1 + static_cast<std::int32_t>(j);
    con.line(p1 + std::to_string(i2));
    std::size_t next = 0;
    for (std::int32_t i3 = i2 + 1; i3 <= N; ++i3) {
      if (stopRequested) {
        const std::int64_t now = monotonicMillis();
        if (!stopSeenAt) stopSeenAt = now;
        if (now - *stopSeenAt >= kStopGraceMs) {
          dropped = true;
          return false;
        }
        con.line(p1 + std::to_string(i2) + " i3=" + std::to_string(i3) + "; wait for termination!");
      }
      addRow(i1, i2, i3, sizes.data() + next, keepSizes, r);
      next += static_cast<std::size_t>(N - i3);
      pollStopKey();
    }
    return true;
  };
  // The delivering thread closes sets too: the delivery alone leaves its
  // core mostly idle.
  runOrdered<std::vector<std::int32_t>>(threads, N - i1, work, deliver, windowPerThread(i1, N, threads), true);
  if (dropped) {
    out.cutBack(lengthBefore);
    r.g = before.g;
    r.t = before.t;
    r.S = before.S;
    r.sizes = before.sizes;
  }
  return !dropped;
}

// Scans i1 from r.s (or from the one after a continued scan's last finished
// i1) to the range's end; the journal gets a record per finished i1.
ScanTotals scanQuadruples(ScanJournal& journal, const JournalResume* resumed) {
  ScanTotals r;
  const std::int32_t first = startRange(journal, resumed, r);
  const bool reference = params().referenceClosure;
  const int threads = reference ? 1 : threadCount();
  r.threads = threads;
  const bool keepSizes = summaryWanted();
  if (keepSizes) r.sizes = SizeHistogram(table().N);
  Scanners scanners = makeScanners(reference, threads, first);

  OutputFile& out = runFiles().output;
  std::optional<std::int64_t> stopSeenAt;
  r.e = r.end;
  beginRunKeys();
  // A range given with --to ends as a stop after its last i1 would end it.
  for (std::int32_t i1 = first; i1 <= r.end; ++i1) {
    const ScanCounts before{r.g, r.t, r.S};
    if (stopRequested || !scanFirstIndex(i1, scanners, threads, keepSizes, r, stopSeenAt)) {
      r.e = i1 - 1;
      break;
    }
    // Every finished i1 is on disk, and its record after it: a scan that is
    // killed can be continued exactly from the next one.
    journal.record(i1, ScanCounts{r.g - before.g, r.t - before.t, r.S - before.S}, out);
  }
  endRunKeys();
  return r;
}

}  // namespace

int runQuadspanScan(int argc, const char* const* argv) {
  if (answerInfoRequest(Program::QuadspanScan, argc, argv, std::cout)) return infoAnswerStatus(Program::QuadspanScan, std::cout, std::cerr);
  initTable(kSmallLimits);
  initParams(Program::QuadspanScan, argc, argv);
  loadTable(Program::QuadspanScan);
  checkTable();
  const PartitionTable& tab = table();
  Console& con = console();
  OutputFile& out = runFiles().output;

  ScanJournal journal;
  JournalResume resumed;
  const std::string& continued = params().continueName;
  RunClock start;
  if (!continued.empty()) {
    if (hasParam(3)) {
      fatalError("A continued scan goes on from its journal: leave out the start index.");
    }
    resumed = journal.resume(continued, params().V, params().to);
    const FileRefusal refusal = out.continueExisting(continued, resumed.outputLength, resumed.outputHash);
    if (refusal == FileRefusal::Busy) {
      fatalError(printable(continued) + " cannot be continued: it is in use by another run.");
    } else if (refusal != FileRefusal::None) {
      fatalError(printable(continued) + " cannot be continued: it cannot be written.");
    }
    start = beginContinuedRun(Program::QuadspanScan);
    con.line("Continuing " + printable(continued) + " after i1=" + std::to_string(resumed.last));
  } else {
    start = beginTimedRun(Program::QuadspanScan);
  }

  const ScanTotals r = scanQuadruples(journal, continued.empty() ? nullptr : &resumed);
  const std::vector<std::string> report = scanReport(tab.ne, tab.N, r.g, r.t, r.S);
  const bool wholeRange = r.s == 1 && r.e == tab.N;
  if (!wholeRange) {
    const std::string warning = rangeWarningLine(r.s, r.e);
    out.line(warning);
    con.line(warning);
  }
  writeReport(report);

  const double seconds = endTimedRun(Program::QuadspanScan, start);
  if (summaryWanted()) {
    // A scan ends early only when it is stopped; it then covers s <= i1 <= e.
    const SummaryRun run{std::string(programRow(Program::QuadspanScan).name), params().inputName, tab.ne, tab.N, 4,
                         r.e == r.end, seconds, r.threads, 1};
    SummaryTotals counted{true, static_cast<Wide>(r.t), static_cast<Wide>(r.g), static_cast<Wide>(r.S), {}};
    for (const std::int64_t c : r.sizes.counts()) counted.sizes.push_back(static_cast<Wide>(c));
    SummaryJson summary = summaryOf(run, &counted);
    summary["parameters"] = {{"detail_level", params().V},
                             {"start_index", r.s},
                             {"end_index", r.end},
                             {"last_i1", r.e},
                             {"threads", r.threads},
                             {"closure", params().referenceClosure ? "reference" : "fast"}};
    summary["whole_range"] = wholeRange;
    // After --continue the journal gives t, g and S of the whole range, but
    // the sizes are those of this run's part only.
    summary["histogram_i1"] = {r.sizesFrom, r.e};
    writeSummary(summary);
  }
  if (r.e == r.end) {
    // Scanned to the range's end: the file is whole, and there is nothing to continue.
    out.flush();
    journal.remove();
  }
  finishRun(programRow(Program::QuadspanScan).indentedThanks);

  if (wholeRange) {
    const std::int64_t N = tab.N;
    const std::int64_t subsets = mul64(mul64(mul64(N - 1, N), N - 2), N - 3) / 24;
    if (subsets != r.t) fatalError("Wrong input file, code: (fijWDzhRhGt)");
  }
  return kExitOk;
}

}  // namespace equ
