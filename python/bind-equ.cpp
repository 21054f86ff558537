// bind-equ.cpp - Equ: the lattice of partitions of {1..n}, its indices, spans and orbits.
#include <array>

#include "module.hpp"

namespace equpy {

// One PyEqu per n is cached in a static array indexed by n, so every Equ(n) call returns the same
// shared object. An n outside 1..kMaxElements first constructs equ::Equ(n) so that its own
// InputError is raised; the explicit throw after it is reached only if that construction returns.
std::shared_ptr<PyEqu> sharedEqu(int n) {
  // Touched with the GIL held only.
  static std::array<std::shared_ptr<PyEqu>, equ::Equ::kMaxElements + 1> made;
  if (n < 1 || n > equ::Equ::kMaxElements) {
    (void)equ::Equ(n);  // throws the library's InputError
    throw equ::InputError("Equ(n) takes n in 1.." + std::to_string(equ::Equ::kMaxElements));
  }
  auto& slot = made[static_cast<std::size_t>(n)];
  // Built on the first request for this n; every later call returns the same pointer.
  if (!slot) slot = std::make_shared<PyEqu>(equ::Equ(n));
  return slot;
}

namespace {

// blocks = 0 selects every partition. The range 0..n is checked here so that the error names n;
// indices picks plain ints over Partition objects.
py::list partitionsWith(const PyEqu& e, int blocks, bool indices) {
  if (blocks < 0 || blocks > e.equ.n()) {
    throw equ::InputError("a partition of {1.." + std::to_string(e.equ.n()) + "} has 1.." +
                          std::to_string(e.equ.n()) + " blocks, not " + std::to_string(blocks));
  }
  const std::vector<std::int32_t> found = e.equ.partitions(blocks);
  return indices ? indexList(found) : partitionsAt(e.equ, found);
}

// shared_from_this works because every PyEqu is owned by a shared_ptr (the class holder, sharedEqu
// and load). The Sublattice holds that pointer, keeping its lattice alive, and span is asked only
// for the elements.
std::unique_ptr<PySublattice> spanOf(PyEqu& e, const py::object& members) {
  auto s = std::make_unique<PySublattice>();
  s->equ = e.shared_from_this();
  s->data = equ::span(e.equ, indicesOf(e.equ, members), equ::SpanDetail::Elements);
  return s;
}

// A plain tuple in this order: the representative's indices as a list, the orbit size, the
// stabiliser.
py::tuple orbitOf(PyEqu& e, const py::object& members) {
  const std::vector<std::int32_t> indices = indicesOf(e.equ, members);
  const equ::Orbit o = e.renamingsOf().orbit(indices);
  return py::make_tuple(indexList(o.representative), o.size, o.stabiliser);
}

// The renaming is passed through unchecked to image; the result comes back as Partition objects.
py::list renamed(PyEqu& e, const py::object& members, const std::vector<int>& renaming) {
  const std::vector<std::int32_t> indices = indicesOf(e.equ, members);
  return partitionsAt(e.equ, e.renamingsOf().image(indices, renaming));
}

using EquClass = py::class_<PyEqu, std::shared_ptr<PyEqu>>;

// What Equ says of sets of partitions: spans, comparable pairs, orbits.
void addSetMethods(EquClass& cls) {
  // Each of these methods turns members into indices through indicesOf, so they take Partitions,
  // block notation, blocks or indices alike.
  cls.def("span", &spanOf, py::arg("members"),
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
            // The library's index pairs become (Partition, Partition) tuples.
            return pairsAt(e.equ, equ::comparablePairs(e.equ, indicesOf(e.equ, members)));
          },
          py::arg("members"), "The pairs (smaller, larger) of comparable members.")
      .def("_orbit", &orbitOf, py::arg("members"))
      .def("rename", &renamed, py::arg("members"), py::arg("renaming"),
           "The images of the members under a renaming of {1..n}, given as its images [r(1), ..., r(n)]; ascending.");
}

}  // namespace

// The shared_ptr holder lets __init__ hand back the cached object from sharedEqu, and lets
// unpickling return that same object.
void bindEqu(py::module_& m) {
  EquClass cls(m, "Equ", R"doc(
Equ(n): the lattice of all partitions of {1..n}, 1 <= n <= 10.

Its N = Bell(n) partitions are numbered 1..N in the order of the list files
(partgen's), index 1 the finest partition. Equ(n)[i] is
the partition of index i, Equ(n).index(p) the index of p; len() is N and
iteration runs through the partitions in index order. Equ(n) is built once
per n and shared.)doc");
  // Equ(4) is Equ(4) holds because the constructor returns the cached instance; load builds a
  // fresh PyEqu that is not cached.
  cls.def(py::init(&sharedEqu), py::arg("n"))
      .def_static(
          "load", [](const std::string& path) { return std::make_shared<PyEqu>(equ::Equ::load(path)); },
          py::arg("path"), "Reads a list file (as partgen writes it), which must be the standard Part(n).")
      .def_property_readonly("n", [](const PyEqu& e) { return e.equ.n(); })
      .def_property_readonly("N", [](const PyEqu& e) { return e.equ.N(); }, "The number of partitions, Bell(n).")
      .def("__len__", [](const PyEqu& e) { return e.equ.N(); })
      .def(
          "__getitem__",
          [](const PyEqu& e, const py::object& i) {
            // Any integer: one past C++'s range is refused with its own digits, not as a TypeError.
            if (!isInteger(i)) {
              // Floats and text are refused here, although indexOf would read text as an index.
              throw py::type_error("an index is an integer, not " + std::string(py::repr(i)));
            }
            // indexOf checks 1..N and reports an out-of-range value with its exact Python digits.
            return e.equ.at(indexOf(e.equ, i));
          },
          py::arg("index"))
      .def(
          "index", [](const PyEqu& e, const py::object& p) { return indexOf(e.equ, p); }, py::arg("partition"),
          "The index 1..N of a partition (a Partition, block notation, or blocks; singletons may be left out).")
      .def(
          "__contains__",
          [](const PyEqu& e, const py::object& p) {
            // Only a Partition object of the same n is a member; block notation or blocks give
            // False, not a parse.
            return py::isinstance<equ::Partition>(p) && p.cast<const equ::Partition&>().n() == e.equ.n();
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
      .def("partitions", &partitionsWith, py::arg("blocks") = 0, py::arg("indices") = false,
           "The partitions with this many blocks (all for 0) in index order; their indices with indices=True.")
      .def("__eq__", [](const PyEqu& a, const PyEqu& b) { return a.equ == b.equ; }, py::is_operator())
      .def("__hash__", [](const PyEqu& e) { return py::hash(py::make_tuple("Equ", e.equ.n())); })
      .def("__repr__", [](const PyEqu& e) { return "Equ(" + std::to_string(e.equ.n()) + ")"; })
      .def(py::pickle([](const PyEqu& e) { return py::make_tuple(e.equ.n()); },
                      [](const py::tuple& s) { return sharedEqu(s[0].cast<int>()); }));
  // Set methods are added to the same class object after the single-partition ones.
  addSetMethods(cls);
}

}  // namespace equpy
