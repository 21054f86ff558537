// result-line.hpp - the lines a scan's result file is read back by: the line that names a
// generating four-set, the range warning and the report's first line; and the heading of each set
// of the sieve's report. One contract between the programs that write them (quadspan-scan,
// quadspan-rand, quadspan-sieve) and those that read them (quadspan-sieve, equspan).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace equ {

// "The {a, b, c, d}-th partitions generate Equ(n)." (no line end).
std::string fourSetResultLine(const std::int32_t* set, std::int32_t n);
// "  |[{a, b, c, d}-th partitions}]| = c" (no line end): a four-set's sublattice size.
std::string fourSetSizeLine(const std::int32_t* set, std::int32_t c);
// "WARNING: only for s <= i1 <= e !        WARNING !!!": a scan of part of the range.
std::string rangeWarningLine(std::int32_t s, std::int32_t e);
// "n=<n>,  number of 4-element generating sets: <g>": the first line of a scan's report.
std::string scanReportFirstLine(std::int32_t n, std::int64_t g);

// "Non-antichain generating 4-element subset (<c>th); <i>th in the input file):", the
// heading of the c-th set of the sieve's report, the i-th it read; the four codes follow.
inline constexpr std::string_view kSieveHeadingLead = "Non-antichain generating 4-element subset (";
std::string sieveSetHeading(std::int64_t c, std::int64_t i);

// A code's first `length` positions as printCode writes them: the values (byte - 1)
// each followed by a blank, twenty a line.
std::vector<std::string> codeLines(const std::uint8_t* code, std::int32_t length);

struct ParsedResultLine {
  std::int32_t index[4] = {};
  std::int32_t n = 0;
};

enum class ResultLineKind {
  Other,      // does not begin with "The {": not meant as a result line
  Result,     // exactly the written form, with a < b < c < d
  Malformed,  // begins with "The {" but is not exactly the written form
};

// Reads a line strictly as fourSetResultLine writes it: "The {" then four
// decimal numbers without sign or leading zero, separated by ", ", ascending,
// then "}-th partitions generate Equ(" n ")." and nothing after it. The
// indices' range is the caller's to check against its table.
ResultLineKind parseFourSetResultLine(std::string_view line, ParsedResultLine& parsed);

// The range warning and the report's first line, read back exactly.
bool parseRangeWarningLine(std::string_view line, std::int32_t& s, std::int32_t& e);
bool parseScanReportFirstLine(std::string_view line, std::int32_t& n, std::int64_t& g);

}  // namespace equ
