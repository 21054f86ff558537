// census-journal.cpp - writing and reading the census journal.
#include "partcore/census-journal.hpp"

#include "partcore/journal.hpp"

namespace equ {

namespace {

constexpr std::string_view kMagic = "kspan-census journal 1";

}  // namespace

std::string journalHeaderLine(const JournalHeader& h) {
  // The list name comes last: it may hold blanks. It is only shown, never
  // compared, so control characters (a line end would split the header)
  // are written as '?'.
  std::string name = h.listName;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return std::string(kMagic) + " n=" + std::to_string(h.n) + " N=" + std::to_string(h.N) + " k=" +
         std::to_string(h.k) + " units=" + std::to_string(h.units) + " list-hash=" + hex16(h.listHash) +
         " list=" + name + "\n";
}

std::string journalRecord(std::int64_t unit, const CensusCounts& counts) {
  std::string r = "u " + std::to_string(unit) + " o=" + std::to_string(counts.orbits) + " s=" + wideText(counts.sets) +
                  " a=" + wideText(counts.nonAntichain) + " h=";
  bool first = true;
  for (std::size_t c = 0; c < counts.sizes.size(); ++c) {
    if (counts.sizes[c] == 0) continue;
    if (!first) r += ',';
    first = false;
    r += std::to_string(c) + ':' + wideText(counts.sizes[c]);
  }
  r += " #" + hex16(fnv64(r)) + "\n";
  return r;
}

bool parseJournalRecord(std::string_view line, std::int32_t N, std::int64_t& unit, CensusCounts& counts) {
  const std::size_t mark = line.rfind(" #");
  if (mark == std::string_view::npos || line.size() != mark + 2 + 16) return false;
  if (hex16(fnv64(line.substr(0, mark))) != line.substr(mark + 2)) return false;
  std::string_view t = line.substr(0, mark);
  counts.clear(N);
  if (!takeWord(t, "u ") || !takeInt(t, unit) || !takeWord(t, " o=") || !takeInt(t, counts.orbits) ||
      !takeWord(t, " s=") || !takeWide(t, counts.sets) || !takeWord(t, " a=") || !takeWide(t, counts.nonAntichain) ||
      !takeWord(t, " h=")) {
    return false;
  }
  while (!t.empty()) {
    std::int32_t c = 0;
    Wide v = 0;
    if (!takeInt(t, c) || c > N || !takeWord(t, ":") || !takeWide(t, v)) return false;
    counts.sizes[static_cast<std::size_t>(c)] = v;
    if (!t.empty() && !takeWord(t, ",")) return false;
  }
  return true;
}

JournalContents readJournal(const std::string& bytes, const JournalHeader& expected) {
  JournalContents j;
  j.done.assign(static_cast<std::size_t>(expected.units), false);
  j.total.clear(expected.N);
  const std::size_t headerEnd = bytes.find('\n');
  if (headerEnd == std::string::npos) {
    j.error = "the journal has no whole first line";
    return j;
  }
  std::string_view h(bytes.data(), headerEnd);
  std::string_view n, N, k, units, hash, list;
  if (!takeWord(h, kMagic) || !takeWord(h, " ") || !takeField(h, "n", n) || !takeField(h, "N", N) ||
      !takeField(h, "k", k) || !takeField(h, "units", units) || !takeField(h, "list-hash", hash) ||
      !takeWord(h, "list=")) {
    j.error = "the journal's first line is not a census journal header";
    return j;
  }
  list = h;
  if (n != std::to_string(expected.n) || N != std::to_string(expected.N) || k != std::to_string(expected.k)) {
    j.error = "the journal is of n=" + std::string(n) + ", k=" + std::string(k) + ", not of n=" +
              std::to_string(expected.n) + ", k=" + std::to_string(expected.k);
    return j;
  }
  if (hash != hex16(expected.listHash)) {
    j.error = "the journal is of another list file (\"" + std::string(list) + "\", other contents)";
    return j;
  }
  if (units != std::to_string(expected.units)) {
    j.error = "the journal counts " + std::string(units) + " units, this run " + std::to_string(expected.units);
    return j;
  }
  std::size_t at = headerEnd + 1;
  j.keptBytes = at;
  CensusCounts counts;
  std::int64_t line = 1;
  while (at < bytes.size()) {
    ++line;
    const std::size_t end = bytes.find('\n', at);
    const bool last = end == std::string::npos || end + 1 == bytes.size();
    std::int64_t unit = -1;
    const std::string_view text(bytes.data() + at, (end == std::string::npos ? bytes.size() : end) - at);
    const bool intact = end != std::string::npos && parseJournalRecord(text, expected.N, unit, counts);
    if (!intact) {
      if (last) {
        j.droppedLast = true;
        break;
      }
      j.error = "line " + std::to_string(line) + " of the journal is damaged";
      return j;
    }
    if (unit < 0 || unit >= expected.units || j.done[static_cast<std::size_t>(unit)]) {
      j.error = "line " + std::to_string(line) + " of the journal names unit " + std::to_string(unit) +
                (unit >= 0 && unit < expected.units ? " a second time" : ", which does not exist");
      return j;
    }
    j.done[static_cast<std::size_t>(unit)] = true;
    ++j.doneCount;
    j.total.add(counts);
    at = end + 1;
    j.keptBytes = at;
  }
  return j;
}

bool JournalFile::create(const std::string& name, const JournalHeader& header) {
  if (!writer_.create(name)) return false;
  // The journal holds finished work from its first record on: it is kept
  // whatever ends the run.
  writer_.commit();
  writer_.append(journalHeaderLine(header));
  writer_.sync();
  return true;
}

}  // namespace equ
