// bind-partition.cpp - Partition: a partition of {1..n} as an immutable, hashable Python value.
//
// Every method takes the partition by reference, so that an object never
// initialised is refused (module.hpp) rather than followed to nothing.
#include "module.hpp"

namespace equpy {

using equ::Partition;

namespace {

// A tuple of tuples keeps the result immutable and hashable; each inner tuple is cast from one
// block of p.blocks().
py::tuple blocksOf(const Partition& p) {
  py::list blocks;
  for (const auto& b : p.blocks()) blocks.append(py::tuple(py::cast(b)));
  return py::tuple(blocks);
}

// The range is checked here so that, for example, block_of(0) on a partition of {1..4} raises
// InputError naming 1..4 before p.blockOf is reached.
int blockOf(const Partition& p, int e) {
  if (e < 1 || e > p.n()) {
    throw equ::InputError("element " + std::to_string(e) + " is not in 1.." + std::to_string(p.n()));
  }
  return p.blockOf(e);
}

// The hash slot itself, with the value __hash__ gives: dicts and graphs key
// on partitions (networkx looks each node up several times per edge), and
// pybind11's general call path costs several times the hash.
Py_hash_t partitionHash(PyObject* self) noexcept {
  // No C++ exception may leave a C slot: any error is turned into a Python TypeError and -1.
  try {
    // The cast throws for an object whose Partition was never initialised; that exception lands in
    // the catch below.
    const auto h = static_cast<Py_hash_t>(py::handle(self).cast<const Partition&>().hash());
    // Python reserves -1 for a failed hash, so a hash of -1 becomes -2, which is also what Python
    // makes of a __hash__ that returns -1; hash(p) therefore gives the same value whether Python
    // calls this slot or __hash__.
    return h == -1 ? -2 : h;  // -1 means an error to Python
  } catch (const std::exception& e) {
    // The exception's text becomes the TypeError message, and -1 tells Python an error is set.
    PyErr_SetString(PyExc_TypeError, e.what());
    return -1;
  }
}

}  // namespace

// The class object is kept in cls so that its hash slot can be replaced once every method is
// defined.
void bindPartition(py::module_& m) {
  // Every method takes Partition by reference, so pybind11 refuses an uninitialised object instead
  // of calling into it.
  auto cls = py::class_<Partition>(m, "Partition", R"doc(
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
      .def_property_readonly("n", [](const Partition& p) { return p.n(); }, "The size of the base set {1..n}.")
      .def_property_readonly("blocks", &blocksOf, "The blocks, by least element, each ascending, as a tuple of tuples.")
      .def_property_readonly("block_count", [](const Partition& p) { return p.blockCount(); })
      .def_property_readonly(
          "growth_string", [](const Partition& p) { return py::tuple(py::cast(p.growthString())); },
          "The restricted growth string: block numbers (from 0) by first appearance.")
      .def("block_of", &blockOf, py::arg("element"),
           "The number (from 0, by least element) of the block holding element.")
      .def(
          "refines", [](const Partition& a, const Partition& b) { return a.refines(b); }, py::arg("other"),
          "p.refines(q) is p <= q.")
      .def(
          "meet", [](const Partition& a, const Partition& b) { return a.meet(b); }, py::arg("other"),
          "The meet: the blocks' nonempty intersections.")
      .def(
          "join", [](const Partition& a, const Partition& b) { return a.join(b); }, py::arg("other"),
          "The join: the finest partition both refine.")
      .def("__le__", [](const Partition& a, const Partition& b) { return a <= b; }, py::is_operator())
      .def("__ge__", [](const Partition& a, const Partition& b) { return a >= b; }, py::is_operator())
      .def("__lt__", [](const Partition& a, const Partition& b) { return a <= b && !(a == b); }, py::is_operator())
      .def("__gt__", [](const Partition& a, const Partition& b) { return a >= b && !(a == b); }, py::is_operator())
      .def("__eq__", [](const Partition& a, const Partition& b) { return a == b; }, py::is_operator())
      .def("__ne__", [](const Partition& a, const Partition& b) { return !(a == b); }, py::is_operator())
      .def("__and__", [](const Partition& a, const Partition& b) { return a.meet(b); }, py::is_operator())
      .def("__or__", [](const Partition& a, const Partition& b) { return a.join(b); }, py::is_operator())
      .def("__hash__", [](const Partition& p) { return static_cast<py::ssize_t>(p.hash()); })
      .def("__str__", [](const Partition& p) { return p.text(); })
      .def("__repr__", [](const Partition& p) { return "Partition('" + p.text() + "')"; })
      .def(py::pickle([](const Partition& p) { return py::make_tuple(p.text(), p.n()); },
                      [](const py::tuple& s) { return Partition::parse(s[0].cast<std::string>(), s[1].cast<int>()); }));
  // The type object behind cls is patched directly, after pybind11 has built it.
  auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
  // hash() now calls partitionHash directly, skipping pybind11's general call path for __hash__.
  type->tp_hash = &partitionHash;
  // Required after changing a slot on a ready type, so that Python's cached type data takes the
  // change.
  PyType_Modified(type);
}

}  // namespace equpy
