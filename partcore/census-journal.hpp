// census-journal.hpp - the census's journal: a header naming the run, then one line per finished unit
// with its counts and a checksum. Whole lines are appended, so a killed run leaves at most a damaged last line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/census.hpp"
#include "partcore/journal.hpp"
#include "platform/platform.hpp"

namespace equ {

// The journal formats. The first (written until the census closed each
// orbit of k-sets once) has extensions only and records without orbit
// counts or strata; the second names its method and, when the run writes a
// catalogue, the catalogue's kind and filter, and its records carry the
// orbit counts by size, the strata, the minimal generating sets (in records
// written since they are counted; a record without them reads as counts
// whose minimal figures are unknown) and the catalogue's length and hash.
constexpr int kJournalFormatExtensions = 1;
constexpr int kJournalFormat = 2;

// What a journal belongs to. The list file is known by a hash of its bytes,
// so a renamed copy still matches and an edited one does not.
struct JournalHeader {
  std::string listName;
  std::uint64_t listHash = 0;
  std::int32_t n = 0, N = 0, k = 0;
  std::int64_t units = 0;
  int format = kJournalFormat;
  CensusMethod method = CensusMethod::Orbits;  // always Extensions in the first format
  // The catalogue the records vouch for ("tsv:generating,size>=100"); empty
  // when the run writes none. No blanks.
  std::string catalogue;
  // The partitions every set counted contains (list indices, ascending, each
  // once); empty for all k-sets. Its records count only those sets, so a
  // journal of one choice is no part of a run of another.
  std::vector<std::int32_t> containing;
};

// The catalogue file's length and the hash of its bytes (OutputFile's) after
// a unit's lines, so that a resumed run can trust what it continues.
struct CatalogueMark {
  std::int64_t length = 0;
  std::uint64_t hash = 0;
  bool operator==(const CatalogueMark&) const = default;
};

// The format and method a journal's first line names (and its catalogue,
// empty for none); false when it is no census journal header.
bool journalFormatOf(std::string_view bytes, int& format, CensusMethod& method, std::string* catalogue = nullptr);

// The partitions a journal's sets contain, read from its first line (empty
// for a header without the field, as every header written before it was, and
// for the first format); false when the field is there but is not a list of
// indices in ascending order.
bool journalContainingOf(std::string_view bytes, std::vector<std::int32_t>& containing);
// "--containing=3 --containing=17", or "no --containing": how a choice of
// partitions is named in a message.
std::string containingOptionText(const std::vector<std::int32_t>& containing);

std::string journalHeaderLine(const JournalHeader& header);
// True for what a run leaves that could not write its journal's header (a
// kill or a full disk in that instant): no whole first line, and what there
// is the start of a header, nothing at all say. Such a journal holds no
// finished work: a later run may start afresh in its place.
bool headerlessJournal(std::string_view bytes);
// One finished unit, a whole line with its line end, in the given format;
// with the catalogue's mark after the unit's lines when there is one.
std::string journalRecord(std::int64_t unit, const CensusCounts& counts, int format = kJournalFormat,
                          const CatalogueMark* mark = nullptr);
// The record's unit and counts (and mark, when asked for, which the record
// must then hold); false for anything but a whole, intact record of the format.
bool parseJournalRecord(std::string_view line, std::int32_t N, std::int64_t& unit, CensusCounts& counts,
                        int format = kJournalFormat, CatalogueMark* mark = nullptr);

// A journal as read back for --resume.
struct JournalContents {
  std::vector<bool> done;        // by unit
  std::int64_t doneCount = 0;
  CensusCounts total;            // the sum of the finished units
  std::uint64_t keptBytes = 0;   // the length up to the end of the last intact record
  bool droppedLast = false;      // a damaged last record was left out
  // With a catalogue: the mark of the last record kept, and whether later
  // records were left out because the catalogue file does not hold their
  // lines (a system crash before they reached the disk).
  CatalogueMark catalogue;
  std::int64_t beyondCatalogue = 0;
  std::string error;             // why the journal is refused; empty when it is usable
};
// Checks the header against `expected` (its format, method and catalogue
// too) and every record; only the last line may be damaged (a kill
// mid-write), and it is dropped. With a catalogue, `catalogueStart` is the
// mark of its header alone and catalogueSize the file's length: reading
// stops at the first record whose mark lies beyond it.
JournalContents readJournal(const std::string& bytes, const JournalHeader& expected,
                            CatalogueMark catalogueStart = {}, std::int64_t catalogueSize = -1);

// The journal file (see JournalWriter): created with its header and kept
// from then on, or opened to go on, read, and cut back to its intact records.
class JournalFile {
 public:
  // Creates the journal with its header, synced; false when the name exists
  // already. A header that cannot be written is the error stop, with no file left.
  bool create(const std::string& name, const JournalHeader& header) { return create(name, journalHeaderLine(header)); }
  // The same with a header line of another journal's (with its line end).
  bool create(const std::string& name, std::string_view headerLine);
  // Opens an existing journal at its end; Busy when another run has it open
  // to write. Read it (readJournal) only once this has succeeded.
  FileRefusal openExisting(const std::string& name) { return writer_.openExisting(name); }
  // Drops what follows the intact records (readJournal's keptBytes).
  void keepOnly(std::uint64_t keptBytes) { writer_.keepOnly(static_cast<std::int64_t>(keptBytes)); }
  void append(std::string_view record) { writer_.append(record); }
  // A record that vouches for the catalogue's bytes (see JournalWriter).
  void append(std::string_view record, OutputFile& catalogue) { writer_.append(record, catalogue); }
  void sync() { writer_.sync(); }
  void close() { writer_.close(); }

  static constexpr std::int64_t kSyncMillis = 5000;

 private:
  JournalWriter writer_{kSyncMillis};
};

}  // namespace equ
