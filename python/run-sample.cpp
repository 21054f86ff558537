// run-sample.cpp - sample(): kspan's figures for m random k-sets, over equ::sample.
#include <random>

#include "module.hpp"

namespace equpy {

namespace {

// Shapes the figures as sample() returns them and as figuresFrom reads them back, so merge_samples
// can take its own output again; share and mean are g and S each divided by t, the number of sets
// drawn.
py::dict figuresOf(const equ::SampleFigures& f) {
  py::dict d;
  d["n"] = f.n;
  d["N"] = f.N;
  d["k"] = f.k;
  // One sample has its seed; a merged one the seeds of its parts.
  if (f.seeds.size() <= 1) d["seed"] = f.seed;
  // An empty seeds vector still yields a one-item list holding the single seed, so every dict
  // carries "seeds".
  d["seeds"] = f.seeds.empty() ? py::list(py::make_tuple(f.seed)) : py::list(py::cast(f.seeds));
  d["t"] = f.t;
  d["g"] = f.g;
  d["S"] = f.S;
  py::dict share;
  share["value"] = static_cast<double>(f.g) / static_cast<double>(f.t);
  share["wilson_95"] = py::make_tuple(f.wilson.low, f.wilson.high);
  d["share"] = share;
  py::dict mean;
  mean["value"] = static_cast<double>(f.S) / static_cast<double>(f.t);
  mean["standard_error"] = f.sizes.standardError();
  mean["standard_deviation"] = f.sizes.standardDeviation();
  d["mean_size"] = mean;
  py::dict histogram;
  const std::vector<std::int64_t>& counts = f.sizes.counts();
  for (std::size_t c = 0; c < counts.size(); ++c) {
    // The vector's index is the span size, so only sizes that occurred become keys.
    if (counts[c] != 0) histogram[py::int_(c)] = counts[c];
  }
  d["size_histogram"] = histogram;
  return d;
}

// An integer of a sample's dict within T's range, or ValueError naming what it is.
template <class T>
T integerIn(py::handle value, const std::string& what) {
  // Checked before conversion so that a float or text is refused rather than turned into an int by
  // int_().
  if (!isInteger(value)) throw py::value_error("a sample's " + what + " must be an integer");
  try {
    // cast_error arises when the value does not fit T, e.g. -1 as a uint64 seed, which becomes the
    // "out of range" ValueError.
    return py::int_(py::reinterpret_borrow<py::object>(value)).cast<T>();
  } catch (const py::cast_error&) {
    throw py::value_error("a sample's " + what + " is out of range");
  }
}

template <class T>
T figureOf(const py::dict& d, const char* key) {
  if (!d.contains(key)) throw py::value_error(std::string("a sample's dict needs \"") + key + "\"");
  return integerIn<T>(d[key], std::string("\"") + key + "\"");
}

// The figures a sample's dict holds, as sample() wrote them (or as a user
// rebuilt them from a saved copy); the library checks that they add up.
equ::SampleFigures figuresFrom(const py::dict& d) {
  equ::SampleFigures f;
  f.n = figureOf<std::int32_t>(d, "n");
  f.N = figureOf<std::int32_t>(d, "N");
  f.k = figureOf<std::int32_t>(d, "k");
  f.t = figureOf<std::int64_t>(d, "t");
  f.g = figureOf<std::int64_t>(d, "g");
  f.S = figureOf<std::int64_t>(d, "S");
  // A "seeds" list wins over "seed"; the first seed becomes f.seed.
  if (d.contains("seeds")) {
    for (const py::handle s : d["seeds"]) f.seeds.push_back(integerIn<std::uint64_t>(s, "seed"));
  } else {
    f.seeds.push_back(figureOf<std::uint64_t>(d, "seed"));
  }
  if (f.seeds.empty()) throw py::value_error("a sample's dict needs its seeds");
  f.seed = f.seeds.front();
  // Part(10) has 115,975 partitions; a larger N is no table's.
  if (f.N < 1 || f.N > (1 << 24)) throw py::value_error("a sample's \"N\" is out of range");
  if (!d.contains("size_histogram") || !py::isinstance<py::dict>(d["size_histogram"])) {
    throw py::value_error("a sample's dict needs its \"size_histogram\" {size: sets}");
  }
  f.sizes = equ::SizeHistogram(f.N);
  // Each size must lie in 1..N, since the histogram is sized by N.
  for (const auto& [size, count] : py::reinterpret_borrow<py::dict>(d["size_histogram"])) {
    const std::int32_t s = integerIn<std::int32_t>(size, "size");
    const std::int64_t c = integerIn<std::int64_t>(count, "count");
    if (s < 1 || s > f.N || c < 0) throw py::value_error("a sample's size_histogram has a size outside 1..N or a negative count");
    f.sizes.add(s, c);
  }
  // Recomputed from g and t rather than read from the dict's "share".
  f.wilson = equ::wilsonInterval(f.g, f.t);
  return f;
}

// Both dicts are read and checked first, so either one's error comes before any merging.
py::dict mergeSamples(const py::dict& a, const py::dict& b) { return figuresOf(equ::mergeSamples(figuresFrom(a), figuresFrom(b))); }

py::dict sample(int n, int k, std::int64_t m, std::optional<std::uint64_t> seedWanted,
                std::optional<int> threadsWanted, const py::object& progress) {
  const std::shared_ptr<PyEqu> e = sharedEqu(n);
  equ::SampleOptions options;
  options.threads = threadCount(threadsWanted);
  const std::uint64_t seed =
      seedWanted ? *seedWanted : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  SignalWatch watch;
  options.stopRequested = [&watch] { return watch.stopRequested(); };
  if (!progress.is_none()) {
    // The callback runs with the GIL held; whatever it raises is kept by the watch, after which
    // stopRequested returns true and the sample stops.
    options.progress = [&](std::int64_t done, std::int64_t sets) { watch.call(progress, done, sets); };
  }
  const auto start = std::chrono::steady_clock::now();
  equ::SampleFigures f;
  {
    // The GIL is released only for the run; watch.raise below needs it back, hence the inner
    // scope.
    py::gil_scoped_release release;
    f = equ::sample(e->equ, k, m, seed, options);
  }
  // Rethrows a pending KeyboardInterrupt or the progress callback's exception, if either stopped
  // the run.
  watch.raise();
  py::dict d = figuresOf(f);
  d["elapsed_seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  d["threads"] = options.threads;
  return d;
}

}  // namespace

void bindSample(py::module_& m) {
  m.def("sample", &sample, py::arg("n"), py::arg("k"), py::arg("m"), py::arg("seed") = py::none(),
        py::arg("threads") = py::none(), py::arg("progress") = py::none());
  m.def("merge_samples", &mergeSamples, py::arg("a"), py::arg("b"));
}

}  // namespace equpy
