// equ.cpp - Equ(n) built in memory or read from a list file, and the closure
// engines its handles share.
#include "equspan/equ.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numeric>
#include <sstream>

#include "equspan/error.hpp"
#include "src/engine.hpp"
#include "src/equ-data.hpp"

namespace equ {

namespace {

// Every restricted growth string of length n in lexicographic order, which
// is the order of their ranks.
template <class Visit>
void forEachGrowthString(int n, Visit visit) {
  std::vector<std::uint8_t> rgs(static_cast<std::size_t>(n), 0);
  std::vector<std::uint8_t> top(static_cast<std::size_t>(n), 0);  // max of rgs[0..e-1]
  for (;;) {
    visit(rgs);
    int e = n - 1;
    while (e > 0 && rgs[static_cast<std::size_t>(e)] > top[static_cast<std::size_t>(e)]) --e;
    if (e == 0) return;
    ++rgs[static_cast<std::size_t>(e)];
    for (int f = e + 1; f < n; ++f) {
      rgs[static_cast<std::size_t>(f)] = 0;
      top[static_cast<std::size_t>(f)] =
          std::max(top[static_cast<std::size_t>(f - 1)], rgs[static_cast<std::size_t>(f - 1)]);
    }
  }
}

// The code of a growth string: blocks by least element, each ascending, 1 after each.
void writeCode(const std::uint8_t* rgs, int n, std::uint8_t* code) {
  const int blocks = *std::max_element(rgs, rgs + n) + 1;
  std::size_t k = 0;
  for (int b = 0; b < blocks; ++b) {
    for (int e = 0; e < n; ++e) {
      if (rgs[e] == b) code[k++] = static_cast<std::uint8_t>(e + 2);
    }
    code[k++] = 1;
  }
}

std::string numberText(std::int64_t v) { return std::to_string(v); }

}  // namespace

Equ::Data::Data(int elements, Counts) : n(elements) {
  if (n < 1 || n > Equ::kMaxElements)
    throw InputError("Equ(n) needs 1 <= n <= 10, not n = " + numberText(n));
  width = 2 * n + 1;
  for (int m = 0; m <= n + 1; ++m) completions[static_cast<std::size_t>(n)][static_cast<std::size_t>(m)] = 1;
  for (int i = n - 1; i >= 0; --i) {
    for (int m = 0; m <= n; ++m)
      completions[static_cast<std::size_t>(i)][static_cast<std::size_t>(m)] =
          static_cast<std::int64_t>(m) * completions[static_cast<std::size_t>(i) + 1][static_cast<std::size_t>(m)] +
          completions[static_cast<std::size_t>(i) + 1][static_cast<std::size_t>(m) + 1];
  }
  N = static_cast<std::int32_t>(completions[1][1]);
  const auto uN = static_cast<std::size_t>(N);
  codes.assign(uN * static_cast<std::size_t>(width), 0);
  rgs.assign((uN + 1) * static_cast<std::size_t>(n), 0);
  blockCounts.assign(uN + 1, 0);
  indexOfRank.assign(uN, 0);
  pairs.assign(uN + 1, 0);
}

void Equ::Data::place(std::int32_t i, const std::uint8_t* g) {
  const auto un = static_cast<std::size_t>(n);
  std::memcpy(&rgs[static_cast<std::size_t>(i) * un], g, un);
  blockCounts[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*std::max_element(g, g + n) + 1);
  indexOfRank[static_cast<std::size_t>(rankOf(g))] = i;
  std::uint64_t bits = 0;
  int bit = 0;
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b, ++bit)
      if (g[a] == g[b]) bits |= std::uint64_t{1} << bit;
  pairs[static_cast<std::size_t>(i)] = bits;
}

Equ::Data::Data(int elements) : Data(elements, Counts{}) {
  const auto un = static_cast<std::size_t>(n);
  const auto uN = static_cast<std::size_t>(N);
  const auto w = static_cast<std::size_t>(width);

  // Codes by rank, then ranks sorted by code: the list order.
  std::vector<std::uint8_t> rgsByRank(uN * un);
  std::vector<std::uint8_t> codesByRank(uN * w, 0);
  std::size_t r = 0;
  forEachGrowthString(n, [&](const std::vector<std::uint8_t>& g) {
    std::copy(g.begin(), g.end(), rgsByRank.begin() + static_cast<std::ptrdiff_t>(r * un));
    writeCode(g.data(), n, &codesByRank[r * w]);
    ++r;
  });
  std::vector<std::int32_t> order(uN);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return std::memcmp(&codesByRank[static_cast<std::size_t>(a) * w], &codesByRank[static_cast<std::size_t>(b) * w], w) < 0;
  });
  for (std::size_t i = 0; i < uN; ++i) {
    const auto rank = static_cast<std::size_t>(order[i]);
    std::memcpy(&codes[i * w], &codesByRank[rank * w], w);
    place(static_cast<std::int32_t>(i + 1), &rgsByRank[rank * un]);
  }
}

namespace {

// Whether the code spells a canonical partition of {1..n} in its first
// 2n + 1 bytes, and its growth string when it does: the blocks numbered as
// they come must give a restricted growth string (blocks by least element,
// none empty) whose own code is this one (each element once, each block
// ascending, the rest 0).
bool growthOfCode(const std::uint8_t* c, int n, std::uint8_t* g) {
  const auto w = static_cast<std::size_t>(2 * n + 1);
  std::fill(g, g + n, std::uint8_t{0});
  std::uint8_t block = 0;
  for (std::size_t p = 0; p < w && c[p] != 0; ++p) {
    if (c[p] == 1) {
      ++block;
    } else if (c[p] - 2 < n) {
      g[c[p] - 2] = block;
    } else {
      return false;
    }
  }
  std::uint8_t top = 0;
  for (int e = 0; e < n; ++e) {
    if (g[e] > top + (e > 0 ? 1 : 0)) return false;
    top = std::max(top, g[e]);
  }
  std::array<std::uint8_t, 2 * Equ::kMaxElements + 1> again{};
  writeCode(g, n, again.data());
  return std::memcmp(c, again.data(), w) == 0;
}

}  // namespace

ListFault checkList(const std::uint8_t* codes, int width, std::int32_t count, int n, std::uint8_t* growths) {
  static constexpr std::int32_t kBell[Equ::kMaxElements + 1] = {1, 1, 2, 5, 15, 52, 203, 877, 4140, 21147, 115975};
  assert(n >= 1 && n <= Equ::kMaxElements && width >= 2 * n + 1);
  const auto w = static_cast<std::size_t>(2 * n + 1);
  std::array<std::uint8_t, Equ::kMaxElements> g{};
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::uint8_t* c = codes + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(width);
    bool canonical = growthOfCode(c, n, g.data());
    for (int p = 2 * n + 1; canonical && p < width; ++p) canonical = c[p] == 0;
    if (!canonical) return {ListFault::Kind::NotCanonical, i, 0};
    // Strictly ascending: the standard order, with no code twice.
    if (i > 1 && std::memcmp(c - width, c, w) >= 0) return {ListFault::Kind::NotAscending, i, 0};
    if (growths != nullptr) std::copy(g.begin(), g.begin() + n, growths + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n));
  }
  if (count != kBell[n]) return {ListFault::Kind::WrongCount, 0, kBell[n]};
  return {};
}

std::shared_ptr<const EquData> Equ::Data::ofList(const std::uint8_t* list, int listWidth, std::int32_t count) {
  int elements = 0;
  for (int p = 0; p < listWidth && list[p] != 0; ++p) elements += list[p] != 1 ? 1 : 0;
  if (elements < 1 || elements > kMaxElements || listWidth < 2 * elements + 1) return nullptr;
  std::shared_ptr<Data> data(new Data(elements, Counts{}));
  if (count != data->N) return nullptr;
  const int n = data->n;
  std::vector<std::uint8_t> growths(static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
  if (checkList(list, listWidth, count, n, growths.data()).kind != ListFault::Kind::None) return nullptr;
  const auto w = static_cast<std::size_t>(data->width);
  for (std::int32_t i = 1; i <= count; ++i) {
    std::memcpy(&data->codes[static_cast<std::size_t>(i - 1) * w],
                list + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(listWidth), w);
    data->place(i, &growths[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n)]);
  }
  return data;
}

std::int32_t EquData::rankOf(const std::uint8_t* g) const {
  std::int64_t rank = 0;
  std::int32_t used = 1;  // blocks among the elements before i
  for (int i = 1; i < n; ++i) {
    rank += g[i] * completions[static_cast<std::size_t>(i) + 1][static_cast<std::size_t>(used)];
    if (g[i] == used) ++used;
  }
  return static_cast<std::int32_t>(rank);
}

Equ::Equ(int n) : Equ(std::make_shared<const EquData>(n)) {}

Equ::Equ(std::shared_ptr<const Data> data) : data_(std::move(data)), engines_(std::make_shared<Engines>()) {}

Equ Equ::fromCodes(const std::uint8_t* codes, int width, std::int32_t N) {
  // The base set is the number of elements of the first code (the bottom).
  int n = 0;
  for (int p = 0; p < width && codes[p] != 0; ++p) n += codes[p] != 1 ? 1 : 0;
  if (n < 1 || n > kMaxElements || width < 2 * n + 1)
    throw InputError("a table whose first partition has " + numberText(n) + " elements is not Part(n), 1 <= n <= 10");
  // A list that is Part(n) in order is taken as it stands; any other is
  // compared with Part(n), generated, for the first entry that differs.
  if (std::shared_ptr<const EquData> standard = EquData::ofList(codes, width, N)) return Equ(std::move(standard));
  auto data = std::make_shared<const EquData>(n);
  if (N != data->N)
    throw InputError("a table of " + numberText(N) + " partitions of {1.." + numberText(n) + "} is not Part(" +
                     numberText(n) + "), which has " + numberText(data->N));
  const auto w = static_cast<std::size_t>(data->width);
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::uint8_t* c = codes + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(width);
    bool same = std::memcmp(c, data->code(i), w) == 0;
    for (int p = data->width; same && p < width; ++p) same = c[p] == 0;
    if (!same)
      throw InputError("entry " + numberText(i) + " of the table is not partition " + numberText(i) + " of Part(" +
                       numberText(n) + ")");
  }
  return Equ(std::move(data));
}

Equ Equ::load(const std::string& path) {
  // The system reads a name up to its first NUL: "p6.txt\0x" would be p6.txt.
  if (path.find('\0') != std::string::npos) {
    throw InputError("a list file's name holds no NUL character (the name given has one after \"" +
                     path.substr(0, path.find('\0')) + "\")");
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Error("list file \"" + path + "\": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw Error("list file \"" + path + "\" is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("list file \"" + path + "\" cannot be read");
  std::int64_t lineNumber = 0;
  std::vector<std::uint8_t> codes;
  std::int32_t count = 0;
  int width = 0;
  auto refuse = [&](const std::string& why) -> void {
    throw InputError("list file \"" + path + "\" line " + numberText(lineNumber) + ": " + why);
  };
  // The file as the console programs read it: two header lines, then for
  // each partition its line of numbers and a companion line of any text,
  // never interpreted (partgen writes "#7 {1,3},{2},{4}", other tools the
  // index alone). Lines end in LF, CR LF or CR; a Ctrl-Z at the start of a
  // line ends the file. A partition line is read as they read it: at most
  // 255 characters, numbers separated by blanks, ended by -1.
  constexpr std::size_t kMaxPartitionLine = 255;
  std::string line;
  bool more = true;
  const auto nextLine = [&]() -> bool {
    line.clear();
    if (!more) return false;
    int c = in.get();
    if (c == EOF || c == 0x1A) {
      more = false;
      return false;
    }
    for (; c != EOF; c = in.get()) {
      if (c == '\n') break;
      if (c == '\r') {
        if (in.peek() == '\n') in.get();
        break;
      }
      line.push_back(static_cast<char>(c));
    }
    if (in.bad()) throw Error("list file \"" + path + "\" cannot be read");
    ++lineNumber;
    return true;
  };
  if (!nextLine() || !nextLine()) throw InputError("list file \"" + path + "\" holds no partitions");
  while (nextLine()) {
    if (line.size() > kMaxPartitionLine) refuse("a partition line has at most 255 characters");
    std::vector<std::uint8_t> code;
    bool ended = false;
    for (std::size_t p = 0; p < line.size();) {
      if (line[p] == ' ') {
        ++p;
        continue;
      }
      const std::size_t q = std::min(line.find(' ', p), line.size());
      long value = 0;
      const auto [end, ec] = std::from_chars(line.data() + p, line.data() + q, value);
      if (ec != std::errc() || end != line.data() + q) {
        refuse("\"" + line.substr(p, std::min<std::size_t>(q - p, 20)) + "\" is not a number");
      }
      p = q;
      if (value == -1) {
        ended = true;  // what follows may only fill the code with -1, as the sieve writes codes
        continue;
      }
      if (ended) refuse("only -1 may follow the -1 that ends a partition line");
      if (value < 0 || value > kMaxElements) refuse("the number " + numberText(value) + " is not an element or 0");
      code.push_back(static_cast<std::uint8_t>(value + 1));
    }
    if (!ended) refuse("a partition line must end with -1");
    if (width == 0) {
      int n = 0;
      for (const std::uint8_t b : code) n += b != 1 ? 1 : 0;
      width = 2 * n + 1;
      if (n < 1) refuse("the first partition has no elements");
    }
    if (static_cast<int>(code.size()) >= width) refuse("too many numbers for the base set of the first partition");
    code.resize(static_cast<std::size_t>(width), 0);
    codes.insert(codes.end(), code.begin(), code.end());
    ++count;
    if (count > 115975) refuse("more partitions than Part(10) has");
    if (!nextLine()) {
      ++lineNumber;
      refuse("the file ends where the companion line of the partition above belongs");
    }
  }
  if (count == 0) throw InputError("list file \"" + path + "\" holds no partitions");
  try {
    return fromCodes(codes.data(), width, count);
  } catch (const InputError& e) {
    throw InputError("list file \"" + path + "\": " + e.what());
  }
}

int Equ::n() const { return data_->n; }
std::int32_t Equ::N() const { return data_->N; }
int Equ::codeWidth() const { return data_->width; }
const std::uint8_t* Equ::code(std::int32_t i) const {
  if (i < 1 || i > data_->N) throw InputError("index " + numberText(i) + " is outside 1.." + numberText(data_->N));
  return data_->code(i);
}

Partition Equ::at(std::int32_t i) const {
  if (i < 1 || i > data_->N)
    throw InputError("index " + numberText(i) + " is outside 1.." + numberText(data_->N) + ", the partitions of Part(" +
                     numberText(data_->n) + ")");
  return data_->partition(i);
}

std::int32_t Equ::index(const Partition& p) const {
  if (p.n() != data_->n)
    throw InputError("partition \"" + p.text() + "\" is one of {1.." + numberText(p.n()) + "}, not of {1.." +
                     numberText(data_->n) + "}");
  std::array<std::uint8_t, kMaxElements> g{};
  for (int e = 1; e <= data_->n; ++e) g[static_cast<std::size_t>(e - 1)] = static_cast<std::uint8_t>(p.blockOf(e));
  return data_->indexOfRank[static_cast<std::size_t>(data_->rankOf(g.data()))];
}

Partition Equ::parse(std::string_view given) const {
  // Blanks around the text are no part of it: block notation skips them
  // anyway, and an index must not turn into block notation (" 56" into the
  // block {5, 6}) because a blank came before its digits.
  std::string_view text = given;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Digits alone are an index. A mistyped index must not pass as a block
  // of a partition with its singletons left out ("1234" of Part(7)), so
  // the only digits read as block notation are the coarsest partition
  // written whole.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == text.size() && digits > 0) {
    if (digits <= 7) {
      const long value = std::stol(std::string(text));
      if (value >= 1 && value <= data_->N) return data_->partition(static_cast<std::int32_t>(value));
    }
    const Partition whole = Partition::top(data_->n);
    if (data_->n < 10 && text.size() == static_cast<std::size_t>(data_->n)) {
      try {
        if (Partition::parse(text, data_->n) == whole) return whole;
      } catch (const InputError&) {
      }
    }
    // Digits only, but maybe many: a long one is quoted by its start.
    const std::string shown = text.size() <= 30 ? std::string(text)
                                                : std::string(text.substr(0, 30)) + "... (" +
                                                      numberText(static_cast<std::int64_t>(text.size())) + " digits)";
    throw InputError("index " + shown + " is outside 1.." + numberText(data_->N) +
                     ", the partitions of Part(" + numberText(data_->n) +
                     "); write a partition in block notation with a '|' between blocks");
  }
  return Partition::parse(given, data_->n);
}

Partition Equ::bottom() const { return at(1); }
Partition Equ::top() const { return Partition::top(data_->n); }

std::vector<std::int32_t> Equ::atoms() const {
  if (data_->n < 2) return {};
  return partitions(data_->n - 1);
}

std::vector<std::int32_t> Equ::partitions(int blocks) const {
  std::vector<std::int32_t> out;
  if (blocks < 0 || blocks > data_->n) return out;
  for (std::int32_t i = 1; i <= data_->N; ++i) {
    if (blocks == 0 || data_->blockCounts[static_cast<std::size_t>(i)] == blocks) out.push_back(i);
  }
  return out;
}

int Equ::blockCount(std::int32_t i) const {
  if (i < 1 || i > data_->N) throw InputError("index " + numberText(i) + " is outside 1.." + numberText(data_->N));
  return data_->blockCounts[static_cast<std::size_t>(i)];
}

const ClosureEngine& Equ::engine(bool forBatch) const {
  std::lock_guard lock(engines_->mutex);
  const std::int32_t N = data_->N;
  // Tables of meets and joins always pay below Part(8); for Part(8) only
  // over a long batch; above it they are not built.
  const bool tables = forBatch ? ClosureEngine::tablesPay(N, 1 << 20) : ClosureEngine::tablesPay(N, 1);
  auto& slot = tables && N > 877 ? engines_->batch : engines_->single;
  if (!slot) slot = std::make_unique<ClosureEngine>(Equ(data_), tables, 1);
  return *slot;
}

BorrowedWorkspace::BorrowedWorkspace(const Equ& equ) : engines_(equ.engines()), engine_(equ.engine()) {
  {
    std::lock_guard lock(engines_.mutex);
    if (!engines_.spare.empty()) {
      ws_ = std::move(engines_.spare.back());
      engines_.spare.pop_back();
    }
  }
  if (!ws_) ws_ = engine_.makeWorkspace();
}

BorrowedWorkspace::~BorrowedWorkspace() {
  std::lock_guard lock(engines_.mutex);
  // A few spares serve every thread that spans at once; more would only hold memory.
  if (engines_.spare.size() < 64) engines_.spare.push_back(std::move(ws_));
}

}  // namespace equ
