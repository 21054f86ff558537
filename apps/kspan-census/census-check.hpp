// census-check.hpp - kspan-census --check: finished units of a journal computed again.
#pragma once

#include <string>

#include "apps/kspan-census/census-options.hpp"
#include "equspan/census.hpp"
#include "partcore/census-journal.hpp"

namespace equ {

// Recomputes a random sample of the journal's finished units and compares
// each with its record: a journal moved between machines, or one that many
// runs and builds have added to, can be checked without a whole run.
// Records are compared without their catalogue marks, which no unit recomputes.
int runCheck(const CensusUnits& census, const Options& o, const std::string& journalName, const std::string& bytes,
             const JournalHeader& header);

}  // namespace equ
