// scan-journal.cpp - writing the scan's progress journal and reading it back.
// Text lines: a header of four lines, then "i1 <i1> <t> <g> <S> <length>" per
// finished i1; a last line cut short by a kill is not a record.
#include "apps/quadspan-scan/scan-journal.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "frontend/setup.hpp"
#include "partcore/fatal.hpp"
#include "partcore/numbers.hpp"
#include "partcore/table.hpp"

namespace equ {
namespace {

constexpr std::string_view kMagic = "equspan scan journal 1";
constexpr std::int64_t kSyncEveryMs = 1000;
// Far more than the records of Part(7) take.
constexpr std::size_t kMaxJournalBytes = std::size_t{1} << 20;

std::string detailLine(std::int32_t V) { return "detail " + std::to_string(V); }

// The numbers of a line "<word> a b c ...", exactly count of them.
bool parseNumbers(std::string_view line, std::string_view word, std::int64_t* values, int count) {
  if (line.substr(0, word.size()) != word) return false;
  line.remove_prefix(word.size());
  for (int i = 0; i < count; ++i) {
    if (line.empty() || line.front() != ' ') return false;
    line.remove_prefix(1);
    const auto res = std::from_chars(line.data(), line.data() + line.size(), values[i]);
    if (res.ec != std::errc() || values[i] < 0) return false;
    line.remove_prefix(static_cast<std::size_t>(res.ptr - line.data()));
  }
  return line.empty();
}

[[noreturn]] void refuse(const std::string& outputName, const std::string& why) {
  fatalError(printable(outputName) + " cannot be continued: " + why);
}

}  // namespace

std::string tableIdentity() {
  const PartitionTable& tab = table();
  // FNV-1a over every code.
  std::uint64_t hash = 14695981039346656037ULL;
  for (std::int32_t i = 1; i <= tab.N; ++i) {
    const std::uint8_t* c = tab.code(i);
    for (std::int32_t p = 0; p < tab.W(); ++p) {
      hash ^= c[p];
      hash *= 1099511628211ULL;
    }
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return "table n=" + std::to_string(tab.ne) + " N=" + std::to_string(tab.N) + " hash=" + hex;
}

void ScanJournal::create(const std::string& outputName, std::int32_t V, std::int32_t s, bool startGiven,
                         std::int64_t outputLength) {
  const std::string name = journalName(outputName);
  if (!file_.createExclusive(name)) fatalError("Error: delete " + printable(name));
  file_.line(kMagic);
  file_.line(tableIdentity());
  file_.line(detailLine(V));
  file_.line("start " + std::to_string(s) + " " + (startGiven ? "1" : "0") + " " + std::to_string(outputLength));
}

JournalResume ScanJournal::resume(const std::string& outputName, std::int32_t V) {
  const std::string name = journalName(outputName);
  std::string bytes;
  const FileRefusal refusal = readWholeFile(name, kMaxJournalBytes, bytes);
  if (refusal != FileRefusal::None) {
    // A scan removes its journal once its file is whole, so a missing one
    // usually means there is nothing left to continue.
    const std::string hint = refusal == FileRefusal::Missing ? " (a scan that wrote its report has none left)" : "";
    refuse(outputName, "its journal " + printable(name) + " " + std::string(refusalText(refusal)) + hint + ".");
  }
  // Whole lines only, each with the offset just after it.
  std::vector<std::string_view> lines;
  std::vector<std::int64_t> ends;
  std::string_view rest(bytes);
  std::int64_t offset = 0;
  for (std::size_t lf = rest.find('\n'); lf != std::string_view::npos; lf = rest.find('\n')) {
    std::string_view line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    offset += static_cast<std::int64_t>(lf + 1);
    ends.push_back(offset);
    rest.remove_prefix(lf + 1);
  }
  std::int64_t start[3] = {};
  if (lines.size() < 4 || lines[0] != kMagic || !parseNumbers(lines[3], "start", start, 3) || start[1] > 1) {
    refuse(outputName, "its journal " + printable(name) + " is damaged.");
  }
  if (lines[1] != tableIdentity()) refuse(outputName, "it was made from another list file.");
  if (lines[2] != detailLine(V)) {
    refuse(outputName, "it was made with " + printable(lines[2]).replace(0, 6, "detail level") + ".");
  }
  const std::int32_t N = table().N;
  if (start[0] < 1 || start[0] > std::max(N - 3, 1)) refuse(outputName, "its journal " + printable(name) + " is damaged.");

  JournalResume r;
  r.s = static_cast<std::int32_t>(start[0]);
  r.startGiven = start[1] == 1;
  r.last = r.s - 1;
  r.outputLength = start[2];
  std::int64_t journalLength = ends[3];
  const std::int64_t fileSize = regularFileSize(outputName);
  if (fileSize < r.outputLength) refuse(outputName, "it is shorter than its journal says it was at the start.");
  ScanCounts totals;
  for (std::size_t k = 4; k < lines.size(); ++k) {
    // i1, its t, g and S, the output's length after it. The first line that
    // is no record of the next i1 ends what can be trusted.
    std::int64_t v[5] = {};
    if (!parseNumbers(lines[k], "i1", v, 5) || v[0] != r.last + 1 || v[0] > N || v[4] < r.outputLength) break;
    // A record beyond what the file holds (a system crash before the data
    // reached the disk) is not used, nor any after it.
    if (v[4] > fileSize) break;
    totals.t = add64(totals.t, v[1]);
    totals.g = add64(totals.g, v[2]);
    totals.S = add64(totals.S, v[3]);
    r.last = static_cast<std::int32_t>(v[0]);
    r.outputLength = v[4];
    journalLength = ends[k];
  }
  r.totals = totals;
  if (file_.continueExisting(name, journalLength) != FileRefusal::None) {
    refuse(outputName, "its journal " + printable(name) + " cannot be written.");
  }
  return r;
}

void ScanJournal::record(std::int32_t i1, const ScanCounts& counts, OutputFile& out) {
  out.flush();
  const bool syncNow = file_.syncDue(kSyncEveryMs);
  if (syncNow) out.sync();
  file_.line("i1 " + std::to_string(i1) + " " + std::to_string(counts.t) + " " + std::to_string(counts.g) + " " +
             std::to_string(counts.S) + " " + std::to_string(out.length()));
  if (syncNow) {
    file_.sync();
  } else {
    file_.flush();
  }
}

void ScanJournal::remove() {
  if (!file_.isOpen()) return;
  const std::string name = file_.name();
  file_.close();
  removeFile(name);
}

}  // namespace equ
