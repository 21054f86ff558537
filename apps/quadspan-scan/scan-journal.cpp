// scan-journal.cpp - writing the scan's progress journal and reading it back.
// Text lines: a header of four lines (magic, table, detail level, start),
// a fifth "end <E>" for a range given with --to, then one record per
// finished i1:
//   i1 <i1> <t> <g> <S> <length> <hash of the output's first length bytes> #<checksum>
// The checksum (FNV-1a of the text before " #") ends the start and end lines
// too. The first format (magic "... 1") had neither hash nor checksum; its
// journals, left by scans killed before the second, are still read and
// continued. A journal with an end has the third magic, so that a version
// that knows no end refuses it rather than scanning past the end; one
// without keeps the second, which every version continues.
// A last line cut short by a kill is not a record.
#include "apps/quadspan-scan/scan-journal.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "frontend/setup.hpp"
#include "partcore/fatal.hpp"
#include "partcore/journal.hpp"
#include "partcore/numbers.hpp"
#include "partcore/table.hpp"

namespace equ {
namespace {

constexpr std::string_view kMagicFirst = "equspan scan journal 1";
constexpr std::string_view kMagic = "equspan scan journal 2";
constexpr std::string_view kMagicWithEnd = "equspan scan journal 3";
constexpr std::string_view kLineEnd = "\r\n";
// Far more than the records of Part(7) take.
constexpr std::size_t kMaxJournalBytes = std::size_t{1} << 20;

std::string detailLine(std::int32_t V) { return "detail " + std::to_string(V); }

// A line "<word> a b c ..." of exactly count numbers, each at least 0, and
// then (hash given) the hash of the output.
bool parseNumbers(std::string_view line, std::string_view word, std::int64_t* values, int count,
                  std::uint64_t* hash = nullptr) {
  if (!takeWord(line, word)) return false;
  for (int i = 0; i < count; ++i) {
    if (!takeWord(line, " ") || !takeInt(line, values[i])) return false;
  }
  if (hash != nullptr && (!takeWord(line, " ") || !takeHex16(line, *hash))) return false;
  return line.empty();
}

// A line of the second format: numbers, the output's hash and the checksum.
bool parseHashedNumbers(std::string_view line, std::string_view word, std::int64_t* values, int count,
                        std::uint64_t& hash) {
  return takeChecksum(line) && parseNumbers(line, word, values, count, &hash);
}

[[noreturn]] void refuse(const std::string& outputName, const std::string& why) {
  fatalError(printable(outputName) + " cannot be continued: " + why);
}

// C(m, 3): the sets {i1 < i2 < i3 < i4} of one i1, with m = N - i1.
std::int64_t triples(std::int64_t m) { return m < 3 ? 0 : m * (m - 1) * (m - 2) / 6; }

}  // namespace

std::string tableIdentity() {
  const PartitionTable& tab = table();
  // The hash of every code, one after another.
  std::uint64_t hash = kFnv64Seed;
  for (std::int32_t i = 1; i <= tab.N; ++i) {
    const std::string_view code(reinterpret_cast<const char*>(tab.code(i)), static_cast<std::size_t>(tab.W()));
    hash = fnv64(code, hash);
  }
  return "table n=" + std::to_string(tab.ne) + " N=" + std::to_string(tab.N) + " hash=" + hex16(hash);
}

void ScanJournal::create(OutputFile& out, std::int32_t V, std::int32_t s, bool startGiven,
                         std::optional<std::int32_t> end) {
  const std::string name = journalName(out.name());
  if (!file_.create(name)) fatalError("Error: delete " + printable(name));
  std::vector<std::string> lines = {std::string(end ? kMagicWithEnd : kMagic), tableIdentity(), detailLine(V),
                                    withChecksum("start " + std::to_string(s) + " " + (startGiven ? "1" : "0") + " " +
                                                 std::to_string(out.length()) + " " + hex16(out.contentHash()))};
  if (end) lines.push_back(withChecksum("end " + std::to_string(*end)));
  std::string header;
  for (const std::string& line : lines) {
    header += line;
    header += kLineEnd;
  }
  file_.append(header);
  // The scan may go back to this point (an i1 dropped at a stop).
  out.checkpoint();
}

JournalResume ScanJournal::resume(const std::string& outputName, std::int32_t V, std::optional<std::int32_t> to) {
  const std::string name = journalName(outputName);
  // The lock first: a scan still writing this journal (and its file) keeps
  // both, and a second one on them would interleave its lines with its own.
  const FileRefusal refusal = file_.openExisting(name);
  if (refusal != FileRefusal::None) {
    // A scan removes its journal once its file is whole, so a missing one
    // usually means there is nothing left to continue.
    const std::string hint = refusal == FileRefusal::Missing ? " (a scan that wrote its report has none left)" : "";
    refuse(outputName, "its journal " + printable(name) + " " + std::string(refusalText(refusal)) + hint + ".");
  }
  std::string bytes;
  if (readWholeFile(name, kMaxJournalBytes, bytes) != FileRefusal::None) {
    refuse(outputName, "its journal " + printable(name) + " cannot be read.");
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
  const std::string damaged = "its journal " + printable(name) + " is damaged.";
  const bool first = !lines.empty() && lines[0] == kMagicFirst;
  const bool withEnd = !lines.empty() && lines[0] == kMagicWithEnd;
  const std::size_t headerLines = withEnd ? 5 : 4;
  std::int64_t start[3] = {};
  std::uint64_t startHash = 0;
  std::int64_t end = 0;
  if (lines.size() < headerLines || (!first && !withEnd && lines[0] != kMagic) ||
      !(first ? parseNumbers(lines[3], "start", start, 3) : parseHashedNumbers(lines[3], "start", start, 3, startHash)) ||
      start[1] > 1) {
    refuse(outputName, damaged);
  }
  if (withEnd) {
    std::string_view endLine = lines[4];
    if (!takeChecksum(endLine) || !parseNumbers(endLine, "end", &end, 1)) refuse(outputName, damaged);
  }
  if (lines[1] != tableIdentity()) refuse(outputName, "it was made from another list file.");
  if (lines[2] != detailLine(V)) {
    refuse(outputName, "it was made with " + printable(lines[2]).replace(0, 6, "detail level") + ".");
  }
  const std::int32_t N = table().N;
  if (start[0] < 1 || start[0] > std::max(N - 3, 1)) refuse(outputName, damaged);
  if (withEnd && (end < start[0] || end > N - 3)) refuse(outputName, damaged);

  JournalResume r;
  r.s = static_cast<std::int32_t>(start[0]);
  r.startGiven = start[1] == 1;
  if (withEnd) r.end = static_cast<std::int32_t>(end);
  // The range is the one the scan was started with: another end would leave
  // the report's range and the file's lines at odds with the journal's.
  if (to && to != r.end) {
    const std::string why = r.end ? "its scan ends after i1=" + std::to_string(*r.end) + "; leave out --to."
                                  : "its scan runs to the end (it was started without --to).";
    fatalError(printable(outputName) + " cannot be continued with --to=" + std::to_string(*to) + ": " + why);
  }
  r.last = r.s - 1;
  r.outputLength = start[2];
  if (!first) r.outputHash = startHash;
  std::int64_t journalLength = ends[headerLines - 1];
  const std::int64_t fileSize = regularFileSize(outputName);
  if (fileSize < r.outputLength) refuse(outputName, "it is shorter than its journal says it was at the start.");
  ScanCounts totals;
  for (std::size_t k = headerLines; k < lines.size(); ++k) {
    const std::string where = "line " + std::to_string(k + 1) + " of its journal " + printable(name);
    // i1, its t, g and S, the output's length after it and (second format)
    // the hash of the output up to there.
    std::int64_t v[5] = {};
    std::uint64_t hash = 0;
    const bool hashed = parseHashedNumbers(lines[k], "i1", v, 5, hash);
    // A journal of the first format that a later scan continued holds
    // records of both.
    const bool intact = hashed || (first && parseNumbers(lines[k], "i1", v, 5));
    if (!intact) {
      // Only a line cut short by a crash of the system may be damaged, and
      // only the last one; before it, a damaged record is no record to go on from.
      if (k + 1 == lines.size()) break;
      refuse(outputName, where + " is damaged.");
    }
    // What every record must satisfy, whatever its checksum says: the i1
    // follow each other from the start, an i1 has C(N - i1, 3) sets, of
    // which at most all generate, each of a sublattice of 4 to N
    // partitions, and the file only grows.
    const std::int64_t t = triples(N - v[0]);
    if (v[0] != r.last + 1 || v[0] > N) {
      refuse(outputName, where + " names i1=" + std::to_string(v[0]) + " where i1=" + std::to_string(r.last + 1) +
                             " was due.");
    }
    if (r.end && v[0] > *r.end) {
      refuse(outputName, where + " names i1=" + std::to_string(v[0]) + " beyond the scan's end i1=" +
                             std::to_string(*r.end) + ".");
    }
    if (v[1] != t || v[2] > v[1] || v[3] < 4 * v[1] || v[3] > static_cast<std::int64_t>(N) * v[1]) {
      refuse(outputName, where + " holds counts that i1=" + std::to_string(v[0]) + " cannot have.");
    }
    if (v[4] < r.outputLength) refuse(outputName, where + " has the file shrink.");
    // A record beyond what the file holds (a system crash before the data
    // reached the disk) is not used, nor any after it.
    if (v[4] > fileSize) break;
    totals.t = add64(totals.t, v[1]);
    totals.g = add64(totals.g, v[2]);
    totals.S = add64(totals.S, v[3]);
    r.last = static_cast<std::int32_t>(v[0]);
    r.outputLength = v[4];
    r.outputHash = hashed ? std::optional<std::uint64_t>(hash) : std::nullopt;
    journalLength = ends[k];
  }
  r.totals = totals;
  // The part of the file that is kept must be what the scan wrote: a file
  // edited since (lines deleted or added) would be continued with lines
  // missing or listed twice.
  if (r.outputHash) {
    std::uint64_t now = 0;
    if (!hashFilePrefix(outputName, r.outputLength, now) || now != *r.outputHash) {
      refuse(outputName, "it is not what the scan wrote up to i1=" + std::to_string(r.last) +
                             " (edited since?); start a new scan.");
    }
  }
  file_.keepOnly(journalLength);
  return r;
}

void ScanJournal::record(std::int32_t i1, const ScanCounts& counts, OutputFile& out) {
  file_.append(withChecksum("i1 " + std::to_string(i1) + " " + std::to_string(counts.t) + " " +
                            std::to_string(counts.g) + " " + std::to_string(counts.S) + " " +
                            std::to_string(out.length()) + " " + hex16(out.contentHash())) +
                   std::string(kLineEnd),
               out);
  out.checkpoint();
}

void ScanJournal::remove() { file_.remove(); }

}  // namespace equ
