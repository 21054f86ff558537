// census-iso-journal.cpp - writing and reading the journal of kspan-census --iso-types, and a
// unit's types as bytes between ranks.
#include "apps/kspan-census/census-iso-journal.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "apps/kspan-census/census-files.hpp"
#include "equspan/sublattice.hpp"
#include "partcore/journal.hpp"
#include "src/parallel.hpp"

namespace equ {

namespace {

// The census journal's magic, so that a header cut short is known as a
// journal's (headerlessJournal), then what tells the two apart.
constexpr std::string_view kMagic = "kspan-census journal iso-types ";
// The format number follows the magic in the header, and readIsoJournal requires exactly this
// number and a blank there, so a header of any other format is refused as not of this version.
constexpr int kIsoJournalFormat = 1;

// Appends the members comma-separated with no trailing comma; for example {2,5,9} becomes "2,5,9",
// and an empty vector appends nothing.
void putMembers(std::string& r, const std::vector<std::int32_t>& members) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) r += ',';
    r += std::to_string(members[i]);
  }
}

// "a,b,c" up to the next blank or the end: k members, ascending, in 1..N.
bool takeMembers(std::string_view& t, std::int32_t N, std::int32_t k, std::vector<std::int32_t>& members) {
  // Cleared first, so members never holds a previous line's values.
  members.clear();
  while (true) {
    std::int32_t x = 0;
    // Each member must lie in 1..N and exceed the one before it, so "3,3" and "5,4" are refused,
    // which also rules out a repeated member.
    if (!takeInt(t, x) || x < 1 || x > N || (!members.empty() && x <= members.back())) return false;
    members.push_back(x);
    // Anything but a comma ends the list and stays in t for the caller, such as the blank that
    // starts the next entry.
    if (t.empty() || t.front() != ',') break;
    t.remove_prefix(1);
  }
  // The count must be exactly k: with k=3, "1,4,9" passes and "1,4" fails.
  return static_cast<std::int32_t>(members.size()) == k;
}

// Merges one unit's tally into a running one: the counts add up, and the representative kept is
// the lexicographically smaller member vector, so {1,4,9} wins over {1,5,6} whatever order the
// units arrive in.
void addTally(IsoTypeTally& mine, const IsoTypeTally& tally) {
  mine.sets += tally.sets;
  mine.orbits += tally.orbits;
  if (tally.representative < mine.representative) mine.representative = tally.representative;
}

}  // namespace

// byNumber and number hold pointers to the keys in types.types, so all four are reset together.
void IsoTypeBook::clear(std::int32_t N) {
  total.clear(N);
  types.types.clear();
  byNumber.clear();
  number.clear();
}

// A type not yet in the book gets the next number, byNumber.size(), and is written as
// "number=key"; a known type is written by its number only. For example "t 7 0=KEY:12:3:1,2,5
// 1:4:1:2,3,4" defines type 0 and refers to type 1.
std::string IsoTypeBook::add(std::int64_t unit, const CensusCounts& counts, const IsoTypeCounts& unitTypes) {
  std::string line = "t " + std::to_string(unit);
  for (const auto& [type, tally] : unitTypes.types) {
    auto [at, fresh] = types.types.try_emplace(type, tally);
    line += ' ';
    if (fresh) {
      // number and the text both read byNumber.size() before push_back, so the new type's number
      // is the old size.
      number.emplace(&at->first, static_cast<std::int64_t>(byNumber.size()));
      line += std::to_string(byNumber.size()) + '=' + type.key();
      byNumber.push_back(&at->first);
    } else {
      addTally(at->second, tally);
      line += std::to_string(number.at(&at->first));
    }
    // The unit's own tally is written, not the merged one; readIsoJournal sums the tallies again
    // as it reads.
    line += ':' + wideText(tally.sets) + ':' + std::to_string(tally.orbits) + ':';
    putMembers(line, tally.representative);
  }
  total.add(counts);
  // The two lines make one record: readIsoJournal accepts it only when both parse and name the
  // same unit.
  return withChecksum(line) + "\n" + journalRecord(unit, counts);
}

std::string isoJournalNameFor(const std::string& listName, const std::string& summary, std::int32_t k) {
  return journalNameFor(listName, summary, k, "_iso-types");
}

std::string isoJournalHeaderLine(const JournalHeader& h) {
  // The list name last, as in the census's header: it may hold blanks, and
  // it is only shown.
  std::string name = h.listName;
  // Control characters, a newline among them, become '?', so the name cannot end the header line
  // early or split it.
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return withChecksum(std::string(kMagic) + std::to_string(kIsoJournalFormat) + " n=" + std::to_string(h.n) +
                      " N=" + std::to_string(h.N) + " k=" + std::to_string(h.k) + " units=" + std::to_string(h.units) +
                      " list-hash=" + hex16(h.listHash) + " list=" + name) +
         "\n";
}

namespace {

// A type as the journal names it: its number, whether this entry defines it
// (with its key), and what the unit met of it.
struct Entry {
  // For a defining entry the number equals the count of types defined before it; otherwise it
  // refers to one of those.
  std::int64_t number = 0;
  bool defines = false;
  std::string key;
  IsoTypeTally tally;
};

// The types line of a unit: its entries, numbers below `defined` or defined
// in order from there. False for anything but a whole, intact line.
bool parseTypesLine(std::string_view line, std::int32_t N, std::int32_t k, std::int64_t defined, std::int64_t& unit,
                    std::vector<Entry>& entries) {
  std::string_view t = line;
  entries.clear();
  // The checksum is checked before anything else is parsed, so an edited or torn line fails as a
  // whole.
  if (!takeChecksum(t) || !takeWord(t, "t ") || !takeInt(t, unit)) return false;
  while (!t.empty()) {
    Entry e;
    if (!takeWord(t, " ") || !takeInt(t, e.number)) return false;
    // A definition must carry the next free number, so definitions run 0, 1, 2... across the
    // journal; the key runs up to the colon and may hold no blank, since a blank separates
    // entries.
    if (takeWord(t, "=")) {
      const std::size_t colon = t.find(':');
      if (colon == std::string_view::npos || e.number != defined) return false;
      e.defines = true;
      e.key = t.substr(0, colon);
      if (e.key.find(' ') != std::string::npos) return false;
      t.remove_prefix(colon);
      // defined is this call's own copy, so a later entry on the same line may refer to a type the
      // line has just defined.
      ++defined;
    } else if (e.number >= defined) {
      return false;
    }
    // The three fields after the number: sets, orbits, and the k members of the representative.
    if (!takeWord(t, ":") || !takeWide(t, e.tally.sets) || !takeWord(t, ":") || !takeInt(t, e.tally.orbits) ||
        !takeWord(t, ":") || !takeMembers(t, N, k, e.tally.representative)) {
      return false;
    }
    entries.push_back(std::move(e));
  }
  // A unit that met no types has a bare "t <unit>" line and yields no entries.
  return true;
}

}  // namespace

IsoJournalContents readIsoJournal(const std::string& bytes, const JournalHeader& expected, const Equ& equ,
                                  const LatticeType& whole, int threads) {
  IsoJournalContents j;
  // One flag per unit of this run, all unfinished until a record names the unit.
  j.done.assign(static_cast<std::size_t>(expected.units), false);
  j.book.clear(expected.N);
  const std::size_t headerEnd = bytes.find('\n');
  std::string_view h(bytes.data(), headerEnd == std::string::npos ? bytes.size() : headerEnd);
  // The magic is compared before the checksum, so a census journal, which lacks it, gets its own
  // message.
  if (h.substr(0, kMagic.size()) != kMagic) {
    int format = 0;
    CensusMethod method{};
    j.error = journalFormatOf(bytes, format, method) ? "it is the journal of a census, not of --iso-types"
                                                     : "its first line is not a journal header of --iso-types";
    return j;
  }
  // A header with no newline after it was cut short while being written.
  if (headerEnd == std::string::npos) {
    j.error = "its first line is not whole";
    return j;
  }
  if (!takeChecksum(h)) {
    j.error = "its first line does not match its checksum (edited since the census wrote it?)";
    return j;
  }
  h.remove_prefix(kMagic.size());
  std::string_view n, N, k, units, hash;
  // The fields must come in the order isoJournalHeaderLine writes them; after "list=" h holds only
  // the name.
  if (!takeWord(h, std::to_string(kIsoJournalFormat) + " ") || !takeField(h, "n", n) || !takeField(h, "N", N) ||
      !takeField(h, "k", k) || !takeField(h, "units", units) || !takeField(h, "list-hash", hash) ||
      !takeWord(h, "list=")) {
    j.error = "its first line is not a journal header of --iso-types of this version";
    return j;
  }
  // The fields are compared as text against the expected numbers, so "n=09" does not match n=9.
  if (n != std::to_string(expected.n) || N != std::to_string(expected.N) || k != std::to_string(expected.k)) {
    j.error = "it is of n=" + std::string(n) + ", k=" + std::string(k) + ", not of n=" + std::to_string(expected.n) +
              ", k=" + std::to_string(expected.k);
    return j;
  }
  if (hash != hex16(expected.listHash)) {
    j.error = "it is of another list file (\"" + std::string(h) + "\", other contents)";
    return j;
  }
  if (units != std::to_string(expected.units)) {
    j.error = "it counts " + std::string(units) + " units, this run " + std::to_string(expected.units);
    return j;
  }

  // The types by number: the key and set that define each, and the tallies.
  std::vector<std::string> keys;
  std::vector<std::vector<std::int32_t>> defining;
  std::vector<IsoTypeTally> tallies;
  std::vector<Entry> entries;
  CensusCounts counts;
  // keptBytes starts just past the header, so a journal holding only the header keeps exactly
  // that.
  std::size_t at = headerEnd + 1;
  j.keptBytes = at;
  std::int64_t line = 1;
  while (at < bytes.size()) {
    // A record is two lines, written in one piece: only the last may be cut short.
    ++line;
    const std::size_t typesEnd = bytes.find('\n', at);
    const std::size_t countsEnd = typesEnd == std::string::npos ? std::string::npos : bytes.find('\n', typesEnd + 1);
    // Different starting values keep a failed parse from passing the unit check by chance.
    std::int64_t unit = -1, countsUnit = -2;
    // keys.size() is passed as the next free number, so a record may refer to any type defined in
    // the records before it.
    const bool intact =
        countsEnd != std::string::npos &&
        parseTypesLine(std::string_view(bytes).substr(at, typesEnd - at), expected.N, expected.k,
                       static_cast<std::int64_t>(keys.size()), unit, entries) &&
        parseJournalRecord(std::string_view(bytes).substr(typesEnd + 1, countsEnd - typesEnd - 1), expected.N,
                           countsUnit, counts) &&
        countsUnit == unit;
    if (!intact) {
      // Only the last record may be damaged: either it lacks its second newline, or its second
      // line ends at the file's last byte. Damage anywhere earlier refuses the journal.
      if (countsEnd == std::string::npos || countsEnd + 1 == bytes.size()) {
        j.droppedLast = true;
        break;
      }
      j.error = "line " + std::to_string(line) + " of the journal is damaged";
      return j;
    }
    // A unit outside 0..units-1, or one already done, refuses the journal.
    if (unit < 0 || unit >= expected.units || j.done[static_cast<std::size_t>(unit)]) {
      j.error = "line " + std::to_string(line) + " of the journal names unit " + std::to_string(unit) +
                (unit >= 0 && unit < expected.units ? " a second time" : ", which does not exist");
      return j;
    }
    for (Entry& e : entries) {
      if (e.defines) {
        keys.push_back(std::move(e.key));
        // The representative is copied into defining before the tally is moved away.
        defining.push_back(e.tally.representative);
        tallies.push_back(std::move(e.tally));
      } else {
        // parseTypesLine has already checked the number is below the count of defined types, so
        // the index lies within tallies.
        addTally(tallies[static_cast<std::size_t>(e.number)], e.tally);
      }
    }
    j.done[static_cast<std::size_t>(unit)] = true;
    ++j.doneCount;
    j.book.total.add(counts);
    // Each record spans two lines: one counted at the loop's top and one here, so messages give
    // true line numbers.
    ++line;
    at = countsEnd + 1;
    // Moved past each whole record, so the bytes beyond keptBytes hold at most a dropped last
    // record.
    j.keptBytes = at;
  }

  // Each type labelled again from the set that defined it: the journal
  // keeps no canonical form, and a key that does not come out again means
  // a journal of another labelling (another version) or a damaged one.
  std::vector<LatticeType> types(keys.size());
  try {
    // At least one share, and no more shares than types, with one share when there are none.
    const auto shares = static_cast<std::size_t>(std::max(threads, 1));
    runShares(std::min(shares, std::max<std::size_t>(types.size(), 1)), [&](std::size_t s, std::size_t count) {
      // Shares take the types in strides: with 10 types and 4 shares, share 1 labels 1, 5 and 9.
      for (std::size_t i = s; i < types.size(); i += count) {
        // Equ(n) itself is labelled once, as the run does.
        if (spanSize(equ, defining[i]) == equ.N()) {
          types[i] = whole;
        } else {
          types[i] = latticeType(span(equ, defining[i], SpanDetail::Hasse));
        }
      }
    });
  } catch (const std::exception& e) {
    j.error = std::string("a type's set could not be labelled again: ") + e.what();
    return j;
  }
  for (std::size_t i = 0; i < types.size(); ++i) {
    // The recomputed key must equal the key the journal wrote, type by type in number order.
    if (types[i].key() != keys[i]) {
      j.error = "type " + std::to_string(i) + " of the journal is not " + keys[i] +
                " when labelled again (a journal of another version, or damaged)";
      return j;
    }
    auto [place, fresh] = j.book.types.types.try_emplace(std::move(types[i]), std::move(tallies[i]));
    // Two numbers labelled to the same type mean the journal is damaged.
    if (!fresh) {
      j.error = "type " + std::to_string(i) + " of the journal is one numbered before it (damaged)";
      return j;
    }
    // The numbers are rebuilt in journal order, so IsoTypeBook::add goes on numbering from
    // types.size() when the run resumes.
    j.book.number.emplace(&place->first, static_cast<std::int64_t>(i));
    j.book.byNumber.push_back(&place->first);
  }
  return j;
}

UnitCodec isoTypesCodec(std::int32_t N) {
  UnitCodec codec;
  // Encodes the census record line, then one line per type, "size sets orbits members
  // certificate", with the certificate words in hex joined by commas, then "#" and a 64-bit FNV
  // hash of all of it.
  codec.encode = [](std::int64_t unit, const UnitResult& result) {
    const IsoUnitResult& r = std::any_cast<const IsoUnitResult&>(result);
    std::string bytes = journalRecord(unit, r.counts);
    for (const auto& [type, tally] : r.types.types) {
      bytes += std::to_string(type.size) + ' ' + wideText(tally.sets) + ' ' + std::to_string(tally.orbits) + ' ';
      putMembers(bytes, tally.representative);
      bytes += ' ';
      for (std::size_t i = 0; i < type.certificate.size(); ++i) {
        if (i > 0) bytes += ',';
        bytes += hex16(type.certificate[i]);
      }
      bytes += '\n';
    }
    // The hash covers every byte before the '#', the newlines included.
    return bytes + "#" + hex16(fnv64(bytes));
  };
  codec.decode = [N](std::int64_t id, std::string_view bytes) {
    UnitResult result = std::make_any<IsoUnitResult>();
    IsoUnitResult& r = std::any_cast<IsoUnitResult&>(result);
    auto damaged = [id] { return std::runtime_error("the types of unit " + std::to_string(id) + " arrived damaged"); };
    // The last '#' starts the checksum, which must be exactly one hex16 value with nothing after
    // it.
    const std::size_t mark = bytes.rfind('#');
    std::string_view sum = bytes.substr(mark == std::string_view::npos ? bytes.size() : mark + 1);
    std::uint64_t hash = 0;
    if (mark == std::string_view::npos || !takeHex16(sum, hash) || !sum.empty() ||
        hash != fnv64(bytes.substr(0, mark))) {
      throw damaged();
    }
    std::string_view t = bytes.substr(0, mark);
    std::size_t end = t.find('\n');
    std::int64_t unit = -1;
    // The first line must be a census record of the very unit that was sent.
    if (end == std::string_view::npos || !parseJournalRecord(t.substr(0, end), N, unit, r.counts) || unit != id)
      throw damaged();
    t.remove_prefix(end + 1);
    while (!t.empty()) {
      end = t.find('\n');
      if (end == std::string_view::npos) throw damaged();
      std::string_view l = t.substr(0, end);
      t.remove_prefix(end + 1);
      LatticeType type;
      IsoTypeTally tally;
      if (!takeInt(l, type.size) || !takeWord(l, " ") || !takeWide(l, tally.sets) || !takeWord(l, " ") ||
          !takeInt(l, tally.orbits) || !takeWord(l, " "))
        throw damaged();
      // The members are checked by the run that uses them; here only read.
      while (!l.empty() && l.front() != ' ') {
        std::int32_t x = 0;
        if (!takeInt(l, x)) throw damaged();
        tally.representative.push_back(x);
        if (!l.empty() && l.front() == ',') l.remove_prefix(1);
      }
      if (!takeWord(l, " ")) throw damaged();
      // The rest of the line is the certificate, one hex16 word per comma-separated item.
      while (!l.empty()) {
        std::uint64_t pair = 0;
        if (!takeHex16(l, pair)) throw damaged();
        type.certificate.push_back(pair);
        if (!l.empty() && !takeWord(l, ",")) throw damaged();
      }
      // A type listed twice within one unit is treated as damage.
      if (!r.types.types.emplace(std::move(type), std::move(tally)).second) throw damaged();
    }
    return result;
  };
  return codec;
}

}  // namespace equ
