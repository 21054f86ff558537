// census-options.hpp - kspan-census's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "equspan/census.hpp"

namespace equ {

struct Options {
  std::string list;
  std::int32_t k = 4;
  int threads = 0;
  std::string summary;
  bool resume = false;
  std::int64_t check = 0;
  std::uint64_t seed = 1;
  std::string method = "orbits";
  bool methodGiven = false;
  std::string catalogue;
  std::vector<std::string> where;
  bool json = false;
  bool latticeTypes = false;
  bool isoTypes = false;
  // The partitions every set counted contains, as given (indices or block
  // notation); read against the list once it is loaded.
  std::vector<std::string> containing;
};

CensusMethod methodOf(const std::string& name);
std::string methodText(CensusMethod method);

// Reads the options; returns an exit status when the run ends here (help,
// version, a refused option), -1 to go on.
int parseOptions(int argc, const char* const* argv, Options& o);

}  // namespace equ
