// census-iso-types.hpp - kspan-census --iso-types: the isomorphism types of the
// sublattices the k-sets generate, on this process's threads.
#pragma once

#include <cstdint>

#include "apps/kspan-census/census-options.hpp"

namespace equ {

// The whole run after the list is loaded: the census's report, then the
// types by size and one line per type, and the summary when asked for.
int runIsoTypes(const Options& o, std::int64_t start);

}  // namespace equ
