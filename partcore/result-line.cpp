// result-line.cpp - writing and reading the result line of a generating four-set.
#include "partcore/result-line.hpp"

#include <algorithm>

#include "partcore/numbers.hpp"

namespace equ {

namespace {

std::string setText(const std::int32_t* set) {
  return "{" + std::to_string(set[0]) + ", " + std::to_string(set[1]) + ", " + std::to_string(set[2]) + ", " +
         std::to_string(set[3]) + "}";
}

// The element count written after "Equ(" on a result line, when there is one.
bool equCount(std::string_view rest, std::int32_t& n) {
  const std::size_t at = rest.find("Equ(");
  if (at == std::string_view::npos) return false;
  const std::size_t close = rest.find(')', at);
  if (close == std::string_view::npos) return false;
  return parseInt32(rest.substr(at + 4, close - at - 4), n);
}

}  // namespace

std::string fourSetResultLine(const std::int32_t* set, std::int32_t n) {
  return "The " + setText(set) + "-th partitions generate Equ(" + std::to_string(n) + ").";
}

std::string fourSetSizeLine(const std::int32_t* set, std::int32_t c) {
  return "  |[" + setText(set) + "-th partitions}]| = " + std::to_string(c);
}

bool parseFourSetResultLine(std::string_view line, ParsedResultLine& parsed) {
  if (line.substr(0, 5) != "The {") return false;
  std::string_view rest = line.substr(5);
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = rest.find(',');
    // A missing comma leaves nothing before it to convert: the empty text.
    const std::string_view text = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    parsed.index[i] = int32OrStop(text);
    // The separator is a comma and one blank; the blank is skipped unread.
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : std::min(rest.size(), comma + 2));
  }
  const std::size_t brace = rest.find('}');
  parsed.index[3] = int32OrStop(brace == std::string_view::npos ? std::string_view() : rest.substr(0, brace));
  parsed.namesEqu = brace != std::string_view::npos && equCount(rest.substr(brace), parsed.n);
  return true;
}

}  // namespace equ
