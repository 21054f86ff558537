// partition.cpp - partitions as values: block notation both ways, order, meet and join.
#include "equspan/partition.hpp"

#include <algorithm>
#include <string>

#include "equspan/error.hpp"

namespace equ {

namespace {

// Never returns: builds the quoted, printable form of the text and throws InputError with why
// after a colon.
[[noreturn]] void refuse(std::string_view given, const std::string& why) {
  // A long text is quoted by its start: enough to find it, not megabytes.
  constexpr std::size_t kShown = 60;
  const std::string_view text = given.substr(0, kShown);
  std::string shown;
  for (const char c : text) {
    // The message quotes the text; control characters are shown as codes so
    // that a bad argument cannot reach a terminal as an escape sequence.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      static const char* hex = "0123456789abcdef";
      shown += "\\x";
      shown += hex[static_cast<unsigned char>(c) >> 4];
      shown += hex[static_cast<unsigned char>(c) & 0xF];
    } else {
      shown += c;
    }
  }
  // For a 75-character text this gives the first 60 characters, then ...\" (75 characters, and the
  // throw below closes it with a parenthesis instead of a quote.
  if (given.size() > kShown) shown += "...\" (" + std::to_string(given.size()) + " characters";
  throw InputError("partition \"" + shown + (given.size() > kShown ? ")" : "\"") + ": " + why);
}

// The constructor, parse and fromGrowthString all pass through here, so an n outside
// 1..kMaxElements is refused before any array of kMaxElements entries is indexed by it.
void requireBaseSize(int n) {
  if (n < 1 || n > Partition::kMaxElements)
    throw InputError("the base set {1..n} needs 1 <= n <= 10, not n = " + std::to_string(n));
}

}  // namespace

// The finest partition: every element in a block of its own, block_[e] = e, which is already in
// first-appearance order.
Partition::Partition(int n) {
  requireBaseSize(n);
  n_ = static_cast<std::uint8_t>(n);
  for (int e = 0; e < n; ++e) block_[static_cast<std::size_t>(e)] = static_cast<std::uint8_t>(e);
  blocks_ = static_cast<std::uint8_t>(n);
}

// The coarsest partition: one block holding every element; block_ is filled in full, so entries
// past n also read 0, as normalise leaves them.
Partition Partition::top(int n) {
  Partition p(n);
  p.block_.fill(0);
  p.blocks_ = 1;
  return p;
}

// Renumbers blocks by first appearance, so a partition has exactly one block_ array whatever
// numbers its builder used. Example: block_ = {3, 3, 0, 5} becomes {0, 0, 1, 2} with blocks_ = 3.
// Every block number must be below kMaxElements * kMaxElements, the size of the renumber table.
void Partition::normalise() {
  // Block numbers below 100: meet numbers its blocks by pairs of blocks.
  std::array<std::uint8_t, kMaxElements * kMaxElements> renumber;
  renumber.fill(0xFF);
  std::uint8_t next = 0;
  for (int e = 0; e < n_; ++e) {
    std::uint8_t& r = renumber[block_[static_cast<std::size_t>(e)]];
    if (r == 0xFF) r = next++;
    block_[static_cast<std::size_t>(e)] = r;
  }
  // Entries past n_ are zeroed so that two equal partitions agree in the whole array, not only in
  // its first n_ entries.
  for (int e = n_; e < kMaxElements; ++e) block_[static_cast<std::size_t>(e)] = 0;
  blocks_ = next;
}

// Writes the blocks as comma-separated text and hands it to parse, so both routes meet one set of
// checks for range, duplicates and missing elements. Empty blocks and an empty list are refused
// first, with messages of their own.
Partition Partition::fromBlocks(const std::vector<std::vector<int>>& blocks, int n) {
  // Described in block notation, so that both routes give the same messages.
  std::string text;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (b > 0) text += '|';
    for (std::size_t i = 0; i < blocks[b].size(); ++i) {
      if (i > 0) text += ',';
      text += std::to_string(blocks[b][i]);
    }
  }
  for (const auto& block : blocks) {
    if (block.empty()) refuse(text, "a block is empty; every block needs at least one element");
  }
  if (blocks.empty()) refuse(text, "no blocks; a partition needs at least one element");
  return parse(text, n);
}

// Reads block notation such as "13|2": '|' separates blocks, and spaces and tabs are skipped. With
// n = 0 the base set is {1..largest element} and every element must be written; with n given,
// elements left out become singletons. Example: parse("13|2", 0) gives {1, 3} and {2}; parse("13",
// 4) adds {2} and {4}.
Partition Partition::parse(std::string_view text, int n) {
  if (n != 0) requireBaseSize(n);
  // Blocks of element numbers; a block without commas is one digit an element.
  std::vector<std::vector<int>> blocks(1);
  std::vector<std::string> rawBlocks(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|') {
      blocks.emplace_back();
      rawBlocks.emplace_back();
    } else if ((c >= '0' && c <= '9') || c == ',') {
      rawBlocks.back() += c;
    } else if (c == ' ' || c == '\t') {
      continue;
    } else {
      refuse(text, std::string("unknown character '") + (static_cast<unsigned char>(c) < 0x20 ? '?' : c) +
                       "' at position " + std::to_string(i + 1) +
                       "; expected elements (digits), ',' inside a block or '|' between blocks");
    }
  }
  for (std::size_t b = 0; b < rawBlocks.size(); ++b) {
    const std::string& raw = rawBlocks[b];
    if (raw.empty()) refuse(text, "block " + std::to_string(b + 1) + " is empty; every block needs an element");
    // A block with a comma, or exactly "10", is read as numbers so that 10 can be written; any
    // other block is read digit by digit, "123" being {1, 2, 3}.
    if (raw.find(',') != std::string::npos || raw == "10") {
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = raw.find(',', start);
        const std::string item = raw.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty()) refuse(text, "an empty element between commas in block " + std::to_string(b + 1));
        // More than two digits is refused here, before stoi, so stoi never sees a number too large
        // for int; one or two digits still go through the range check below.
        if (item.size() > 2) {
          refuse(text, "element " + (item.size() > 12 ? item.substr(0, 12) + "..." : item) +
                           " is out of range; elements are 1..10");
        }
        blocks[b].push_back(std::stoi(item));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else {
      // A '0' digit gives element 0, which the range check below refuses.
      for (const char c : raw) blocks[b].push_back(c - '0');
    }
  }
  int largest = 0;
  for (const auto& block : blocks)
    for (const int e : block) largest = std::max(largest, e);
  const int limit = n != 0 ? n : kMaxElements;
  for (const auto& block : blocks) {
    for (const int e : block) {
      if (e < 1 || e > limit)
        refuse(text, "element " + std::to_string(e) + " is out of range; elements are 1.." + std::to_string(limit));
    }
  }
  // Without n the base size is the largest element written; the range check above has already
  // bounded it by kMaxElements.
  const int size = n != 0 ? n : largest;
  Partition p;
  p.n_ = static_cast<std::uint8_t>(size);
  std::array<int, kMaxElements> blockOf;
  blockOf.fill(-1);
  int next = 0;
  for (const auto& block : blocks) {
    for (const int e : block) {
      int& b = blockOf[static_cast<std::size_t>(e - 1)];
      // blockOf holds the block each element was written in, so a second write of the same element
      // is a duplicate.
      if (b != -1) refuse(text, "element " + std::to_string(e) + " appears twice");
      b = next;
    }
    // Block numbers follow the order the blocks were written in; normalise renumbers them by least
    // element afterwards.
    ++next;
  }
  for (int e = 1; e <= size; ++e) {
    int& b = blockOf[static_cast<std::size_t>(e - 1)];
    if (b == -1) {
      // Without n, every element below the largest must appear: "13" is refused because 2 is
      // missing.
      if (n == 0)
        refuse(text, "element " + std::to_string(e) + " is missing; write every element of {1.." +
                         std::to_string(size) + "}, or give n to leave singletons out");
      // With n given, each missing element opens a new singleton block after the written ones.
      b = next++;
    }
    p.block_[static_cast<std::size_t>(e - 1)] = static_cast<std::uint8_t>(b);
  }
  p.normalise();
  return p;
}

// Accepts only a sequence already in normal form: each entry must lie in 0..(largest so far + 1),
// so it starts at 0 and opens blocks in order, and no normalise is needed. Example: {0, 1, 0, 2}
// is "13|2|4"; {0, 2} is refused at position 2, which expected 0..1.
Partition Partition::fromGrowthString(const std::vector<int>& rgs) {
  const int n = static_cast<int>(rgs.size());
  requireBaseSize(n);
  Partition p;
  p.n_ = static_cast<std::uint8_t>(n);
  int top = -1;
  for (int e = 0; e < n; ++e) {
    const int b = rgs[static_cast<std::size_t>(e)];
    if (b < 0 || b > top + 1) {
      std::string text;
      for (const int v : rgs) text += std::to_string(v) + (v > 9 ? " " : "");
      throw InputError("growth string \"" + text + "\": position " + std::to_string(e + 1) + " holds " +
                       std::to_string(b) + ", expected 0.." + std::to_string(top + 1));
    }
    top = std::max(top, b);
    p.block_[static_cast<std::size_t>(e)] = static_cast<std::uint8_t>(b);
  }
  p.blocks_ = static_cast<std::uint8_t>(top + 1);
  return p;
}

// Elements are 1-based. Because block_ numbers blocks by first appearance, blocks come in order of
// their least element, and each block is ascending.
std::vector<std::vector<int>> Partition::blocks() const {
  std::vector<std::vector<int>> out(blocks_);
  for (int e = 0; e < n_; ++e) out[block_[static_cast<std::size_t>(e)]].push_back(e + 1);
  return out;
}

std::vector<int> Partition::growthString() const {
  return std::vector<int>(block_.begin(), block_.begin() + n_);
}

// The inverse of parse. Example: block_ {0, 0, 1} gives "12|3".
std::string Partition::text() const {
  std::string out;
  for (int b = 0; b < blocks_; ++b) {
    if (b > 0) out += '|';
    bool first = true;
    for (int e = 0; e < n_; ++e) {
      if (block_[static_cast<std::size_t>(e)] != b) continue;
      // Commas appear only for the largest base, where an element can take two digits; for smaller
      // bases the digits run together, as parse reads them one by one.
      if (!first && n_ == kMaxElements) out += ',';
      out += std::to_string(e + 1);
      first = false;
    }
  }
  return out;
}

void Partition::requireSameBase(const Partition& other, const char* operation) const {
  if (n_ != other.n_)
    throw InputError(std::string(operation) + " of partitions of different base sets: \"" + text() + "\" of {1.." +
                     std::to_string(n_) + "} and \"" + other.text() + "\" of {1.." + std::to_string(other.n_) + "}");
}

// True when every block here lies inside one block of other. image records, for each block here,
// the block of other that holds its first element; a later element found in a different block of
// other ends the test. Example: "12|3" refines "123", but "123" does not refine "12|3".
bool Partition::refines(const Partition& other) const {
  requireSameBase(other, "comparison");
  // Every block of this lies in one block of other: its elements' blocks there agree.
  std::array<int, kMaxElements> image;
  image.fill(-1);
  for (int e = 0; e < n_; ++e) {
    int& i = image[block_[static_cast<std::size_t>(e)]];
    const int o = other.block_[static_cast<std::size_t>(e)];
    if (i == -1) {
      i = o;
    } else if (i != o) {
      return false;
    }
  }
  return true;
}

// Two elements share a block of the meet exactly when they share a block in both partitions. The
// code b * kMaxElements + o is distinct for each pair because o < kMaxElements, and normalise
// compacts the codes to 0..blocks - 1.
Partition Partition::meet(const Partition& other) const {
  requireSameBase(other, "meet");
  Partition p;
  p.n_ = n_;
  // Each block of the meet is one pair (block here, block there).
  for (int e = 0; e < n_; ++e)
    p.block_[static_cast<std::size_t>(e)] =
        static_cast<std::uint8_t>(block_[static_cast<std::size_t>(e)] * kMaxElements + other.block_[static_cast<std::size_t>(e)]);
  p.normalise();
  return p;
}

// Union-find over this partition's block numbers: for each block of other, the block here of each
// of its elements is merged with that of its first element. Example: this "1|2|3" and other
// "12|3": element 2 joins block 1 to block 0, giving {0, 0, 2}, which normalises to "12|3".
Partition Partition::join(const Partition& other) const {
  requireSameBase(other, "join");
  // Union of the blocks of both, over block numbers of this one.
  std::array<std::uint8_t, kMaxElements> parent;
  for (int b = 0; b < kMaxElements; ++b) parent[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
  auto find = [&](std::uint8_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::array<int, kMaxElements> firstInOther;
  firstInOther.fill(-1);
  for (int e = 0; e < n_; ++e) {
    int& f = firstInOther[other.block_[static_cast<std::size_t>(e)]];
    if (f == -1) {
      f = block_[static_cast<std::size_t>(e)];
    } else {
      const std::uint8_t a = find(static_cast<std::uint8_t>(f));
      const std::uint8_t b = find(block_[static_cast<std::size_t>(e)]);
      // The smaller root is kept; find halves paths as it walks.
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  Partition p;
  p.n_ = n_;
  // Each element takes its root, and normalise then renumbers the roots by first appearance.
  for (int e = 0; e < n_; ++e) p.block_[static_cast<std::size_t>(e)] = find(block_[static_cast<std::size_t>(e)]);
  p.normalise();
  return p;
}

// Folds n_ and the normal block_ entries as digits with factor 11, then multiplies by an odd
// 64-bit constant before the value is cut to size_t. Equal partitions hash equal because normalise
// gives them the same block_.
std::size_t Partition::hash() const {
  std::uint64_t h = n_;
  for (int e = 0; e < n_; ++e) h = h * 11 + block_[static_cast<std::size_t>(e)];
  return static_cast<std::size_t>(h * 0x9E3779B97F4A7C15ULL);
}

}  // namespace equ
