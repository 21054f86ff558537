// table-equ.cpp - the process-wide table as the library's Equ.
#include "partcore/table-equ.hpp"

#include "equspan/error.hpp"
#include "partcore/fatal.hpp"
#include "partcore/table.hpp"

namespace equ {

// A table that is not all of Part(n) in order ends the run with the report
// the programs have always given for it.
Equ tableEqu() {
  const PartitionTable& t = table();
  try {
    if (t.N >= 1) return Equ::fromCodes(t.A0.data(), t.W(), t.N);
  } catch (const InputError&) {
  }
  fatalError("(Code-zNtQwPlc) internal error");
}

}  // namespace equ
