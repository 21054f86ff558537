// table-check.cpp - refuses a table that would make "generates Equ(n)" wrong:
// a code not canonical over 1..n, codes out of order, or partitions missing,
// as the library's check of list files finds them, in the programs' words.
#include "partcore/table-check.hpp"

#include <string>

#include "partcore/fatal.hpp"
#include "partcore/table.hpp"
#include "src/equ-data.hpp"

namespace equ {
namespace {

constexpr const char* kPrefix = "The partition list cannot be used: ";

// The list file has two header lines, then two lines per partition.
std::string lineOf(std::int32_t index) { return std::to_string(2 * std::int64_t{index} + 1); }

[[noreturn]] void refuse(std::int32_t index, const char* what) {
  fatalError(std::string(kPrefix) + "the partition on line " + lineOf(index) + " " + what);
}

}  // namespace

std::int64_t bellNumber(std::int32_t n) {
  if (n < 0 || n > 25) return 0;
  // The Bell triangle: row r starts with Bell(r), the last entry of row r - 1.
  // Row n itself is not built: its later entries outgrow 64 bits at n = 25.
  std::int64_t row[26] = {1};
  for (std::int32_t r = 1; r <= n; ++r) {
    std::int64_t next[26] = {row[r - 1]};
    if (r < n) {
      for (std::int32_t j = 1; j <= r; ++j) next[j] = next[j - 1] + row[j - 1];
    }
    for (std::int32_t j = 0; j <= r; ++j) row[j] = next[j];
  }
  return row[0];
}

void checkTable() {
  const PartitionTable& t = table();
  const std::int32_t n = t.ne;
  if (t.N < 1) fatalError(std::string(kPrefix) + "it holds no partition.");
  if (n < 1) refuse(1, "holds no element; the base set needs at least one.");
  if (n > t.limits.nmax) {
    fatalError("Too big base set. Check nmax among the constants.");
  }
  const ListFault fault = checkList(t.A0.data(), t.W(), t.N, n);
  if (fault.kind == ListFault::Kind::NotCanonical) refuse(fault.index, "is not in canonical form.");
  if (fault.kind == ListFault::Kind::NotAscending) refuse(fault.index, "is not above the one before it.");
  if (fault.kind == ListFault::Kind::WrongCount) {
    const std::int64_t bell = fault.expected;
    fatalError(std::string(kPrefix) + "it holds " + std::to_string(t.N) +
               (t.N == 1 ? " partition" : " partitions") + ", but a set of " +
               std::to_string(n) + (n == 1 ? " element has " : " elements has ") + std::to_string(bell) +
               ".");
  }
}

}  // namespace equ
