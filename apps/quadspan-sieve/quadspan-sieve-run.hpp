// quadspan-sieve-run.hpp - the run of quadspan-sieve: the generating four-sets
// listed by quadspan-scan that hold two comparable partitions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.hpp"

namespace equ {

// One generating four-set as listed: four table indices in line order.
using FourSet = std::array<std::uint16_t, 4>;

// What one result file showed besides its sets.
struct ScanFileFacts {
  std::int64_t sets = 0;                 // result lines read
  bool hasReport = false;                // the scan's report was found
  bool hasWarning = false;               // the range warning of a scan of part of the range
  std::int32_t warningFrom = 0, warningTo = 0;
  std::int32_t firstI1 = 0, lastI1 = 0;  // smallest index of the first and the last set read
};

// The last set read, over all the result files of a run: a scan lists its
// sets in strictly ascending order, so a set not above it is one counted
// twice or out of place (a file given twice, overlapping ranges, files out
// of order, a line repeated).
struct SetOrder {
  FourSet last{};
  std::string file;
  std::int64_t line = 0;  // 0: no set read yet
};

// Reads a scan's result file, hands each set to onSet as soon as its line is
// read, and closes the file. With order, a set that is not above the one
// before it (in this file or an earlier one) is refused, naming both. Lines that begin with "The {" must be exactly
// the scan's result line, name partitions of the table and its Equ(n);
// anything else there is refused through fatalError naming the file and the
// line. Refused too: a line holding a NUL byte (no scan writes one; a file
// two runs wrote at once holds them), a kspan or quadspan-rand report, and
// a file without any result line unless its scan report says it found no
// generating set.
ScanFileFacts readScanResult(TextReader& result, const std::string& name,
                             const std::function<void(const FourSet&)>& onSet, SetOrder* order = nullptr);

// The one-line notice for a file that is not a finished scan of the whole
// range (its range warning, or no report); empty for a whole scan.
std::string scanFileNotice(const std::string& name, const ScanFileFacts& facts);


// Runs the whole program; returns its exit status.
int runQuadspanSieve(int argc, const char* const* argv);

}  // namespace equ
