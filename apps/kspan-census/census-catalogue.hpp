// census-catalogue.hpp - the catalogue of kspan-census: one line per orbit of k-sets that passes
// the --where conditions, as TSV with a header line or as JSON lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "partcore/census.hpp"

namespace equ {

class Equ;

// The --where conditions, all of which an orbit must meet.
struct CatalogueFilter {
  bool generating = false;
  bool nonAntichain = false;
  std::int32_t sizeIs = -1;     // size=C
  std::int32_t sizeAtLeast = -1;  // size>=C
  std::uint32_t type = 0;       // type=B1-B2-...
  bool json = false;
  // The conditions as the journal header keeps them: the kind, then each
  // condition in a fixed order ("tsv:generating,size>=100"); no blanks.
  std::string text() const;
  bool passes(const CensusOrbit& orbit, std::int32_t N) const;
};

// Reads the --where values; an empty string, or why a value is refused.
std::string parseCatalogueFilter(const std::vector<std::string>& where, std::int32_t k, CatalogueFilter& filter);

// The header line of a TSV catalogue; nothing for JSON lines.
std::string catalogueHeader(const CatalogueFilter& filter);

// The lines of the orbits that pass, in the order given.
std::string catalogueLines(const Equ& equ, std::int32_t k, const CatalogueFilter& filter,
                           const std::vector<CensusOrbit>& orbits);

}  // namespace equ
