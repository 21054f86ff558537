// census.hpp - exact figures over all k-sets of partitions of Equ(n), by symmetry, and every
// orbit of k-sets met on the way.
//
// The census closes one k-set per orbit under the renamings of {1..n} (or, by
// extensions, one per orbit of (k-1)-sets and each of its extensions) and
// counts every k-set by its orbit's size, so that its figures are exact: how
// many k-sets generate Equ(n) (g), the sum of their sublattices' sizes (S),
// the histogram of sizes, the generating sets that are not antichains, the
// orbits of k-sets, and all of these by block type (the strata).
//
// Three ways in, one mechanism:
//  - census(equ, k, options): the whole run on threads, with a progress
//    callback and a stop request, returning CensusFigures; options.visit
//    receives every orbit of k-sets that passes options.filter (an
//    OrbitRecord), in a fixed order whatever the thread count.
//  - CensusUnits: the same run cut into independent units, each a pure
//    function of its number, whose CensusCounts add; the programs spread
//    them over processes and keep them in journals to resume.
//  - OrbitFilter: the conditions of kspan-census --where, read and checked
//    here; OrbitSelection decides them over orbits met in unit order.
//
// The census takes n <= 9 and 2 <= k <= 8 (Part(10) would run for years, and
// the counters are sized for Part(9)); other values throw InputError. A k
// above N is taken: there is no k-set, and every figure is 0.
//
// With partitions to contain (CensusOptions::containing), every figure
// counts only the k-sets that contain all of them, t = C(N - j, k - j) for j
// partitions, and the orbits are those of the renamings that map the set of
// them onto itself (by orbits only).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "equspan/equ.hpp"
#include "equspan/error.hpp"
#include "equspan/wide.hpp"

namespace equ {

/// How the census reaches the k-sets from the orbit representatives T of
/// (k-1)-sets.
enum class CensusMethod {
  /// T + y for one y per orbit of T's stabiliser, so every orbit of k-sets
  /// is closed once from each orbit of its (k-1)-subsets and every k-set is
  /// counted k times: about k times the work, kept as an independent check.
  Extensions,
  /// Only the T + y that canonical augmentation keeps, so every orbit of
  /// k-sets is closed once, counted by its size n! / |Aut(T + y)|, and its
  /// orbits can be counted and visited.
  Orbits,
};

/// The block type of a k-set: its members' block counts, ascending, four bits
/// each, the least in the highest place used ("2-2-3-7" for k = 4).
std::string blockTypeText(std::uint32_t type, std::int32_t k);
/// The type from its text, 0 for text that names no type of k blocks counts.
std::uint32_t blockTypeOf(std::string_view text, std::int32_t k);

/// The figures of the k-sets of one block type.
struct Stratum {
  ///@{
  /// The k-sets of this type, those that generate Equ(n), the sum of their
  /// sublattices' sizes, and the generating ones that are not antichains.
  Wide t = 0, g = 0, S = 0, nonAntichain = 0;
  ///@}
  ///@{
  /// By orbits only: the orbits of these k-sets, and of the generating ones.
  std::uint64_t orbits = 0, generatingOrbits = 0;
  ///@}
  /// Every figure equal.
  bool operator==(const Stratum&) const = default;
};

/// What one unit, or any sum of units, found. By extensions every count of
/// k-sets is multiplied by k: a k-set is reached once from each of its k
/// subsets of k - 1 members, so the counts stay integers and the whole run
/// divides them by k at the end.
struct CensusCounts {
  /// [c]: k-sets whose sublattice has c elements (c = 0..N).
  std::vector<Wide> sizes;
  /// Generating k-sets holding two comparable partitions.
  Wide nonAntichain = 0;
  /// (k-1)-sets covered: the orbits' sizes, not multiplied by k.
  Wide sets = 0;
  /// Orbits of (k-1)-sets closed.
  std::uint64_t orbits = 0;
  /// By orbits only: [c] orbits of k-sets whose sublattice has c elements.
  std::vector<std::uint64_t> sizeOrbits;
  /// The same counts by block type.
  std::map<std::uint32_t, Stratum> strata;
  /// Minimal generating k-sets (none of their (k-1)-subsets generates).
  Wide minimal = 0;
  /// By orbits only: the orbits of minimal generating k-sets.
  std::uint64_t minimalOrbits = 0;
  /// False in counts read from a journal written before the minimal sets
  /// were kept: a sum with such counts has no minimal figures.
  bool minimalKnown = true;
  /// Zero counts for sizes 0..N, no strata.
  void clear(std::int32_t N);
  /// Adds another unit's counts (of the same N) to these.
  void add(const CensusCounts& other);
  /// Every count equal.
  bool operator==(const CensusCounts&) const = default;
};

/// The figures of a whole run, divided by k, and the checks that make them
/// trustworthy: every count divisible by k, the sizes summing to C(N, k) and
/// the orbits covering all C(N, k - 1) sets.
struct CensusFigures {
  ///@{
  /// The base set size n, N = Bell(n) and the set size k.
  std::int32_t n = 0, N = 0, k = 0;
  ///@}
  /// How the k-sets were reached.
  CensusMethod method = CensusMethod::Extensions;
  ///@{
  /// The k-sets, C(N, k); those that generate Equ(n); the sum of their
  /// sublattices' sizes; the generating ones that are not antichains; and
  /// the (k-1)-sets covered, C(N, k - 1) when the checks hold.
  Wide t = 0, g = 0, S = 0, nonAntichain = 0, sets = 0;
  ///@}
  /// Orbits of (k-1)-sets closed.
  std::uint64_t orbits = 0;
  /// [c]: k-sets whose sublattice has c elements, for c = 0..N.
  std::vector<Wide> sizes;
  ///@{
  /// By orbits only: the orbits of k-sets, and of the generating ones.
  std::uint64_t setOrbits = 0, generatingOrbits = 0;
  ///@}
  /// By orbits only: [c] orbits of k-sets whose sublattice has c elements.
  std::vector<std::uint64_t> sizeOrbits;
  /// The figures by block type (blockTypeText names the keys).
  std::map<std::uint32_t, Stratum> strata;
  /// The partitions every set counted contains (ascending; empty: all k-sets).
  std::vector<std::int32_t> containing;
  /// Minimal generating k-sets (none of their (k-1)-subsets generates).
  Wide minimal = 0;
  /// By orbits only: the orbits of minimal generating k-sets.
  std::uint64_t minimalOrbits = 0;
  /// False when the counts came partly from a journal that did not keep the
  /// minimal sets: then minimal and minimalOrbits are not figures.
  bool minimalKnown = true;
  /// Empty when every check holds; otherwise which one failed.
  std::string failedCheck;
};
/// The figures of the counts summed over a whole run of Part(n) (N
/// partitions) and k, divided by k by extensions, with the checks run;
/// a failed check is named in failedCheck, not thrown. containing: the
/// partitions every set counted contains (t = C(N - j, k - j)).
CensusFigures censusFigures(std::int32_t n, std::int32_t N, std::int32_t k, const CensusCounts& total,
                            CensusMethod method = CensusMethod::Extensions,
                            const std::vector<std::int32_t>& containing = {});

/// An orbit of k-sets as the census closes it (by orbits only): its
/// representative, members in order of addition, and what the unit found.
struct OrbitRecord {
  /// The representative's members, in order of addition; the first k are used.
  std::int32_t members[8] = {};
  /// The set size.
  std::int32_t k = 0;
  /// The size of the sublattice the set generates (N when it generates Equ(n)).
  std::int32_t size = 0;
  /// The order of the stabiliser: the renamings that fix the set.
  std::uint64_t stabiliser = 0;
  /// The sets in the orbit, n! / stabiliser.
  std::uint64_t orbitSize = 0;
  /// The block type (blockTypeText).
  std::uint32_t type = 0;
  /// No member finer than another.
  bool antichain = true;
  /// The set generates Equ(n), and none of its (k-1)-subsets does.
  bool minimal = false;
};

/// The name the programs' code knows an OrbitRecord by.
using CensusOrbit = OrbitRecord;

/// The largest base set the census takes.
inline constexpr std::int32_t kCensusMaxElements = 9;
/// The least k the census takes.
inline constexpr std::int32_t kCensusMinK = 2;
/// The largest k the census takes.
inline constexpr std::int32_t kCensusMaxK = 8;

/// Throws InputError unless the census takes Part(n) and k (n <= 9,
/// 2 <= k <= 8), with the message the programs print; source names what
/// holds Part(n) in it (a list file's name, quoted), Part(n) when empty.
/// N is the number of partitions; k > N is taken (no k-set, every figure 0).
void checkCensusRange(std::int32_t n, std::int32_t N, std::int32_t k, std::string_view source = {});

/// The conditions of kspan-census --where: alternatives separated by "or",
/// each a list of conditions that must all hold (generating, minimal,
/// non-antichain, size=C, size>=C, type=B1-B2-..., first-of-size). An orbit passes when one
/// alternative holds. first-of-size holds for the first orbit of each
/// sublattice size, in the census's unit order, among those meeting its
/// alternative's other conditions; so the orbits passed are the same for
/// every thread count.
struct OrbitCondition {
  /// generating: the orbit's sets generate Equ(n).
  bool generating = false;
  /// minimal: generating, and no member can be left out.
  bool minimal = false;
  /// non-antichain: a member refines another.
  bool nonAntichain = false;
  /// size=C: the sublattice has C elements (-1: no such condition).
  std::int32_t sizeIs = -1;
  /// size>=C: the sublattice has at least C elements (-1: no such condition).
  std::int32_t sizeAtLeast = -1;
  /// type=B1-B2-...: the block type (blockTypeOf; 0: no such condition).
  std::uint32_t type = 0;
  /// first-of-size: the first orbit met of its sublattice size.
  bool firstOfSize = false;
  /// The conditions in a fixed order, joined by ',' ("generating,size>=10").
  std::string text() const;
  /// All but first-of-size, which depends on the orbits met before.
  bool passesAlone(const OrbitRecord& orbit, std::int32_t N) const;
};

/// The --where values read: the alternatives, of which an orbit must meet one.
struct OrbitFilter {
  /// The alternatives; the default, one without conditions, passes every orbit.
  std::vector<OrbitCondition> alternatives{1};
  /// Reads the --where values (each may hold "or"); throws InputError with
  /// the reason when one is refused.
  static OrbitFilter parse(const std::vector<std::string>& where, std::int32_t k);
  /// The alternatives' texts joined by '|' ("all" for one without conditions).
  std::string text() const;
};

/// The filter decided over orbits offered in the census's unit order: it
/// remembers, for each first-of-size alternative, the sizes met so far.
class OrbitSelection {
 public:
  /// A selection with no orbit met yet, for the k-sets of a Part(n) of N
  /// partitions. filter is kept by reference: it must outlive the selection.
  OrbitSelection(const OrbitFilter& filter, std::int32_t N);
  /// Whether the orbit passes, given the orbits offered before.
  bool take(const OrbitRecord& orbit) { return offer(orbit) != 0; }
  /// The alternatives the orbit meets (bit a for alternative a), a
  /// first-of-size one only for the first orbit of its size; marks the size
  /// met for every first-of-size alternative whose other conditions it meets.
  std::uint32_t offer(const OrbitRecord& orbit);
  /// The same for an orbit whose alternatives another selection found (one
  /// that saw a part of the orbits, such as one unit's).
  std::uint32_t offer(std::int32_t size, std::uint32_t alternatives);

 private:
  const OrbitFilter* filter_;
  std::int32_t N_;
  std::vector<std::vector<char>> met_;  // per alternative, per size; empty unless first-of-size
};

/// How census() runs and what it reports on the way.
struct CensusOptions {
  /// By orbits (the default) or by extensions.
  CensusMethod method = CensusMethod::Orbits;
  /// Threads that run units (at least 1; capped at 1024).
  std::int32_t threads = 1;
  /// Called on the calling thread as units finish (at most about twice a
  /// second, and once at the end) with the units done and all units.
  std::function<void(std::int64_t done, std::int64_t units)> progress;
  /// Polled on the calling thread between units; true stops the run, and
  /// census() throws CensusStopped.
  std::function<bool()> stopRequested;
  /// Receives, on the calling thread and in unit order, every orbit of
  /// k-sets that passes filter (by orbits only; census() refuses a visitor
  /// by extensions). An exception it throws stops the run and is rethrown.
  std::function<void(const OrbitRecord&)> visit;
  /// The orbits visit receives (every orbit by default; OrbitFilter::parse
  /// reads the conditions of kspan-census --where).
  OrbitFilter filter;
  /// Count only the k-sets that contain every one of these partitions (list
  /// indices; repeats count once), by orbits only and without a visitor.
  std::vector<std::int32_t> containing;
};

/// Thrown by census() when options.stopRequested asked it to stop.
class CensusStopped : public Error {
 public:
  using Error::Error;
};

/// The whole census of the k-sets of equ, checked (throws Error when a
/// self-check fails, which would be a fault of the library).
CensusFigures census(const Equ& equ, std::int32_t k, const CensusOptions& options = {});

/// The census cut into units, for programs that spread them over processes
/// or keep them in a journal: the units are the same, in the same order, for
/// the same Equ, k and method, and any subset of them may run in any order,
/// on any thread, each with its own Workspace.
class CensusUnits {
 public:
  /// Throws InputError where checkCensusRange does. threads: for building
  /// the closure tables. equ is kept by reference: it must outlive the units.
  /// With containing (list indices, repeats counting once; by orbits
  /// only), each unit counts only the k-sets that contain all of them, and
  /// its workspaces always list their orbits (of all k-sets).
  CensusUnits(const Equ& equ, std::int32_t k, CensusMethod method = CensusMethod::Orbits,
              std::int32_t threads = 1, std::vector<std::int32_t> containing = {});
  ~CensusUnits();
  CensusUnits(const CensusUnits&) = delete;
  CensusUnits& operator=(const CensusUnits&) = delete;

  /// The lattice whose k-sets the units count.
  const Equ& equ() const;
  /// The set size.
  std::int32_t k() const;
  /// How the units reach the k-sets.
  CensusMethod method() const;
  /// The partitions the sets counted contain, ascending (empty: all k-sets).
  const std::vector<std::int32_t>& containing() const;
  /// The number of units, numbered 0 .. unitCount() - 1.
  std::int64_t unitCount() const;
  /// The orbit representatives of (k-2)-sets the units extend.
  std::int64_t parentCount() const;
  /// The cost of a unit, for handing out the largest first: the candidates
  /// it tries.
  std::int32_t unitCandidates(std::int64_t unit) const;
  /// The candidates of all units of the unit's parent, which run faster one
  /// after another on one thread.
  std::int32_t parentCandidates(std::int64_t unit) const;

  /// Per-thread scratch; with listOrbits, runUnit also lists the unit's
  /// orbits of k-sets (by orbits only).
  class Workspace {
   public:
    /// Frees the scratch.
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

   private:
    friend class CensusUnits;
    friend struct CensusUnitsAccess;
    Workspace();
    struct Impl;
    std::unique_ptr<Impl> impl_;
  };
  /// Scratch for one thread's runUnit calls.
  std::unique_ptr<Workspace> makeWorkspace(bool listOrbits = false) const;
  /// Overwrites counts with the unit's counts; unit in 0 .. unitCount() - 1.
  void runUnit(std::int64_t unit, CensusCounts& counts, Workspace& ws) const;
  /// The orbits of k-sets the last runUnit on ws closed, in the order met
  /// (empty unless ws lists orbits).
  static const std::vector<OrbitRecord>& orbits(const Workspace& ws);

  /// The figures of counts summed over every unit.
  CensusFigures figures(const CensusCounts& total) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend struct CensusUnitsAccess;  // the library's own tools
};

}  // namespace equ
