// census-catalogue.hpp - the catalogue of kspan-census: one line per orbit of k-sets that passes
// the --where conditions, as TSV with a header line or as JSON lines.
//
// The conditions form alternatives separated by "or"; an orbit is listed when
// every condition of one alternative holds. `first-of-size` holds for the first
// orbit of each sublattice size, in the catalogue's order, among those that meet
// the other conditions of its alternative; it is decided where the units are
// delivered in order, so that the file is the same for every thread count and
// is rebuilt from the kept catalogue when a run resumes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/census.hpp"

namespace equ {

class Equ;

// One alternative: conditions that must all hold.
struct CatalogueConditions {
  bool generating = false;
  bool nonAntichain = false;
  std::int32_t sizeIs = -1;       // size=C
  std::int32_t sizeAtLeast = -1;  // size>=C
  std::uint32_t type = 0;         // type=B1-B2-...
  bool firstOfSize = false;
  std::string text() const;
  // All but first-of-size, which depends on the orbits met before.
  bool passesAlone(std::int32_t size, bool antichain, std::uint32_t type, std::int32_t N) const;
};

struct CatalogueFilter {
  std::vector<CatalogueConditions> alternatives{1};
  bool json = false;
  // The conditions as the journal header keeps them: the kind, then each
  // alternative's conditions in a fixed order, alternatives joined by '|'
  // ("tsv:generating,non-antichain|first-of-size"); no blanks.
  std::string text() const;
};

// Reads the --where values; an empty string, or why a value is refused.
std::string parseCatalogueFilter(const std::vector<std::string>& where, std::int32_t k, CatalogueFilter& filter);

// The header line of a TSV catalogue; nothing for JSON lines.
std::string catalogueHeader(const CatalogueFilter& filter);

// An orbit of a unit that may be listed: its line, formatted on the worker's
// thread, and the alternatives whose order-free conditions it meets (bit a for
// alternative a; a first-of-size alternative only for the first orbit of its
// size in the unit).
struct CatalogueCandidate {
  std::int32_t size = 0;
  std::uint32_t alternatives = 0;
  std::string line;
};

std::vector<CatalogueCandidate> catalogueCandidates(const Equ& equ, std::int32_t k, const CatalogueFilter& filter,
                                                    const std::vector<CensusOrbit>& orbits);

// Candidates as bytes, to travel with a unit's counts from the thread that
// formatted them: a line "size alternatives " and the candidate's line each.
std::string candidateBytes(const std::vector<CatalogueCandidate>& candidates);
// Reads candidateBytes back; false when the bytes are not such lines.
bool readCandidateBytes(std::string_view bytes, std::vector<CatalogueCandidate>& candidates);

// The choice among the candidates, unit after unit in unit order: the sizes
// each first-of-size alternative has met so far.
class CatalogueSelection {
 public:
  CatalogueSelection(const CatalogueFilter& filter, std::int32_t N, std::int32_t k);
  // The lines of the candidates that pass, in the order given.
  std::string take(const std::vector<CatalogueCandidate>& candidates);
  // Learns the sizes met from a catalogue this filter wrote (what a resumed
  // run keeps); false if a line cannot be read.
  bool replay(std::string_view catalogue);

 private:
  const CatalogueFilter& filter_;
  std::int32_t N_;
  std::int32_t k_;
  std::vector<std::vector<char>> met_;  // per alternative, per size
};

}  // namespace equ
