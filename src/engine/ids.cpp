// ids.cpp - building the engine: the id of every table index (the rank of its restricted growth string),
// decoded from the table without trusting it, and the least-element indices that name the same partitions.
#include "src/engine/hot.hpp"

#include <vector>

#include "equspan/error.hpp"

namespace equ {

// Equ hands the engine every partition of {1..n} in order, so this is a
// fault of the library itself.
[[noreturn]] void engine::notPartN() { throw Error("(Code-zNtQwPlc) internal error"); }

// The engine is built in this order: ids, least-element indices, then the
// tables that the closures read (see pair-tables.cpp and core-tables.cpp).
ClosureEngine::ClosureEngine(const Equ& equ, bool buildTables, std::int32_t threads) : equ_(equ) {
  n_ = equ.n();
  N_ = equ.N();
  if (n_ < 1 || n_ > kMaxElements || N_ != engine::kCompletions.v[n_ - 1][0]) engine::notPartN();
  nAtoms_ = n_ * (n_ - 1) / 2;
  words_ = (N_ + 63) / 64;
  for (int i = 1; i < n_; ++i)
    for (int c = 1; c <= i; ++c)
      rankStep_[i][c] = static_cast<std::int32_t>(engine::kCompletions.v[n_ - 1 - i][c - 1]);

  buildIds();
  buildLeastIndices();

  // Without tables the closures join through the first seven elements;
  // with them, the tables are built by the plain list join.
  const bool tables = buildTables && N_ <= kTableLimit;
  if (n_ > kCoreElements && !tables) buildCoreTables();

  if (tables) buildPairTable(threads);
}

// Decodes every table entry into its block masks and gives it its id.
void ClosureEngine::buildIds() {
  layout_.assign(static_cast<std::size_t>(N_), Layout{});
  blocks_.assign(static_cast<std::size_t>(N_), 0);
  idOfIndex_.assign(static_cast<std::size_t>(N_) + 1, 0);
  indexOfId_.assign(static_cast<std::size_t>(N_), 0);
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(N_), 0);
  const std::int32_t width = equ_.codeWidth();
  for (std::int32_t index = 1; index <= N_; ++index) {
    // Decode the code into the block mask of every element. The table was
    // checked before, but a code that is not a partition of the base set
    // must not reach the closures, so this walk trusts nothing.
    const std::uint8_t* c = equ_.code(index);
    std::array<std::uint16_t, kMaxElements> m{};
    std::uint16_t block = 0;
    std::uint16_t placed = 0;
    std::int32_t blockCount = 0;
    std::int32_t p = 0;
    for (; p < width && c[p] != 0; ++p) {
      if (c[p] == 1) {
        if (block == 0) engine::notPartN();
        for (std::uint16_t rest = block; rest != 0; rest &= static_cast<std::uint16_t>(rest - 1))
          m[static_cast<std::size_t>(__builtin_ctz(rest))] = block;
        block = 0;
        ++blockCount;
        continue;
      }
      const std::int32_t e = c[p] - 2;
      if (e < 0 || e >= n_ || (placed & (1U << e)) != 0) engine::notPartN();
      placed = static_cast<std::uint16_t>(placed | (1U << e));
      block = static_cast<std::uint16_t>(block | (1U << e));
    }
    if (block != 0 || placed != (1U << n_) - 1U) engine::notPartN();
    const std::int32_t id = rankOfMasks(m.data());
    if (seen[static_cast<std::size_t>(id)] != 0) engine::notPartN();
    seen[static_cast<std::size_t>(id)] = 1;
    idOfIndex_[static_cast<std::size_t>(index)] = id;
    indexOfId_[static_cast<std::size_t>(id)] = index;
    Layout& l = layout_[static_cast<std::size_t>(id)];
    std::copy(m.begin(), m.begin() + n_, l.mask);
    for (std::int32_t i = 0; i < n_; ++i)
      if (__builtin_ctz(m[static_cast<std::size_t>(i)]) == i && m[static_cast<std::size_t>(i)] != (1U << i))
        l.merge[l.mergeCount++] = m[static_cast<std::size_t>(i)];
    blocks_[static_cast<std::size_t>(id)] = static_cast<std::uint8_t>(blockCount);
  }
}

void ClosureEngine::buildLeastIndices() {
  // Each element's block is named by its least element, a number below the
  // element's own: read in base i!, these name every partition by an index
  // below n!. Up to 9 elements one table maps that index to the id (709 KB
  // for Part(9)); for 10, a first table names the partition of the first 9
  // elements and a second one adds where the tenth goes (1.6 MB in all).
  const std::int32_t restricted = std::min(n_, kLeastTableElements);
  idOfLeast_.assign(engine::kFactorial[restricted - 1] * static_cast<std::uint32_t>(restricted), engine::kNone);
  std::int32_t restrictions = 0;
  if (n_ > kLeastTableElements) {
    const auto bell9 = static_cast<std::size_t>(engine::kCompletions.v[kLeastTableElements - 1][0]);
    lastLevel_.assign(bell9 * kMaxElements, 0);
  }
  leastOf_.resize(static_cast<std::size_t>(N_));
  for (std::int32_t id = 0; id < N_; ++id) {
    const std::uint32_t at = engine::leastIndex(layout_[static_cast<std::size_t>(id)].mask, n_);
    leastOf_[static_cast<std::size_t>(id)] = at;
    if (n_ <= kLeastTableElements) {
      idOfLeast_[at] = static_cast<std::uint16_t>(id);
      continue;
    }
    const std::uint32_t low = at % engine::kFactorial[kLeastTableElements];
    if (idOfLeast_[low] == engine::kNone) idOfLeast_[low] = static_cast<std::uint16_t>(restrictions++);
    lastLevel_[static_cast<std::size_t>(idOfLeast_[low]) * kMaxElements + at / engine::kFactorial[kLeastTableElements]] = id;
  }
  // The same index from the blocks of two or more elements: all singletons
  // (element i adds i * i!) plus, for each block B, what naming its
  // elements by B's least element instead of by themselves adds.
  leastOfSingletons_ = static_cast<std::int32_t>(engine::kFactorial[n_ - 1] * static_cast<std::uint32_t>(n_)) - 1;
  leastOfBlock_.assign(std::size_t{1} << n_, 0);
  for (std::uint32_t block = 1; block < (1U << n_); ++block) {
    const auto least = static_cast<std::int32_t>(__builtin_ctz(block));
    std::int32_t change = 0;
    for (std::int32_t i = 0; i < n_; ++i)
      if ((block >> i) & 1U) change += (least - i) * static_cast<std::int32_t>(engine::kFactorial[i]);
    leastOfBlock_[block] = change;
  }
}

// The rank of the restricted growth string of the partition whose element i
// lies in block m[i]: block numbers are given by first appearance, and the
// rank counts the strings that precede it in lexicographic order. It
// defines the ids; the closures find ids by idAt.
std::int32_t ClosureEngine::rankOfMasks(const std::uint16_t* m) const {
  std::array<std::int32_t, kMaxElements> label{};
  std::int32_t blocksBefore = 0;
  std::int32_t rank = 0;
  for (std::int32_t i = 0; i < n_; ++i) {
    const std::int32_t rep = __builtin_ctz(m[i]);
    std::int32_t lab;
    if (rep == i) {
      lab = blocksBefore;
      label[static_cast<std::size_t>(i)] = lab;
    } else {
      lab = label[static_cast<std::size_t>(rep)];
    }
    rank += lab * rankStep_[i][blocksBefore];
    blocksBefore += rep == i ? 1 : 0;
  }
  return rank;
}

}  // namespace equ
