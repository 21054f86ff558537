// journal.cpp - the journal file and the scanning of its records.
#include "partcore/journal.hpp"

namespace equ {

// Fills from the last digit back, four bits per digit, so the result always has 16 characters with
// leading zeros; 255 gives "00000000000000ff".
std::string hex16(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[value & 15u];
    value >>= 4;
  }
  return s;
}

std::string withChecksum(std::string_view text) {
  std::string line(text);
  line += " #";
  // The checksum covers the text alone, not the " #" mark, which is what takeChecksum recomputes.
  line += hex16(fnv64(text));
  return line;
}

bool takeChecksum(std::string_view& line) {
  // The last " #" is the mark, so the text itself may contain " #"; after it there must be exactly
  // 16 characters. On any failure line is left unchanged.
  const std::size_t mark = line.rfind(" #");
  if (mark == std::string_view::npos || line.size() != mark + 2 + 16) return false;
  const std::string_view text = line.substr(0, mark);
  if (line.substr(mark + 2) != hex16(fnv64(text))) return false;
  line = text;
  return true;
}

bool takeWord(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

bool takeWide(std::string_view& text, Wide& value) {
  std::size_t i = 0;
  Wide v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const Wide next = v * 10 + static_cast<Wide>(text[i] - '0');
    // Dividing by 10 gives back v only when v * 10 plus the digit did not wrap, so a too-long
    // number is refused rather than read modulo its width.
    if (next / 10 != v) return false;
    v = next;
    ++i;
  }
  // No leading digit means no number; text is not touched.
  if (i == 0) return false;
  value = v;
  text.remove_prefix(i);
  return true;
}

bool takeHex16(std::string_view& text, std::uint64_t& value) {
  if (text.size() < 16) return false;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const char c = text[i];
    // Only lower-case letters count, as hex16 writes them, so "FF" is refused.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    v = v << 4 | static_cast<std::uint64_t>(digit);
  }
  value = v;
  text.remove_prefix(16);
  return true;
}

bool takeField(std::string_view& text, std::string_view name, std::string_view& value) {
  if (!takeWord(text, name) || !takeWord(text, "=")) return false;
  const std::size_t end = text.find(' ');
  value = text.substr(0, end);
  // With no blank, end is npos: value is the rest of text and text becomes empty; otherwise the
  // blank is taken as well.
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return true;
}

bool JournalWriter::create(const std::string& name) {
  // Closing first syncs any journal this writer still holds before the file object is reused.
  close();
  return file_.createExclusive(name);
}

FileRefusal JournalWriter::openExisting(const std::string& name) {
  close();
  return file_.openExisting(name);
}

void JournalWriter::keepOnly(std::int64_t length) {
  file_.cutBack(length);
  // Synced at once so that the cut reaches the disk before any record is appended after it.
  file_.sync();
}

void JournalWriter::append(std::string_view lines) {
  file_.write(lines);
  if (file_.syncDue(syncMillis_)) {
    file_.sync();
  } else {
    file_.flush();
  }
}

void JournalWriter::append(std::string_view lines, OutputFile& vouchedFor) {
  // The vouched-for bytes go to the system, and on a sync turn to the disk, before the journal
  // line that names them is written.
  vouchedFor.flush();
  const bool syncNow = file_.syncDue(syncMillis_);
  if (syncNow) vouchedFor.sync();
  file_.write(lines);
  if (syncNow) {
    file_.sync();
  } else {
    file_.flush();
  }
}

void JournalWriter::sync() {
  if (file_.isOpen()) file_.sync();
}

void JournalWriter::close() {
  if (!file_.isOpen()) return;
  file_.sync();
  file_.close();
}

void JournalWriter::remove() {
  if (!file_.isOpen()) return;
  // The name is taken while the file is still open. Unlike close, the journal is not synced before
  // it is deleted.
  const std::string name = file_.name();
  file_.close();
  removeFile(name);
}

}  // namespace equ
