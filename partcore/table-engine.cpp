// table-engine.cpp - the console programs' engine, built from the process-wide table.
#include "equspan/error.hpp"
#include "partcore/engine.hpp"
#include "partcore/fatal.hpp"
#include "partcore/table.hpp"

namespace equ {

namespace {

// The table as an Equ; a table that is not all of Part(n) in order ends the
// run with the report the programs have always given for it.
Equ equOfTable() {
  const PartitionTable& t = table();
  try {
    if (t.N >= 1) return Equ::fromCodes(t.A0.data(), t.W(), t.N);
  } catch (const InputError&) {
  }
  fatalError("(Code-zNtQwPlc) internal error");
}

}  // namespace

ClosureEngine::ClosureEngine(bool buildTables, std::int32_t threads)
    : ClosureEngine(equOfTable(), buildTables, threads) {}

}  // namespace equ
