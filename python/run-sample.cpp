// run-sample.cpp - sample(): kspan's figures for m random k-sets, over equ::sample.
#include <random>

#include "module.hpp"

namespace equpy {

namespace {

py::dict figuresOf(const equ::SampleFigures& f) {
  py::dict d;
  d["n"] = f.n;
  d["N"] = f.N;
  d["k"] = f.k;
  d["seed"] = f.seed;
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
    if (counts[c] != 0) histogram[py::int_(c)] = counts[c];
  }
  d["size_histogram"] = histogram;
  return d;
}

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
    options.progress = [&](std::int64_t done, std::int64_t sets) { watch.call(progress, done, sets); };
  }
  const auto start = std::chrono::steady_clock::now();
  equ::SampleFigures f;
  {
    py::gil_scoped_release release;
    f = equ::sample(e->equ, k, m, seed, options);
  }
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
}

}  // namespace equpy
