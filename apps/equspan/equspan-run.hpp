// equspan-run.hpp - the run of equspan: questions about particular sets of
// partitions of {1..n}, asked in block notation or by list index, answered on
// standard output (text, TSV or JSON), diagnostics on standard error.
#pragma once

#include <iosfwd>

namespace equ {

// The whole program on the given streams; returns its exit status (0, 1 for
// bad input or use, 217 for a system short of memory, threads or files).
// Tests call it in-process with string streams.
int runEquspan(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);

// The same on the process's standard streams, for runGuarded.
int runEquspanMain(int argc, const char* const* argv);

}  // namespace equ
