// module.cpp - the extension module equspan._equspan: the library's values (Partition,
// Equ, Sublattice) and its batch work (span sizes, sampling, the census).
//
// The Python half (python/equspan/__init__.py) adds what is easier written in
// Python: drawing and graph export, the Orbit tuple, the orbits generator and
// record arrays. Long computations release the GIL, so a notebook's other
// threads go on, and look at the interpreter's signals now and then, so that
// Ctrl-C (or a notebook's interrupt) stops them.
#include "module.hpp"

PYBIND11_MODULE(_equspan, m) {
  namespace py = pybind11;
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

  equpy::bindPartition(m);
  equpy::bindEqu(m);
  equpy::bindSublattice(m);
  equpy::bindSample(m);
  equpy::bindCensus(m);
}
