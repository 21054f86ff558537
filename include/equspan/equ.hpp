// equ.hpp - Equ(n): the lattice of all partitions of {1..n}, 1 <= n <= 10.
//
// Its N = Bell(n) partitions are numbered 1..N in the order of the list
// files (partgen's order: ascending by code, where a partition's code lists
// its blocks by least element, each ascending, a block end sorting before
// every element). Index 1 is the finest partition; the coarsest, one
// block, follows every partition that puts 1 with 2 and nothing else
// (Part(3): 1|2|3, 1|23, 12|3, 123, 13|2).
//
// An Equ is built in memory in milliseconds (about 60 ms for n = 10) or
// loaded from a list file, which must then be the standard one. It is a
// cheap handle: copies share the partitions, and the closure engines that
// span() builds on first use; it is safe to use from several threads.
//
//   equ::Equ e(7);
//   e.N();                                        // 877
//   e.index(equ::Partition::parse("12|34|567"));  // 222
//   e[222].text();                                // "12|34|567"
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "equspan/partition.hpp"

namespace equ {

class ClosureEngine;

/// Part(n), the N = Bell(n) partitions of {1..n} numbered 1..N in the list
/// files' order: the lattice Equ(n) every other call works in. A cheap,
/// thread-safe handle; copies share the partitions and the closure engines.
class Equ {
 public:
  /// The largest base set: Part(10) has 115975 partitions.
  static constexpr int kMaxElements = 10;

  /// All partitions of {1..n}; InputError unless 1 <= n <= 10.
  explicit Equ(int n);
  /// Reads a list file (as partgen writes it, and as the console programs
  /// read it: a companion line is any text) and checks that it holds every
  /// partition of {1..n} in the standard order; InputError naming the file
  /// and line otherwise (or for a name holding a NUL), Error when it cannot
  /// be read.
  static Equ load(const std::string& path);
  /// From N codes of `width` bytes each (see code()), which must be every
  /// partition of {1..n} in the standard order; InputError otherwise.
  static Equ fromCodes(const std::uint8_t* codes, int width, std::int32_t N);

  /// The base set size.
  int n() const;
  /// The number of partitions, Bell(n): the largest index and the size of Equ(n).
  std::int32_t N() const;

  /// The partition with index i in 1..N; InputError otherwise.
  Partition operator[](std::int32_t i) const { return at(i); }
  /// The partition with index i in 1..N; InputError otherwise.
  Partition at(std::int32_t i) const;
  /// The index of p, which must be a partition of {1..n} (InputError otherwise).
  std::int32_t index(const Partition& p) const;
  /// A partition given as text: an index ("222") or block notation
  /// ("12|34|567", singletons may be left out). Digits alone are an index;
  /// the one exception is the coarsest partition written whole ("1234567"),
  /// which no index is written as. Blanks around the text are ignored
  /// (" 56" is "56"). InputError quoting the text.
  Partition parse(std::string_view text) const;
  /// The index of the partition parse() reads from text.
  std::int32_t parseIndex(std::string_view text) const { return index(parse(text)); }

  /// The finest partition, index 1.
  Partition bottom() const;
  /// The coarsest partition, one block.
  Partition top() const;
  /// The partitions with one block of two elements and singletons, ascending.
  std::vector<std::int32_t> atoms() const;
  /// The indices of the partitions with this many blocks (all for 0), ascending.
  std::vector<std::int32_t> partitions(int blocks = 0) const;
  /// The number of blocks of index i.
  int blockCount(std::int32_t i) const;

  /// The code of index i: W = 2n + 1 bytes, element e is byte e + 1, 1 ends a
  /// block, 0 fills the rest. For the engines and the list files.
  const std::uint8_t* code(std::int32_t i) const;
  /// W = 2n + 1, the bytes of one code.
  int codeWidth() const;

  /// The closure engine of this lattice, built on first use and shared by
  /// every copy; with tables where they pay for a single set, and a second
  /// one with tables for long batches when n = 8. For the library's own code.
  const ClosureEngine& engine(bool forBatch = false) const;

  /// For checks: two handles of the same n are the same lattice.
  bool operator==(const Equ& other) const { return n() == other.n(); }

  // What the handles share (src/equ-data.hpp), for the library's own code.
  struct Data;
  struct Engines;
  /// The partitions and their tables, shared by the copies (the library's own code).
  const Data& data() const { return *data_; }
  /// The closure engines, built on first use (the library's own code).
  Engines& engines() const { return *engines_; }

 private:
  Equ(std::shared_ptr<const Data> data);
  friend class ClosureEngine;
  std::shared_ptr<const Data> data_;
  std::shared_ptr<Engines> engines_;
};

}  // namespace equ
