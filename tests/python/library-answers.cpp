// library-answers.cpp - the C++ library's answers, one JSON line per request
// read from standard input, for the Python tests to hold the package's
// answers against:
//   span n i1 i2 ...   the sublattice with the Hasse diagram, and the orbit
//   texts n            the canonical text of every partition of {1..n}
//   parse n TEXT       the partition TEXT names in Equ(n), or the library's error message
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "equspan/equspan.hpp"

namespace {

nlohmann::json pairs(const std::vector<equ::IndexPair>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [a, b] : list) out.push_back({a, b});
  return out;
}

nlohmann::json answer(const std::string& line) {
  std::istringstream in(line);
  std::string what;
  int n = 0;
  in >> what >> n;
  const equ::Equ e(n);
  if (what == "texts") {
    nlohmann::json texts = nlohmann::json::array();
    for (std::int32_t i = 1; i <= e.N(); ++i) texts.push_back(e[i].text());
    return texts;
  }
  if (what == "parse") {
    std::string text;
    in >> text;
    try {
      return {{"index", e.parseIndex(text)}};
    } catch (const equ::Error& error) {
      return {{"error", error.what()}};
    }
  }
  std::vector<std::int32_t> members;
  for (std::int32_t i = 0; in >> i;) members.push_back(i);
  const equ::Sublattice s = equ::span(e, members);
  const equ::Orbit o = equ::Renamings(e).orbit(members);
  return {{"members", s.members},
          {"size", s.size},
          {"generates", s.generates},
          {"elements", s.elements},
          {"covers", pairs(s.covers)},
          {"atoms", s.atoms},
          {"coatoms", s.coatoms},
          {"comparable_pairs", pairs(s.comparablePairs)},
          {"span_size", equ::spanSize(e, members)},
          {"orbit", {{"representative", o.representative}, {"size", o.size}, {"stabiliser", o.stabiliser}}}};
}

}  // namespace

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty()) std::cout << answer(line).dump() << '\n';
  }
  return 0;
}
