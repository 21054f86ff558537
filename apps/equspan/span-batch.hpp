// span-batch.hpp - `equspan span N -`: many sets from standard input, one a
// line, each answered by one output line in input order.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "equspan/equspan.hpp"

namespace equ::cli {

struct BatchOptions {
  bool json = false;  // JSON lines instead of TSV
  int threads = 1;
};

// Reads every set (members as indices or block notation, separated by blanks
// or tabs; blank lines are skipped) and writes for each, in input order,
// its members as indices and in block notation, its sublattice's size and
// whether it generates Equ(n). The output does not depend on the thread
// count. A malformed line ends the run with InputError naming the line, after
// the lines before it have been answered. Returns the number of sets.
std::int64_t runSpanBatch(const Equ& equ, std::istream& in, std::ostream& out, const BatchOptions& options);

}  // namespace equ::cli
