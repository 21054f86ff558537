// span-sizes.cpp - Equ.span_sizes: many sets closed from a NumPy array, without the GIL,
// in slices between which Ctrl-C is heard.
#include <algorithm>
#include <span>

#include "module.hpp"

namespace equpy {

namespace {

// The number of sets to close between two looks at the signals: about half
// a second's worth, learnt from the slices before. A set of Part(7) closes
// in microseconds, one of Part(10) may take a second, so no fixed count
// suits both; a slice is never so short that starting its threads would show.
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

[[noreturn]] void badIndex(std::int64_t index, std::int32_t N) {
  throw equ::InputError("index " + std::to_string(index) + " is not in 1.." + std::to_string(N));
}

// The indices copied out of the array, checked against int32's range before
// they are narrowed, so that none wraps around into a valid one. A copy,
// because the GIL is released while they are closed: another thread may
// change or free the array meanwhile.
std::vector<std::int32_t> indicesFrom(const py::array& any, std::int32_t N) {
  std::vector<std::int32_t> out(static_cast<std::size_t>(any.size()));
  if (any.dtype().kind() == 'i' && any.itemsize() <= 4) {
    const auto narrow = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>::ensure(any);
    const std::int32_t* from = narrow.data();
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (from[i] < 1 || from[i] > N) badIndex(from[i], N);
      out[i] = from[i];
    }
    return out;
  }
  const auto wide = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(any);
  const std::int64_t* from = wide.data();
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Unsigned 64-bit values past int64's range arrive negative: out of range either way.
    if (from[i] < 1 || from[i] > N) badIndex(from[i], N);
    out[i] = static_cast<std::int32_t>(from[i]);
  }
  return out;
}

}  // namespace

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
  const auto k = static_cast<std::size_t>(any.shape(1));
  const std::vector<std::int32_t> indices = indicesFrom(any, e.equ.N());
  if (m == 0) return arrayOf(std::vector<std::int32_t>{});
  if (k == 0) return arrayOf(std::vector<std::int32_t>(m, 0));
  std::vector<std::int32_t> sizes;
  sizes.reserve(m);
  SignalWatch watch;
  {
    py::gil_scoped_release release;
    Slices slices;
    for (std::size_t from = 0; from < m && !watch.stopRequested();) {
      const std::size_t count = std::min(slices.next(), m - from);
      const std::span<const std::int32_t> slice(indices.data() + from * k, count * k);
      const auto start = std::chrono::steady_clock::now();
      const std::vector<std::int32_t> part = equ::spanSizes(e.equ, slice, static_cast<int>(k), t);
      slices.took(count, std::chrono::steady_clock::now() - start);
      sizes.insert(sizes.end(), part.begin(), part.end());
      from += count;
    }
  }
  watch.raise();
  return arrayOf(std::move(sizes));
}

}  // namespace equpy
