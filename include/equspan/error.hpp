// error.hpp - the exceptions of the equspan library.
//
// Nothing in the library prints, waits for a key or ends the process: every
// failure it detects is thrown as one of these, with a message that quotes
// the offending input and says what was expected. Callers (the programs, the
// Python module) decide how to report it.
#pragma once

#include <stdexcept>
#include <string>

namespace equ {

/// Every error the library reports; what() says what went wrong and what
/// was expected. Thrown as such for a fault that is not the input's (a file
/// that cannot be read, a failed self-check).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Input that does not name a partition or a set of partitions: malformed
/// block notation, an element outside {1..n}, an index outside 1..N, a base
/// set of an unsupported size, a list file that is not the standard one. The
/// message quotes the input.
class InputError : public Error {
 public:
  using Error::Error;
};

}  // namespace equ
