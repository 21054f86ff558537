// reader.hpp - the partition list file reader: two header lines, then one
// partition line and one companion line per partition. Fills A0, N, n, M, L.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace equ {

struct ReaderOptions {
  bool echoHeaders = false;     // quadspan-scan writes "h text" for both header lines
  bool progressCommas = false;  // kspan, quadspan-rand: commas, then a line end
  std::int32_t commaStep = 0;   // one comma per |commaStep| partitions; 0 writes none
};

// Reads the whole list file from its first line. Every malformed file ends the
// run through fatalError with its coded message; so does a base set larger
// than nmax, on the first partition line ("Too big base set. Check nmax among
// the constants."). Once that line gives n, more partitions than the table
// holds (so more than Part(n) has) and a later line of more than W numbers
// are refused with a line number. Nothing is ever stored beyond a code or
// beyond the table; the table check refuses a list of a wrong length.
void readTable(TextReader& input, const ReaderOptions& options);

// Reads the next line of input into code (W positions).
void parseCodeLine(TextReader& input, std::uint8_t* code);

}  // namespace equ
