// census-iso-journal.hpp - the journal of kspan-census --iso-types: the census journal's header
// and unit records, each unit's record preceded by a line of the types it met. A type is written
// whole once, by its key and a k-set that generates it, and by its number in the journal after
// that; a resumed run labels the defining sets again, so the journal stays small and the types
// are compared by their canonical forms, never by a hash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "distrib/units.hpp"
#include "equspan/iso-types.hpp"
#include "partcore/census-journal.hpp"

namespace equ {

// The types summed over the units delivered so far, and their numbers in
// the journal (in the order the journal first met them).
struct IsoTypeBook {
  CensusCounts total;
  IsoTypeCounts types;
  std::vector<const LatticeType*> byNumber;
  std::unordered_map<const LatticeType*, std::int64_t> number;

  void clear(std::int32_t N);
  // Adds one finished unit and returns its journal record: the types line,
  // which numbers the types met here for the first time, then the census
  // record of its counts (journalRecord), each with its checksum.
  std::string add(std::int64_t unit, const CensusCounts& counts, const IsoTypeCounts& unitTypes);
};

// FILE.journal next to the summary, else <list>_k<k>_iso-types.journal: a
// name of its own beside the census's journal of the same list and k.
std::string isoJournalNameFor(const std::string& listName, const std::string& summary, std::int32_t k);

// The header line, from the census journal's header fields (n, N, k, units,
// the list's name and hash; its format, method and catalogue are not used),
// a whole line with its checksum.
std::string isoJournalHeaderLine(const JournalHeader& header);

// A journal as read back: its finished units and the book they make, the
// types labelled again from their defining sets on `threads` threads.
struct IsoJournalContents {
  std::vector<bool> done;
  std::int64_t doneCount = 0;
  IsoTypeBook book;
  std::uint64_t keptBytes = 0;  // up to the end of the last whole record
  bool droppedLast = false;     // a damaged last record was left out
  std::string error;            // why the journal is refused; empty when usable
};
IsoJournalContents readIsoJournal(const std::string& bytes, const JournalHeader& expected, const Equ& equ,
                                  const LatticeType& whole, int threads);

// One unit's counts and types as bytes between ranks: the census record,
// then one line per type with its whole canonical form, then a checksum of
// it all.
UnitCodec isoTypesCodec(std::int32_t N);

// What a unit of --iso-types hands from its thread to rank 0's delivery.
struct IsoUnitResult {
  CensusCounts counts;
  IsoTypeCounts types;
};

}  // namespace equ
