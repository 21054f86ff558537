// scan-journal.hpp - the progress journal a scan keeps beside its output file:
// one record per finished i1 (its t, g and S, the output's length after it
// and a hash of the output's bytes up to there), each with a checksum.
// It lets a killed or stopped scan go on in the same file exactly where the
// last finished i1 ended, and its report cover the whole range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "partcore/journal.hpp"
#include "platform/platform.hpp"

namespace equ {

struct ScanCounts {
  std::int64_t g = 0, t = 0, S = 0;
};

// Where a journal lets a scan go on.
struct JournalResume {
  std::int32_t s = 1;             // the scan's start index
  bool startGiven = false;        // it was given (the stop key works)
  // The last i1 of the range (--to), none for a scan to the end.
  std::optional<std::int32_t> end;
  std::int32_t last = 0;          // the last finished i1; s - 1 when none is
  ScanCounts totals;              // over s .. last
  std::int64_t outputLength = 0;  // the output file's length after last
  // The hash of the output's first outputLength bytes, checked against the
  // file; none for a record of the first journal format, which had none.
  std::optional<std::uint64_t> outputHash;
};

class ScanJournal {
 public:
  // Starts the journal of a new scan whose output file holds its banner and
  // start line so far; end is the last i1 of a range given with --to. The
  // journal stays provisional like the output file until commit. Both
  // files stay locked to this run.
  void create(OutputFile& out, std::int32_t V, std::int32_t s, bool startGiven, std::optional<std::int32_t> end);
  void commit() { file_.commit(); }
  // Reads the journal of outputName, under its lock. One made for another
  // table or detail level or for another end than the --to given (to; none:
  // take the journal's), missing, in use by another run, with a record
  // damaged before its last line or counts that cannot be (see the checks
  // in scan-journal.cpp), or whose output file no longer holds the bytes it
  // recorded, is refused through the fatal report. Takes the last record
  // the output file still holds in full, drops any later ones, and appends
  // from there.
  JournalResume resume(const std::string& outputName, std::int32_t V, std::optional<std::int32_t> to);
  // i1 is finished: its lines are handed to the system before its record
  // is, so that a record never names lines that are not there. Both files
  // are synced to the disk at most once a second (a sync costs milliseconds,
  // and an i1 of Part(6) far less); a kill loses nothing either way.
  void record(std::int32_t i1, const ScanCounts& counts, OutputFile& out);
  // The scan reached the last i1 of its range: nothing is left to continue.
  void remove();

 private:
  static constexpr std::int64_t kSyncMillis = 1000;
  JournalWriter file_{kSyncMillis};
};

// The identity of the table a journal was made for: n, N and a hash of
// every code, so that a journal is only ever used with its own list.
std::string tableIdentity();

}  // namespace equ
