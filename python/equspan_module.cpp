// equspan_module.cpp - the C++ half of the Python package equspan: the
// library's values (Partition, Equ, Sublattice) and its batch work (span
// sizes, the census, sampling) as the extension module equspan._equspan.
//
// The Python half (python/equspan/__init__.py) adds what is easier written in
// Python: drawing and graph export, the Orbit tuple, and the docstrings'
// examples. Long computations release the GIL, so a notebook's other threads
// go on, and look at the interpreter's signals now and then, so that Ctrl-C
// (or a notebook's interrupt) stops them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "equspan/equspan.hpp"
#include "src/census.hpp"
#include "src/engine.hpp"
#include "src/parallel.hpp"
#include "equspan/random.hpp"
#include "equspan/stats.hpp"
#include "platform/platform.hpp"

namespace py = pybind11;

namespace {

using equ::Partition;

// ---------------------------------------------------------------------------
// Conversions from Python objects

// By default as many threads as the CPUs this process may run on, as the
// console programs take.
int threadCount(std::optional<int> threads) {
  if (!threads) return std::max(1, static_cast<int>(equ::usableCpuCount()));
  if (*threads < 1) throw py::value_error("threads must be at least 1, got " + std::to_string(*threads));
  return *threads;
}

bool isText(py::handle obj) { return PyUnicode_Check(obj.ptr()) != 0; }
bool isInteger(py::handle obj) { return !isText(obj) && PyIndex_Check(obj.ptr()) != 0; }

// An integer-like object (int, numpy's integers, SageMath's Integer) as an
// int. A value beyond int's range can be no element or index, so it becomes
// one that the library rejects with its own message.
int integerOf(py::handle obj) {
  const py::int_ value = py::reinterpret_steal<py::int_>(PyNumber_Index(obj.ptr()));
  if (!value) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0 || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) {
    return overflow < 0 || v < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  }
  return static_cast<int>(v);
}

// Blocks from any iterable of iterables of integers: lists, tuples, sets,
// frozensets, generators, SageMath's SetPartition.
std::vector<std::vector<int>> blocksOf(py::handle obj) {
  if (!py::isinstance<py::iterable>(obj)) {
    throw py::type_error("a partition is block notation (\"12|34|567\") or an iterable of blocks, not " +
                         std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
  }
  std::vector<std::vector<int>> blocks;
  for (py::handle block : obj) {
    if (isText(block) || !py::isinstance<py::iterable>(block)) {
      throw py::type_error("a block is an iterable of integers, not " + std::string(py::repr(block)));
    }
    std::vector<int>& elements = blocks.emplace_back();
    for (py::handle e : block) {
      if (!isInteger(e)) throw py::type_error("an element is an integer, not " + std::string(py::repr(e)));
      elements.push_back(integerOf(e));
    }
  }
  return blocks;
}

// A Partition from block notation, blocks, or a Partition; n = 0 takes the
// base set from the largest element.
Partition partitionOf(py::handle obj, int n) {
  if (py::isinstance<Partition>(obj)) {
    const Partition& p = obj.cast<const Partition&>();
    if (n != 0 && p.n() != n) {
      throw equ::InputError("the partition " + p.text() + " is of {1.." + std::to_string(p.n()) +
                            "}, not of {1.." + std::to_string(n) + "}");
    }
    return p;
  }
  if (isText(obj)) return Partition::parse(obj.cast<std::string>(), n);
  if (isInteger(obj)) {
    throw py::type_error("a partition is block notation or an iterable of blocks, not the number " +
                         std::string(py::repr(obj)) + " (Equ(n)[i] gives the partition of index i)");
  }
  return Partition::fromBlocks(blocksOf(obj), n);
}

// The list index of one member of a set: an index, a Partition, block
// notation (or an index as text), or blocks.
std::int32_t indexOf(const equ::Equ& e, py::handle obj) {
  if (isInteger(obj)) {
    const int i = integerOf(obj);
    e.at(i);  // the library's message for an index outside 1..N
    return i;
  }
  if (isText(obj)) return e.parseIndex(obj.cast<std::string>());
  return e.index(partitionOf(obj, e.n()));
}

std::vector<std::int32_t> indicesOf(const equ::Equ& e, py::handle members) {
  if (isText(members)) {
    throw py::type_error("members are an iterable of partitions; for one partition write [\"" +
                         members.cast<std::string>() + "\"]");
  }
  if (!py::isinstance<py::iterable>(members)) {
    throw py::type_error("members are an iterable of partitions or indices, not " +
                         std::string(py::str(py::type::handle_of(members).attr("__name__"))));
  }
  std::vector<std::int32_t> indices;
  for (py::handle m : members) indices.push_back(indexOf(e, m));
  return indices;
}

// ---------------------------------------------------------------------------
// Conversions to Python objects

py::list partitionsAt(const equ::Equ& e, const std::vector<std::int32_t>& indices) {
  py::list out(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) out[i] = py::cast(e.at(indices[i]));
  return out;
}

py::list pairsAt(const equ::Equ& e, const std::vector<equ::IndexPair>& pairs) {
  py::list out(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    out[i] = py::make_tuple(e.at(pairs[i].first), e.at(pairs[i].second));
  }
  return out;
}

py::list indexList(const std::vector<std::int32_t>& indices) {
  py::list out(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) out[i] = py::int_(indices[i]);
  return out;
}

py::list pairList(const std::vector<equ::IndexPair>& pairs) {
  py::list out(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) out[i] = py::make_tuple(pairs[i].first, pairs[i].second);
  return out;
}

// Exact counts may outgrow 64 bits (the Part(9) census's sums): through
// their decimal text into Python's unbounded int.
py::int_ exactInt(equ::Wide value) {
  const std::string text = equ::wideText(value);
  return py::reinterpret_steal<py::int_>(PyLong_FromString(text.c_str(), nullptr, 10));
}

// A vector's contents as a NumPy array that owns them, without a copy.
template <class T>
py::array_t<T> arrayOf(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule free(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>({static_cast<py::ssize_t>(owned->size())}, owned->data(), free);
}

// ---------------------------------------------------------------------------
// Equ, with what its Python users share

// The Python Equ: the library's handle and the renamings, made on first use
// (orbits need them; they cost more than the lattice itself). Equ(n) hands
// out the same lattice every time, so the engines and renamings are built
// once per n in a session.
struct PyEqu {
  equ::Equ equ;
  std::shared_ptr<equ::Renamings> renamings;

  const equ::Renamings& renamingsOf() {
    if (!renamings) renamings = std::make_shared<equ::Renamings>(equ);
    return *renamings;
  }
};

std::shared_ptr<PyEqu> sharedEqu(int n) {
  // Touched with the GIL held only.
  static std::array<std::shared_ptr<PyEqu>, equ::Equ::kMaxElements + 1> made;
  if (n < 1 || n > equ::Equ::kMaxElements) {
    (void)equ::Equ(n);  // throws the library's InputError
    throw equ::InputError("Equ(n) takes n in 1.." + std::to_string(equ::Equ::kMaxElements));
  }
  auto& slot = made[static_cast<std::size_t>(n)];
  if (!slot) slot = std::make_shared<PyEqu>(PyEqu{equ::Equ(n), nullptr});
  return slot;
}

// A sublattice found by Equ.span: its size and elements at once, the Hasse
// diagram (which costs more) on first use.
struct PySublattice {
  std::shared_ptr<PyEqu> equ;
  equ::Sublattice data;
  bool hasse = false;

  const equ::Sublattice& withHasse() {
    if (!hasse) {
      data = equ::span(equ->equ, data.members, equ::SpanDetail::Hasse);
      hasse = true;
    }
    return data;
  }
};

// ---------------------------------------------------------------------------
// Long runs: the GIL released, signals looked at now and then

// Called on the thread that holds no GIL; true when the interpreter has a
// pending exception (Ctrl-C, or one the progress callback raised). Looks at
// most every `period`.
class SignalWatch {
 public:
  explicit SignalWatch(std::chrono::milliseconds period = std::chrono::milliseconds(100)) : period_(period) {}

  bool stopRequested() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < period_) return false;
    last_ = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) error_ = std::make_unique<py::error_already_set>();
    return error_ != nullptr;
  }
  // Keeps an exception raised on this thread (with the GIL held) for later.
  void keep(py::error_already_set&& e) { error_ = std::make_unique<py::error_already_set>(std::move(e)); }
  bool stopped() const { return error_ != nullptr; }
  // Raises what stopped the run; call with the GIL held.
  void raise() {
    if (error_) {
      py::error_already_set e = std::move(*error_);
      error_.reset();
      throw e;
    }
  }

 private:
  std::chrono::milliseconds period_;
  std::chrono::steady_clock::time_point last_{};
  std::unique_ptr<py::error_already_set> error_;
};

// The number of sets to close between two looks at the signals: about half
// a second's worth, learnt from the slices before. A set of
// Part(7) closes in microseconds, one of Part(10) may take a second, so no
// fixed count suits both; a slice is never so short that starting its
// threads would show.
class Slices {
 public:
  std::size_t next() const { return next_; }
  void took(std::size_t count, std::chrono::steady_clock::duration time) {
    const double seconds = std::max(std::chrono::duration<double>(time).count(), 1e-6);
    const double wanted = static_cast<double>(count) * 0.5 / seconds;
    next_ = static_cast<std::size_t>(std::clamp(wanted, 64.0, static_cast<double>(std::size_t{1} << 20)));
  }

 private:
  std::size_t next_ = 256;
};

// span_sizes: an (m, k) array of indices, checked against int32's range
// before it is narrowed, so that no index wraps around into a valid one.
py::array_t<std::int32_t> spanSizes(const PyEqu& e, const py::object& sets, std::optional<int> threads) {
  const int t = threadCount(threads);
  py::array any = py::array::ensure(sets);
  if (!any) throw py::type_error("span_sizes takes an (m, k) array of indices");
  if (any.ndim() != 2) {
    throw py::value_error("span_sizes takes an (m, k) array of indices, one set a row; this one has " +
                          std::to_string(any.ndim()) + " dimensions");
  }
  const char kind = any.dtype().kind();
  if (any.size() > 0 && kind != 'i' && kind != 'u') {
    throw py::type_error("span_sizes takes integer indices, not " + std::string(py::str(any.dtype())));
  }
  const auto m = static_cast<std::size_t>(any.shape(0));
  const int k = static_cast<int>(any.shape(1));
  py::array_t<std::int32_t, py::array::c_style> narrow;
  if (kind == 'i' && any.itemsize() <= 4) {
    narrow = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>::ensure(any);
    // Checked here, as the wider types below, so that a bad index is
    // reported at once and not after the slices before it.
    const std::int32_t* from = narrow.data();
    for (py::ssize_t i = 0; i < narrow.size(); ++i) {
      if (from[i] < 1 || from[i] > e.equ.N()) {
        throw equ::InputError("index " + std::to_string(from[i]) + " is not in 1.." + std::to_string(e.equ.N()));
      }
    }
  } else {
    const auto wide = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(any);
    narrow = py::array_t<std::int32_t, py::array::c_style>({static_cast<py::ssize_t>(m), static_cast<py::ssize_t>(k)});
    const std::int64_t* from = wide.data();
    std::int32_t* to = narrow.mutable_data();
    for (py::ssize_t i = 0; i < wide.size(); ++i) {
      // Unsigned 64-bit values past int64's range arrive negative: out of range either way.
      if (from[i] < 1 || from[i] > e.equ.N()) {
        throw equ::InputError("index " + std::to_string(from[i]) + " is not in 1.." + std::to_string(e.equ.N()));
      }
      to[i] = static_cast<std::int32_t>(from[i]);
    }
  }
  if (m == 0) return arrayOf(std::vector<std::int32_t>{});
  if (k == 0) return arrayOf(std::vector<std::int32_t>(m, 0));
  // In slices, between which Ctrl-C is heard.
  std::vector<std::int32_t> sizes;
  sizes.reserve(m);
  SignalWatch watch;
  {
    py::gil_scoped_release release;
    Slices slices;
    for (std::size_t from = 0; from < m && !watch.stopRequested();) {
      const std::size_t count = std::min(slices.next(), m - from);
      const std::span<const std::int32_t> slice(narrow.data() + from * static_cast<std::size_t>(k),
                                                count * static_cast<std::size_t>(k));
      const auto start = std::chrono::steady_clock::now();
      const std::vector<std::int32_t> part = equ::spanSizes(e.equ, slice, k, t);
      slices.took(count, std::chrono::steady_clock::now() - start);
      sizes.insert(sizes.end(), part.begin(), part.end());
      from += count;
    }
  }
  watch.raise();
  return arrayOf(std::move(sizes));
}

// ---------------------------------------------------------------------------
// The census: the figures of kspan-census --summary

// The census takes lists of at most nine elements: Part(10)'s would run for
// years, and its counts are sized for Part(9).
constexpr int kMaxCensusElements = 9;

// A share or mean as the census reports it: computed in long
// double, rounded to ten decimals.
double rounded(equ::Wide num, equ::Wide den, long double scale) {
  if (den == 0) return 0.0;
  const long double v = static_cast<long double>(num) * scale / static_cast<long double>(den);
  char text[64];
  std::snprintf(text, sizeof text, "%.10Lf", v);
  return std::stod(text);
}

py::dict census(int n, int k, std::optional<int> threadsWanted, const py::object& progress) {
  const int threads = threadCount(threadsWanted);
  if (n < 1 || n > kMaxCensusElements) {
    throw equ::InputError("the census takes n in 1.." + std::to_string(kMaxCensusElements) + ", not " +
                          std::to_string(n));
  }
  if (k < 2 || k > 8) throw equ::InputError("the census takes k in 2..8, not " + std::to_string(k));
  const std::shared_ptr<PyEqu> e = sharedEqu(n);
  const std::int32_t N = e->equ.N();
  if (N < k) {
    throw equ::InputError("Equ(" + std::to_string(n) + ") has " + std::to_string(N) +
                          " partitions, too few for sets of " + std::to_string(k));
  }
  const bool report = !progress.is_none();
  SignalWatch watch;
  equ::CensusCounts total;
  total.clear(N);
  std::int64_t units = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    py::gil_scoped_release release;
    // As kspan-census builds it: tables wherever they can pay, on every thread.
    const equ::ClosureEngine engine(e->equ, equ::ClosureEngine::tablesPay(N, std::numeric_limits<std::int64_t>::max()),
                                    threads);
    const equ::Census run(engine, k);
    units = run.unitCount();
    std::vector<std::unique_ptr<equ::CensusWorkspace>> ws;
    for (int w = 0; w < threads; ++w) ws.push_back(run.makeWorkspace());
    auto lastReport = std::chrono::steady_clock::now();
    std::int64_t finished = 0;
    auto tell = [&](std::int64_t done) {
      py::gil_scoped_acquire gil;
      try {
        progress(done, units);
      } catch (py::error_already_set& err) {
        watch.keep(std::move(err));
      }
    };
    if (report) tell(0);
    equ::runOrdered<equ::CensusCounts>(
        threads, units,
        [&](std::int64_t unit, equ::CensusCounts& counts, int worker) {
          run.runUnit(unit, counts, *ws[static_cast<std::size_t>(worker)]);
        },
        [&](std::int64_t, equ::CensusCounts& counts) {
          total.add(counts);
          ++finished;
          const auto now = std::chrono::steady_clock::now();
          if (report && (finished == units || now - lastReport >= std::chrono::milliseconds(500))) {
            lastReport = now;
            tell(finished);
          }
          return !watch.stopped() && !watch.stopRequested();
        },
        equ::kOrderedWindowPerThread, false);
  }
  watch.raise();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const equ::CensusFigures f = equ::censusFigures(n, N, k, total);
  if (!f.failedCheck.empty()) throw std::runtime_error("the census's self-check failed: " + f.failedCheck);

  py::dict d;
  d["n"] = f.n;
  d["N"] = f.N;
  d["k"] = f.k;
  d["t"] = exactInt(f.t);
  d["g"] = exactInt(f.g);
  d["share_percent"] = rounded(f.g, f.t, 100.0L);
  d["S"] = exactInt(f.S);
  d["mean_size"] = rounded(f.S, f.t, 1.0L);
  d["non_antichain_generating"] = exactInt(f.nonAntichain);
  d["orbits_closed"] = f.orbits;
  py::list histogram;
  for (std::size_t c = 0; c < f.sizes.size(); ++c) {
    if (f.sizes[c] == 0) continue;
    py::dict bin;
    bin["size"] = c;
    bin["sets"] = exactInt(f.sizes[c]);
    histogram.append(bin);
  }
  d["histogram"] = histogram;
  d["units"] = units;
  d["elapsed_seconds"] = seconds;
  d["threads"] = threads;
  return d;
}

// ---------------------------------------------------------------------------
// Sampling: the figures of kspan's summary

// k distinct indices drawn as kspan draws them (a repeat is drawn again), so
// that a seed gives the sets kspan gives for it.
void drawSet(equ::Random& rng, std::uint32_t N, int k, std::int32_t* index) {
  for (int l = 0; l < k; ++l) {
    for (;;) {
      const auto r = static_cast<std::int32_t>(1 + rng.below(N));
      if (std::find(index, index + l, r) == index + l) {
        index[l] = r;
        break;
      }
    }
  }
}

py::dict sample(int n, int k, std::int64_t m, std::optional<std::uint64_t> seedWanted,
                std::optional<int> threadsWanted) {
  const int threads = threadCount(threadsWanted);
  const std::shared_ptr<PyEqu> e = sharedEqu(n);
  const std::int32_t N = e->equ.N();
  if (k < 1 || k > N) {
    throw equ::InputError("sets of " + std::to_string(k) + " distinct partitions of Equ(" + std::to_string(n) +
                          ") need k in 1.." + std::to_string(N));
  }
  if (m < 1) throw equ::InputError("the sample needs at least one set, not " + std::to_string(m));
  const std::uint64_t seed = seedWanted ? *seedWanted : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();

  equ::SizeHistogram sizes(N);
  std::int64_t g = 0, S = 0, t = 0;
  SignalWatch watch;
  const auto start = std::chrono::steady_clock::now();
  {
    py::gil_scoped_release release;
    equ::Random rng(seed);
    // In slices, so that memory stays small and Ctrl-C is heard; the sets
    // are drawn in order, so the slicing changes nothing.
    Slices slices;
    std::vector<std::int32_t> sets;
    while (t < m && !watch.stopRequested()) {
      const std::int64_t count = std::min(static_cast<std::int64_t>(slices.next()), m - t);
      sets.resize(static_cast<std::size_t>(count * k));
      for (std::int64_t i = 0; i < count; ++i) {
        drawSet(rng, static_cast<std::uint32_t>(N), k, &sets[static_cast<std::size_t>(i * k)]);
      }
      const auto sliceStart = std::chrono::steady_clock::now();
      const std::vector<std::int32_t> part = equ::spanSizes(e->equ, sets, k, threads);
      slices.took(static_cast<std::size_t>(count), std::chrono::steady_clock::now() - sliceStart);
      for (const std::int32_t c : part) {
        sizes.add(c);
        S += c;
        if (c == N) ++g;
      }
      t += count;
    }
  }
  watch.raise();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const equ::ShareInterval w = equ::wilsonInterval(g, t);
  py::dict d;
  d["n"] = n;
  d["N"] = N;
  d["k"] = k;
  d["seed"] = seed;
  d["t"] = t;
  d["g"] = g;
  d["S"] = S;
  py::dict share;
  share["value"] = static_cast<double>(g) / static_cast<double>(t);
  share["wilson_95"] = py::make_tuple(w.low, w.high);
  d["share"] = share;
  py::dict mean;
  mean["value"] = static_cast<double>(S) / static_cast<double>(t);
  mean["standard_error"] = sizes.standardError();
  mean["standard_deviation"] = sizes.standardDeviation();
  d["mean_size"] = mean;
  py::dict histogram;
  const std::vector<std::int64_t>& counts = sizes.counts();
  for (std::size_t c = 0; c < counts.size(); ++c) {
    if (counts[c] != 0) histogram[py::int_(c)] = counts[c];
  }
  d["size_histogram"] = histogram;
  d["elapsed_seconds"] = seconds;
  d["threads"] = threads;
  return d;
}

}  // namespace

PYBIND11_MODULE(_equspan, m) {
  m.doc() = "The equspan library: Equ(n), partitions as values, and the sublattices sets of them generate.";
  m.attr("__version__") = equ::version();

  // Library errors are ValueErrors carrying the library's message;
  // InputError (bad partitions, indices, sizes) is the common one.
  static py::exception<equ::Error> error(m, "Error", PyExc_ValueError);
  static py::exception<equ::InputError> inputError(m, "InputError", error.ptr());
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const equ::InputError& e) {
      inputError(e.what());
    } catch (const equ::Error& e) {
      error(e.what());
    }
  });

  py::class_<Partition>(m, "Partition", R"doc(
A partition of {1..n}, n <= 10, as an immutable, hashable value.

Partition("12|34|567") reads block notation: blocks separated by '|', the
elements of a block one digit each, or separated by commas (necessary for
n = 10: "1,2|3,4,5|6,7,8,9,10"). Partition([[1, 2], [3, 4], [5, 6, 7]]) takes
any iterable of iterables of integers: lists, tuples, sets, SageMath's
SetPartition. Blocks and elements may come in any order. Without n the base
set is {1..m}, m the largest element, and every element must be written;
with n, elements left out are singletons.

p <= q: p refines q.  p & q: meet.  p | q: join.)doc")
      .def(py::init([](const py::object& obj, std::optional<int> n) { return partitionOf(obj, n.value_or(0)); }),
           py::arg("partition"), py::arg("n") = py::none())
      .def_static("bottom", &Partition::bottom, py::arg("n"), "The finest partition of {1..n}: every element alone.")
      .def_static("top", &Partition::top, py::arg("n"), "The coarsest partition of {1..n}: one block.")
      .def_static("from_growth_string", &Partition::fromGrowthString, py::arg("rgs"),
                  "From a restricted growth string: element i + 1 lies in block rgs[i].")
      .def_property_readonly("n", &Partition::n, "The size of the base set {1..n}.")
      .def_property_readonly(
          "blocks",
          [](const Partition& p) {
            py::list blocks;
            for (const auto& b : p.blocks()) blocks.append(py::tuple(py::cast(b)));
            return py::tuple(blocks);
          },
          "The blocks, by least element, each ascending, as a tuple of tuples.")
      .def_property_readonly("block_count", &Partition::blockCount)
      .def_property_readonly(
          "growth_string", [](const Partition& p) { return py::tuple(py::cast(p.growthString())); },
          "The restricted growth string: block numbers (from 0) by first appearance.")
      .def(
          "block_of",
          [](const Partition& p, int e) {
            if (e < 1 || e > p.n()) {
              throw equ::InputError("element " + std::to_string(e) + " is not in 1.." + std::to_string(p.n()));
            }
            return p.blockOf(e);
          },
          py::arg("element"), "The number (from 0, by least element) of the block holding element.")
      .def("refines", &Partition::refines, py::arg("other"), "p.refines(q) is p <= q.")
      .def("meet", &Partition::meet, py::arg("other"), "The meet: the blocks' nonempty intersections.")
      .def("join", &Partition::join, py::arg("other"), "The join: the finest partition both refine.")
      .def("__le__", [](const Partition& a, const Partition& b) { return a <= b; }, py::is_operator())
      .def("__ge__", [](const Partition& a, const Partition& b) { return a >= b; }, py::is_operator())
      .def("__lt__", [](const Partition& a, const Partition& b) { return a <= b && !(a == b); }, py::is_operator())
      .def("__gt__", [](const Partition& a, const Partition& b) { return a >= b && !(a == b); }, py::is_operator())
      .def("__eq__", [](const Partition& a, const Partition& b) { return a == b; }, py::is_operator())
      .def("__ne__", [](const Partition& a, const Partition& b) { return !(a == b); }, py::is_operator())
      .def("__and__", &Partition::meet, py::is_operator())
      .def("__or__", &Partition::join, py::is_operator())
      .def("__hash__", [](const Partition& p) { return static_cast<py::ssize_t>(p.hash()); })
      .def("__str__", &Partition::text)
      .def("__repr__", [](const Partition& p) { return "Partition('" + p.text() + "')"; })
      .def(py::pickle([](const Partition& p) { return py::make_tuple(p.text(), p.n()); },
                      [](const py::tuple& s) { return Partition::parse(s[0].cast<std::string>(), s[1].cast<int>()); }));

  py::class_<PyEqu, std::shared_ptr<PyEqu>>(m, "Equ", R"doc(
Equ(n): the lattice of all partitions of {1..n}, 1 <= n <= 10.

Its N = Bell(n) partitions are numbered 1..N in the order of the list files
(partgen's), index 1 the finest partition. Equ(n)[i] is
the partition of index i, Equ(n).index(p) the index of p; len() is N and
iteration runs through the partitions in index order. Equ(n) is built once
per n and shared.)doc")
      .def(py::init(&sharedEqu), py::arg("n"))
      .def_static(
          "load", [](const std::string& path) { return std::make_shared<PyEqu>(PyEqu{equ::Equ::load(path), nullptr}); },
          py::arg("path"), "Reads a list file (as partgen writes it), which must be the standard Part(n).")
      .def_property_readonly("n", [](const PyEqu& e) { return e.equ.n(); })
      .def_property_readonly("N", [](const PyEqu& e) { return e.equ.N(); }, "The number of partitions, Bell(n).")
      .def("__len__", [](const PyEqu& e) { return e.equ.N(); })
      .def("__getitem__", [](const PyEqu& e, std::int32_t i) { return e.equ.at(i); }, py::arg("index"))
      .def(
          "index", [](const PyEqu& e, const py::object& p) { return indexOf(e.equ, p); }, py::arg("partition"),
          "The index 1..N of a partition (a Partition, block notation, or blocks; singletons may be left out).")
      .def(
          "__contains__",
          [](const PyEqu& e, const py::object& p) {
            return py::isinstance<Partition>(p) && p.cast<const Partition&>().n() == e.equ.n();
          },
          py::arg("partition"))
      .def(
          "parse", [](const PyEqu& e, const std::string& text) { return e.equ.parse(text); }, py::arg("text"),
          "A partition from block notation, or from its index written as text (\"222\"): digits alone are an "
          "index when they name one.")
      .def_property_readonly("bottom", [](const PyEqu& e) { return e.equ.bottom(); }, "The finest partition, index 1.")
      .def_property_readonly("top", [](const PyEqu& e) { return e.equ.top(); }, "The coarsest partition.")
      .def_property_readonly(
          "atoms", [](const PyEqu& e) { return partitionsAt(e.equ, e.equ.atoms()); },
          "The partitions with one block of two elements, the rest singletons.")
      .def(
          "partitions",
          [](const PyEqu& e, int blocks, bool indices) -> py::list {
            if (blocks < 0 || blocks > e.equ.n()) {
              throw equ::InputError("a partition of {1.." + std::to_string(e.equ.n()) + "} has 1.." +
                                    std::to_string(e.equ.n()) + " blocks, not " + std::to_string(blocks));
            }
            const std::vector<std::int32_t> found = e.equ.partitions(blocks);
            return indices ? indexList(found) : partitionsAt(e.equ, found);
          },
          py::arg("blocks") = 0, py::arg("indices") = false,
          "The partitions with this many blocks (all for 0) in index order; their indices with indices=True.")
      .def(
          "span",
          [](const std::shared_ptr<PyEqu>& e, const py::object& members) {
            auto s = std::make_unique<PySublattice>();
            s->equ = e;
            s->data = equ::span(e->equ, indicesOf(e->equ, members), equ::SpanDetail::Elements);
            return s;
          },
          py::arg("members"),
          R"doc(The sublattice the members generate: their closure under meet and join.

members is any iterable of partitions: Partition objects, block notation,
blocks, or indices 1..N. Repeats count once.)doc")
      .def(
          "span_size",
          [](const PyEqu& e, const py::object& members) { return equ::spanSize(e.equ, indicesOf(e.equ, members)); },
          py::arg("members"), "The size alone of the sublattice the members generate (N when they generate Equ(n)).")
      .def("span_sizes", &spanSizes, py::arg("sets"), py::arg("threads") = py::none(),
           R"doc(The sizes of the sublattices that many sets generate.

sets is an (m, k) array of indices (a NumPy array, or anything numpy.asarray
takes), one set a row; the result is an int32 array of m sizes. Runs on
`threads` threads (default: the CPUs this process may use) without the GIL;
the sizes do not depend on the thread count.)doc")
      .def(
          "comparable_pairs",
          [](const PyEqu& e, const py::object& members) {
            return pairsAt(e.equ, equ::comparablePairs(e.equ, indicesOf(e.equ, members)));
          },
          py::arg("members"), "The pairs (smaller, larger) of comparable members.")
      .def(
          "_orbit",
          [](PyEqu& e, const py::object& members) {
            const std::vector<std::int32_t> indices = indicesOf(e.equ, members);
            const equ::Orbit o = e.renamingsOf().orbit(indices);
            return py::make_tuple(indexList(o.representative), o.size, o.stabiliser);
          },
          py::arg("members"))
      .def(
          "rename",
          [](PyEqu& e, const py::object& members, const std::vector<int>& renaming) {
            const std::vector<std::int32_t> indices = indicesOf(e.equ, members);
            return partitionsAt(e.equ, e.renamingsOf().image(indices, renaming));
          },
          py::arg("members"), py::arg("renaming"),
          "The images of the members under a renaming of {1..n}, given as its images [r(1), ..., r(n)]; ascending.")
      .def("__eq__", [](const PyEqu& a, const PyEqu& b) { return a.equ == b.equ; }, py::is_operator())
      .def("__hash__", [](const PyEqu& e) { return py::hash(py::make_tuple("Equ", e.equ.n())); })
      .def("__repr__", [](const PyEqu& e) { return "Equ(" + std::to_string(e.equ.n()) + ")"; })
      .def(py::pickle([](const PyEqu& e) { return py::make_tuple(e.equ.n()); },
                      [](const py::tuple& s) { return sharedEqu(s[0].cast<int>()); }));

  py::class_<PySublattice>(m, "Sublattice", R"doc(
The sublattice of Equ(n) that a set of partitions generates (Equ.span).

Partitions come as Partition objects; the *_indices attributes give their
list indices instead. The Hasse diagram (covers, atoms, coatoms) is computed
when first asked for.)doc")
      .def_property_readonly("equ", [](const PySublattice& s) { return s.equ; })
      .def_property_readonly("size", [](const PySublattice& s) { return s.data.size; })
      .def_property_readonly("generates", [](const PySublattice& s) { return s.data.generates; },
                             "Whether the members generate all of Equ(n).")
      .def_property_readonly("members", [](const PySublattice& s) { return partitionsAt(s.equ->equ, s.data.members); },
                             "The distinct members, in index order.")
      .def_property_readonly("member_indices", [](const PySublattice& s) { return indexList(s.data.members); })
      .def_property_readonly("elements", [](const PySublattice& s) { return partitionsAt(s.equ->equ, s.data.elements); },
                             "Every element, in index order.")
      .def_property_readonly("element_indices", [](const PySublattice& s) { return indexList(s.data.elements); })
      .def_property_readonly(
          "covers", [](PySublattice& s) { return pairsAt(s.equ->equ, s.withHasse().covers); },
          "The Hasse diagram: the pairs (lower, upper) where upper covers lower in the sublattice.")
      .def_property_readonly("cover_indices", [](PySublattice& s) { return pairList(s.withHasse().covers); })
      .def_property_readonly(
          "atoms", [](PySublattice& s) { return partitionsAt(s.equ->equ, s.withHasse().atoms); },
          "The sublattice's own atoms: the elements covering its least element.")
      .def_property_readonly(
          "coatoms", [](PySublattice& s) { return partitionsAt(s.equ->equ, s.withHasse().coatoms); },
          "The sublattice's own coatoms: the elements its greatest element covers.")
      .def_property_readonly(
          "comparable_pairs", [](PySublattice& s) { return pairsAt(s.equ->equ, s.withHasse().comparablePairs); },
          "The pairs (smaller, larger) of comparable members.")
      .def_property_readonly("comparable_pair_indices",
                             [](PySublattice& s) { return pairList(s.withHasse().comparablePairs); })
      .def("__len__", [](const PySublattice& s) { return s.data.size; })
      .def(
          "__contains__",
          [](const PySublattice& s, const py::object& p) {
            if (!py::isinstance<Partition>(p) || p.cast<const Partition&>().n() != s.equ->equ.n()) return false;
            const std::int32_t i = s.equ->equ.index(p.cast<const Partition&>());
            return std::binary_search(s.data.elements.begin(), s.data.elements.end(), i);
          },
          py::arg("partition"))
      .def("__repr__", [](const PySublattice& s) {
        const std::string equ = "Equ(" + std::to_string(s.equ->equ.n()) + ")";
        return "<Sublattice of " + equ + " generated by " + std::to_string(s.data.members.size()) +
               (s.data.members.size() == 1 ? " member: " : " members: ") + std::to_string(s.data.size) +
               (s.data.generates ? " elements, all of " + equ : " elements") + ">";
      });

  m.def("census", &census, py::arg("n"), py::arg("k"), py::arg("threads") = py::none(),
        py::arg("progress") = py::none());
  m.def("sample", &sample, py::arg("n"), py::arg("k"), py::arg("m"), py::arg("seed") = py::none(),
        py::arg("threads") = py::none());
}
