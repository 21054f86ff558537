// result-files.cpp - reading the programs' result files back, strictly.
#include "apps/equspan/result-files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "apps/kspan/kspan-run.hpp"
#include "frontend/program.hpp"
#include "frontend/setup.hpp"
#include "partcore/result-line.hpp"
#include "platform/platform.hpp"

namespace equ::cli {

namespace {

// Wraps the printable form of a file name in double quotes, the form every message of this file
// names a file in.
std::string quoted(const std::string& file) { return "\"" + printable(file) + "\""; }

// A regular file's lines, any length, their ends (LF, CR LF) cut off.
class FileLines {
 public:
  // A refusal from openRegularFile becomes an InputError giving its reason. If fdopen fails, the
  // descriptor is still ours and is closed here; once fdopen succeeds, the FILE owns it and the
  // destructor's fclose closes both.
  explicit FileLines(const std::string& name) : name_(name) {
    int fd = -1;
    const FileRefusal refusal = openRegularFile(name, O_RDONLY, fd);
    if (refusal != FileRefusal::None) {
      throw InputError("cannot read the result file " + quoted(name) + ": it " + std::string(refusalText(refusal)));
    }
    file_ = fdopen(fd, "r");
    if (file_ == nullptr) {
      close(fd);
      throw std::system_error(errno, std::generic_category(), "fdopen " + printable(name));
    }
  }
  // The object owns a FILE and a buffer allocated by getline; a copy would close and free them
  // twice.
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;
  // getline allocates buffer_ with malloc and grows it with realloc, so it is released with free,
  // not delete.
  ~FileLines() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(buffer_);
  }

  // getline grows buffer_ to fit, so a line of any length is read whole; it returns -1 both at the
  // end and on an error, and ferror tells the two apart. The view points into buffer_ and is valid
  // only until the next call, which may move it. number_ counts the lines handed out, so the first
  // is 1.
  bool next(std::string_view& line) {
    const ssize_t got = getline(&buffer_, &capacity_, file_);
    if (got < 0) {
      if (std::ferror(file_)) throw std::system_error(errno, std::generic_category(), "read " + printable(name_));
      return false;
    }
    std::size_t length = static_cast<std::size_t>(got);
    // The LF goes first, then a CR before it, so "abc\r\n" leaves "abc"; a CR that ends a last
    // line without an LF is cut as well.
    if (length > 0 && buffer_[length - 1] == '\n') --length;
    if (length > 0 && buffer_[length - 1] == '\r') --length;
    line = std::string_view(buffer_, length);
    ++number_;
    return true;
  }
  std::int64_t number() const { return number_; }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::int64_t number_ = 0;
};

// The maximal runs of digits in a line, as numbers; false when one does not
// fit. Whether the line is well-formed is decided by rendering them again.
bool digitRuns(std::string_view line, std::vector<std::int32_t>& values) {
  // For "The {3, 17, 40, 51}-th partitions generate Equ(5)." this gives 3, 17, 40, 51, 5. Signs
  // and other text are dropped, so "-3" reads as 3; re-rendering catches such lines. A run too
  // long for int32 makes from_chars report out of range, and the result is false.
  values.clear();
  for (std::size_t p = 0; p < line.size();) {
    if (line[p] < '0' || line[p] > '9') {
      ++p;
      continue;
    }
    std::size_t q = p;
    while (q < line.size() && line[q] >= '0' && line[q] <= '9') ++q;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(line.data() + p, line.data() + q, value);
    if (ec != std::errc() || end != line.data() + q) return false;
    values.push_back(value);
    p = q;
  }
  return true;
}

// A banner of any of the four programs, matched by its start, or the acknowledgement line matched
// exactly; it only marks the file as one of theirs.
bool isBanner(std::string_view line) {
  for (const Program p : {Program::Kspan, Program::QuadspanRand, Program::QuadspanScan, Program::QuadspanSieve}) {
    if (line.starts_with(programRow(p).banner)) return true;
  }
  return line == acknowledgementLine();
}

class Reader {
 public:
  Reader(const std::string& file, const Equ& equ) : file_(file), equ_(equ), lines_(file) {}

  // A line is dispatched by how it begins; once it begins like a set's line, it must be
  // well-formed or the read is refused, never skipped. set.line is taken before reading, so a
  // sieve set keeps its heading's number although readSieveSet reads further lines. A file with a
  // banner but no set returns 0 without error.
  std::int64_t run(const std::function<void(const ListedSet&)>& onSet) {
    std::string_view line;
    bool recognised = false;
    std::int64_t sets = 0;
    while (lines_.next(line)) {
      ListedSet set;
      set.line = lines_.number();
      if (line.starts_with("The {")) {
        readFourSetLine(line, set);
      } else if (line.size() > 4 && line.starts_with("The ") && line[4] >= '0' && line[4] <= '9') {
        readKspanLine(line, set);
      } else if (line.starts_with("  |[{")) {
        readFourSetSizeLine(line, set);
      } else if (line.starts_with(kSieveHeadingLead)) {
        readSieveSet(line, set);
      } else {
        recognised = recognised || isBanner(line);
        continue;
      }
      checkClaims(set);
      ++sets;
      onSet(set);
    }
    if (sets == 0 && !recognised) {
      throw InputError("the file " + quoted(file_) +
                       " is not a result file of kspan, quadspan-rand, quadspan-scan or quadspan-sieve");
    }
    return sets;
  }

 private:
  // refuse names the line read last (for the sieve, the code line at fault); checkClaims uses
  // refuseAt with set.line, since by then the reader may be past the heading.
  [[noreturn]] void refuse(const std::string& why) const { refuseAt(lines_.number(), why); }
  [[noreturn]] void refuseAt(std::int64_t line, const std::string& why) const {
    throw InputError("the result file " + quoted(file_) + ", line " + std::to_string(line) + ": " + why);
  }

  // A well-formed line may still be false: cut short ("of size 10" for 104),
  // edited, or of another list. The set is closed again (microseconds) and
  // must be what the line says: the size it states, all of Equ(n) for a
  // generating set, and comparable members for the sieve's.
  void checkClaims(const ListedSet& set) const {
    // A generating set's stated size is N, so one mismatch test covers both claims. A line cut
    // from "of size 104" to "of size 10" closes to 104, and 104 != 10 refuses it.
    const Sublattice s = span(equ_, set.members, SpanDetail::Size);
    if (s.size != set.size) {
      const std::string what = set.kind == ListedSet::Kind::Size
                                   ? "states the size " + std::to_string(set.size)
                                   : std::string("states a generating set");
      refuseAt(set.line, what + ", but the set generates a sublattice of size " + std::to_string(s.size) + " of " +
                             std::to_string(equ_.N()));
    }
    // The sieve claims at least one comparable pair; an empty comparablePairs from the closure
    // contradicts that.
    if (set.kind == ListedSet::Kind::NonAntichain && s.comparablePairs.empty()) {
      refuseAt(set.line, "states a set that is no antichain, but no two of its members are comparable");
    }
  }

  // List indices run from 1 to N; 0 and negative values are refused as well.
  void checkMembers(const std::vector<std::int32_t>& members) const {
    for (const std::int32_t m : members) {
      if (m < 1 || m > equ_.N()) {
        refuse("names partition " + std::to_string(m) + ", but Part(" + std::to_string(equ_.n()) + ") has " +
               std::to_string(equ_.N()));
      }
    }
  }
  void checkN(std::int32_t n) const {
    if (n != equ_.n()) {
      refuse("is about Equ(" + std::to_string(n) + "), but the list is Part(" + std::to_string(equ_.n()) + ")");
    }
  }

  // quadspan-scan's and quadspan-rand's "The {a, b, c, d}-th partitions
  // generate Equ(n).": the scan's with ascending indices, as the sieve reads
  // them; quadspan-rand's in the order drawn.
  void readFourSetLine(std::string_view line, ListedSet& set) {
    set.kind = ListedSet::Kind::Generating;
    ParsedResultLine parsed;
    std::int32_t n = 0;
    // The shared parser is tried first; otherwise the five numbers (four indices and n) are
    // accepted only if fourSetResultLine renders them back into exactly this line.
    if (parseFourSetResultLine(line, parsed) == ResultLineKind::Result) {
      set.members.assign(parsed.index, parsed.index + 4);
      n = parsed.n;
    } else if (digitRuns(line, values_) && values_.size() == 5 && fourSetResultLine(values_.data(), values_[4]) == line) {
      set.members.assign(values_.begin(), values_.begin() + 4);
      n = values_[4];
    } else {
      refuse("is not of the form \"The {a, b, c, d}-th partitions generate Equ(n).\"");
    }
    checkN(n);
    checkMembers(set.members);
    set.size = equ_.N();
  }

  void readFourSetSizeLine(std::string_view line, ListedSet& set) {
    set.kind = ListedSet::Kind::Size;
    // Five numbers: four indices and the stated size, accepted only if fourSetSizeLine gives this
    // very line back; then the size must lie in 1..N.
    if (!digitRuns(line, values_) || values_.size() != 5 || fourSetSizeLine(values_.data(), values_[4]) != line) {
      refuse("is not of the form \"  |[{a, b, c, d}-th partitions}]| = c\"");
    }
    set.members.assign(values_.begin(), values_.begin() + 4);
    checkMembers(set.members);
    set.size = values_[4];
    if (set.size < 1 || set.size > equ_.N()) {
      refuse("gives the size " + std::to_string(set.size) + ", but Equ(" + std::to_string(equ_.n()) + ") has " +
             std::to_string(equ_.N()) + " elements");
    }
  }

  // kspan's "The a- b- ...-th partitions generate Equ(n)." and "... generate
  // a sublattice of size c", for k = 2..8 members.
  void readKspanLine(std::string_view line, ListedSet& set) {
    // Three to nine runs are k = 2..8 indices plus a last number, n in the generating form and the
    // size in the size form. "The 4- 9-th partitions generate Equ(4)." gives 4, 9, 4: k = 2, last
    // = 4. Both renderings are compared with the line, the generating one first.
    const SamplingRules& rules = kspanRules();
    if (digitRuns(line, values_) && values_.size() >= 3 && values_.size() <= 9) {
      const auto k = static_cast<std::int32_t>(values_.size() - 1);
      const std::int32_t last = values_.back();
      set.members.assign(values_.begin(), values_.end() - 1);
      if (rules.resultLine(values_.data(), k, last) == line) {
        set.kind = ListedSet::Kind::Generating;
        checkN(last);
        checkMembers(set.members);
        set.size = equ_.N();
        return;
      }
      if (rules.sizeLine(values_.data(), k, last) == line) {
        set.kind = ListedSet::Kind::Size;
        checkMembers(set.members);
        set.size = last;
        if (set.size < 1 || set.size > equ_.N()) {
          refuse("gives the size " + std::to_string(set.size) + ", but Equ(" + std::to_string(equ_.n()) + ") has " +
                 std::to_string(equ_.N()) + " elements");
        }
        return;
      }
    }
    refuse("is not of the form \"The a- b- ...-th partitions generate Equ(n).\" or \"The a- b- ...-th partitions "
           "generate a sublattice of size c\" with 2 to 8 indices");
  }

  // The sieve's heading, then the four members as printCode writes their
  // codes. A code is taken when it is the list's code of a partition of
  // {1..n}, written exactly so.
  void readSieveSet(std::string_view line, ListedSet& set) {
    // The heading must hold exactly three numbers, the first 4, and sieveSetHeading must give it
    // back from the other two.
    set.kind = ListedSet::Kind::NonAntichain;
    if (!digitRuns(line, values_) || values_.size() != 3 || values_[0] != 4 ||
        sieveSetHeading(values_[1], values_[2]) != line) {
      refuse("is not of the form \"" + std::string(kSieveHeadingLead) + "cth); ith in the input file):\"");
    }
    const int width = equ_.codeWidth();
    // Every code of the list takes as many lines as its first.
    const std::size_t linesPerCode = codeLines(equ_.code(1), width).size();
    for (int member = 0; member < 4; ++member) {
      std::vector<std::string> written;
      std::vector<int> values;
      std::string_view codeLine;
      for (std::size_t l = 0; l < linesPerCode; ++l) {
        if (!lines_.next(codeLine)) refuse("the file ends inside the set of the sieve's report begun above");
        written.emplace_back(codeLine);
        // Tokens are separated by spaces. A token that is not a whole int (say "+1" or "x")
        // becomes -2, a value decodeCode never accepts.
        for (std::size_t p = 0; p < codeLine.size();) {
          while (p < codeLine.size() && codeLine[p] == ' ') ++p;
          std::size_t q = p;
          while (q < codeLine.size() && codeLine[q] != ' ') ++q;
          int v = 0;
          const auto [end, ec] = std::from_chars(codeLine.data() + p, codeLine.data() + q, v);
          if (q > p && (ec != std::errc() || end != codeLine.data() + q)) v = -2;  // refused below
          if (q > p) values.push_back(v);
          p = q;
        }
      }
      const std::int32_t index = decodeCode(values);
      // Decoding looks at the values only; comparing the lines with the list's own rendering of
      // that partition also rejects other spacing and values after the fill.
      if (index == 0 || codeLines(equ_.code(index), width) != written) {
        refuse("is not the code of a partition of {1.." + std::to_string(equ_.n()) +
               "} as quadspan-sieve writes it (" + std::to_string(width) + " values: the elements of each block, 0 "
               "after each block, -1 to fill)");
      }
      set.members.push_back(index);
    }
    set.size = equ_.N();  // the sieve lists generating sets only
  }

  // The index of the partition whose code holds these values, 0 when they
  // are not one's code. Only the shape is looked at here; the caller
  // compares the text with the list's code.
  std::int32_t decodeCode(const std::vector<int>& values) const {
    // Values 1..n join the current block, 0 ends it and opens the next, -1 ends the reading. For n
    // = 3 and a width of six, "1 2 0 3 0 -1" gives {1,2}, {3} and an empty block that is dropped.
    // If the last block is not empty, a block lacked its 0 and the result is 0. Any InputError
    // from fromBlocks also gives 0.
    if (values.size() != static_cast<std::size_t>(equ_.codeWidth())) return 0;
    std::vector<std::vector<int>> blocks(1);
    for (const int v : values) {
      if (v == -1) break;
      if (v == 0) {
        blocks.emplace_back();
      } else if (v >= 1 && v <= equ_.n()) {
        blocks.back().push_back(v);
      } else {
        return 0;
      }
    }
    if (!blocks.back().empty()) return 0;  // the last block was not ended
    blocks.pop_back();
    try {
      return equ_.index(Partition::fromBlocks(blocks, equ_.n()));
    } catch (const InputError&) {
      return 0;
    }
  }

  // References to the caller's name and list: a Reader must not outlive them, as it does not
  // inside readResultFile.
  const std::string& file_;
  const Equ& equ_;
  FileLines lines_;
  // Scratch for digitRuns, reused from line to line.
  std::vector<std::int32_t> values_;
};

}  // namespace

const char* kindName(ListedSet::Kind kind) {
  switch (kind) {
    case ListedSet::Kind::Generating:
      return "generating";
    case ListedSet::Kind::Size:
      return "size";
    case ListedSet::Kind::NonAntichain:
      return "non-antichain";
  }
  // Reached only for a value outside the three kinds.
  return "";
}

// "dir/list_comp.txt" gives "dir/list.txt", and "dir/list_r3.txt" gives "dir/list.txt". The length
// tests keep the base name non-empty, and only '/' divides folders, so a dot in a folder's name
// does not count.
std::string listFileOf(const std::string& resultFile) {
  const std::size_t folder = resultFile.find_last_of('/');
  const std::size_t nameStart = folder == std::string::npos ? 0 : folder + 1;
  const std::string_view name = std::string_view(resultFile).substr(nameStart);
  if (name.size() > 9 && name.ends_with("_comp.txt")) return resultFile.substr(0, resultFile.size() - 9) + ".txt";
  const std::size_t dot = name.rfind('.');
  const std::size_t stemLength = dot == std::string_view::npos ? name.size() : dot;
  if (stemLength > 3 && name.substr(stemLength - 3, 2) == "_r") {
    return resultFile.substr(0, nameStart + stemLength - 3) + std::string(name.substr(stemLength));
  }
  return {};
}

// The first line stating an n in 1..kMaxElements decides; a line with a malformed or out-of-range
// number is passed over and the search goes on. A file that cannot be opened still throws from
// FileLines.
int statedElementCount(const std::string& file) {
  FileLines lines(file);
  std::string_view line;
  constexpr std::string_view kEqu = "partitions generate Equ(";
  while (lines.next(line)) {
    std::string_view rest;
    if (const std::size_t at = line.find(kEqu); at != std::string_view::npos) {
      rest = line.substr(at + kEqu.size());
    } else if (line.starts_with("n=")) {
      rest = line.substr(2);
    } else {
      continue;
    }
    int n = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (ec == std::errc() && end != rest.data() && n >= 1 && n <= Equ::kMaxElements) return n;
  }
  return 0;
}

std::int64_t readResultFile(const std::string& file, const Equ& equ,
                            const std::function<void(const ListedSet&)>& onSet) {
  // Constructing the Reader opens the file, so a file that cannot be read is refused before any
  // line is handed over.
  Reader reader(file, equ);
  return reader.run(onSet);
}

}  // namespace equ::cli
