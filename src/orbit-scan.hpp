// orbit-scan.hpp - closure sizes of all four-sets of a scan, found through the
// symmetry of the base set: renaming the elements maps a four-set onto one that
// generates a sublattice of the same size, so sizes are closed once per orbit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "src/engine.hpp"
#include "src/permutation-action.hpp"

namespace equ {

// For a table of all partitions of n <= 7 elements. Safe to use from several
// threads at once, each with its own engine workspace.
//
// Each ordered triple (i1, i2, i3) is renamed, one index at a time, to a
// canonical triple (r1, r2, r3): r1 is the least index in the orbit of i1,
// r2 the least in the orbit of the renamed i2 under the renamings that fix
// r1, and r3 likewise under those that fix r1 and r2. The size for
// {i1, i2, i3, i4} is the size for {r1, r2, r3, y}, y the renamed i4. Each
// canonical triple keeps the sizes found for it, filled as rows ask for
// them: a row closes the triple and extends it by the y it needs that are
// still unknown, or by all of them once those are few beside its own. A
// whole scan so finds each entry at most once. Many triples still share a
// four-set's orbit (a four-set has four sub-triples, and a triple's own
// renamings map y onto each other), and a scan from a late start index
// meets many triples but needs few y of each; so every size closed is also
// kept under the orbit of its four-set, and an entry whose four-set's
// orbit was closed before, through another triple, is read from there.
class OrbitScanner {
 public:
  // first: the least i1 the scanner will be asked for, 0 when ranges of
  // any start may be. With 1, a whole scan, a triple's unknown sizes are
  // all found at the first row that needs any, as the scan will need them
  // all; filling them in pieces would only cost it more. A later start
  // keeps a smaller table of orbits, as its sets are fewer.
  explicit OrbitScanner(const ClosureEngine& engine, std::int32_t first = 0);
  ~OrbitScanner();
  OrbitScanner(const OrbitScanner&) = delete;
  OrbitScanner& operator=(const OrbitScanner&) = delete;

  // The sizes for every set {i1, i2, i3, i4}, i2 < i3 < i4 <= N, appended in
  // lexicographic order of (i3, i4).
  void scanPair(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes, EngineWorkspace& ws) const;

  // The orbit of the four-set {a, b, c, d} under the renamings, as one
  // number: its least image (of all the sets it is renamed to, the one
  // whose ascending indices come first in lexicographic order), 10 bits
  // an index, least first.
  std::uint64_t orbitKey(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) const;

  // For measurements: canonical triples met, fillings of a triple (rows
  // that found sizes unknown), closures of a canonical triple, sizes found
  // (extensions of a closed triple), and sizes read from an orbit closed
  // through another triple.
  struct Counts {
    std::int64_t triples = 0, fills = 0, closures = 0, sizes = 0, shared = 0;
  };
  Counts counts() const {
    return {triplesMet_.load(), fills_.load(), closures_.load(), sizesFound_.load(), sizesShared_.load()};
  }

 private:
  // Renamings that fix a canonical r1 (and r2): for every index y, the least
  // index of its orbit under them and one renaming that takes y there.
  struct Orbits {
    std::vector<std::uint16_t> least;
    std::vector<std::uint16_t> renaming;
    std::vector<std::uint16_t> group;  // the renamings themselves
  };
  // The sizes of one canonical triple, N + 1 entries in one allocation (no
  // more bytes than the sizes alone): entry y is the size for y, 0 while
  // unknown (a size is at least 3); entry 0 is the triple's state, how many
  // sizes are unknown and the two flags below. Only the thread that set
  // kFilling writes the triple, but any thread may read its sizes at any
  // time: an entry goes from 0 to its final value once.
  using TripleSizes = std::atomic<std::uint16_t>;
  static constexpr std::uint16_t kFilling = 0x8000;   // a thread is finding sizes
  static constexpr std::uint16_t kComplete = 0x4000;  // no size is unknown
  static constexpr std::uint16_t kUnknownMask = 0x3FFF;
  // A canonical pair with its orbits and, per r3, the triple's sizes once
  // met and the renamings that fix the triple once asked for (only where
  // the pair's own group is more than the identity).
  struct PairLevel {
    Orbits orbits;
    std::unique_ptr<std::atomic<TripleSizes*>[]> triples;
    std::unique_ptr<std::atomic<const std::vector<std::uint16_t>*>[]> fixers;
  };
  // A canonical r1 with its orbits and its canonical pairs once met.
  struct FirstLevel {
    Orbits orbits;
    std::unique_ptr<std::atomic<PairLevel*>[]> pairs;
  };
  // Sizes by orbit of four-sets: open addressing, one word a
  // set (its orbit key above the size), never a lock; a cache, so when it
  // is three quarters full it keeps what it has and takes nothing more.
  class OrbitSizes {
   public:
    explicit OrbitSizes(std::size_t slots);
    std::uint16_t find(std::uint64_t key) const;
    void prefetch(std::uint64_t key) const { __builtin_prefetch(&words_[slot(key)]); }
    void insert(std::uint64_t key, std::uint16_t size);

   private:
    std::size_t slot(std::uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_); }
    LargeTable table_;     // the memory, two 32-bit entries a word
    std::uint64_t* words_;  // read and written through atomic_ref
    std::size_t mask_;
    int shift_;
    std::atomic<std::size_t> used_{0};
    std::size_t limit_;
  };

  Orbits orbitsUnder(const std::vector<std::uint16_t>& group) const;
  const PairLevel& pairLevel(std::int32_t r1, std::int32_t r2) const;
  // The renamings that fix r1, r2 and r3 (the identity alone when none else).
  const std::vector<std::uint16_t>& tripleFixers(const PairLevel& level, std::int32_t r3) const;
  // A row's buffers for fillRow: the y to find, and their sizes by y.
  struct FillScratch {
    std::vector<std::int32_t> ys;
    std::vector<std::uint16_t> found;
    std::vector<std::uint64_t> keys;
    std::vector<std::pair<std::uint64_t, std::int32_t>> pending;  // (key, y) of the sizes to close
  };
  TripleSizes* tripleAt(const PairLevel& level, std::int32_t r3) const;
  // Fills the sizes of the canonical triple (r1, r2, r3) for the row i3 of
  // the pair whose renaming to it is p3: sizes for i4 = i3 + 1 .. N go to
  // out. Finds what is unknown unless another thread is filling the
  // triple; then, with wait false, returns false and leaves out partly
  // written, with wait true waits for them.
  bool fillRow(TripleSizes* triple, std::int32_t r1, std::int32_t r2, std::int32_t r3, std::int32_t i3,
               std::uint16_t p3, std::int32_t* out, FillScratch& scratch, EngineWorkspace& ws, bool wait) const;
  std::int32_t act(std::uint16_t renaming, std::int32_t index) const { return action_.act(renaming, index); }

  const ClosureEngine& engine_;
  bool wholeTriples_ = false;
  std::int32_t n_ = 0;
  std::int32_t N_ = 0;
  RenamingTables action_;                    // every renaming by id, and its image of every index
  std::vector<std::uint16_t> toLeast_;       // index -> a renaming taking it to the least of its orbit
  std::vector<std::uint16_t> least_;         // index -> the least of its orbit
  std::vector<std::unique_ptr<FirstLevel>> level1_;  // by canonical r1 (least of its orbit)
  const std::vector<std::uint16_t> identityOnly_{0};  // renaming 0 is the identity
  std::unique_ptr<OrbitSizes> orbitSizes_;   // none below four partitions
  mutable std::mutex storeMutex_;
  mutable std::vector<std::unique_ptr<TripleSizes[]>> store_;
  mutable std::vector<std::unique_ptr<PairLevel>> pairStore_;
  mutable std::vector<std::unique_ptr<std::vector<std::uint16_t>>> fixerStore_;
  mutable std::atomic<std::int64_t> triplesMet_{0};
  mutable std::atomic<std::int64_t> fills_{0};
  mutable std::atomic<std::int64_t> closures_{0};
  mutable std::atomic<std::int64_t> sizesFound_{0};
  mutable std::atomic<std::int64_t> sizesShared_{0};
};

}  // namespace equ
