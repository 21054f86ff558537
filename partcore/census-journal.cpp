// census-journal.cpp - writing and reading the census journal.
#include "partcore/census-journal.hpp"

#include <cerrno>
#include <limits>

#include "platform/platform.hpp"

namespace equ {

namespace {

constexpr std::string_view kMagic = "kspan-census journal 1";

std::string hex16(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[v & 15u];
    v >>= 4;
  }
  return s;
}

// Reads decimal digits (at least one) into value; advances text.
bool takeWide(std::string_view& text, Wide& value) {
  std::size_t i = 0;
  Wide v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const Wide next = v * 10 + static_cast<Wide>(text[i] - '0');
    if (next / 10 != v) return false;
    v = next;
    ++i;
  }
  if (i == 0) return false;
  value = v;
  text.remove_prefix(i);
  return true;
}

bool takeWord(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

template <class Int>
bool takeInt(std::string_view& text, Int& value) {
  Wide w = 0;
  if (!takeWide(text, w) || w > static_cast<Wide>(std::numeric_limits<Int>::max())) return false;
  value = static_cast<Int>(w);
  return true;
}

// "name=value" fields of the header, in order.
bool takeField(std::string_view& text, std::string_view name, std::string_view& value) {
  if (!takeWord(text, name) || !takeWord(text, "=")) return false;
  const std::size_t end = text.find(' ');
  value = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return true;
}

}  // namespace

std::uint64_t fnv64(std::string_view bytes, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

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

JournalFile::~JournalFile() { close(); }

bool JournalFile::create(const std::string& name, const JournalHeader& header) {
  close();
  if (!file_.createExclusive(name)) return false;
  // The journal holds finished work from its first record on: it is kept
  // whatever ends the run.
  file_.commit();
  file_.write(journalHeaderLine(header));
  file_.sync();
  return true;
}

FileRefusal JournalFile::openExisting(const std::string& name) {
  close();
  return file_.openExisting(name);
}

void JournalFile::keepOnly(std::uint64_t keptBytes) {
  if (!file_.isOpen()) errorStop("File not open");
  // A damaged last record is cut off, so the next record starts a line of its own.
  file_.cutBack(static_cast<std::int64_t>(keptBytes));
  file_.sync();
}

void JournalFile::append(std::string_view record) {
  if (!file_.isOpen()) errorStop("File not open");
  file_.write(record);
  if (file_.syncDue(kSyncMillis)) {
    file_.sync();
  } else {
    file_.flush();
  }
}

void JournalFile::close() {
  if (!file_.isOpen()) return;
  file_.sync();
  file_.close();
}

}  // namespace equ
