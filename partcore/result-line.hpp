// result-line.hpp - the line that names a generating four-set, the one contract between
// the programs that write it (quadspan-scan, quadspan-rand) and the one that reads it back (quadspan-sieve).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace equ {

// "The {a, b, c, d}-th partitions generate Equ(n)." (no line end).
std::string fourSetResultLine(const std::int32_t* set, std::int32_t n);
// "  |[{a, b, c, d}-th partitions}]| = c" (no line end): a four-set's sublattice size.
std::string fourSetSizeLine(const std::int32_t* set, std::int32_t c);

struct ParsedResultLine {
  std::int32_t index[4] = {};
  bool namesEqu = false;  // an "Equ(n)" followed the closing brace
  std::int32_t n = 0;     // its n when namesEqu
};

// False for a line that does not begin with "The {" (not a result line).
// Otherwise reads the four indices: three before commas (each followed by one
// blank, skipped unread) and one before "}"; an index text that is not an
// integer ends the run as an invalid integer.
bool parseFourSetResultLine(std::string_view line, ParsedResultLine& parsed);

}  // namespace equ
