// equspan-support.hpp - equspan run in-process on string streams, and the
// checks' own view of partitions: the list file's companion lines and a
// straightforward meet/join closure that shares nothing with the engines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/equspan/equspan-run.hpp"
#include "equspan/equspan.hpp"
#include "support/fake-console.hpp"
#include "support/pty-harness.hpp"

namespace equ::test {

struct Answer {
  int status = -1;
  std::string out, err;
};

inline Answer equspan(const std::vector<std::string>& args, const std::string& input = {}) {
  std::vector<const char*> argv{"equspan"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::istringstream in(input);
  std::ostringstream out, err;
  Answer a;
  a.status = runEquspan(static_cast<int>(argv.size()), argv.data(), in, out, err);
  a.out = out.str();
  a.err = err.str();
  return a;
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

inline std::vector<std::string> splitFields(const std::string& line, char separator = '\t') {
  std::vector<std::string> fields;
  std::string f;
  std::istringstream s(line);
  while (std::getline(s, f, separator)) fields.push_back(f);
  if (!line.empty() && line.back() == separator) fields.emplace_back();
  return fields;
}

// Part(n) as partgen's list file shows it, index by index, in block notation
// made here from the companion lines ("#7 {1,3},{2},{4}" -> "13|2|4").
inline std::vector<std::string> listedBlockNotation(int n, const std::string& listText) {
  std::vector<std::string> texts{""};
  for (const std::string& line : splitLines(listText)) {
    if (line.empty() || line[0] != '#') continue;
    std::string text;
    const bool comma = n == 10;
    for (std::size_t k = line.find('{'); k < line.size(); ++k) {
      const char c = line[k];
      if (c == '}') {
        if (k + 1 < line.size()) text += '|';
      } else if (c == ',') {
        if (line[k - 1] != '}') text += comma ? "," : "";
      } else if (c >= '0' && c <= '9') {
        text += c;
      }
    }
    texts.push_back(text);
  }
  return texts;
}

// The sublattice as a fixed point of pairwise meets and joins of Partition
// values: its elements, and its covering pairs by brute force.
struct ReferenceSublattice {
  std::vector<std::int32_t> elements;
  std::vector<std::pair<std::int32_t, std::int32_t>> covers;
};

inline ReferenceSublattice referenceSpan(const Equ& equ, const std::vector<std::int32_t>& members) {
  std::set<std::int32_t> c(members.begin(), members.end());
  for (bool grew = true; grew;) {
    grew = false;
    const std::vector<std::int32_t> now(c.begin(), c.end());
    for (const std::int32_t a : now) {
      for (const std::int32_t b : now) {
        grew |= c.insert(equ.index(equ[a].meet(equ[b]))).second;
        grew |= c.insert(equ.index(equ[a].join(equ[b]))).second;
      }
    }
  }
  ReferenceSublattice r;
  r.elements.assign(c.begin(), c.end());
  for (const std::int32_t x : r.elements) {
    for (const std::int32_t y : r.elements) {
      if (x == y || !(equ[x] <= equ[y])) continue;
      bool between = false;
      for (const std::int32_t z : r.elements) {
        between = between || (z != x && z != y && equ[x] <= equ[z] && equ[z] <= equ[y]);
      }
      if (!between) r.covers.emplace_back(x, y);
    }
  }
  std::sort(r.covers.begin(), r.covers.end());
  return r;
}

}  // namespace equ::test
