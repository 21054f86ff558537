// census-catalogue.hpp - the catalogue of kspan-census: one line per orbit of k-sets that passes
// the --where conditions, as TSV with a header line or as JSON lines.
//
// The conditions are the library's OrbitFilter. first-of-size is decided where
// the units are delivered in order, so that the file is the same for every
// thread count, and is rebuilt from the kept catalogue when a run resumes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "equspan/census.hpp"

namespace equ {

class Equ;

// The conditions and the kind of the lines.
struct CatalogueFilter {
  OrbitFilter where;
  bool json = false;
  // Each line also holds the key of the isomorphism type of the sublattice
  // its set generates (lattice-type.hpp).
  bool latticeTypes = false;
  // With latticeTypes: Equ(n)'s own key, labelled once for every generating
  // orbit; empty when the library labels no lattice that large.
  std::string wholeKey;
  // The conditions as the journal header keeps them: the kind, then each
  // alternative's conditions in a fixed order, alternatives joined by '|'
  // ("tsv:generating,non-antichain|first-of-size", "tsv+lattice-types:all");
  // no blanks.
  std::string text() const;
};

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
                                                    const std::vector<OrbitRecord>& orbits);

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
  OrbitSelection selection_;
};

}  // namespace equ
