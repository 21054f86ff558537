// equ-data.hpp - what an Equ holds: every partition of {1..n} by list index,
// as a code and as a restricted growth string, and the way back from a
// growth string's rank to the index. Shared, immutable, by Equ handles and
// the engines built from them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "equspan/equ.hpp"
#include "equspan/partition.hpp"

namespace equ {

struct Equ::Data {
  explicit Data(int elements);
  // The Data of a list of `count` codes of `width` bytes each, taken as it
  // stands, without generating Part(n): null unless the list is every
  // partition of {1..n} in the standard order (each code canonical, each
  // above the one before, Bell(n) of them), for the caller's own report.
  static std::shared_ptr<const Data> ofList(const std::uint8_t* codes, int width, std::int32_t count);

  int n = 0;
  std::int32_t N = 0;
  int width = 0;                          // 2n + 1 bytes a code
  std::vector<std::uint8_t> codes;        // index i at (i - 1) * width
  std::vector<std::uint8_t> rgs;          // index i at i * n (row 0 unused)
  std::vector<std::uint8_t> blockCounts;  // by index
  std::vector<std::int32_t> indexOfRank;  // growth strings by lexicographic rank
  // By index: the pairs of elements the partition puts in one block, one
  // bit each (45 pairs for n = 10), so that refinement is one test.
  std::vector<std::uint64_t> pairs;
  // completions[i][m]: growth strings completing positions i..n-1 after m blocks.
  // Entries that no growth string reaches outgrow 32 bits, so 64.
  std::array<std::array<std::int64_t, Equ::kMaxElements + 2>, Equ::kMaxElements + 1> completions{};

  const std::uint8_t* code(std::int32_t i) const {
    return &codes[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(width)];
  }
  const std::uint8_t* growth(std::int32_t i) const {
    return &rgs[static_cast<std::size_t>(i) * static_cast<std::size_t>(n)];
  }
  std::int32_t rankOf(const std::uint8_t* growthString) const;
  std::int32_t indexOf(const std::uint8_t* growthString) const {
    return indexOfRank[static_cast<std::size_t>(rankOf(growthString))];
  }
  // x refines y: every block of x lies in a block of y, so x's pairs are among y's.
  bool refines(std::int32_t x, std::int32_t y) const {
    return (pairs[static_cast<std::size_t>(x)] & ~pairs[static_cast<std::size_t>(y)]) == 0;
  }
  bool comparable(std::int32_t x, std::int32_t y) const { return refines(x, y) || refines(y, x); }
  Partition partition(std::int32_t i) const {
    const std::uint8_t* g = growth(i);
    return Partition::fromGrowthString(std::vector<int>(g, g + n));
  }

 private:
  // n, width, completions and N only; the partitions are filled in after.
  struct Counts {};
  Data(int elements, Counts);
  // Index i (1..N) from its growth string g, which holds n bytes.
  void place(std::int32_t i, const std::uint8_t* g);
};
using EquData = Equ::Data;

// The first fault of a list of `count` codes of `width` bytes each (width
// at least 2n + 1) as Part(n), 1 <= n <= 10, looked for entry by entry: a
// code not canonical over 1..n (the bytes past its end mark must be 0), a
// code not above the one before it, then a count other than Bell(n). With
// growths, the growth string of each entry checked so far goes there, n
// bytes an entry. The one check of list files, for Equ and the programs.
struct ListFault {
  enum class Kind { None, NotCanonical, NotAscending, WrongCount };
  Kind kind = Kind::None;
  std::int32_t index = 0;  // the entry (from 1) of a code's fault
  std::int32_t expected = 0;  // Bell(n), for a wrong count
};
ListFault checkList(const std::uint8_t* codes, int width, std::int32_t count, int n,
                    std::uint8_t* growths = nullptr);

struct EngineWorkspace;

// The engines built on first use, and spare workspaces of the one that
// span() uses, so that a single span costs no allocation of scratch.
struct Equ::Engines {
  std::mutex mutex;
  std::unique_ptr<ClosureEngine> single;
  std::unique_ptr<ClosureEngine> batch;
  std::vector<std::unique_ptr<EngineWorkspace>> spare;  // of single
};

// A workspace of equ.engine() for one call, handed back at its end.
class BorrowedWorkspace {
 public:
  explicit BorrowedWorkspace(const Equ& equ);
  ~BorrowedWorkspace();
  BorrowedWorkspace(const BorrowedWorkspace&) = delete;
  BorrowedWorkspace& operator=(const BorrowedWorkspace&) = delete;
  const ClosureEngine& engine() const { return engine_; }
  EngineWorkspace& operator*() const { return *ws_; }

 private:
  Equ::Engines& engines_;
  const ClosureEngine& engine_;
  std::unique_ptr<EngineWorkspace> ws_;
};

}  // namespace equ
