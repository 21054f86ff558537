// census-journal.hpp - the census's journal: a header naming the run, then one line per finished unit
// with its counts and a checksum. Whole lines are appended, so a killed run leaves at most a damaged last line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "partcore/census.hpp"
#include "partcore/journal.hpp"
#include "platform/platform.hpp"

namespace equ {

// What a journal belongs to. The list file is known by a hash of its bytes,
// so a renamed copy still matches and an edited one does not.
struct JournalHeader {
  std::string listName;
  std::uint64_t listHash = 0;
  std::int32_t n = 0, N = 0, k = 0;
  std::int64_t units = 0;
};

std::string journalHeaderLine(const JournalHeader& header);
// One finished unit, a whole line with its line end.
std::string journalRecord(std::int64_t unit, const CensusCounts& counts);
// The record's unit and counts; false for anything but a whole, intact record.
bool parseJournalRecord(std::string_view line, std::int32_t N, std::int64_t& unit, CensusCounts& counts);

// A journal as read back for --resume.
struct JournalContents {
  std::vector<bool> done;        // by unit
  std::int64_t doneCount = 0;
  CensusCounts total;            // the sum of the finished units
  std::uint64_t keptBytes = 0;   // the length up to the end of the last intact record
  bool droppedLast = false;      // a damaged last record was left out
  std::string error;             // why the journal is refused; empty when it is usable
};
// Checks the header against `expected` and every record; only the last
// line may be damaged (a kill mid-write), and it is dropped.
JournalContents readJournal(const std::string& bytes, const JournalHeader& expected);

// The journal file (see JournalWriter): created with its header and kept
// from then on, or opened to go on, read, and cut back to its intact records.
class JournalFile {
 public:
  // False when the name exists already.
  bool create(const std::string& name, const JournalHeader& header);
  // Opens an existing journal at its end; Busy when another run has it open
  // to write. Read it (readJournal) only once this has succeeded.
  FileRefusal openExisting(const std::string& name) { return writer_.openExisting(name); }
  // Drops what follows the intact records (readJournal's keptBytes).
  void keepOnly(std::uint64_t keptBytes) { writer_.keepOnly(static_cast<std::int64_t>(keptBytes)); }
  void append(std::string_view record) { writer_.append(record); }
  void sync() { writer_.sync(); }
  void close() { writer_.close(); }

  static constexpr std::int64_t kSyncMillis = 5000;

 private:
  JournalWriter writer_{kSyncMillis};
};

}  // namespace equ
