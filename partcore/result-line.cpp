// result-line.cpp - writing and reading the lines of a scan's result file.
#include "partcore/result-line.hpp"

#include <charconv>

namespace equ {

namespace {

// Writes the four indices as "{a, b, c, d}"; the parsers below read back exactly this spacing, so
// changing it here breaks reading of existing result files.
std::string setText(const std::int32_t* set) {
  return "{" + std::to_string(set[0]) + ", " + std::to_string(set[1]) + ", " + std::to_string(set[2]) + ", " +
         std::to_string(set[3]) + "}";
}

constexpr std::int32_t kCodeValuesPerLine = 20;
constexpr std::string_view kWarningLead = "WARNING: only for ";
constexpr std::string_view kWarningTail = " !        WARNING !!!";
constexpr std::string_view kReportMiddle = ",  number of 4-element generating sets: ";

// Consumes the exact text `word` from the front of rest.
bool take(std::string_view& rest, std::string_view word) {
  if (!rest.starts_with(word)) return false;
  rest.remove_prefix(word.size());
  return true;
}

// Consumes a decimal number as std::to_string writes a non-negative one: digits
// only, no leading zero, no sign; false when it does not fit in T.
template <typename T>
bool takeNumber(std::string_view& rest, T& value) {
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // Refuses an empty run and a leading zero, so "0" is taken but "07" is not. This keeps the parse
  // the exact inverse of std::to_string.
  if (digits == 0 || (digits > 1 && rest[0] == '0')) return false;
  const auto res = std::from_chars(rest.data(), rest.data() + digits, value);
  // std::from_chars fails with an out-of-range error when the digits exceed T, for example
  // "2147483648" for a 32-bit value, so no wrapped number is ever returned.
  if (res.ec != std::errc() || res.ptr != rest.data() + digits) return false;
  rest.remove_prefix(digits);
  return true;
}

}  // namespace

std::string fourSetResultLine(const std::int32_t* set, std::int32_t n) {
  return "The " + setText(set) + "-th partitions generate Equ(" + std::to_string(n) + ").";
}

std::string fourSetSizeLine(const std::int32_t* set, std::int32_t c) {
  return "  |[" + setText(set) + "-th partitions}]| = " + std::to_string(c);
}

std::string rangeWarningLine(std::int32_t s, std::int32_t e) {
  return std::string(kWarningLead) + std::to_string(s) + " <= i1 <= " + std::to_string(e) + std::string(kWarningTail);
}

std::string scanReportFirstLine(std::int32_t n, std::int64_t g) {
  return "n=" + std::to_string(n) + std::string(kReportMiddle) + std::to_string(g);
}

std::string sieveSetHeading(std::int64_t c, std::int64_t i) {
  return std::string(kSieveHeadingLead) + std::to_string(c) + "th); " + std::to_string(i) + "th in the input file):";
}

std::vector<std::string> codeLines(const std::uint8_t* code, std::int32_t length) {
  std::vector<std::string> lines(1);
  for (std::int32_t i = 1; i <= length; ++i) {
    // Entries are stored as value + 1, so a byte of 0 prints as -1.
    lines.back() += std::to_string(static_cast<int>(code[i - 1]) - 1);
    lines.back() += ' ';
    // A new empty string starts after every twentieth value. With a length of 20 the result is one
    // full line followed by an empty one, and a length of 0 gives a single empty line.
    if (i % kCodeValuesPerLine == 0) lines.emplace_back();
  }
  return lines;
}

ResultLineKind parseFourSetResultLine(std::string_view line, ParsedResultLine& parsed) {
  std::string_view rest = line;
  // Only a missing "The {" prefix counts as Other. Any later mismatch is Malformed, and parsed may
  // then hold some indices already written.
  if (!take(rest, "The {")) return ResultLineKind::Other;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !take(rest, ", ")) return ResultLineKind::Malformed;
    if (!takeNumber(rest, parsed.index[i])) return ResultLineKind::Malformed;
    // Equal neighbours are refused too, so the four indices must be strictly ascending.
    if (i > 0 && parsed.index[i - 1] >= parsed.index[i]) return ResultLineKind::Malformed;
  }
  // Comparing the remainder to ")." rejects any trailing text, trailing blanks included.
  if (!take(rest, "}-th partitions generate Equ(") || !takeNumber(rest, parsed.n) || rest != ").") {
    return ResultLineKind::Malformed;
  }
  return ResultLineKind::Result;
}

bool parseRangeWarningLine(std::string_view line, std::int32_t& s, std::int32_t& e) {
  std::string_view rest = line;
  // Only the form is checked here; whether s <= e is left to the caller.
  return take(rest, kWarningLead) && takeNumber(rest, s) && take(rest, " <= i1 <= ") && takeNumber(rest, e) &&
         rest == kWarningTail;
}

bool parseScanReportFirstLine(std::string_view line, std::int32_t& n, std::int64_t& g) {
  std::string_view rest = line;
  return take(rest, "n=") && takeNumber(rest, n) && take(rest, kReportMiddle) && takeNumber(rest, g) && rest.empty();
}

}  // namespace equ
