// journal.hpp - what every journal shares: a journal is a text file of whole
// lines, each record one line ending in a checksum, appended whole, synced to
// the disk at most every so often, and cut back to its last intact record
// when a run goes on from it. The formats of the records (and their line
// ends) live beside the programs that write them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "partcore/numbers.hpp"
#include "platform/files.hpp"
#include "platform/hash.hpp"

namespace equ {

// ---------------------------------------------------------------------------
// Writing and scanning records

// 16 lower-case hexadecimal digits: how journals write a hash.
std::string hex16(std::uint64_t value);

// text, then " #" and the checksum (hex16 of fnv64) of text.
std::string withChecksum(std::string_view text);
// Takes a checksum off the end of line, leaving the text it covers; false
// when there is none or it does not match.
bool takeChecksum(std::string_view& line);

// Scanning a record from its start: each function takes what it reads off
// the front of text and says whether it was there.
// The word, exactly.
bool takeWord(std::string_view& text, std::string_view word);
// Decimal digits, at least one, no sign; false when they overflow (the widest
// number a record holds: a census's counts pass 2^64).
bool takeWide(std::string_view& text, Wide& value);
// Decimal digits that fit Int (no sign, so never negative).
template <class Int>
bool takeInt(std::string_view& text, Int& value) {
  Wide w = 0;
  if (!takeWide(text, w) || w > static_cast<Wide>(std::numeric_limits<Int>::max())) return false;
  value = static_cast<Int>(w);
  return true;
}
// Exactly 16 lower-case hexadecimal digits, as hex16 writes them.
bool takeHex16(std::string_view& text, std::uint64_t& value);
// "name=value" and the blank after it (none at the end of text); value is
// everything up to that blank.
bool takeField(std::string_view& text, std::string_view name, std::string_view& value);

// ---------------------------------------------------------------------------
// The file

// A journal file being written: created exclusively, or an existing one
// opened to go on, under its lock, so that no second run appends to it.
// Failures of the system are the platform's error stop.
class JournalWriter {
 public:
  // A sync costs milliseconds, so the journal is synced to the disk at most
  // once every syncMillis (and when it is cut back or closed); in between,
  // each append is handed to the system at once, so that a killed run
  // loses nothing and only a crash of the system loses the records since
  // the last sync.
  explicit JournalWriter(std::int64_t syncMillis) : syncMillis_(syncMillis) {}
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;
  ~JournalWriter() { close(); }

  // Creates the journal; false when the name exists already. Like an output
  // file it stays provisional until commit: a run refused before then
  // leaves nothing behind.
  bool create(const std::string& name);
  // From now on the journal holds finished work and is kept whatever ends the run.
  void commit() { file_.commit(); }
  // Opens an existing journal at its end, without changing a byte; Busy
  // when another run holds it. Read it only once this has succeeded.
  FileRefusal openExisting(const std::string& name);
  // Keeps the first length bytes, the end of the last intact record, and
  // drops the rest (a record a kill cut short), so that the next record
  // starts a line of its own; synced.
  void keepOnly(std::int64_t length);
  // Appends whole lines, each with its line end, in one write: a kill
  // leaves at most the last one cut short.
  void append(std::string_view lines);
  // The same for records that vouch for another file's bytes (its length and
  // hash): that file is handed to the system before the records and synced
  // with the journal, so that a record on the disk never names bytes that
  // are not.
  void append(std::string_view lines, OutputFile& vouchedFor);
  // Flushes and syncs now; nothing when the journal is not open.
  void sync();
  // Synced, then closed; nothing when the journal is not open.
  void close();
  // Closes and deletes the journal: there is nothing left to go on from.
  void remove();

  bool isOpen() const { return file_.isOpen(); }
  const std::string& name() const { return file_.name(); }

 private:
  OutputFile file_;
  std::int64_t syncMillis_;
};

}  // namespace equ
