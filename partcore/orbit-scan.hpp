// orbit-scan.hpp - closure sizes of all four-sets of a scan, found through the
// symmetry of the base set: renaming the elements maps a four-set onto one that
// generates a sublattice of the same size, so sizes are closed once per orbit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace equ {

class ClosureEngine;
struct EngineWorkspace;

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
// whole scan so finds each size at most once; a scan from a
// late start index, which meets many triples but needs few y of
// each, pays for the sets it visits instead of for whole triples.
class OrbitScanner {
 public:
  // wholeTriples: a triple's unknown sizes are all found at the first row
  // that needs any, as a scan from i1 = 1 will need them all; filling them
  // in pieces would only cost it more.
  explicit OrbitScanner(const ClosureEngine& engine, bool wholeTriples = false);
  ~OrbitScanner();
  OrbitScanner(const OrbitScanner&) = delete;
  OrbitScanner& operator=(const OrbitScanner&) = delete;

  // The sizes for every set {i1, i2, i3, i4}, i2 < i3 < i4 <= N, appended in
  // lexicographic order of (i3, i4).
  void scanPair(std::int32_t i1, std::int32_t i2, std::vector<std::int32_t>& sizes, EngineWorkspace& ws) const;

  // For measurements: canonical triples met, closures of a canonical triple
  // (one per filling), and sizes found (extensions of a closed triple).
  struct Counts {
    std::int64_t triples = 0, closures = 0, sizes = 0;
  };
  Counts counts() const { return {triplesMet_.load(), closures_.load(), sizesFound_.load()}; }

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
  // A canonical pair with its orbits and, per r3, the triple's sizes once met.
  struct PairLevel {
    Orbits orbits;
    std::unique_ptr<std::atomic<TripleSizes*>[]> triples;
  };

  Orbits orbitsUnder(const std::vector<std::uint16_t>& group) const;
  const PairLevel& pairLevel(std::int32_t r1, std::int32_t r2) const;
  // A row's buffers for fillRow: the y to find, and their sizes by y.
  struct FillScratch {
    std::vector<std::int32_t> ys;
    std::vector<std::uint16_t> found;
  };
  TripleSizes* tripleAt(const PairLevel& level, std::int32_t r3) const;
  // Fills the sizes of the canonical triple (r1, r2, r3) for the row i3 of
  // the pair whose renaming to it is p3: sizes for i4 = i3 + 1 .. N go to
  // out. Finds what is unknown unless another thread is filling the
  // triple; then, with wait false, returns false and leaves out partly
  // written, with wait true waits for them.
  bool fillRow(TripleSizes* triple, std::int32_t r1, std::int32_t r2, std::int32_t r3, std::int32_t i3,
               std::uint16_t p3, std::int32_t* out, FillScratch& scratch, EngineWorkspace& ws, bool wait) const;
  std::uint16_t compose(std::uint16_t after, std::uint16_t first) const;
  std::int32_t act(std::uint16_t renaming, std::int32_t index) const {
    return act_[static_cast<std::size_t>(renaming) * static_cast<std::size_t>(N_) + static_cast<std::size_t>(index - 1)];
  }

  const ClosureEngine& engine_;
  bool wholeTriples_ = false;
  std::int32_t n_ = 0;
  std::int32_t N_ = 0;
  std::int32_t renamings_ = 0;               // n!
  std::vector<std::uint8_t> perms_;          // renaming id -> images of the n elements (0-based)
  std::vector<std::uint16_t> act_;           // [renaming][index - 1] -> index
  std::vector<std::uint16_t> toLeast_;       // index -> a renaming taking it to the least of its orbit
  std::vector<std::unique_ptr<Orbits>> level1_;  // by canonical r1 (least of its orbit)
  mutable std::mutex pairsMutex_;
  mutable std::unordered_map<std::uint32_t, std::unique_ptr<PairLevel>> pairs_;
  mutable std::mutex storeMutex_;
  mutable std::vector<std::unique_ptr<TripleSizes[]>> store_;
  mutable std::atomic<std::int64_t> triplesMet_{0};
  mutable std::atomic<std::int64_t> closures_{0};
  mutable std::atomic<std::int64_t> sizesFound_{0};
};

}  // namespace equ
