// convert.cpp - Python objects to the library's values and back.
#include <algorithm>
#include <limits>

#include "module.hpp"

namespace equpy {

// With None, the count is os.sched_getaffinity's set size, or os.cpu_count where sched_getaffinity
// is absent (1 if that gives None), clamped to 1..1024. An explicit value outside 1..1024 raises
// ValueError instead of being clamped.
int threadCount(std::optional<int> threads) {
  if (!threads) {
    // The CPUs this process may run on, which a container or taskset may
    // make fewer than the machine's.
    const py::module_ os = py::module_::import("os");
    if (py::hasattr(os, "sched_getaffinity")) {
      return std::clamp(static_cast<int>(py::len(os.attr("sched_getaffinity")(0))), 1, 1024);
    }
    const py::object cpus = os.attr("cpu_count")();
    return cpus.is_none() ? 1 : std::clamp(cpus.cast<int>(), 1, 1024);
  }
  if (*threads < 1 || *threads > 1024) {
    throw py::value_error("threads must be from 1 to 1024, got " + std::to_string(*threads));
  }
  return *threads;
}

bool isText(py::handle obj) { return PyUnicode_Check(obj.ptr()) != 0; }
// Anything with __index__ counts, bool included, so True reads as 1; text never counts.
bool isInteger(py::handle obj) { return !isText(obj) && PyIndex_Check(obj.ptr()) != 0; }

// Converts through __index__ and clamps to int's range: 2**40 becomes 2147483647, which every
// later range check then rejects.
int integerOf(py::handle obj) {
  const py::int_ value = py::reinterpret_steal<py::int_>(PyNumber_Index(obj.ptr()));
  if (!value) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // Past the range: the nearest end (v is -1 when the value overflowed).
  if (overflow != 0) return overflow < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  // Also clamps where long long holds values that int cannot.
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

namespace {

// Blocks from any iterable of iterables of integers: lists, tuples, sets,
// frozensets, generators, SageMath's SetPartition.
std::vector<std::vector<int>> blocksOf(py::handle obj) {
  if (!py::isinstance<py::iterable>(obj)) {
    throw py::type_error("a partition is block notation (\"12|34|567\") or an iterable of blocks, not " +
                         std::string(py::str(py::type::handle_of(obj).attr("__name__"))));
  }
  std::vector<std::vector<int>> blocks;
  for (py::handle block : obj) {
    // Text is refused here although it is iterable, so "12" is never read as a block of
    // characters.
    if (isText(block) || !py::isinstance<py::iterable>(block)) {
      throw py::type_error("a block is an iterable of integers, not " + std::string(py::repr(block)));
    }
    std::vector<int>& elements = blocks.emplace_back();
    for (py::handle e : block) {
      if (!isInteger(e)) throw py::type_error("an element is an integer, not " + std::string(py::repr(e)));
      // Each element is clamped by integerOf; its range is left to fromBlocks.
      elements.push_back(integerOf(e));
    }
  }
  return blocks;
}

}  // namespace

// The order of checks matters: Partition first, then text, then a bare integer refused with a
// hint, then blocks. An n of 0 takes the base set from the largest element.
equ::Partition partitionOf(py::handle obj, int n) {
  if (py::isinstance<equ::Partition>(obj)) {
    const auto& p = obj.cast<const equ::Partition&>();
    // A Partition of another size is refused only when n is given; with n = 0 any size passes.
    if (n != 0 && p.n() != n) {
      throw equ::InputError("the partition " + p.text() + " is of {1.." + std::to_string(p.n()) +
                            "}, not of {1.." + std::to_string(n) + "}");
    }
    return p;
  }
  if (isText(obj)) return equ::Partition::parse(obj.cast<std::string>(), n);
  if (isInteger(obj)) {
    throw py::type_error("a partition is block notation or an iterable of blocks, not the number " +
                         std::string(py::repr(obj)) + " (Equ(n)[i] gives the partition of index i)");
  }
  return equ::Partition::fromBlocks(blocksOf(obj), n);
}

std::int32_t indexOf(const equ::Equ& e, py::handle obj) {
  if (isInteger(obj)) {
    const int i = integerOf(obj);
    if (i < 1 || i > e.N()) {
      // The index as Python has it: one beyond C++'s range is not shown as the end it was clamped to.
      const py::object exact = py::reinterpret_steal<py::object>(PyNumber_Index(obj.ptr()));
      if (!exact) throw py::error_already_set();
      throw equ::InputError("index " + std::string(py::str(exact)) + " is outside 1.." + std::to_string(e.N()) +
                            ", the partitions of Part(" + std::to_string(e.n()) + ")");
    }
    return i;
  }
  // Text goes to parseIndex, not to partitionOf.
  if (isText(obj)) return e.parseIndex(obj.cast<std::string>());
  return e.index(partitionOf(obj, e.n()));
}

std::vector<std::int32_t> indicesOf(const equ::Equ& e, py::handle members) {
  // A lone str is iterable by character, so it is refused with a hint to wrap it in a list.
  if (isText(members)) {
    throw py::type_error("members are an iterable of partitions; for one partition write [\"" +
                         members.cast<std::string>() + "\"]");
  }
  if (!py::isinstance<py::iterable>(members)) {
    throw py::type_error("members are an iterable of partitions or indices, not " +
                         std::string(py::str(py::type::handle_of(members).attr("__name__"))));
  }
  std::vector<std::int32_t> indices;
  // Order and repeats are kept as given; any error from one member aborts the whole list.
  for (py::handle m : members) indices.push_back(indexOf(e, m));
  return indices;
}

py::list partitionsAt(const equ::Equ& e, const std::vector<std::int32_t>& indices) {
  py::list out(indices.size());
  // Indices are not checked here; e.at handles any that are out of range.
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

// Wide values may pass 64 bits, so they reach Python's unbounded int through their decimal text.
py::int_ exactInt(equ::Wide value) {
  const std::string text = equ::wideText(value);
  return py::reinterpret_steal<py::int_>(PyLong_FromString(text.c_str(), nullptr, 10));
}

}  // namespace equpy
