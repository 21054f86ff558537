// sampling.cpp - the sampling runs of kspan and quadspan-rand.
// Sets are drawn in order on the calling thread, closed (possibly on several
// threads) and then counted and listed in draw order, so every thread count
// writes the same files as one thread.
#include "apps/sampling/sampling.hpp"

#include <iostream>
#include <algorithm>
#include <memory>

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
#include "platform/exit-status.hpp"
#include "partcore/fatal.hpp"
#include "partcore/numbers.hpp"
#include "src/parallel.hpp"
#include "equspan/random.hpp"
#include "partcore/subset.hpp"
#include "partcore/table-check.hpp"
#include "partcore/table.hpp"

namespace equ {

std::vector<std::string> reportLines(std::string firstLine, std::int32_t k, const SampleTotals& totals,
                                     std::int32_t N) {
  const double A = static_cast<double>(totals.S) / static_cast<double>(totals.t);
  const double M = A * 100.0 / static_cast<double>(N);
  const double P = static_cast<double>(mul64(totals.g, 100)) / static_cast<double>(totals.t);
  return {
      std::move(firstLine),
      "which are " + formatFixed(P, 4, 3) + " % of the cases considered.",
      "Also, the average of  |{p1,...,p" + std::to_string(k) + "}| is " + formatFixed(A, 2, 30) + " ,",
      "   which is " + formatFixed(M, 4, 3) + " % of the maximum size, " + std::to_string(N) + ".",
  };
}

namespace {

constexpr int kMaxK = 8;

struct DrawnSet {
  std::int32_t index[kMaxK];
};

// Closes one drawn set and gives its closure size. One per thread.
class SetCloser {
 public:
  virtual ~SetCloser() = default;
  virtual std::int32_t close(const std::int32_t* indices, int k) = 0;
};

// The straightforward closure of the program, on a work subset reused by every test.
class ReferenceCloser final : public SetCloser {
 public:
  explicit ReferenceCloser(ReferenceClosure how) : how_(how) { initSubset(work_, how == ReferenceClosure::MemberList); }
  std::int32_t close(const std::int32_t* indices, int k) override { return closeIndices(work_, indices, k, how_); }

 private:
  ReferenceClosure how_;
  PartitionSubset work_;
};

class FastCloser final : public SetCloser {
 public:
  explicit FastCloser(const ClosureEngine& engine) : engine_(engine), ws_(engine.makeWorkspace()) {}
  std::int32_t close(const std::int32_t* indices, int k) override { return engine_.closeSet(indices, k, *ws_); }

 private:
  const ClosureEngine& engine_;
  std::unique_ptr<EngineWorkspace> ws_;
};

class Sampler {
 public:
  Sampler(const SamplingRules& rules, std::int32_t k) : rules_(rules), k_(k) {}

  SampleTotals run() {
    const std::int32_t T = readTestsAndDotStep();
    // Nothing can refuse the run from here on: the file is the user's, its
    // banner and start line on the disk before the first result, and they
    // stay there if the engine cannot be built.
    runFiles().output.commit();
    // The clock's seed is kept too: the summary names it, so any run can be repeated.
    seed_ = params().seed ? *params().seed : clockSeed();
    Random rng(seed_);
    stopRequested = false;
    const PartitionTable& tab = table();
    const std::int32_t N = tab.N;
    OutputFile& out = runFiles().output;

    // The straightforward closures share one work subset, so they run on one thread.
    const bool reference = params().referenceClosure;
    const int threads = reference ? 1 : threadCount();
    threads_ = threads;
    if (summaryWanted()) sizes_ = SizeHistogram(N);
    std::unique_ptr<ClosureEngine> engine;
    // The meet and join tables of Part(8) take a second to build: worth it for long runs only.
    if (!reference) engine = std::make_unique<ClosureEngine>(tableEqu(), ClosureEngine::tablesPay(N, T < 1 ? 1 : T), threads);
    std::vector<std::unique_ptr<SetCloser>> closers;
    for (int i = 0; i < threads; ++i) {
      if (reference) {
        closers.push_back(std::make_unique<ReferenceCloser>(rules_.reference));
      } else {
        closers.push_back(std::make_unique<FastCloser>(*engine));
      }
    }

    const std::int64_t target = T < 1 ? 1 : T;  // the end is tested after a test: at least one
    SampleTotals totals;
    std::vector<DrawnSet> batch;
    std::int64_t lastFlush = monotonicMillis();
    bool finished = false;
    beginRunKeys();
    // Tests go to the threads in chunks, fewer per chunk the longer a closure
    // takes, and a short run still in a few chunks per thread.
    const std::int64_t chunk =
        std::clamp<std::int64_t>(std::min<std::int64_t>(65536 / N, (target + 4 * threads - 1) / (4 * threads)), 1, 1024);
    // The delivering thread closes chunks too where closures are short. On
    // Part(9) and Part(10) one closure may take minutes: a delivering thread
    // busy with one would hold back the others' results.
    const bool callerCloses = N <= ClosureEngine::kTableLimit;
    while (!finished) {
      // Drawing only depends on the generator, so a batch drawn ahead gives the
      // same sets as drawing each just before its test.
      const std::int64_t size = std::min<std::int64_t>(kBatch * chunk, target - totals.t);
      batch.resize(static_cast<std::size_t>(size));
      for (auto& set : batch) rules_.draw(rng, static_cast<std::uint32_t>(N), k_, set.index);
      auto work = [&](std::int64_t j, std::vector<std::int32_t>& sizes, int worker) {
        sizes.clear();
        SetCloser& closer = *closers[static_cast<std::size_t>(worker)];
        const std::int64_t end = std::min(size, (j + 1) * chunk);
        for (std::int64_t i = j * chunk; i < end; ++i) {
          sizes.push_back(closer.close(batch[static_cast<std::size_t>(i)].index, k_));
        }
      };
      auto deliver = [&](std::int64_t j, std::vector<std::int32_t>& sizes) {
        for (std::size_t m = 0; m < sizes.size(); ++m) {
          if (!deliverTest(batch[static_cast<std::size_t>(j * chunk) + m], sizes[m], totals, target, out)) {
            finished = true;
            return false;
          }
        }
        // The chunk's progress dots go out together.
        console().flushMarks();
        // A long run keeps what it has found even if it is killed: a batch
        // of Part(10) tests takes minutes, so this is checked per chunk.
        const std::int64_t now = monotonicMillis();
        if (now - lastFlush >= 1000) {
          out.flush();
          lastFlush = now;
        }
        return true;
      };
      runOrdered<std::vector<std::int32_t>>(threads, (size + chunk - 1) / chunk, work, deliver, kOrderedWindowPerThread,
                                            callerCloses);
    }
    endRunKeys();
    return totals;
  }

  std::uint64_t seed() const { return seed_; }
  int threads() const { return threads_; }
  const SizeHistogram& sizes() const { return sizes_; }

 private:
  static constexpr std::int64_t kBatch = 64;  // chunks drawn ahead at a time

  // Counts and lists one test, in draw order; false when sampling ends with it.
  bool deliverTest(const DrawnSet& set, std::int32_t c, SampleTotals& totals, std::int64_t target,
                   OutputFile& out) {
    totals.t = add64(totals.t, 1);
    progressDots(totals.t, params().D);
    pollStopKey();
    totals.S = add64(totals.S, c);
    if (!sizes_.empty()) sizes_.add(c);
    if (c == table().N) {
      totals.g = add64(totals.g, 1);
      if (params().V >= 2) out.line(rules_.resultLine(set.index, k_, table().ne));
    }
    if (params().V >= 3) out.line(rules_.sizeLine(set.index, k_, c));
    return totals.t < target && !stopRequested;
  }

  const SamplingRules& rules_;
  std::int32_t k_;
  std::uint64_t seed_ = 0;
  int threads_ = 1;
  SizeHistogram sizes_;  // only for a summary: empty otherwise
};

}  // namespace

int runSampler(const SamplingRules& rules, int argc, const char* const* argv) {
  const Program program = rules.program;
  if (answerInfoRequest(program, argc, argv, std::cout)) return infoAnswerStatus(program, std::cout, std::cerr);
  initTable(kLargeLimits);
  initParams(program, argc, argv);
  loadTable(program);
  checkTable();
  const PartitionTable& tab = table();
  const std::int32_t k = rules.readsSubsetSize ? params().k : 4;
  if (tab.N < k) {
    fatalError("The list holds " + std::to_string(tab.N) + (tab.N == 1 ? " partition" : " partitions") +
               ", too few for sets of " + std::to_string(k) + " distinct ones; use a larger base set" +
               std::string(rules.tooFewHint));
  }

  const RunClock start = beginTimedRun(program);
  Sampler sampler(rules, k);
  const SampleTotals totals = sampler.run();
  writeReport(rules.report(k, totals, tab.ne, tab.N));
  const double seconds = endTimedRun(program, start);
  if (summaryWanted()) {
    const RunParams& p = params();
    SummaryRun run{std::string(programRow(program).name), p.inputName, tab.ne, tab.N, k,
                   // At least one test is made, even when fewer were asked for.
                   totals.t >= std::max<std::int64_t>(p.T, 1), seconds, sampler.threads(), 1};
    SummaryTotals drawn{false, static_cast<Wide>(totals.t), static_cast<Wide>(totals.g),
                        static_cast<Wide>(totals.S), {}};
    for (const std::int64_t c : sampler.sizes().counts()) drawn.sizes.push_back(static_cast<Wide>(c));
    SummaryJson summary = summaryOf(run, &drawn);
    summary["parameters"] = {{"detail_level", p.V},
                             {"tests_requested", p.T},
                             {"dot_step", p.D},
                             {"k", k},
                             {"seed", sampler.seed()},
                             {"seed_from_clock", !p.seed.has_value()},
                             {"threads", sampler.threads()},
                             {"closure", p.referenceClosure ? "reference" : "fast"}};
    writeSummary(summary);
  }
  finishRun(programRow(program).indentedThanks);
  return kExitOk;
}

}  // namespace equ
