// census-journal.cpp - writing and reading the census journal.
#include "partcore/census-journal.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "partcore/journal.hpp"
#include "platform/platform.hpp"

namespace equ {

namespace {

constexpr std::string_view kMagic = "kspan-census journal ";

std::string_view methodName(CensusMethod method) {
  return method == CensusMethod::Orbits ? "orbits" : "extensions";
}

}  // namespace

namespace {

// Hexadecimal digits (1 to 16) into value; advances text.
bool takeHex(std::string_view& text, std::uint64_t& value) {
  std::size_t i = 0;
  std::uint64_t v = 0;
  while (i < text.size() && i < 16) {
    const char c = text[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) break;
    v = v << 4 | static_cast<std::uint64_t>(d);
    ++i;
  }
  if (i == 0) return false;
  value = v;
  text.remove_prefix(i);
  return true;
}

// "c:v,c:v" up to the next blank or the end; the values by c into values,
// which is as long as c may go.
template <class Value>
bool takeSizeList(std::string_view& t, std::vector<Value>& values) {
  while (!t.empty() && t.front() != ' ') {
    std::size_t c = 0;
    Wide v = 0;
    if (!takeInt(t, c) || c >= values.size() || !takeWord(t, ":") || !takeWide(t, v)) return false;
    if constexpr (sizeof(Value) < sizeof(Wide)) {
      if (v > static_cast<Wide>(std::numeric_limits<Value>::max())) return false;
    }
    values[c] = static_cast<Value>(v);
    if (!t.empty() && t.front() != ' ' && !takeWord(t, ",")) return false;
  }
  return true;
}

template <class Value>
void putSizeList(std::string& r, const std::vector<Value>& values) {
  bool first = true;
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (values[c] == 0) continue;
    if (!first) r += ',';
    first = false;
    r += std::to_string(c) + ':' + wideText(static_cast<Wide>(values[c]));
  }
}

}  // namespace

namespace {

// "3,17": indices, at least one, each above the one before.
bool readIndexList(std::string_view text, std::vector<std::int32_t>& indices) {
  indices.clear();
  for (;;) {
    std::int32_t x = 0;
    if (!takeInt(text, x) || x < 1 || (!indices.empty() && x <= indices.back())) return false;
    indices.push_back(x);
    if (text.empty()) return true;
    if (!takeWord(text, ",")) return false;
  }
}

std::string indexListText(const std::vector<std::int32_t>& indices) {
  std::string text;
  for (const std::int32_t x : indices) text += (text.empty() ? "" : ",") + std::to_string(x);
  return text;
}

}  // namespace

bool journalContainingOf(std::string_view bytes, std::vector<std::int32_t>& containing) {
  containing.clear();
  // The fields end where the list's name begins, which may hold any text.
  std::string_view h = bytes.substr(0, bytes.find('\n'));
  h = h.substr(0, h.find(" list="));
  const std::size_t at = h.find(" containing=");
  if (at == std::string_view::npos) return true;
  const std::string_view v = h.substr(at + 12, h.find(' ', at + 12) - (at + 12));
  return readIndexList(v, containing);
}

std::string containingOptionText(const std::vector<std::int32_t>& containing) {
  if (containing.empty()) return "no --containing";
  std::string text;
  for (const std::int32_t x : containing) text += (text.empty() ? "--containing=" : " --containing=") + std::to_string(x);
  return text;
}

bool journalFormatOf(std::string_view bytes, int& format, CensusMethod& method, std::string* catalogue) {
  std::string_view h = bytes.substr(0, bytes.find('\n'));
  if (catalogue != nullptr) {
    // The field comes before the list name, so its first occurrence is it.
    catalogue->clear();
    const std::size_t at = h.find(" catalogue=");
    if (at != std::string_view::npos) {
      const std::string_view v = h.substr(at + 11, h.find(' ', at + 11) - (at + 11));
      if (v != "-") *catalogue = v;
    }
  }
  if (!takeWord(h, kMagic)) return false;
  if (takeWord(h, "1 ")) {
    format = kJournalFormatExtensions;
    method = CensusMethod::Extensions;
    return true;
  }
  if (!takeWord(h, "2 method=")) return false;
  format = kJournalFormat;
  if (takeWord(h, "orbits ")) {
    method = CensusMethod::Orbits;
  } else if (takeWord(h, "extensions ")) {
    method = CensusMethod::Extensions;
  } else {
    return false;
  }
  return true;
}

std::string journalHeaderLine(const JournalHeader& h) {
  // The list name comes last: it may hold blanks. It is only shown, never
  // compared, so control characters (a line end would split the header)
  // are written as '?'.
  std::string name = h.listName;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  std::string line = std::string(kMagic) + std::to_string(h.format);
  if (h.format != kJournalFormatExtensions) line += " method=" + std::string(methodName(h.method));
  line += " n=" + std::to_string(h.n) + " N=" + std::to_string(h.N) + " k=" + std::to_string(h.k) +
          " units=" + std::to_string(h.units) + " list-hash=" + hex16(h.listHash);
  if (h.format != kJournalFormatExtensions) line += " catalogue=" + (h.catalogue.empty() ? "-" : h.catalogue);
  // Only a run of the sets containing given partitions names them: every
  // other header stays as it was, and a version that knows no such field
  // refuses a journal whose records count something else.
  if (h.format != kJournalFormatExtensions && !h.containing.empty()) line += " containing=" + indexListText(h.containing);
  // The header says what the records count and which orbits the catalogue
  // holds: a checksum, as each record has, so that an edited header is not
  // taken for another run's.
  return withChecksum(line + " list=" + name) + "\n";
}

namespace {

// Takes the checksum off a header line. Headers written before it had none
// and are read as they are; a header with a checksum that does not match, or
// with a part of one, is refused (false).
bool takeHeaderChecksum(std::string_view& h) {
  const std::size_t list = h.find(" list=");
  const std::size_t mark = h.rfind(" #");
  if (list == std::string_view::npos || mark == std::string_view::npos || mark < list) return true;
  return takeChecksum(h);
}

}  // namespace

std::string journalRecord(std::int64_t unit, const CensusCounts& counts, int format, const CatalogueMark* mark) {
  std::string r = "u " + std::to_string(unit) + " o=" + std::to_string(counts.orbits) + " s=" + wideText(counts.sets) +
                  " a=" + wideText(counts.nonAntichain) + " h=";
  putSizeList(r, counts.sizes);
  if (format != kJournalFormatExtensions) {
    r += " q=";
    putSizeList(r, counts.sizeOrbits);
    // The strata by type, its block counts as hexadecimal digits ("2237").
    r += " y=";
    bool first = true;
    for (const auto& [type, m] : counts.strata) {
      if (!first) r += ',';
      first = false;
      char hex[16];
      std::snprintf(hex, sizeof hex, "%x", type);
      r += std::string(hex) + ':' + wideText(m.t) + '/' + wideText(m.g) + '/' + wideText(m.S) + '/' +
           wideText(m.nonAntichain) + '/' + std::to_string(m.orbits) + '/' + std::to_string(m.generatingOrbits);
    }
    // The minimal generating sets and their orbits; records written before
    // they were kept have no such field.
    if (counts.minimalKnown) r += " m=" + wideText(counts.minimal) + '/' + std::to_string(counts.minimalOrbits);
    if (mark != nullptr) r += " c=" + std::to_string(mark->length) + ':' + hex16(mark->hash);
  }
  return withChecksum(r) + "\n";
}

bool parseJournalRecord(std::string_view line, std::int32_t N, std::int64_t& unit, CensusCounts& counts, int format,
                        CatalogueMark* mark) {
  std::string_view t = line;
  if (!takeChecksum(t)) return false;
  counts.clear(N);
  if (!takeWord(t, "u ") || !takeInt(t, unit) || !takeWord(t, " o=") || !takeInt(t, counts.orbits) ||
      !takeWord(t, " s=") || !takeWide(t, counts.sets) || !takeWord(t, " a=") || !takeWide(t, counts.nonAntichain) ||
      !takeWord(t, " h=") || !takeSizeList(t, counts.sizes)) {
    return false;
  }
  counts.minimalKnown = false;
  if (format == kJournalFormatExtensions) return t.empty() && mark == nullptr;
  if (!takeWord(t, " q=") || !takeSizeList(t, counts.sizeOrbits) || !takeWord(t, " y=")) return false;
  while (!t.empty() && t.front() != ' ') {
    std::uint64_t type = 0;
    Stratum m;
    if (!takeHex(t, type) || type > 0xFFFFFFFFu || !takeWord(t, ":") || !takeWide(t, m.t) || !takeWord(t, "/") ||
        !takeWide(t, m.g) || !takeWord(t, "/") || !takeWide(t, m.S) || !takeWord(t, "/") ||
        !takeWide(t, m.nonAntichain) || !takeWord(t, "/") || !takeInt(t, m.orbits) || !takeWord(t, "/") ||
        !takeInt(t, m.generatingOrbits)) {
      return false;
    }
    counts.strata[static_cast<std::uint32_t>(type)] = m;
    if (!t.empty() && t.front() != ' ' && !takeWord(t, ",")) return false;
  }
  if (takeWord(t, " m=")) {
    if (!takeWide(t, counts.minimal) || !takeWord(t, "/") || !takeInt(t, counts.minimalOrbits)) return false;
    counts.minimalKnown = true;
  }
  if (mark == nullptr) return t.empty();
  return takeWord(t, " c=") && takeInt(t, mark->length) && takeWord(t, ":") && takeHex16(t, mark->hash) && t.empty();
}

JournalContents readJournal(const std::string& bytes, const JournalHeader& expected, CatalogueMark catalogueStart,
                            std::int64_t catalogueSize) {
  JournalContents j;
  j.done.assign(static_cast<std::size_t>(expected.units), false);
  j.total.clear(expected.N);
  j.catalogue = catalogueStart;
  const std::size_t headerEnd = bytes.find('\n');
  if (headerEnd == std::string::npos) {
    j.error = "the journal has no whole first line";
    return j;
  }
  std::string_view h(bytes.data(), headerEnd);
  int format = 0;
  CensusMethod method = CensusMethod::Orbits;
  if (!journalFormatOf(h, format, method)) {
    j.error = "the journal's first line is not a census journal header";
    return j;
  }
  if (!takeHeaderChecksum(h)) {
    j.error = "the journal's first line does not match its checksum (edited since the census wrote it?)";
    return j;
  }
  if (format != expected.format) {
    j.error = format == kJournalFormatExtensions
                  ? "the journal is of the first format (by extensions, without orbit counts)"
                  : "the journal is of format " + std::to_string(format) + ", not of format " +
                        std::to_string(expected.format);
    return j;
  }
  std::string_view n, N, k, units, hash, catalogue, list;
  h.remove_prefix(h.find(' ', kMagic.size()) + 1);
  if (format != kJournalFormatExtensions) h.remove_prefix(h.find(' ') + 1);  // the method, read above
  if (!takeField(h, "n", n) || !takeField(h, "N", N) || !takeField(h, "k", k) || !takeField(h, "units", units) ||
      !takeField(h, "list-hash", hash) ||
      (format != kJournalFormatExtensions && !takeField(h, "catalogue", catalogue))) {
    j.error = "the journal's first line is not a census journal header";
    return j;
  }
  // Headers without the field (all of them before it existed) count every k-set.
  std::vector<std::int32_t> containing;
  std::string_view containingField;
  if (format != kJournalFormatExtensions && h.starts_with("containing=") &&
      (!takeField(h, "containing", containingField) || !readIndexList(containingField, containing))) {
    j.error = "the journal's first line is not a census journal header";
    return j;
  }
  if (!takeWord(h, "list=")) {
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
  if (method != expected.method) {
    j.error = "the journal was made by " + std::string(methodName(method)) + " (--method=" +
              std::string(methodName(method)) + "), not by " + std::string(methodName(expected.method));
    return j;
  }
  if (format != kJournalFormatExtensions && catalogue != (expected.catalogue.empty() ? "-" : expected.catalogue)) {
    j.error = "the journal was made " +
              (catalogue == "-" ? std::string("without a catalogue")
                                : "with the catalogue " + std::string(catalogue)) +
              ", this run is " +
              (expected.catalogue.empty() ? std::string("without one") : "with " + expected.catalogue);
    return j;
  }
  if (containing != expected.containing) {
    j.error = "the journal was started with " + containingOptionText(containing) + ", this run has " +
              containingOptionText(expected.containing) +
              ": its records count other sets (give the same partitions, or move the journal away for a new run)";
    return j;
  }
  const bool marked = !expected.catalogue.empty();
  std::size_t at = headerEnd + 1;
  j.keptBytes = at;
  CensusCounts counts;
  std::int64_t line = 1;
  while (at < bytes.size()) {
    ++line;
    const std::size_t end = bytes.find('\n', at);
    const bool last = end == std::string::npos || end + 1 == bytes.size();
    std::int64_t unit = -1;
    CatalogueMark mark;
    const std::string_view text(bytes.data() + at, (end == std::string::npos ? bytes.size() : end) - at);
    const bool intact =
        end != std::string::npos && parseJournalRecord(text, expected.N, unit, counts, format, marked ? &mark : nullptr);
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
    if (marked) {
      if (mark.length < j.catalogue.length) {
        j.error = "line " + std::to_string(line) + " of the journal has the catalogue shrink";
        return j;
      }
      // The unit's catalogue lines never reached the disk: neither it nor
      // any later unit is taken.
      if (mark.length > catalogueSize) {
        j.beyondCatalogue = static_cast<std::int64_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                                 bytes.end(), '\n'));
        break;
      }
      j.catalogue = mark;
    }
    j.done[static_cast<std::size_t>(unit)] = true;
    ++j.doneCount;
    j.total.add(counts);
    at = end + 1;
    j.keptBytes = at;
  }
  return j;
}

bool JournalFile::create(const std::string& name, std::string_view headerLine) {
  // The header is on the disk before the journal takes its name for good: a
  // run that cannot write it (a full disk) leaves no file, where an empty one
  // would be a journal that no later run could go on from.
  const int error = createWholeFile(name, headerLine);
  if (error == EEXIST) return false;
  if (error != 0) errorStop(ioErrorMessage(error) + ": the journal \"" + name + "\" could not be created");
  // Only a run started this instant with the same names can have taken it.
  if (writer_.openExisting(name) != FileRefusal::None) return false;
  // The journal holds finished work from its first record on: it is kept
  // whatever ends the run.
  writer_.commit();
  return true;
}

bool headerlessJournal(std::string_view bytes) {
  if (bytes.find('\n') != std::string_view::npos) return false;
  return bytes.size() <= kMagic.size() ? kMagic.substr(0, bytes.size()) == bytes : bytes.substr(0, kMagic.size()) == kMagic;
}

}  // namespace equ
