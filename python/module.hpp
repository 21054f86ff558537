// module.hpp - what the files of the extension module equspan._equspan share: the
// conversions between Python objects and the library's values, the Python
// Equ and Sublattice, the watch that hears Ctrl-C during long runs, and the
// functions that add each part to the module.
//
// The module is built on the library's public headers alone: what it needs
// of the library is what any user's program could use.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "equspan/equspan.hpp"

namespace equpy {

namespace py = pybind11;

// ---------------------------------------------------------------------------
// Conversions (convert.cpp)

// The threads a run may use: by default as many as the CPUs this process may
// run on, as the console programs take; ValueError outside 1..1024, which the
// programs refuse too.
int threadCount(std::optional<int> threads);

bool isText(py::handle obj);
bool isInteger(py::handle obj);
// An integer-like object (int, numpy's integers, SageMath's Integer) as an
// int; a value beyond int's range becomes one the library refuses with its
// own message.
int integerOf(py::handle obj);

// A Partition from block notation, blocks, or a Partition; n = 0 takes the
// base set from the largest element.
equ::Partition partitionOf(py::handle obj, int n);
// The list index of one member of a set: an index, a Partition, block
// notation (or an index as text), or blocks.
std::int32_t indexOf(const equ::Equ& e, py::handle obj);
std::vector<std::int32_t> indicesOf(const equ::Equ& e, py::handle members);

py::list partitionsAt(const equ::Equ& e, const std::vector<std::int32_t>& indices);
py::list pairsAt(const equ::Equ& e, const std::vector<equ::IndexPair>& pairs);
py::list indexList(const std::vector<std::int32_t>& indices);
py::list pairList(const std::vector<equ::IndexPair>& pairs);

// An exact count as Python's unbounded int (the Part(9) census's sums
// outgrow 64 bits).
py::int_ exactInt(equ::Wide value);

// A vector's contents as a NumPy array that owns them, without a copy.
template <class T>
py::array_t<T> arrayOf(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule free(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>({static_cast<py::ssize_t>(owned->size())}, owned->data(), free);
}

// ---------------------------------------------------------------------------
// The Python Equ and Sublattice (equ.cpp)

// The library's handle and the renamings, made on first use (orbits need
// them; they cost more than the lattice itself). Equ(n) hands out the same
// lattice every time, so the engines and renamings are built once per n in
// a session.
// Shared with its sublattices, which keep it alive.
struct PyEqu : std::enable_shared_from_this<PyEqu> {
  explicit PyEqu(equ::Equ e) : equ(std::move(e)) {}
  equ::Equ equ;
  std::shared_ptr<equ::Renamings> renamings;

  const equ::Renamings& renamingsOf() {
    if (!renamings) renamings = std::make_shared<equ::Renamings>(equ);
    return *renamings;
  }
};

std::shared_ptr<PyEqu> sharedEqu(int n);

// A sublattice found by Equ.span: its size and elements at once, the Hasse
// diagram (which costs more) on first use.
struct PySublattice {
  std::shared_ptr<PyEqu> equ;
  equ::Sublattice data;
  bool hasse = false;
  std::optional<equ::LatticeType> type;  // computed on first use

  const equ::Sublattice& withHasse() {
    if (!hasse) {
      data = equ::span(equ->equ, data.members, equ::SpanDetail::Hasse);
      hasse = true;
    }
    return data;
  }
};

}  // namespace equpy

namespace pybind11::detail {

// An object made by Cls.__new__(Cls) without __init__ holds no value, and
// pybind11 would hand a method freshly allocated, never constructed memory
// in its place; the bound classes refuse such an object with a TypeError.
template <class T>
class initialised_caster : public type_caster_base<T> {
 public:
  bool load(handle src, bool convert) {
    const type_info* info = get_type_info(typeid(T));
    if (info != nullptr && PyObject_IsInstance(src.ptr(), reinterpret_cast<PyObject*>(info->type)) == 1 &&
        !reinterpret_cast<instance*>(src.ptr())->get_value_and_holder(info).holder_constructed()) {
      throw type_error(std::string(info->type->tp_name) + " object was never initialised (__init__ was not called)");
    }
    return type_caster_base<T>::load(src, convert);
  }
};
template <>
class type_caster<equ::Partition> : public initialised_caster<equ::Partition> {};
template <>
class type_caster<equpy::PyEqu> : public initialised_caster<equpy::PyEqu> {};
template <>
class type_caster<equpy::PySublattice> : public initialised_caster<equpy::PySublattice> {};

}  // namespace pybind11::detail

namespace equpy {

// ---------------------------------------------------------------------------
// Long runs: the GIL released, signals looked at now and then (signal-watch.cpp)

// Used on a thread that holds no GIL. stopRequested() is true once the
// interpreter has a pending exception (Ctrl-C, or one a callback raised);
// it looks at most every `period`. call() runs a Python callback with the
// GIL and keeps what it raises, which then stops the run.
class SignalWatch {
 public:
  explicit SignalWatch(std::chrono::milliseconds period = std::chrono::milliseconds(100)) : period_(period) {}

  bool stopRequested();
  template <class... Args>
  void call(const py::object& callback, Args&&... args) {
    py::gil_scoped_acquire gil;
    try {
      callback(std::forward<Args>(args)...);
    } catch (py::error_already_set& e) {
      keep(std::move(e));
    }
  }
  // Keeps an exception raised on this thread (with the GIL held) for later.
  void keep(py::error_already_set&& e) { error_ = std::make_unique<py::error_already_set>(std::move(e)); }
  bool stopped() const { return error_ != nullptr; }
  // Raises what stopped the run, if anything did; call with the GIL held.
  void raise();

 private:
  std::chrono::milliseconds period_;
  std::chrono::steady_clock::time_point last_{};
  std::unique_ptr<py::error_already_set> error_;
};

// ---------------------------------------------------------------------------
// The parts of the module

void bindPartition(py::module_& m);
void bindEqu(py::module_& m);
void bindSublattice(py::module_& m);
void bindSample(py::module_& m);
void bindCensus(py::module_& m);

// Equ.span_sizes (span-sizes.cpp).
py::array_t<std::int32_t> spanSizes(const PyEqu& e, const py::object& sets, std::optional<int> threads);

}  // namespace equpy
