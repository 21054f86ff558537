// census-driver.cpp - the census as one call: its units on threads, delivered in unit order on the
// calling thread, which adds their counts, hands the orbits that pass the filter to the visitor and
// reports progress; and the units themselves, for programs that spread them further.
#include "src/census-driver.hpp"

#include <algorithm>
#include <limits>

#include "src/census-containing.hpp"
#include "src/engine.hpp"
#include "src/census-loop.hpp"

namespace equ {

void checkCensusRange(std::int32_t n, std::int32_t N, std::int32_t k, std::string_view source) {
  (void)N;  // a k above N is a census of no set
  if (n < 1 || n > kCensusMaxElements) {
    // Without a source, the partition lattice is named Part(n) in the message.
    const std::string name = source.empty() ? "Part(" + std::to_string(n) + ")" : std::string(source);
    throw InputError("the census takes n <= " + std::to_string(kCensusMaxElements) + "; " + name +
                     " has n=" + std::to_string(n));
  }
  if (k < kCensusMinK || k > kCensusMaxK) {
    throw InputError("the census takes k in " + std::to_string(kCensusMinK) + ".." + std::to_string(kCensusMaxK) +
                     ", not " + std::to_string(k));
  }
}

// Keeps CensusWorkspace out of the public header; CensusUnitsAccess::workspace reaches it for the
// library's own tools.
struct CensusUnits::Workspace::Impl {
  std::unique_ptr<CensusWorkspace> ws;
};

CensusUnits::Workspace::Workspace() : impl_(std::make_unique<Impl>()) {}
CensusUnits::Workspace::~Workspace() = default;

struct CensusUnits::Impl {
  // Tables wherever they can pay: a census closes far more sets than any
  // table costs to build.
  Impl(const Equ& e, std::int32_t k, CensusMethod method, std::int32_t threads, std::vector<std::int32_t> q)
      : equ(e),
        engine(e, ClosureEngine::tablesPay(e.N(), std::numeric_limits<std::int64_t>::max()), threads),
        census(engine, k, method),
        containing(std::move(q)) {
    // A null counter means a plain census; makeWorkspace and runUnit test it to decide whether
    // orbits are listed and counts replaced.
    if (!containing.empty()) counter = std::make_unique<ContainingCounter>(e, containing);
  }
  const Equ& equ;
  // Declared before census, which is built on it. Members are constructed in declaration order, so
  // this order must stay.
  ClosureEngine engine;
  Census census;
  std::vector<std::int32_t> containing;
  std::unique_ptr<ContainingCounter> counter;
};

namespace {
const Equ& checkedEqu(const Equ& equ, std::int32_t k) {
  // Runs the range check inside the constructor's initializer list, before any engine or tables
  // are built.
  checkCensusRange(equ.n(), equ.N(), k);
  return equ;
}

// The partitions to contain, checked, ascending, each once.
std::vector<std::int32_t> checkedContaining(const Equ& equ, CensusMethod method, std::vector<std::int32_t> q) {
  // Partition indices run 1..N, so 0 and anything above N are refused before ContainingCounter
  // indexes by them.
  for (const std::int32_t x : q) {
    if (x < 1 || x > equ.N())
      throw InputError("the partition to contain, index " + std::to_string(x) + ", is outside 1.." +
                       std::to_string(equ.N()));
  }
  // Only the orbits method lists the OrbitRecords, with their stabilisers, that
  // ContainingCounter::apply reads.
  if (!q.empty() && method != CensusMethod::Orbits)
    throw InputError("the census of the sets containing given partitions runs by orbits only");
  // ContainingCounter expects distinct ascending indices. For example, {5, 2, 5} becomes {2, 5},
  // and an empty list stays empty, which means no counter.
  std::sort(q.begin(), q.end());
  q.erase(std::unique(q.begin(), q.end()), q.end());
  return q;
}
}  // namespace

// Threads below 1 become 1; both checks run while the arguments are built, before the engine is
// made.
CensusUnits::CensusUnits(const Equ& equ, std::int32_t k, CensusMethod method, std::int32_t threads,
                         std::vector<std::int32_t> containing)
    : impl_(std::make_unique<Impl>(checkedEqu(equ, k), k, method, std::max(threads, 1),
                                   checkedContaining(equ, method, std::move(containing)))) {}

CensusUnits::~CensusUnits() = default;

const Equ& CensusUnits::equ() const { return impl_->equ; }
std::int32_t CensusUnits::k() const { return impl_->census.k(); }
CensusMethod CensusUnits::method() const { return impl_->census.method(); }
const std::vector<std::int32_t>& CensusUnits::containing() const { return impl_->containing; }
std::int64_t CensusUnits::unitCount() const { return impl_->census.unitCount(); }
std::int64_t CensusUnits::parentCount() const { return impl_->census.parentCount(); }
std::int32_t CensusUnits::unitCandidates(std::int64_t unit) const { return impl_->census.unitCandidates(unit); }
std::int32_t CensusUnits::parentCandidates(std::int64_t unit) const { return impl_->census.parentCandidates(unit); }

std::unique_ptr<CensusUnits::Workspace> CensusUnits::makeWorkspace(bool listOrbits) const {
  std::unique_ptr<Workspace> w(new Workspace);
  w->impl_->ws = impl_->census.makeWorkspace();
  // The sets containing the partitions are counted from the unit's orbits.
  w->impl_->ws->listOrbits = listOrbits || impl_->counter != nullptr;
  return w;
}

void CensusUnits::runUnit(std::int64_t unit, CensusCounts& counts, Workspace& ws) const {
  if (unit < 0 || unit >= unitCount()) {
    throw InputError("no unit " + std::to_string(unit) + " of a census of " + std::to_string(unitCount()) + " units");
  }
  impl_->census.runUnit(unit, counts, *ws.impl_->ws);
  // apply runs after the unit and replaces its k-set counts with those of the sets containing the
  // partitions, taken from the orbits just listed.
  if (impl_->counter != nullptr) impl_->counter->apply(ws.impl_->ws->closed, counts);
}

// The list stays valid until the next runUnit on the same workspace, which clears it.
const std::vector<OrbitRecord>& CensusUnits::orbits(const Workspace& ws) { return ws.impl_->ws->closed; }

CensusFigures CensusUnits::figures(const CensusCounts& total) const {
  // Passing the contained indices lets censusFigures expect C(N - j, k - j) sets instead of C(N,
  // k).
  return censusFigures(impl_->equ.n(), impl_->equ.N(), k(), total, method(), impl_->containing);
}

const Census& CensusUnitsAccess::census(const CensusUnits& units) { return units.impl_->census; }
CensusWorkspace& CensusUnitsAccess::workspace(CensusUnits::Workspace& ws) { return *ws.impl_->ws; }

namespace {

// What a unit hands from its thread to the calling thread.
struct UnitResult {
  // runUnit fills counts on a worker thread; orbits receives the workspace's list only when there
  // is a visitor.
  CensusCounts counts;
  std::vector<OrbitRecord> orbits;
};

constexpr std::int32_t kMostThreads = 1024;

}  // namespace

CensusFigures census(const Equ& equ, std::int32_t k, const CensusOptions& options) {
  const bool visiting = static_cast<bool>(options.visit);
  // By extensions, runUnit lists no orbit records, so a visitor would receive none.
  if (visiting && options.method != CensusMethod::Orbits) {
    throw InputError("the census meets every orbit of k-sets once only by orbits: a visitor needs CensusMethod::Orbits");
  }
  if (visiting && !options.containing.empty()) {
    throw InputError("the census of the sets containing given partitions takes no visitor");
  }
  const std::int32_t threads = std::clamp(options.threads, 1, kMostThreads);
  const CensusUnits units(equ, k, options.method, threads, options.containing);
  const std::int64_t count = units.unitCount();
  std::vector<std::unique_ptr<CensusUnits::Workspace>> ws;
  // There is one workspace per worker index, and work uses only the one its worker number picks,
  // so no two threads share one.
  for (std::int32_t w = 0; w < threads; ++w) ws.push_back(units.makeWorkspace(visiting));
  CensusCounts total;
  total.clear(equ.N());
  OrbitSelection selection(options.filter, equ.N());
  runCensusLoop<UnitResult>(
      options, threads, count, "the census",
      [&](std::int64_t unit, UnitResult& r, int worker) {
        CensusUnits::Workspace& w = *ws[static_cast<std::size_t>(worker)];
        // runUnit clears r.counts before filling it, so nothing from an earlier use of r carries
        // over.
        units.runUnit(unit, r.counts, w);
        // The workspace's list is cleared by its next unit: taking it keeps both buffers.
        if (visiting) std::swap(r.orbits, CensusUnitsAccess::workspace(w).closed);
      },
      [&](std::int64_t, UnitResult& r) {
        // runCensusLoop calls this on the calling thread in unit order, so total and the visitor
        // need no lock.
        total.add(r.counts);
        if (visiting) {
          for (const OrbitRecord& o : r.orbits) {
            if (selection.take(o)) options.visit(o);
          }
        }
      });
  const CensusFigures f = units.figures(total);
  // The figures' own consistency checks, such as the sizes summing to C(N, k), turn a mismatch
  // into an Error instead of a result.
  if (!f.failedCheck.empty()) throw Error("the census's self-check failed: " + f.failedCheck);
  return f;
}

}  // namespace equ
