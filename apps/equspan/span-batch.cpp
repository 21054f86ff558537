// span-batch.cpp - sets from standard input closed in chunks. Each chunk is
// cut into one slice per thread; a slice parses its lines, closes its sets
// with spanSizes and formats its output lines itself, so that only reading
// and writing stay on one thread. The slices' outputs are written in input
// order, which makes the output the same for every thread count.
#include "apps/equspan/span-batch.hpp"

#include <charconv>
#include <exception>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/equspan/common.hpp"
#include "src/parallel.hpp"
#include "platform/platform.hpp"

namespace equ::cli {

namespace {

// Lines per chunk: enough work (tens of milliseconds) for a thread start per
// slice not to count, little enough memory for any n.
constexpr std::size_t kChunkLines = 32768;
// A slice is worth a thread of its own from this many lines on.
constexpr std::size_t kLinesPerThread = 1024;
constexpr std::size_t kReadBlock = std::size_t{1} << 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The input's lines, read in large blocks.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}

  // The next line without its end (LF, CR LF or a lone CR, as in the list
  // files), valid until the next call; false at the end of the input.
  bool next(std::string_view& line) {
    for (;;) {
      std::size_t end = pos_;
      while (end < buffer_.size() && buffer_[end] != '\n' && buffer_[end] != '\r') ++end;
      // A CR last in the buffer may be the first half of a CR LF: read on.
      if (end < buffer_.size() && (buffer_[end] == '\n' || end + 1 < buffer_.size() || ended_)) {
        line = std::string_view(buffer_).substr(pos_, end - pos_);
        pos_ = end + 1;
        if (buffer_[end] == '\r' && pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
        return true;
      }
      if (ended_) {
        if (pos_ == buffer_.size()) return false;
        line = std::string_view(buffer_).substr(pos_);  // a last line without its end
        pos_ = buffer_.size();
        return true;
      }
      buffer_.erase(0, pos_);
      pos_ = 0;
      const std::size_t kept = buffer_.size();
      buffer_.resize(kept + kReadBlock);
      in_.read(buffer_.data() + kept, static_cast<std::streamsize>(kReadBlock));
      const auto got = static_cast<std::size_t>(in_.gcount());
      buffer_.resize(kept + got);
      if (got == 0) ended_ = true;
    }
  }

 private:
  std::istream& in_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// The non-blank lines of one chunk, copied out of the reader's buffer.
struct Chunk {
  std::string text;
  std::vector<std::size_t> ends;      // line i is text[ends[i - 1], ends[i])
  std::vector<std::int64_t> numbers;  // its line number in the input

  std::size_t size() const { return ends.size(); }
  std::string_view line(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
  void clear() {
    text.clear();
    ends.clear();
    numbers.clear();
  }
};

struct SliceResult {
  std::string output;
  std::int64_t sets = 0;
  std::int64_t errorLine = 0;  // 0: every line of the slice was answered
  std::string error;
  std::exception_ptr failure;  // anything else, rethrown on the main thread
};

// An index written plainly is taken at once; anything else (block notation,
// a leading zero, a number out of range) goes to the library, which accepts
// it or explains what is wrong with it.
std::int32_t parseMember(const Equ& equ, std::string_view token) {
  std::int32_t index = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
  if (ec == std::errc() && end == token.data() + token.size() && token[0] != '0' && index <= equ.N()) return index;
  return equ.parseIndex(token);
}

void appendNumber(std::string& out, std::int32_t value) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

void formatSet(std::string& out, const PartitionTexts& texts, const std::int32_t* members, std::size_t k,
               std::int32_t size, std::int32_t N, bool json) {
  if (json) {
    out += "{\"members\":[";
    for (std::size_t j = 0; j < k; ++j) {
      if (j > 0) out += ',';
      appendNumber(out, members[j]);
    }
    // Block notation holds digits, '|' and ',' only: nothing to escape.
    out += "],\"partitions\":[";
    for (std::size_t j = 0; j < k; ++j) {
      if (j > 0) out += ',';
      out += '"';
      out += texts.get(members[j]);
      out += '"';
    }
    out += "],\"size\":";
    appendNumber(out, size);
    out += size == N ? ",\"generates\":true}\n" : ",\"generates\":false}\n";
    return;
  }
  for (std::size_t j = 0; j < k; ++j) {
    if (j > 0) out += ' ';
    appendNumber(out, members[j]);
  }
  out += '\t';
  for (std::size_t j = 0; j < k; ++j) {
    if (j > 0) out += ' ';
    out += texts.get(members[j]);
  }
  out += '\t';
  appendNumber(out, size);
  out += size == N ? "\tyes\n" : "\tno\n";
}

void runSlice(const Equ& equ, const PartitionTexts& texts, const Chunk& chunk, std::size_t from, std::size_t to,
              bool json, SliceResult& r) {
  try {
    std::vector<std::int32_t> flat;
    std::vector<std::size_t> starts;  // set s is flat[starts[s], starts[s + 1])
    for (std::size_t i = from; i < to; ++i) {
      const std::string_view line = chunk.line(i);
      const std::size_t before = flat.size();
      try {
        for (std::size_t p = 0; p < line.size();) {
          while (p < line.size() && isBlank(line[p])) ++p;
          std::size_t q = p;
          while (q < line.size() && !isBlank(line[q])) ++q;
          if (q > p) flat.push_back(parseMember(equ, line.substr(p, q - p)));
          p = q;
        }
      } catch (const InputError& e) {
        flat.resize(before);
        r.errorLine = chunk.numbers[i];
        r.error = e.what();
        break;
      }
      starts.push_back(before);
    }
    const std::size_t sets = starts.size();
    starts.push_back(flat.size());

    // spanSizes closes sets of one size at a time; a chunk nearly always
    // holds one size only, and is closed in one call then.
    std::map<std::size_t, std::vector<std::size_t>> bySize;
    for (std::size_t s = 0; s < sets; ++s) bySize[starts[s + 1] - starts[s]].push_back(s);
    std::vector<std::int32_t> sizes(sets);
    for (const auto& [k, ids] : bySize) {
      std::vector<std::int32_t> members;
      if (bySize.size() == 1) {
        members.swap(flat);
      } else {
        members.reserve(ids.size() * k);
        for (const std::size_t s : ids) {
          members.insert(members.end(), flat.begin() + static_cast<std::ptrdiff_t>(starts[s]),
                         flat.begin() + static_cast<std::ptrdiff_t>(starts[s + 1]));
        }
      }
      const std::vector<std::int32_t> got = spanSizes(equ, members, static_cast<int>(k), 1);
      for (std::size_t j = 0; j < ids.size(); ++j) sizes[ids[j]] = got[j];
      if (bySize.size() == 1) members.swap(flat);
    }

    r.output.reserve(sets * 48);
    for (std::size_t s = 0; s < sets; ++s) {
      formatSet(r.output, texts, flat.data() + starts[s], starts[s + 1] - starts[s], sizes[s], equ.N(), json);
    }
    r.sets = static_cast<std::int64_t>(sets);
  } catch (...) {
    r.failure = std::current_exception();
  }
}

void writeOut(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw OutputError("cannot write the standard output");
}

}  // namespace

std::int64_t runSpanBatch(const Equ& equ, std::istream& in, std::ostream& out, const BatchOptions& options) {
  PartitionTexts texts(equ);
  texts.fillAll();
  LineReader reader(in);
  Chunk chunk;
  std::int64_t lineNumber = 0;
  std::int64_t sets = 0;
  for (bool more = true; more;) {
    chunk.clear();
    std::string_view line;
    while (chunk.size() < kChunkLines && (more = reader.next(line))) {
      ++lineNumber;
      bool blank = true;
      for (const char c : line) blank = blank && isBlank(c);
      if (blank) continue;
      chunk.text.append(line);
      chunk.ends.push_back(chunk.text.size());
      chunk.numbers.push_back(lineNumber);
    }
    if (chunk.size() == 0) break;

    const std::size_t slices =
        std::max<std::size_t>(1, std::min(static_cast<std::size_t>(options.threads), chunk.size() / kLinesPerThread));
    std::vector<SliceResult> results(slices);
    auto bounds = [&](std::size_t s) { return chunk.size() * s / slices; };
    runShares(slices, [&](std::size_t s, std::size_t) {
      runSlice(equ, texts, chunk, bounds(s), bounds(s + 1), options.json, results[s]);
    });

    for (SliceResult& r : results) {
      if (r.failure) std::rethrow_exception(r.failure);
      writeOut(out, r.output);
      sets += r.sets;
      if (r.errorLine != 0) {
        out.flush();
        throw InputError("standard input, line " + std::to_string(r.errorLine) + ": " + r.error);
      }
    }
  }
  out.flush();
  if (!out) throw OutputError("cannot write the standard output");
  return sets;
}

}  // namespace equ::cli
